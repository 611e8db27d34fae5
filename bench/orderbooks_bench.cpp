// ORDERBOOKS against a generated catalogue, beside full scans of that catalogue.
//
//   orderbooks_bench [offers=500000] [wanted=300] [database]
//
// With a database path, the catalogue is built there once and kept, and a
// later run with the same path reuses it (its procedures as they were built).
// Builds a storage database from corvane/db (the demo generator with the
// given number of offers), makes a wanted list from the catalogue (a quarter
// by ISBN, a quarter exact, a quarter with a wrong letter, a quarter absent),
// times ORDERBOOKS(2) and 30 runs of
// SELECT COUNT(*) FROM ITEMS WHERE TITLE LIKE '%zz%', and prints both and
// their ratio. ORDERBOOKS must take less than the 30 scans: no wanted title
// may scan the catalogue.
#include "corvane/app/core/text_util.h"
#include "fbapi/database.h"
#include "fbapi/statement.h"
#include "fbapi/transaction.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include <stdlib.h>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// One wrong letter in the middle of the title's longest word.
std::string misspell(const std::string& title) {
    std::u32string t = corvane::toUtf32(title);
    std::size_t best = 0, bestLen = 0, start = 0;
    for (std::size_t i = 0; i <= t.size(); ++i) {
        if (i == t.size() || t[i] == U' ') {
            if (i - start > bestLen) {
                best = start;
                bestLen = i - start;
            }
            start = i + 1;
        }
    }
    if (bestLen >= 4) {
        char32_t& c = t[best + bestLen / 2];
        c = c == U'ы' ? U'ю' : U'ы';
    }
    return corvane::toUtf8(t);
}

}  // namespace

int main(int argc, char** argv) {
    const long offers = argc > 1 ? std::atol(argv[1]) : 500000;
    const long wanted = argc > 2 ? std::atol(argv[2]) : 300;
    std::string folder = (std::filesystem::temp_directory_path() / "orderbooks-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data())) return 1;
    const std::string db = argc > 3 ? std::string(argv[3]) : folder + "/STORAGE.FDB";
    int rc = 0;
    try {
        std::string demo = readFile(std::string(CORVANE_DB_DIR) + "/demo.sql");
        const std::string sizeLine = "DECLARE N INTEGER = 3000;";
        const auto at = demo.rfind(sizeLine);
        if (at == std::string::npos) throw std::runtime_error("demo.sql has no size line");
        demo.replace(at, sizeLine.size(), "DECLARE N INTEGER = " + std::to_string(offers) + ";");
        std::ofstream(folder + "/data.sql") << demo;
        if (!std::filesystem::exists(db)) {
            std::cout << "building a catalogue of " << offers << " offers..." << std::flush;
            auto t0 = Clock::now();
            const std::string command =
                std::string(CORVANE_DB_DIR) + "/make-storage-db '" + db + "' '" + folder + "/data.sql'";
            if (std::system(command.c_str()) != 0) throw std::runtime_error("make-storage-db failed");
            std::cout << " " << seconds(t0) << " s" << std::endl;
        }

        fbapi::AttachParams params;
        params.database = db;
        params.lcCtype = "UTF8";
        fbapi::Database database = fbapi::Database::attach(params);
        {
            fbapi::Transaction tr(database, "write, concurrency, nowait");
            tr.executeImmediate("delete from orders");
            fbapi::Statement count(tr, "select count(*) from items");
            count.execute(tr);
            count.fetch();
            const std::int64_t items = count.getInt64(0);
            count.close();
            const std::int64_t step = std::max<std::int64_t>(1, items / wanted);
            fbapi::Statement pick(tr,
                                  "select first " + std::to_string(wanted) +
                                      " title, author, publisher, isbn from items where mod(id, " +
                                      std::to_string(step) + ") = 0 order by id");
            fbapi::Statement insert(tr,
                                    "insert into orders (id, num, title, author, publisher, cnt, isbn) "
                                    "values (?, ?, ?, ?, ?, 1, ?)");
            pick.execute(tr);
            int id = 0;
            while (pick.fetch()) {
                ++id;
                std::string title = pick.getText(0), author = pick.getText(1), publisher = pick.getText(2);
                std::string isbn;
                switch (id % 4) {
                    case 0: isbn = pick.getText(3); title = "?"; author.clear(); publisher.clear(); break;
                    case 1: break;
                    case 2: title = misspell(title); break;
                    default: title = "Щюэъ жщыхъ " + std::to_string(id); break;
                }
                insert.setInt64(0, id);
                insert.setInt64(1, id);
                insert.setText(2, title);
                insert.setText(3, author);
                insert.setText(4, publisher);
                if (isbn.empty()) insert.setNull(5); else insert.setText(5, isbn);
                insert.execute(tr);
            }
            tr.commit();
            std::cout << "wanted titles: " << id << ", offers: " << items << std::endl;
        }

        fbapi::Transaction write(database, "write, concurrency, nowait");
        auto t1 = Clock::now();
        write.executeImmediate("EXECUTE PROCEDURE ORDERBOOKS(2)");
        write.commit();
        const double orderbooks = seconds(t1);

        fbapi::Transaction read(database, "read, read_committed, rec_version, nowait");
        {
            fbapi::Statement letters(read, "select rowtype, count(*) from preorder group by rowtype");
            letters.execute(read);
            std::cout << "result rows:";
            while (letters.fetch()) std::cout << " " << letters.getText(0) << "=" << letters.getInt64(1);
            std::cout << std::endl;
        }
        fbapi::Statement scan(read, "SELECT COUNT(*) FROM ITEMS WHERE TITLE LIKE '%zz%'");
        auto t2 = Clock::now();
        for (int i = 0; i < 30; ++i) {
            scan.execute(read);
            scan.fetch();
            scan.close();
        }
        const double scans = seconds(t2);
        read.commit();
        database.detach();

        std::printf("ORDERBOOKS(2), %ld wanted titles: %.3f s\n", wanted, orderbooks);
        std::printf("30 full scans of the catalogue (LIKE '%%zz%%'): %.3f s\n", scans);
        std::printf("ratio ORDERBOOKS / 30 scans: %.3f (%s)\n", orderbooks / scans,
                    orderbooks < scans ? "faster than the scans" : "NOT faster than the scans");
        rc = orderbooks < scans ? 0 : 2;
    } catch (const std::exception& e) {
        std::cerr << "orderbooks_bench: " << e.what() << std::endl;
        rc = 1;
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return rc;
}

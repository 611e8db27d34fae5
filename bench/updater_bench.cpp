// Loading an update package into the catalogue, beside the same rows inserted
// with one prepared statement directly through fbapi.
//
//   updater_bench [rows=200000]
//
// Builds a storage database from corvane/db, writes one package of catalogue
// rows (one supplier block, one insert block, texts in windows-1251 as the
// service sends them), and times in the same run, each side on its own copy
// of the empty catalogue with the catalogue indexes switched off, the two
// taking turns over four equal parts of the rows:
//   loader     reading and parsing the package file and loading it with the
//              package loader inside one transaction, committed;
//   reference  one prepared INSERT into ITEMS executed once per row with the
//              same values, in one transaction, committed.
// Prints rows per second of both and the ratio of the times (goal: at most 1.5).
// Then an incremental package of update and delete rows is loaded into the
// filled catalogue twice: with the lookup index ITEMS_IDX1 (supplier, ALT_ID)
// on, as the update keeps it for such a package, and, for a few rows only, with
// it off as for a package of inserts; prints the changed rows per second of both.
#include "corvane/updater/package_loader.h"
#include "corvane/updater/package_reader.h"

#include "fbapi/database.h"
#include "fbapi/statement.h"
#include "fbapi/transaction.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <iconv.h>
#include <stdlib.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace corvane::updater;

constexpr int kChunks = 4;

std::size_t chunkBegin(std::size_t count, int chunk) { return count * static_cast<std::size_t>(chunk) / kChunks; }

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

struct Offer {
    std::string title, author, publisher, isbn, price;
    int year, altId;
};

std::vector<Offer> makeOffers(int count) {
    const char* words[] = {"Война", "мир", "Мастер", "Маргарита", "Тихий", "Дон", "Идиот", "Бесы", "Отцы", "дети",
                           "Обломов", "Анна", "Каренина", "Герой", "нашего", "времени", "Мёртвые", "души"};
    const char* authors[] = {"Толстой Л.Н.", "Булгаков М.А.", "Шолохов М.А.", "Достоевский Ф.М.", "Тургенев И.С."};
    std::vector<Offer> offers;
    offers.reserve(static_cast<std::size_t>(count));
    unsigned seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int i = 0; i < count; ++i) {
        Offer o;
        o.title = std::string(words[next() % 18]) + " " + words[next() % 18] + " " + words[next() % 18] + " " +
                  std::to_string(i % 997);
        o.author = authors[next() % 5];
        o.publisher = "Эксмо";
        o.isbn = "978-5-" + std::to_string(100000 + next() % 800000);
        o.price = std::to_string(100 + next() % 900) + "." + std::to_string(10 + next() % 90);
        o.year = 1990 + static_cast<int>(next() % 35);
        o.altId = i + 1;
        offers.push_back(o);
    }
    return offers;
}

std::string toCp1251(const std::string& utf8) {
    iconv_t cd = iconv_open("WINDOWS-1251", "UTF-8");
    std::string out(utf8.size() + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size(), outLeft = out.size();
    char* dst = out.data();
    iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

std::string escapeXml(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

class BenchHost : public UpdaterHost {
public:
    explicit BenchHost(fbapi::Database& db) : db_(db) {}
    std::string readString(std::string_view, std::string_view) override { return {}; }
    std::int64_t readInteger(std::string_view, std::string_view) override { return 0; }
    void writeString(std::string_view, std::string_view, std::string_view) override {}
    void writeInteger(std::string_view, std::string_view, std::int64_t) override {}
    std::optional<std::string> readPassword(std::string_view, std::string_view) override { return std::nullopt; }
    void log(std::string_view, int) override {}
    std::string dateText() override { return {}; }
    std::string timeText() override { return {}; }
    std::string httpStatusText(std::string_view c) override { return std::string(c); }
    std::string programVersion() override { return "1.0.0.0"; }
    std::string updatesFolder() override { return "/tmp/"; }
    std::string databaseFolder() override { return "/tmp/"; }
    bool setAutoUpdateTime(const std::string&) override { return true; }
    fbapi::Database& database() override { return db_; }
    void disconnectDatabase() override {}
    void connectDatabase() override {}

private:
    fbapi::Database& db_;
};

void switchIndexes(fbapi::Database& db, bool active) {
    for (const char* index : {"ITEMS_IDX1", "ITEMS_IDX2", "ITEMS_IDX3", "ITEMS_IDX4"}) {
        fbapi::Transaction tr(db);
        tr.executeImmediate(std::string("ALTER INDEX ") + index + (active ? " ACTIVE" : " INACTIVE"));
        tr.commit();
    }
}

// A package of `updates` update rows and `deletes` delete rows of supplier 501, spread over the catalogue.
std::string changesPackage(int count, int updates, int deletes, int salt) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<p>\r\n"
                      "<s><r i=\"501\" l=\"Bench\" a=\"\" b=\"\" c=\"\" o=\"\"/></s>\r\n<u>\r\n";
    const int step = std::max(1, count / std::max(1, updates + deletes));
    int altId = 1 + salt;
    for (int k = 0; k < updates; ++k, altId += step)
        xml += "<r s=\"501\" i=\"" + std::to_string(altId) + "\" f=\"" + std::to_string(200 + k % 500) +
               ".50\" j=\"" + std::to_string(k % 7) + "\"/>\r\n";
    xml += "</u>\r\n<d>\r\n";
    for (int k = 0; k < deletes; ++k, altId += step) xml += "<r s=\"501\" i=\"" + std::to_string(altId) + "\"/>\r\n";
    return xml + "</d>\r\n</p>\r\n";
}

// Loads the package in one committed transaction; answers the seconds it took.
double loadChanges(fbapi::Database& db, UpdaterHost& host, const std::string& file, std::int64_t& rows) {
    ProgressSink progress;
    RunState state;
    const auto start = Clock::now();
    fbapi::Transaction tr(db, "write, nowait, read_committed, rec_version");
    tr.executeImmediate("DELETE FROM SUPPLIERS_TMP");
    PackageLoader loader(tr, host, progress, state);
    loader.loadPackageFile(file);
    rows = loader.rowsProcessed();
    tr.commit();
    return seconds(start);
}

void switchIndex(fbapi::Database& db, const char* index, bool active) {
    fbapi::Transaction tr(db);
    tr.executeImmediate(std::string("ALTER INDEX ") + index + (active ? " ACTIVE" : " INACTIVE"));
    tr.commit();
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 200000;
    std::string folder = (std::filesystem::temp_directory_path() / "updater-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data())) return 1;
    const std::string dbFile = folder + "/STORAGE.FDB";
    const std::string command = std::string(CORVANE_DB_DIR) + "/make-storage-db '" + dbFile + "' >/dev/null";
    if (std::system(command.c_str()) != 0) return 1;
    std::printf("updater_bench: %d catalogue rows, database %s\n", count, dbFile.c_str());

    const auto offers = makeOffers(count);
    // The rows go in kChunks packages; the two sides take turns chunk by
    // chunk, so a change of the machine's load falls on both alike.
    std::vector<std::string> packageFiles;
    for (int chunk = 0; chunk < kChunks; ++chunk) {
        std::string xml = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<p>\r\n<s><r i=\"501\" l=\"Bench\" a=\"\" b=\"\" c=\"\" o=\"\"/></s>\r\n<i>\r\n";
        for (std::size_t k = chunkBegin(offers.size(), chunk); k < chunkBegin(offers.size(), chunk + 1); ++k) {
            const auto& o = offers[k];
            xml += "<r s=\"501\" a=\"" + escapeXml(o.title) + "\" b=\"" + escapeXml(o.author) + "\" c=\"" +
                   o.publisher + "\" d=\"" + std::to_string(o.year) + "\" f=\"" + o.price + "\" g=\"" + o.isbn +
                   "\" i=\"" + std::to_string(o.altId) + "\"/>\r\n";
        }
        xml += "</i>\r\n</p>\r\n";
        packageFiles.push_back(folder + "/pkg" + std::to_string(chunk) + ".udb");
        std::ofstream(packageFiles.back(), std::ios::binary) << toCp1251(xml);
    }

    // Each side runs on its own copy of the fresh database.
    const std::string loaderFile = folder + "/LOADER.FDB";
    std::filesystem::copy_file(dbFile, loaderFile);
    fbapi::AttachParams params;
    params.database = dbFile;
    params.lcCtype = "UTF8";
    fbapi::Database refDb = fbapi::Database::attach(params);
    params.database = loaderFile;
    fbapi::Database db = fbapi::Database::attach(params);
    switchIndexes(refDb, false);
    switchIndexes(db, false);

    std::int64_t supplierId = 0;
    {
        fbapi::Transaction tr(refDb);
        tr.executeImmediate("INSERT INTO SUPPLIERS (ALT_ID, NAME) VALUES (501, 'Bench')");
        fbapi::Statement q(tr, "SELECT ID FROM SUPPLIERS WHERE ALT_ID = 501");
        q.execute(tr);
        q.fetch();
        supplierId = q.getInt64(0);
        q.close();
        tr.commit();
    }
    BenchHost host(db);
    ProgressSink progress;
    RunState state;
    double reference = 0, ours = 0;
    std::int64_t loaded = 0;
    for (int chunk = 0; chunk < kChunks; ++chunk) {
        // Reference: one prepared INSERT, values ready in memory.
        auto start = Clock::now();
        {
            fbapi::Transaction tr(refDb, "write, nowait, read_committed, rec_version");
            fbapi::Statement st(tr,
                                "insert into items(supplier_id,title,author,publisher,ryear,price,isbn,alt_id) "
                                "values(?,?,?,?,?,?,?,?)",
                                false);
            for (std::size_t k = chunkBegin(offers.size(), chunk); k < chunkBegin(offers.size(), chunk + 1); ++k) {
                const auto& o = offers[k];
                st.setInt64(0, supplierId);
                st.setText(1, o.title);
                st.setText(2, o.author);
                st.setText(3, o.publisher);
                st.setInt64(4, o.year);
                st.setDecimal(5, *fbapi::Decimal::parse(o.price));
                st.setText(6, o.isbn);
                st.setInt64(7, o.altId);
                st.execute(tr);
            }
            tr.commit();
        }
        reference += seconds(start);

        // The loader: the package file read, parsed and loaded as an update loads it.
        start = Clock::now();
        {
            fbapi::Transaction tr(db, "write, nowait, read_committed, rec_version");
            tr.executeImmediate("DELETE FROM SUPPLIERS_TMP");
            PackageLoader loader(tr, host, progress, state);
            loader.loadPackageFile(packageFiles[static_cast<std::size_t>(chunk)]);
            loader.applySuppliers(true);
            loaded += loader.rowsProcessed();
            tr.commit();
        }
        ours += seconds(start);
    }
    refDb.detach();
    switchIndexes(db, true);
    fbapi::Transaction check(db);
    fbapi::Statement c(check, "SELECT COUNT(*) FROM ITEMS");
    c.execute(check);
    c.fetch();
    const auto rows = c.getInt64(0);
    c.close();
    check.commit();

    // Incremental: the indexes but the lookup one off, as a load of changes leaves them.
    for (const char* index : {"ITEMS_IDX2", "ITEMS_IDX3", "ITEMS_IDX4"}) switchIndex(db, index, false);
    const int changesOn = std::max(1, std::min(count / 10, 20000)), changesOff = std::max(1, std::min(count / 10, 40));
    const std::string onFile = folder + "/pkg-on.udb", offFile = folder + "/pkg-off.udb";
    std::ofstream(onFile, std::ios::binary) << changesPackage(count, changesOn * 3 / 4, changesOn / 4, 0);
    std::ofstream(offFile, std::ios::binary) << changesPackage(count, changesOff * 3 / 4, changesOff / 4, 1);
    std::int64_t onRows = 0, offRows = 0;
    const double onSeconds = loadChanges(db, host, onFile, onRows);
    switchIndex(db, "ITEMS_IDX1", false);
    const double offSeconds = loadChanges(db, host, offFile, offRows);
    switchIndexes(db, true);
    db.detach();
    std::filesystem::remove_all(folder);

    std::printf("loader:    %8.2f s  %10.0f rows/s  (%lld rows in ITEMS, %lld package rows)\n", ours, count / ours,
                static_cast<long long>(rows), static_cast<long long>(loaded));
    std::printf("reference: %8.2f s  %10.0f rows/s  (one prepared INSERT through fbapi)\n", reference,
                count / reference);
    std::printf("ratio loader/reference: %.2f (goal: at most 1.5)\n", ours / reference);
    std::printf("changes, lookup index on:  %6lld rows %8.2f s %10.0f rows/s\n", static_cast<long long>(onRows),
                onSeconds, static_cast<double>(onRows) / onSeconds);
    std::printf("changes, lookup index off: %6lld rows %8.2f s %10.1f rows/s\n", static_cast<long long>(offRows),
                offSeconds, static_cast<double>(offRows) / offSeconds);
    return 0;
}

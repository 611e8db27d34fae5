// The table comparer on two tables of 1,000,000 rows (ten columns; 10% of the rows inserted,
// deleted or changed) writing its script, beside the same question answered by isql-fb dumping
// both tables ordered by key and GNU diff of the two dumps, in the same run. Prints both times
// and their ratio (goal: at most 1.0).
//   compare_tables_bench [rows]
#include "fbapi/testing/temp_database.h"
#include "tarnwick/extract/table_comparer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

constexpr const char* kTable =
    "CREATE TABLE T (ID BIGINT NOT NULL PRIMARY KEY, A INTEGER, B VARCHAR(30), C NUMERIC(18,4), "
    "D DOUBLE PRECISION, E TIMESTAMP, F DATE, G VARCHAR(60), H SMALLINT, I BOOLEAN)";

// Rows 1..rows; the target lacks every 30th row, has every 30th row (offset 10) changed and
// rows/30 rows of its own after the end.
std::string Fill(long rows, bool target) {
    const std::string n = std::to_string(rows);
    const std::string extra = target ? std::to_string(rows + rows / 30) : n;
    return "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + extra + ") DO BEGIN " +
           (target ? "IF (MOD(I, 30) <> 0 OR I > " + n + ") THEN " : std::string()) +
           "INSERT INTO T VALUES (:I, :I * 7, 'name ' || :I, :I / 3.0, :I * 0.25, "
           "DATEADD(:I SECOND TO TIMESTAMP '2020-01-01 00:00:00.1234'), DATEADD(MOD(:I, 3000) DAY TO DATE '2000-01-01'), "
           "'a longer text of row ' || :I || " + (target ? "TRIM(IIF(MOD(:I, 30) = 10, ' changed', ''))" : "''") +
           ", MOD(:I, 1000), MOD(:I, 2) = 0); I = I + 1; END END";
}

double Reference(const std::string& master, const std::string& target, const std::string& folder) {
    const std::string query = "SET LIST OFF; SET HEADING OFF; SELECT * FROM T ORDER BY ID;";
    const auto start = Clock::now();
    for (const auto& [db, out] : {std::pair{master, folder + "/m.txt"}, std::pair{target, folder + "/t.txt"}}) {
        const std::string command = "echo '" + query + "' | isql-fb -q -u SYSDBA -p masterkey " + db + " > " + out;
        if (std::system(command.c_str()) != 0) throw std::runtime_error("isql-fb failed");
    }
    const int rc = std::system(("diff " + folder + "/m.txt " + folder + "/t.txt > " + folder + "/d.txt").c_str());
    if (rc == -1) throw std::runtime_error("diff failed");
    return since(start);
}

double Ours(const std::string& master, const std::string& target, const std::string& folder, int& statements) {
    tarnwick::ScriptDatabase m;
    tarnwick::ScriptDatabase t;
    for (auto* db : {&m, &t}) db->Params = {"user_name=SYSDBA", "lc_ctype=UTF8"};
    m.DatabaseName = master;
    t.DatabaseName = target;
    const auto start = Clock::now();
    m.Open();
    t.Open();
    tarnwick::extract::TUVATableComparer comparer;
    comparer.MasterDB = &m;
    comparer.TargetDB = &t;
    comparer.MasterTable = comparer.TargetTable = "T";
    comparer.SetFileName(folder + "/diff.sql");
    comparer.Compare();
    statements = comparer.DiffCount();
    m.Close();
    t.Close();
    return since(start);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
        fbapi::TempDatabase master(fbapi::TempDatabaseOptions{.fileName = "master.fdb"});
        fbapi::TempDatabase target(fbapi::TempDatabaseOptions{.fileName = "target.fdb"});
        std::printf("filling two tables of %ld rows ...\n", rows);
        std::fflush(stdout);
        for (auto* db : {&master, &target}) {
            db->execute(kTable);
            db->execute(Fill(rows, db == &target));
            db->db().detach();  // isql-fb opens the files itself
        }
        const double reference = Reference(master.path(), target.path(), master.folder());
        int statements = 0;
        const double ours = Ours(master.path(), target.path(), master.folder(), statements);
        std::printf("table comparer:            %8.2f s (%d statements, script %.1f MB)\n", ours, statements,
                    static_cast<double>(std::filesystem::file_size(master.folder() + "/diff.sql")) / 1e6);
        std::printf("isql-fb dumps + GNU diff:  %8.2f s\n", reference);
        std::printf("ratio (ours / reference):  %8.2f (goal: at most 1.0)\n", ours / reference);
        if (const char* keep = std::getenv("KEEP_SCRIPT"))
            std::filesystem::copy_file(master.folder() + "/diff.sql", keep, std::filesystem::copy_options::overwrite_existing);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "compare_tables_bench: %s\n", e.what());
        return 1;
    }
}

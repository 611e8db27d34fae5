// A backup of a 200 MB embedded database by the block built-in uvac_BackupDatabase (with a log file
// and a callback block run for every output line) beside gbak's own verbose backup through the
// services manager (`gbak -b -v -se service_mgr`, its lines written to a file), in the same run.
// Each runs twice, alternating, and the faster run of each counts. isql-fb makes the database. Prints both times and the ratio
// (goal: at most 1.1).
//   backup_bench [megabytes]
#include "block_timing.h"
#include "tarnwick/block/functions/database_code.h"
#include "tarnwick/block/interpreter/block.h"
#include "tarnwick/block/sql/sql_statements.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <stdlib.h>

namespace {

using Clock = std::chrono::steady_clock;
double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct RemovedAtEnd {
    std::string folder;
    ~RemovedAtEnd() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

long Lines(const std::string& path) {
    std::ifstream in(path);
    return std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
}

double RunOurs(const std::string& db, const std::string& backup, const std::string& log, std::string& result,
               long& lines) {
    using namespace tarnwick::block;
    TUVABlock block;
    block.OnProgress = [&](TUVABlock&, const std::string& text) {
        if (text.rfind("lines ", 0) == 0) lines = std::atol(text.c_str() + 6);
        else result = text;
    };
    std::filesystem::remove(backup);
    return bench::TimeBlockRun(block, "EXECUTE UVABLOCK AS DECLARE R VARIANT; BEGIN\n"
                  "  uvac_SetGlobalVar('LINES', 0);\n"
                  "  R = uvac_BackupDatabase('" + db + "', '" + backup +
                  "', 'USER=SYSDBA;PASSWORD=masterkey;LogFile=" + log +
                  "', 'EXECUTE UVABLOCK (L VARCHAR(1000)) AS BEGIN uvac_SetGlobalVar(''LINES'', "
                  "uvac_GetGlobalVar(''LINES'', 0) + 1); END');\n"
                  "  IF (R IS NULL) THEN R = 'NULL';\n"
                  "  uvac_Progress(R);\n"
                  "  uvac_Progress('lines ' || uvac_GetGlobalVar('LINES', 0));\n"
                  "END");
}

double RunGbak(const std::string& db, const std::string& backup, const std::string& log) {
    std::filesystem::remove(backup);
    const auto start = Clock::now();
    const int rc = std::system(("gbak -b -v -se service_mgr -user SYSDBA -password masterkey '" + db + "' '" +
                                backup + "' > '" + log + "' 2>&1").c_str());
    const double seconds = since(start);
    if (rc != 0) throw std::runtime_error("gbak failed, see " + log);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const long megabytes = argc > 1 ? std::atol(argv[1]) : 200;
        tarnwick::block::RegisterBlockSql();
        tarnwick::block::RegisterDatabaseCodeBodies();
        // Made by isql-fb: gbak, another process, must open the file too, so this process holds no
        // attachment between the runs.
        char folderName[] = "/tmp/backup_bench_XXXXXX";
        if (!mkdtemp(folderName)) throw std::runtime_error("cannot make a temporary folder");
        const std::string folder = folderName;
        const RemovedAtEnd removed{folder};
        const std::string db = folder + "/big.fdb";
        // About 200 bytes a row on disk.
        const long rows = megabytes * 1000000 / 200;
        {
            std::ofstream sql(folder + "/make.sql");
            sql << "CREATE DATABASE '" << db << "' USER 'SYSDBA' PASSWORD 'masterkey';\n"
                << "CREATE TABLE T (ID INTEGER, A VARCHAR(120), B DOUBLE PRECISION, C TIMESTAMP);\nCOMMIT;\n"
                << "SET TERM ^;\nEXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " << rows
                << ") DO BEGIN I = I + 1; INSERT INTO T VALUES (:I, LPAD(:I, 110, 'row text '), :I * 1.5, "
                << "DATEADD(:I SECOND TO TIMESTAMP '2026-01-01 00:00:00')); END END^\nSET TERM ;^\nCOMMIT;\n"
                << "CREATE INDEX T_ID ON T (ID);\nCOMMIT;\n";
        }
        if (std::system(("isql-fb -q -i '" + folder + "/make.sql'").c_str()) != 0)
            throw std::runtime_error("isql-fb could not make the database");
        const auto size = std::filesystem::file_size(db);
        std::printf("database: %.1f MB, %ld rows\n", static_cast<double>(size) / 1e6, rows);

        double ours = 1e9, theirs = 1e9;
        std::string result;
        long lines = 0;
        for (int i = 0; i < 2; ++i) {
            theirs = std::min(theirs, RunGbak(db, folder + "/gbak.fbk", folder + "/gbak.log"));
            ours = std::min(ours, RunOurs(db, folder + "/ours.fbk", folder + "/ours.log", result, lines));
        }
        std::printf("  gbak -b -v -se service_mgr:                  %.3f s, %ld log lines, %.1f MB\n", theirs,
                    Lines(folder + "/gbak.log"), static_cast<double>(std::filesystem::file_size(folder + "/gbak.fbk")) / 1e6);
        std::printf("  uvac_BackupDatabase, LogFile and callback:   %.3f s, %ld log lines, %ld callback runs, %.1f MB, "
                    "result %s\n",
                    ours, Lines(folder + "/ours.log"), lines,
                    static_cast<double>(std::filesystem::file_size(folder + "/ours.fbk")) / 1e6, result.c_str());
        std::printf("  ratio ours/gbak: %.2f (goal: at most 1.1)\n", ours / theirs);
        return result == "NULL" ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "backup_bench: %s\n", e.what());
        return 1;
    }
}

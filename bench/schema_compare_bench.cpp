// Comparing two databases' schemas (both read, compared, the script written) beside `isql-fb -x`
// of both and `diff` of the two texts, on two copies of an N-table schema: equal, and with a
// tenth of the objects changed (procedure and trigger bodies, a new column, an index dropped).
//   schema_compare_bench [tables]   (default 1,000)
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "fbapi/client.h"
#include "fbapi/database.h"
#include "fbapi/engine_exit.h"
#include "fbapi/transaction.h"
#include "schema_maker.h"
#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/db_reader.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace tarnwick::dbc;

// Connection settings shared by the change step and the comparer's two reads. They name no
// character set, although MakeSchema creates the database with UTF8.
fbapi::AttachParams Params(const std::string& path) {
    fbapi::AttachParams p;
    p.database = path;
    p.user = "SYSDBA";
    return p;
}

// Touches tables 0, 10, 20 and so on, so 1,000 tables give 100 changed ones with four changes
// each. It relies on the T_, IX_, TR_ and P_ names that MakeSchema gives, and works once per file:
// a second call would add EXTRA to a table that has it.
void ChangeTenth(const std::string& path, int tables) {
    fbapi::Database db = fbapi::Database::attach(Params(path));
    fbapi::Transaction tr(db);
    for (int i = 0; i < tables; i += 10) {
        const std::string n = std::to_string(i);
        tr.executeImmediate("ALTER TABLE T_" + n + " ADD EXTRA INTEGER");
        tr.executeImmediate("DROP INDEX IX_" + n);
        // The new bodies differ from MakeSchema's by one token each, 'y' for 'x' here and > for =
        // in the procedure, so only a comparison of the source text finds them.
        tr.executeImmediate("ALTER TRIGGER TR_" + n + " AS BEGIN IF (NEW.NAME IS NULL) THEN NEW.NAME = 'y'; END");
        tr.executeImmediate("ALTER PROCEDURE P_" + n + " (K INTEGER) RETURNS (N VARCHAR(40)) AS "
                            "BEGIN FOR SELECT NAME FROM T_" + n + " WHERE ID > :K INTO :N DO SUSPEND; END");
        // Commits this table's changes but keeps the transaction open for the next one.
        tr.commitRetaining();
    }
    tr.commit();
}

double Ours(const std::string& master, const std::string& target, std::size_t& statements) {
    const auto t0 = Clock::now();
    TDBStructure ms, ts;
    // One connection at a time: conn and reader end with each pass, while ms and ts stay outside
    // the loop because the comparer points at them afterwards.
    for (auto [path, s] : {std::pair{target, &ts}, std::pair{master, &ms}}) {
        TDBCConnection conn(Params(path));
        TIBDBExtract reader;
        reader.DBCConnection = &conn;
        reader.DBStructure = s;
        reader.ShowFullLog = false;
        if (!reader.ExtractDatabase()) std::printf("  (reading %s failed)\n", path.c_str());
    }
    TIBSQLExec exec;
    TDBComparer cmp;
    cmp.DBStructureMaster = &ms;
    cmp.DBStructureTarget = &ts;
    cmp.SQLExec = &exec;
    cmp.Compare();
    const std::string script = exec.GetScriptText();
    statements = exec.Count();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    return script.empty() ? 0.0 : seconds;
}

double Reference(const std::string& master, const std::string& target, const std::string& folder) {
    const auto t0 = Clock::now();
    const std::string cmd = "/usr/bin/isql-fb -x -user SYSDBA '" + master + "' > '" + folder + "/m.txt' 2>/dev/null; " +
                            "/usr/bin/isql-fb -x -user SYSDBA '" + target + "' > '" + folder + "/t.txt' 2>/dev/null; " +
                            "diff '" + folder + "/m.txt' '" + folder + "/t.txt' > /dev/null";
    // The shell returns diff's status, which is 1 when the texts differ, a normal result here.
    // Only a negative value, meaning that no process could be started, is reported.
    if (std::system(cmd.c_str()) < 0) std::printf("  (isql-fb failed)\n");
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    fbapi::endEngineAtExit(fbapi::clientApi().fb_shutdown);
    const int tables = argc > 1 ? std::atoi(argv[1]) : 1000;
    std::string pattern = (std::filesystem::temp_directory_path() / "cmpbenchXXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    const std::string folder = pattern, master = folder + "/master.fdb", target = folder + "/target.fdb";
    std::printf("making %d tables ...\n", tables);
    bench::MakeSchema(master, tables);
    // A file copy makes both schemas identical. It comes after MakeSchema has committed and its
    // Database object has gone.
    std::filesystem::copy_file(master, target);
    std::printf("schema compare benchmark, %d tables (each with keys, an index, a trigger, a procedure)\n", tables);
    // The order matters: the second round changes target in place and nothing restores it, so the
    // equal round must come first.
    for (const char* label : {"equal", "a tenth changed"}) {
        if (std::string(label) != "equal") ChangeTenth(target, tables);
        std::size_t statements = 0;
        const double ours = Ours(master, target, statements);
        const double ref = Reference(master, target, folder);
        std::printf("  %-16s comparer: %.3f s (%zu statements)  isql-fb -x twice + diff: %.3f s  ratio: %.2fx\n", label,
                    ours, statements, ref, ref > 0 ? ours / ref : 0.0);
    }
    std::filesystem::remove_all(folder);
    return 0;
}

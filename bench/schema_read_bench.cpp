// Reading a schema into the comparer beside isql-fb -x extracting the same database.
//   schema_read_bench [tables] [database]   (default 1,000 tables in a temporary folder)
// Each table has a primary key, a foreign key, an index, a trigger and a procedure. With a
// database path the schema is made once there and reused by the next run.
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
#include "tarnwick/DBComparer/db_reader.h"
#include "schema_maker.h"

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

int main(int argc, char** argv) {
    fbapi::endEngineAtExit(fbapi::clientApi().fb_shutdown);
    const int tables = argc > 1 ? std::atoi(argv[1]) : 1000;
    std::string folder, path;
    if (argc > 2) {
        path = argv[2];
    } else {
        std::string pattern = (std::filesystem::temp_directory_path() / "schemabenchXXXXXX").string();
        if (!mkdtemp(pattern.data())) return 1;
        folder = pattern;
        path = folder + "/schema.fdb";
    }
    if (!std::filesystem::exists(path)) {
        std::printf("making %d tables in %s ...\n", tables, path.c_str());
        bench::MakeSchema(path, tables);
    }

    fbapi::AttachParams p;
    p.database = path;
    p.user = "SYSDBA";
    auto t0 = Clock::now();
    tarnwick::dbc::TDBCConnection conn(p);
    tarnwick::dbc::TDBStructure s;
    tarnwick::dbc::TIBDBExtract reader;
    reader.DBCConnection = &conn;
    reader.DBStructure = &s;
    reader.ShowFullLog = false;
    const bool ok = reader.ExtractDatabase();
    const double ours = std::chrono::duration<double>(Clock::now() - t0).count();

    t0 = Clock::now();
    const std::string cmd = "/usr/bin/isql-fb -x -user SYSDBA '" + path + "' > /dev/null 2>&1";
    const int rc = std::system(cmd.c_str());
    const double isql = std::chrono::duration<double>(Clock::now() - t0).count();

    std::printf("schema read benchmark: %zu tables, %zu procedures, %zu triggers, %zu indices, %zu constraints%s\n",
                s.Objs.Tables.Count(), s.Objs.Procedures.Count(), s.Objs.Triggers.Count(), s.Objs.Indices.Count(),
                s.Objs.Constraints.Count(), ok ? "" : " (READ FAILED)");
    std::printf("  comparer reader: %.3f s\n  isql-fb -x:      %.3f s%s\n  ratio:           %.2fx\n", ours, isql,
                rc == 0 ? "" : " (isql-fb failed)", isql > 0 ? ours / isql : 0.0);
    if (!folder.empty()) std::filesystem::remove_all(folder);
    return ok ? 0 : 1;
}

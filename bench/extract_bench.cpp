// Metadata extraction speed: the DDL of a database of 1,000 tables (ten columns, a primary key,
// an index and a foreign key each), 100 views and 100 procedures written by the extractor beside
// isql-fb -x on the same database in the same run.
// Run a Release build: build-release/bench/extract_bench [tables]
#include "tarnwick/extract/extractor.h"

#include "fbapi/database.h"
#include "fbapi/testing/temp_database.h"
#include "fbapi/transaction.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// All the building loops take their names from here, so a foreign key or view made in the second
// transaction finds the table made in the first.
std::string Table(int i) { return "T" + std::to_string(i); }

}  // namespace

int main(int argc, char** argv) {
    const int tables = argc > 1 ? std::atoi(argv[1]) : 1000;
    fbapi::TempDatabase temp;
    // Views and procedures number a tenth of the tables by integer division: 1000 tables give 100
    // of each, 25 give 2, and fewer than 10 give none.
    std::printf("building %d tables, %d views, %d procedures ...\n", tables, tables / 10, tables / 10);
    {
        fbapi::Transaction tr(temp.db());
        for (int i = 0; i < tables; ++i) {
            std::string sql = "CREATE TABLE " + Table(i) + " (ID INTEGER NOT NULL, PARENT INTEGER";
            // C0 to C6 alternate, even ones NUMERIC and odd ones VARCHAR. With ID, PARENT and NOTE
            // that makes ten columns.
            for (int c = 0; c < 7; ++c) sql += ", C" + std::to_string(c) + (c % 2 ? " VARCHAR(40)" : " NUMERIC(12,2)");
            sql += ", NOTE BLOB SUB_TYPE 1, CONSTRAINT PK_" + Table(i) + " PRIMARY KEY (ID))";
            tr.executeImmediate(sql);
        }
        // The tables are committed first, because the indexes, foreign keys and views of the next
        // transaction build on them.
        tr.commit();
    }
    {
        fbapi::Transaction tr(temp.db());
        for (int i = 0; i < tables; ++i) {
            tr.executeImmediate("CREATE INDEX IX_" + Table(i) + " ON " + Table(i) + " (C1, C0)");
            // The keys form a chain: T5.PARENT refers to T4.ID, which is that table's primary key.
            // T0 has no predecessor and gets no foreign key.
            if (i > 0)
                tr.executeImmediate("ALTER TABLE " + Table(i) + " ADD CONSTRAINT FK_" + Table(i) +
                                    " FOREIGN KEY (PARENT) REFERENCES " + Table(i - 1) + " (ID)");
        }
        for (int i = 0; i < tables / 10; ++i) {
            tr.executeImmediate("CREATE VIEW V" + std::to_string(i) + " AS SELECT ID, C1 FROM " + Table(i) +
                                " WHERE ID > 0");
            // P3 reads V3, which reads T3, so the view has to be created before its procedure.
            tr.executeImmediate("CREATE PROCEDURE P" + std::to_string(i) +
                                " (A INTEGER) RETURNS (N INTEGER) AS BEGIN SELECT COUNT(*) FROM V" +
                                std::to_string(i) + " WHERE ID > :A INTO :N; SUSPEND; END");
        }
        tr.commit();
    }
    const std::string ours = temp.folder() + "/ours.sql";
    const std::string theirs = temp.folder() + "/isql.sql";

    // The embedded engine lets one process at a time open the file: each side attaches itself.
    temp.db().detach();
    // Slot 0 is the extractor and slot 1 isql-fb. They start at 1e9 so that the first round
    // replaces them.
    double best[2] = {1e9, 1e9};
    for (int round = 0; round < 3; ++round) {
        // The time covers attaching, extracting and detaching, since the isql-fb process on the
        // other side has to attach as well. The detach also has to come before that process
        // starts, as it needs the file.
        auto t0 = Clock::now();
        {
            fbapi::Database db = fbapi::Database::attach(temp.params());
            tarnwick::TpFIBExtract x;
            x.SetDatabase(&db);
            x.SetFileName(ours);
            for (int kind = 0; kind <= 8; ++kind) x.SetExtractAll(kind, true);
            // The privileges flag is added to the options the extractor already has; the others
            // stay as they are.
            x.Options |= tarnwick::Bit(tarnwick::eopExtractPrivileges);
            x.ExtractToFile();
            db.detach();
        }
        best[0] = std::min(best[0], Seconds(t0));
        t0 = Clock::now();
        // The shell writes the DDL from standard output to the file, so starting the shell and
        // isql-fb counts in this time.
        const std::string command = "isql-fb -x -user SYSDBA '" + temp.path() + "' > '" + theirs + "'";
        if (std::system(command.c_str()) != 0) std::printf("  (isql-fb -x failed)\n");
        best[1] = std::min(best[1], Seconds(t0));
    }
    std::printf("extractor DDL:  %.3f s, %lld bytes\n", best[0],
                static_cast<long long>(std::filesystem::file_size(ours)));
    std::printf("isql-fb -x:     %.3f s, %lld bytes\n", best[1],
                static_cast<long long>(std::filesystem::file_size(theirs)));
    // Below 1 the extractor is faster: 0.5 s against 2.0 s prints 0.25.
    std::printf("ratio (ours / isql-fb): %.2f\n", best[0] / best[1]);
    return 0;
}

// Script engine speed: 100,000 single-row INSERTs with a COMMIT every 10,000
// run by tarnwick-run and by isql-fb -i on fresh databases, and the reading
// and splitting of a 100 MB script without a database.
// Run a Release build: build-release/bench/script_bench
#include "tarnwick/engine/script_splitter.h"
#include "tarnwick/engine/stream64.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The script creates its own database, so the file named by db must not exist when the script
// runs. Both engines get the same rows: row 1001, for example, is 'name 1001' with an amount of
// 1.25.
std::string InsertScript(const std::string& db, int rows) {
    std::string s = "SET SQL DIALECT 3;\nCREATE DATABASE '" + db +
                    "' USER 'SYSDBA' PASSWORD 'masterkey' PAGE_SIZE 8192;\n"
                    "CREATE TABLE T (ID INTEGER NOT NULL, NAME VARCHAR(40), AMOUNT NUMERIC(12,2));\nCOMMIT;\n";
    for (int i = 1; i <= rows; ++i) {
        s += "INSERT INTO T (ID, NAME, AMOUNT) VALUES (" + std::to_string(i) + ", 'name " +
             std::to_string(i) + "', " + std::to_string(i % 1000) + ".25);\n";
        // With 100,000 rows this gives ten commits, the last one right after the last row.
        if (i % 10000 == 0) s += "COMMIT;\n";
    }
    return s;
}

// Wall time of the whole command, including the start of the shell and the program. A failing
// command is reported, but its time is still returned and counts in the caller's minimum.
double RunTimed(const std::string& command) {
    auto t0 = Clock::now();
    int rc = std::system(command.c_str());
    double s = Seconds(t0);
    if (rc != 0) std::printf("  (command failed with %d: %s)\n", rc, command.c_str());
    return s;
}

// Counts completed statements and drops everything else, errors included, so that the time
// measured is that of reading and splitting alone.
struct CountingSink : tarnwick::SplitterSink {
    long statements = 0;
    bool IsRunning() const override { return true; }
    bool IsExecuting() const override { return true; }
    void StatementComplete(const tarnwick::SplitStatement&) override { ++statements; }
    void DirectiveRead(const tarnwick::SplitStatement&) override {}
    void ReportError(const std::string&, bool) override {}
    void StatementCutOff(const tarnwick::SplitStatement&) override {}
};

std::string BigScript(std::size_t bytes) {
    // Each copy must end with the terminator set back to a semicolon, or the next copy would be
    // split by the wrong one. Procedure q has semicolons in its body without a SET TERM, so
    // cutting at every semicolon would break it.
    const std::string piece =
        "/* a comment before the statement */\n"
        "INSERT INTO CUSTOMER (CUST_NO, CUSTOMER, CITY, PHONE_NO) VALUES (1001, 'Signature Design', "
        "'San Diego', '(619) 530-2710'); -- line comment\n"
        "UPDATE CUSTOMER SET ON_HOLD = '*' WHERE CUST_NO = 1002;\n"
        "SET TERM ^ ;\nCREATE PROCEDURE P (A INTEGER) RETURNS (B INTEGER) AS\nBEGIN\n  B = A * 2;\n"
        "  SUSPEND;\nEND^\nSET TERM ; ^\n"
        "create or alter procedure q as declare x int; begin x = case when 1 = 1 then 1 else 2 end; end;\n"
        "SELECT \"Name\", 'it''s' FROM RDB$DATABASE WHERE 1 <> 2;\n";
    std::string s;
    // The loop adds whole pieces and overshoots by less than one, so this reserve covers the final
    // size and the text never has to be moved while it grows.
    s.reserve(bytes + piece.size());
    while (s.size() < bytes) s += piece;
    return s;
}

// The caller gives the reader its text or stream first; mb serves only for the printed speed. If
// the reader does not start, nothing is split and the line shows 0 statements.
void SplitSpeed(const std::string& label, tarnwick::ScriptSplitter& splitter, double mb) {
    CountingSink sink;
    splitter.ResetRun();
    auto t0 = Clock::now();
    if (splitter.reader.Start() == tarnwick::ScriptReader::StartResult::Ok) splitter.Run(sink);
    double s = Seconds(t0);
    std::printf("read and split %-6s %7.1f MB in %6.3f s: %7.1f MB/s (%ld statements); goal > 50 MB/s\n",
                label.c_str(), mb, s, mb / s, sink.statements);
}

}  // namespace

int main(int argc, char** argv) {
    int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    // The process id keeps runs at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("script_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    ::setenv("ISC_USER", "SYSDBA", 0);
    ::setenv("ISC_PASSWORD", "masterkey", 0);

    std::printf("%d single-row INSERTs, COMMIT every 10,000, fresh databases:\n", rows);
    {
        // The unnamed stream closes at the end of the statement, so the script is completely
        // written before another process opens it.
        std::ofstream(dir / "ours.sql") << InsertScript((dir / "ours.fdb").string(), rows);
        std::ofstream(dir / "isql.sql") << InsertScript((dir / "isql.fdb").string(), rows);
    }
    // Alternating runs on fresh databases, the best of each, so neither side
    // gains from running second on a machine that others share.
    double ours = 1e9, isql = 1e9;
    for (int round = 0; round < 2; ++round) {
        // Clears the previous round's databases so that CREATE DATABASE finds no file; in the
        // first round there is nothing to remove, which is no error.
        fs::remove(dir / "ours.fdb");
        fs::remove(dir / "isql.fdb");
        isql = std::min(isql, RunTimed("isql-fb -q -i " + (dir / "isql.sql").string() + " >/dev/null 2>&1"));
        ours = std::min(ours, RunTimed(std::string(TARNWICK_RUN) + " " + (dir / "ours.sql").string() +
                                       " 2>/dev/null"));
    }
    std::printf("  tarnwick-run %8.2f s\n  isql-fb -i   %8.2f s\n  ratio        %8.2f (goal <= 1.0)\n",
                ours, isql, ours / isql);

    // 104,857,600 bytes; the division by 1 << 20 below uses the same unit, so mb comes out at 100
    // or slightly more.
    const std::size_t bytes = 100u << 20;
    std::string big = BigScript(bytes);
    double mb = static_cast<double>(big.size()) / (1 << 20);
    {
        tarnwick::ScriptSplitter splitter;
        splitter.reader.SetText(big);
        SplitSpeed("text", splitter, mb);
    }
    {
        std::ofstream(dir / "big.sql", std::ios::binary) << big;
        // Declared before the splitter, whose reader keeps using it, so it is destroyed after the
        // splitter and closed before the folder is removed.
        tarnwick::TFileStream64 stream((dir / "big.sql").string(), tarnwick::fmOpenRead);
        tarnwick::ScriptSplitter splitter;
        splitter.reader.SetStream(&stream);
        SplitSpeed("file", splitter, mb);
    }
    fs::remove_all(dir);
    return 0;
}

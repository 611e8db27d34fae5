// Dataset export speed: 200,000 rows of the export fixture's scalar columns (SMALLINT, INTEGER,
// BIGINT, NUMERIC(18,4), DOUBLE PRECISION, VARCHAR(40), DATE, TIME, TIMESTAMP, BOOLEAN) written by
// SELECT ... EXPORT in each of the eight formats through libtarnwick, beside fetching the same rows
// through fbapi without writing, in the same run on a temporary database, the fetch timed beside
// each export. Prints each time and the ratio to the fetch (goal: at most 1.5).
// Run a Release build: build-release/bench/export_bench [rows [TYPE,TYPE...]]
#include "fbapi/statement.h"
#include "fbapi/testing/temp_database.h"
#include "fbapi/transaction.h"
#include "tarnwick/include/tarnwick.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The process's CPU seconds: steadier than the wall clock on a shared machine (the engine is
// embedded, so its work counts too).
double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

const char* const kColumns = "SI, I, B, N, D, S, DT, TM, TS, BL";

std::string FillBlock(int rows) {
    return "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + std::to_string(rows) +
           ") DO BEGIN INSERT INTO FX VALUES (MOD(:I, 30000), :I, 9007199254740993 + :I, :I * 1.2345, :I / 7.0, "
           "'Привет \"q\";x&<> ' || :I, DATEADD(MOD(:I, 9000) DAY TO DATE '2000-01-01'), TIME '13:14:15', "
           "TIMESTAMP '2024-02-29 23:59:58.1234', MOD(:I, 2) = 0); I = I + 1; END END";
}

int32_t OnError(const char*, const char* message) {
    std::fprintf(stderr, "error: %s\n", message);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 200000;
    const std::string only = argc > 2 ? "," + std::string(argv[2]) + "," : std::string();
    void* lib = dlopen(TARNWICK_LIBRARY, RTLD_NOW);
    if (!lib) {
        std::fprintf(stderr, "cannot load %s: %s\n", TARNWICK_LIBRARY, dlerror());
        return 1;
    }
    auto connect = reinterpret_cast<decltype(&Connect)>(dlsym(lib, "Connect"));
    auto disconnect = reinterpret_cast<decltype(&Disconnect)>(dlsym(lib, "Disconnect"));
    auto exec = reinterpret_cast<decltype(&ExecScriptText)>(dlsym(lib, "ExecScriptText"));
    try {
        fbapi::TempDatabase temp;
        temp.execute("CREATE TABLE FX (SI SMALLINT, I INTEGER, B BIGINT, N NUMERIC(18,4), D DOUBLE PRECISION, "
                     "S VARCHAR(40), DT DATE, TM TIME, TS TIMESTAMP, BL BOOLEAN)");
        temp.execute(FillBlock(rows));
        std::printf("export bench: %d rows of (%s)\n", rows, kColumns);

        // The reference: every value of every row fetched through fbapi, nothing written.
        // Each measure keeps the best of its runs: wall seconds and CPU seconds.
        struct Times {
            double wall = 1e9, cpu = 1e9;
        };
        // One fetch run; folded into the best of its measure.
        const auto fetchOnce = [&](const std::string& sql, Times& best) {
            fbapi::Transaction tr(temp.db());
            fbapi::Statement sel(tr, sql);
            const auto t0 = Clock::now();
            const double c0 = CpuSeconds();
            sel.execute(tr);
            long long checksum = 0;
            while (sel.fetch())
                for (int c = 0; c < 10; ++c) checksum += sel.value(c).isNull() ? 0 : 1;
            best.wall = std::min(best.wall, Seconds(t0));
            best.cpu = std::min(best.cpu, CpuSeconds() - c0);
            if (checksum == 0) std::printf("no rows\n");
        };
        const std::string all = std::string("SELECT ") + kColumns + " FROM FX";
        // The spreadsheet holds 65,534 rows of the dataset below its caption row: it is timed on those.
        const std::string sheet = all + " ROWS 65534";

        const std::string params = "db_name=" + temp.path() + ";user_name=SYSDBA;password=masterkey;lc_ctype=UTF8;disconnect=MANUAL";
        if (connect(params.c_str(), nullptr) != 0) throw std::runtime_error("Connect failed");
        const std::string folder = temp.folder();
        double worst = 0, worstCpu = 0;
        for (const char* type : {"TXT", "CSV", "DIF", "SYLK", "HTML", "XLS", "XML", "DBF"}) {
            if (!only.empty() && only.find("," + std::string(type) + ",") == std::string::npos) continue;
            const std::string file = folder + "/out." + type;
            const bool xls = std::string(type) == "XLS";
            const std::string script = "EXECUTE UVABLOCK AS BEGIN " + (xls ? sheet : all) + " EXPORT AS " + type +
                                       " INTO '" + file + "' OPTIONS ''; END;";
            // The fetch is timed beside each export, run for run, so that a shared machine's
            // changing load falls on both sides alike; each keeps its best run.
            Times reference, best;
            for (int run = 0; run < 3; ++run) {
                fetchOnce(xls ? sheet : all, reference);
                const auto t0 = Clock::now();
                const double c0 = CpuSeconds();
                exec(script.c_str(), OnError, nullptr, nullptr);
                best.wall = std::min(best.wall, Seconds(t0));
                best.cpu = std::min(best.cpu, CpuSeconds() - c0);
            }
            std::error_code ec;
            const auto size = std::filesystem::file_size(std::string(type) == "DBF" ? folder + "/out.DBF" : file, ec);
            std::printf("%-5s %7.3f s (cpu %.3f)  fetch %.3f s (cpu %.3f)%s  %6.1f MB   ratio %.2f (goal <= 1.5), cpu %.2f\n",
                        type, best.wall, best.cpu, reference.wall, reference.cpu, xls ? " 65,534 rows" : "",
                        static_cast<double>(ec ? 0 : size) / 1e6, best.wall / reference.wall, best.cpu / reference.cpu);
            worst = std::max(worst, best.wall / reference.wall);
            worstCpu = std::max(worstCpu, best.cpu / reference.cpu);
        }
        disconnect();
        std::printf("worst ratio %.2f (cpu %.2f)\n", worst, worstCpu);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

// model_script_bench [tables] [folder]: makes a model file of N tables (ten fields, a primary key,
// an index and a foreign key each; default 1,000) and the same tables as a pgModeler model, then
// times writing each one's DDL script from its command line: tarnwick-run running
// uvac_CreateModelScript (the model file is loaded and its script written) beside
// `pgmodeler-cli --export-to-file` (Debian package pgmodeler, installed by hand), best of three
// runs each, and prints the ratio.
#include "model_maker.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000;
    const fs::path folder = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "tarnwick-model-bench";
    fs::create_directories(folder);
    const std::string model = (folder / "bench.dbd").string(), pg = (folder / "bench.dbm").string();
    bench::WriteModel(n, model);
    bench::WritePgModel(n, pg);
    const std::string script = (folder / "run.sql").string();
    {
        std::ofstream s(script);
        s << "EXECUTE UVABLOCK AS BEGIN uvac_CreateModelScript('" << model << "', '" << (folder / "ours.sql").string()
          << "', 1); END;\n";
    }
    std::printf("%d tables, model file %ju bytes, pgModeler model %ju bytes\n", n,
                static_cast<std::uintmax_t>(fs::file_size(model)), static_cast<std::uintmax_t>(fs::file_size(pg)));
    const double ours = bench::BestOfThree(std::string(TARNWICK_RUN) + " " + script + " > /dev/null 2>&1");
    std::printf("ours (tarnwick-run, uvac_CreateModelScript): %.3f s, script %ju bytes\n", ours,
                static_cast<std::uintmax_t>(fs::file_size(folder / "ours.sql")));
    const std::string pgmodeler = bench::PgModelerCommand(folder);
    if (pgmodeler.empty()) {
        std::printf("pgmodeler-cli is not installed (Debian package pgmodeler, installed by hand): no reference\n");
        return 0;
    }
    const double theirs = bench::BestOfThree(pgmodeler + " --export-to-file --input " + pg +
                                      " --output " + (folder / "pgmodeler.sql").string() + " > /dev/null 2>&1");
    std::printf("pgModeler (pgmodeler-cli --export-to-file): %.3f s\n", theirs);
    if (ours > 0 && theirs > 0) std::printf("ratio ours / pgModeler: %.2fx\n", ours / theirs);
    return 0;
}

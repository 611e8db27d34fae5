// Copies a 1,000,000-line file (about 60 MB) line by line twice in the same run: once with a block
// (uvac_fs_Readln and uvac_fs_Writeln in a WHILE loop, run by the block interpreter) and once with
// /usr/bin/python3 running the same readline and write loop. Prints both times, the ratio and
// whether both copies equal the source.
//     block_files_bench [lines] [folder]
#include "tarnwick/block/interpreter/block.h"
#include "tarnwick/block/sql/sql_statements.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

using namespace tarnwick::block;
namespace fs = std::filesystem;

namespace {

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void makeSource(const std::string& path, long lines) {
    std::ofstream out(path, std::ios::binary);
    std::mt19937 rnd(18);
    const std::string letters = "abcdefghijklmnopqrstuvwxyz ,.;ёжик";
    std::string line;
    for (long i = 0; i < lines; ++i) {
        line = std::to_string(i) + ";";
        const int length = 40 + static_cast<int>(rnd() % 40);
        while (static_cast<int>(line.size()) < length) line += letters[rnd() % letters.size()];
        out << line << '\n';
    }
}

bool sameFile(const std::string& a, const std::string& b) {
    return std::system(("cmp -s '" + a + "' '" + b + "'").c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
    const std::string folder = argc > 2 ? argv[2] : (fs::temp_directory_path() / "tarnwick-files-bench").string();
    fs::create_directories(folder);
    const std::string src = folder + "/source.txt", ours = folder + "/block.txt", theirs = folder + "/python.txt";
    makeSource(src, lines);
    std::printf("source: %ld lines, %.1f MB\n", lines, static_cast<double>(fs::file_size(src)) / 1e6);

    RegisterBlockSql();
    TUVABlock block;
    block.SetText("EXECUTE UVABLOCK AS\n"
                  "DECLARE F VARIANT; DECLARE G VARIANT; DECLARE L VARCHAR(1000);\n"
                  "BEGIN\n"
                  "  F = uvac_fs_OpenFile('" + src + "', __fmOpenRead);\n"
                  "  G = uvac_fs_OpenFile('" + ours + "', __fmCreate);\n"
                  "  WHILE (NOT uvac_fs_Eof(F)) DO\n"
                  "  BEGIN\n"
                  "    L = uvac_fs_Readln(F);\n"
                  "    uvac_fs_Writeln(G, L);\n"
                  "  END\n"
                  "  uvac_fs_CloseFile(G);\n"
                  "  uvac_fs_CloseFile(F);\n"
                  "END");
    block.Prepare();
    if (!block.IsPrepared()) throw std::runtime_error("the block does not parse");
    std::string error;
    block.OnError = [&error](TUVABlock&, const TUVAProcStatement*, const std::exception& e, bool) { error = e.what(); };
    auto start = std::chrono::steady_clock::now();
    block.Execute();
    const double blockTime = since(start);
    if (!error.empty()) std::printf("block error: %s\n", error.c_str());

    const std::string python = "/usr/bin/python3 -c '\n"
                               "import sys\n"
                               "with open(sys.argv[1], \"rb\") as f, open(sys.argv[2], \"wb\") as g:\n"
                               "    while True:\n"
                               "        line = f.readline()\n"
                               "        if not line: break\n"
                               "        g.write(line)\n"
                               "' '" + src + "' '" + theirs + "'";
    start = std::chrono::steady_clock::now();
    const int rc = std::system(python.c_str());
    const double pythonTime = since(start);

    std::printf("block  (uvac_fs_Readln/uvac_fs_Writeln): %.3f s, copy %s\n", blockTime,
                sameFile(src, ours) ? "equal" : "DIFFERENT");
    std::printf("python (readline/write):                 %.3f s, copy %s%s\n", pythonTime,
                sameFile(src, theirs) ? "equal" : "DIFFERENT", rc == 0 ? "" : " (python failed)");
    std::printf("ratio block/python: %.2f (goal at most 1.5)\n", blockTime / pythonTime);
    fs::remove(src);
    fs::remove(ours);
    fs::remove(theirs);
    return 0;
}

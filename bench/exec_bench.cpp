// Runs `seq 1 10000000` twice in the same run: once with the block built-in uvac_Exec writing its
// output lines to a file (OutFile), once as `sh -c 'seq 1 10000000 | cat > f'` (the same pipe and
// file). Prints both times, the ratio and whether both files equal.
//     exec_bench [count] [folder]
#include "tarnwick/block/functions/database_code.h"
#include "tarnwick/block/interpreter/block.h"
#include "tarnwick/block/sql/sql_statements.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

using namespace tarnwick::block;
namespace fs = std::filesystem;

namespace {

// The steady clock never steps back, so a change of the system time during a run cannot distort
// the figure.
double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::atol(argv[1]) : 10000000;
    const std::string folder = argc > 2 ? argv[2] : (fs::temp_directory_path() / "tarnwick-exec-bench").string();
    fs::create_directories(folder);
    const std::string ours = folder + "/exec.txt", theirs = folder + "/shell.txt";
    const std::string command = "seq 1 " + std::to_string(count);

    RegisterBlockSql();
    RegisterDatabaseCodeBodies();
    TUVABlock block;
    std::string result;
    // With a count of 5 the block runs uvac_Exec('seq 1 5', 'OutFile=<folder>/exec.txt', ''). Its
    // return value goes to uvac_Progress, which is how it gets out of the block and into result.
    block.SetText("EXECUTE UVABLOCK AS DECLARE R VARIANT; BEGIN R = uvac_Exec('" + command + "', 'OutFile=" + ours +
                  "', ''); uvac_Progress(R); END");
    // Each progress text replaces the one before, so result ends up holding the last.
    block.OnProgress = [&result](TUVABlock&, const std::string& text) { result = text; };
    std::string error;
    // The message is copied into error because e.what() belongs to the exception. A block error is
    // printed after the run and the shell side is still measured.
    block.OnError = [&error](TUVABlock&, const TUVAProcStatement*, const std::exception& e, bool) { error = e.what(); };
    block.Prepare();
    if (!block.IsPrepared()) throw std::runtime_error("the block does not parse");
    // The clock starts after Prepare, so parsing the block is not part of execTime.
    auto start = std::chrono::steady_clock::now();
    block.Execute();
    const double execTime = since(start);
    if (!error.empty()) std::printf("block error: %s\n", error.c_str());

    start = std::chrono::steady_clock::now();
    // std::system starts a shell of its own, so this time covers that shell, the inner sh, seq and
    // cat.
    const int rc = std::system(("sh -c '" + command + " | cat > " + theirs + "'").c_str());
    const double shellTime = since(start);

    // cmp -s prints nothing and exits with 0 only when the two files are identical byte for byte.
    const bool same = std::system(("cmp -s '" + ours + "' '" + theirs + "'").c_str()) == 0;
    std::printf("lines: %ld, %.1f MB\n", count, static_cast<double>(fs::file_size(theirs)) / 1e6);
    std::printf("uvac_Exec with OutFile:       %.3f s, result %s\n", execTime, result.c_str());
    std::printf("sh -c 'seq | cat > f':        %.3f s%s\n", shellTime, rc == 0 ? "" : " (shell failed)");
    std::printf("files %s\n", same ? "equal" : "DIFFERENT");
    // Above 1 the block is slower: 0.50 s against 0.40 s prints 1.25.
    std::printf("ratio uvac_Exec/shell: %.2f (goal at most 2)\n", execTime / shellTime);
    fs::remove(ours);
    fs::remove(theirs);
    return 0;
}

// Archive speed: a tree of text and binary files (200 MB by default) packed as zip and extracted
// by the block functions (uvac_CompressFile, uvac_DecompressFile through tarnwick-run) beside
// `bsdtar -a -cf` and `bsdtar -xf` (libarchive-tools) in the same run; prints the times and ratios.
// Run a Release build: build-release/bench/archive_bench [megabytes] [folder]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Gives wall-clock seconds, the shell's start included. A failing command is only reported, and
// its time still enters the table.
double RunTimed(const std::string& command) {
    const auto t0 = Clock::now();
    const int rc = std::system(command.c_str());
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (rc != 0) std::printf("  (command failed with %d: %s)\n", rc, command.c_str());
    return s;
}

// Half text (lines of words, compressible), half random bytes, in files of 64 KB to 4 MB spread
// over nested folders.
void MakeTree(const fs::path& root, std::uint64_t bytes) {
    static const char* const kWords[] = {"книга", "каталог", "поставщик", "order", "title", "author",
                                         "publisher", "1999", "ISBN", "скидка", "заказ", "price"};
    // A xorshift generator with a fixed seed, so the same size gives the same tree and runs can be
    // compared. The state must not be zero, or it would stay zero.
    std::uint64_t state = 88172645463325252ull;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    std::uint64_t written = 0;
    for (int n = 0; written < bytes; ++n) {
        // 7 by 3 folders: file 10 goes to d3/sub1.
        const fs::path folder = root / ("d" + std::to_string(n % 7)) / ("sub" + std::to_string(n % 3));
        fs::create_directories(folder);
        // The last file is cut to what remains, so written ends exactly at bytes and the loop
        // stops.
        const std::uint64_t size = std::min<std::uint64_t>(65536 + next() % (4u << 20), bytes - written);
        std::string data;
        data.reserve(size);
        if (n % 2 == 0) {
            while (data.size() < size) {
                data += kWords[next() % 12];
                data += next() % 9 == 0 ? '\n' : ' ';
            }
            // The last word may overshoot size, by which written is counted, so the surplus is cut
            // off.
            data.resize(size);
        } else {
            while (data.size() < size) {
                const std::uint64_t r = next();
                data.append(reinterpret_cast<const char*>(&r), 8);
            }
            data.resize(size);
        }
        std::ofstream(folder / ("f" + std::to_string(n) + (n % 2 == 0 ? ".txt" : ".bin")), std::ios::binary) << data;
        written += size;
    }
}

// Paths stand in single quotes both in the shell command and in the script, so a folder name must
// not contain one.
void RunBlock(const fs::path& folder, const std::string& body) {
    const fs::path script = folder / "bench.sql";
    // The unnamed stream closes at the end of this statement, so the script is complete before
    // tarnwick-run reads it.
    std::ofstream(script) << "EXECUTE UVABLOCK AS\nDECLARE R VARIANT;\nBEGIN\n  R = " << body << ";\nEND;\n";
    const std::string command = std::string(TARNWICK_RUN) + " '" + script.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) std::printf("  (tarnwick-run failed: %s)\n", body.c_str());
}

// The time covers writing the script and starting tarnwick-run, much as RunTimed covers starting
// bsdtar.
double TimedBlock(const fs::path& folder, const std::string& body) {
    const auto t0 = Clock::now();
    RunBlock(folder, body);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 200;
    const fs::path base = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "tarnwick-archive-bench";
    // The base folder is deleted here with its contents, and again at the end, so a folder given
    // as argument must belong to the bench alone.
    fs::remove_all(base);
    const fs::path src = base / "src";
    std::printf("making a tree of %llu MB in %s ...\n", static_cast<unsigned long long>(megabytes), src.c_str());
    // The shift counts in units of 1048576 bytes, as the sizes printed at the end do: 200 makes
    // 209715200 bytes.
    MakeTree(src, megabytes << 20);
    // Flushes the new tree to disk first, so that its write-back does not weigh on the timings.
    std::system("sync");

    const std::string s = src.string();
    const std::string b = base.string();
    const double theirsPack = RunTimed("bsdtar -a -cf '" + b + "/theirs.zip' -C '" + s + "' .");
    const double oursPack = TimedBlock(base, "uvac_CompressFile('" + s + "/*.*', '', 1, '" + b +
                                                 "/ours.zip', 'RECURSEDIRS;STOREDDIRNAMES=RELATIVESTORESTART', NULL)");
    // bsdtar changes into the folder given with -C, so it has to exist beforehand.
    fs::create_directories(base / "theirs-out");
    const double theirsUnpack = RunTimed("bsdtar -xf '" + b + "/theirs.zip' -C '" + b + "/theirs-out'");
    const double oursUnpack = TimedBlock(base, "uvac_DecompressFile('" + b + "/ours.zip', '', '', '" + b +
                                                   "/ours-out', 'USESTOREDDIRS;OVERWRITEMODE=OVERWRITE', NULL)");
    // Compares the block functions' extraction with the source, outside the timings; diff exits
    // with 0 when the trees match.
    const int same = std::system(("diff -r '" + s + "' '" + b + "/ours-out' >/dev/null").c_str());

    std::printf("%-28s %10s %10s %8s\n", "", "ours s", "bsdtar s", "ratio");
    // The ratio is ours over bsdtar's: 3 s against 2 s prints 1.50, and a value below 1 means ours
    // was faster.
    std::printf("%-28s %10.2f %10.2f %8.2f\n", "pack as zip", oursPack, theirsPack, oursPack / theirsPack);
    std::printf("%-28s %10.2f %10.2f %8.2f\n", "extract the zip", oursUnpack, theirsUnpack, oursUnpack / theirsUnpack);
    std::printf("archive sizes: ours %.1f MB, bsdtar %.1f MB; extracted tree %s the source\n",
                fs::file_size(base / "ours.zip") / 1048576.0, fs::file_size(base / "theirs.zip") / 1048576.0,
                same == 0 ? "equals" : "DIFFERS FROM");
    fs::remove_all(base);
    return 0;
}

// Extraction limits on archives made here: a zip of 64 MB of zeros (about 64 KB) passes the
// compression-ratio limit or the size limit only when they are switched off or raised, and a tar
// whose sparse file claims 10 TB in 10 KB is refused before anything is written. The reader's
// own limits end a FIFO fed without end and a small file that unpacks to more than they allow.
#include "fbapi/testing/peak_rss.h"
#include "fbapi/testing/temp_folder.h"
#include "tarnwick/block/functions/archive_extract.h"
#include "tarnwick/block/functions/archive_reader.h"
#include "tarnwick/block/runtime/block_error.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick::block {
namespace {

namespace fs = std::filesystem;

using Writer = std::unique_ptr<archive, decltype(&archive_write_free)>;
using Entry = std::unique_ptr<archive_entry, decltype(&archive_entry_free)>;

// One file entry of `size` bytes of zeros; with sparse, only its first 512 bytes hold data.
// raw: a lone compressed file (of bytes that do not pack), whose unpacked size nothing states.
void MakeArchive(const fs::path& file, bool zip, la_int64_t size, bool sparse, bool gzip = false, bool raw = false) {
    Writer w(archive_write_new(), archive_write_free);
    if (zip) archive_write_set_format_zip(w.get());
    else if (raw) archive_write_set_format_raw(w.get());
    else archive_write_set_format_pax(w.get());
    if (gzip) archive_write_add_filter_gzip(w.get());
    ASSERT_EQ(archive_write_open_filename(w.get(), file.c_str()), ARCHIVE_OK);
    Entry e(archive_entry_new(), archive_entry_free);
    archive_entry_set_pathname(e.get(), "zeros.bin");
    archive_entry_set_filetype(e.get(), AE_IFREG);
    archive_entry_set_perm(e.get(), 0644);
    archive_entry_set_size(e.get(), size);
    if (sparse) archive_entry_sparse_add_entry(e.get(), 0, 512);
    ASSERT_EQ(archive_write_header(w.get(), e.get()), ARCHIVE_OK) << archive_error_string(w.get());
    // A lone stream is of bytes that do not pack, so its compressed stream is read in many parts.
    std::vector<char> block(1 << 20, 0);
    std::uint32_t seed = 1;
    if (raw)
        for (char& c : block) c = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
    for (la_int64_t left = sparse ? 512 : size; left > 0;) {
        const auto n = static_cast<std::size_t>(std::min<la_int64_t>(left, la_int64_t(block.size())));
        ASSERT_GT(archive_write_data(w.get(), block.data(), n), 0);
        left -= static_cast<la_int64_t>(n);
    }
    ASSERT_EQ(archive_write_close(w.get()), ARCHIVE_OK);
}

// The error of the extraction, or "N files" when it went through.
std::string Extract(const fs::path& file, const fs::path& target, const std::string& options) {
    ExtractRequest r;
    r.archive = file;
    r.target = target;
    r.options = readArchiveOptions(options, false, 0);
    ArchiveEvents events("DECOMPRESS", ArchiveEvents::Sink{});
    try {
        return std::to_string(ExtractArchive(r, events)) + " files";
    } catch (const BlockError& e) {
        return e.what();
    }
}

TEST(ArchiveLimits, AZipBombStopsAtTheRatioOrTheSizeLimit) {
    const fbapi::testing::TempFolder folder;
    const fs::path dir = folder.path();
    const fs::path zip = dir / "bomb.zip";
    MakeArchive(zip, true, la_int64_t{64} << 20, false);
    ASSERT_LT(fs::file_size(zip), 1u << 20);
    struct Case {
        const char* options;
        const char* outcome;
    };
    for (const Case& c : {Case{"", "expands more than 200 times its size (the MAXCOMPRESSIONRATIO option)"},
                          Case{"MaxCompressionRatio=0; maxextractsize = 32m", "MAXEXTRACTSIZE option"},
                          Case{"MAXCOMPRESSIONRATIO=100000", "1 files"}, Case{"MAXEXTRACTSIZE=0;MAXCOMPRESSIONRATIO=0", "1 files"}}) {
        const fs::path target = dir / "out";
        fs::remove_all(target);
        const std::string outcome = Extract(zip, target, c.options);
        EXPECT_NE(outcome.find(c.outcome), std::string::npos) << c.options << ": " << outcome;
        const bool done = std::string(c.outcome) == "1 files";
        EXPECT_EQ(fs::exists(target / "zeros.bin"), done) << c.options << ": nothing half written is left";
        if (done) {
            EXPECT_EQ(fs::file_size(target / "zeros.bin"), 64u << 20);
        }
    }
    EXPECT_LT(fbapi::testing::peakRssMb(), 200);
}

TEST(ArchiveLimits, ASparseFileClaimingMoreThanTheLimitIsRefusedBeforeWriting) {
    const fbapi::testing::TempFolder folder;
    const fs::path dir = folder.path();
    const fs::path tar = dir / "sparse.tar";
    MakeArchive(tar, false, la_int64_t{10} << 40, true);
    ASSERT_LT(fs::file_size(tar), 64u << 10);
    const std::string outcome = Extract(tar, dir / "out", "");
    EXPECT_NE(outcome.find("The archive's files claim more than 1073741824 bytes (the MAXEXTRACTSIZE option)"),
              std::string::npos)
        << outcome;
    EXPECT_FALSE(fs::exists(dir / "out" / "zeros.bin"));
    EXPECT_EQ(Extract(tar, dir / "out", "ACTION=READ"), "1 files") << "reading writes nothing: no limit";
}

// Writes tar entries of one empty file into a FIFO until its reader goes away.
class EndlessTarFifo {
public:
    explicit EndlessTarFifo(const fs::path& fifo) {
        std::signal(SIGPIPE, SIG_IGN);
        EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::vector<char> header(512);
        {
            const fs::path one = fifo.parent_path() / "one.tar";
            MakeArchive(one, false, 0, false);
            std::ifstream(one, std::ios::binary).read(header.data(), 512);
        }
        std::vector<char> block;
        for (int i = 0; i < 128; ++i) block.insert(block.end(), header.begin(), header.end());
        // Held open for reading until the writer is there: the reader then never meets an end.
        waiting_ = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        writer_ = std::thread([fifo, block] {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
            while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
            }
            if (fd >= 0) ::close(fd);
        });
        pollfd p{waiting_, POLLIN, 0};
        ::poll(&p, 1, -1);
    }
    void Opened() {   // the reader under test has the FIFO open
        ::close(waiting_);
        waiting_ = -1;
    }
    ~EndlessTarFifo() {
        if (waiting_ >= 0) ::close(waiting_);
        writer_.join();
    }

private:
    int waiting_ = -1;
    std::thread writer_;
};

// The error that ends listing the archive under the limits, or "N entries"; with readData each
// entry's data is read too, as an extraction reads it.
std::string List(const fs::path& file, ArchiveLimits limits, EndlessTarFifo* fifo = nullptr, bool readData = false) {
    std::int64_t entries = 0;
    try {
        ArchiveUtf8Locale utf8;
        ArchiveReader reader(file, "", limits);
        if (fifo) fifo->Opened();
        while (reader.Next()) {
            ++entries;
            const void* buffer = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            for (int r; readData && (r = archive_read_data_block(reader.Handle(), &buffer, &size, &offset)) != ARCHIVE_EOF;)
                if (r < ARCHIVE_WARN) return reader.Error();
        }
    } catch (const BlockError& e) {
        return e.what();
    }
    return std::to_string(entries) + " entries";
}

TEST(ArchiveLimits, ListingStopsAtTheReadersLimits) {
    const fbapi::testing::TempFolder folder;
    const fs::path dir = folder.path();
    const std::string fifoName = (dir / "endless.tar").string();
    {
        EndlessTarFifo fifo(fifoName);
        EXPECT_EQ(List(fifoName, {.entries = 5000}, &fifo),
                  "The archive has more than 5000 entries\r\nFile name: " + fifoName);
    }
    fs::remove(fifoName);
    {
        EndlessTarFifo fifo(fifoName);
        EXPECT_EQ(List(fifoName, {.streamBytes = 1 << 20}, &fifo),
                  "The archive's stream is longer than 1048576 bytes\r\nFile name: " + fifoName);
    }
    // A regular file is bounded by its size and the entries of a compressed one by the sizes they
    // state; a lone compressed file states none, so its unpacked stream counts unless the bound is
    // lifted (0).
    const fs::path tar = dir / "zeros.tar", tgz = dir / "zeros.tar.gz", gz = dir / "x.bin.gz";
    MakeArchive(tar, false, la_int64_t{16} << 20, false);
    MakeArchive(tgz, false, la_int64_t{16} << 20, false, true);
    MakeArchive(gz, false, la_int64_t{4} << 20, false, true, true);
    ASSERT_LT(fs::file_size(tgz), 1u << 20);
    EXPECT_EQ(List(tar, {.streamBytes = 1 << 20}), "1 entries");
    EXPECT_EQ(List(tgz, {.streamBytes = 1 << 20}, nullptr, true), "1 entries");
    EXPECT_EQ(List(gz, {.streamBytes = 1 << 20}, nullptr, true), "The archive's stream is longer than 1048576 bytes");
    EXPECT_EQ(List(gz, {.streamBytes = 0}, nullptr, true), "1 entries");
    EXPECT_EQ(List(gz, {}, nullptr, true), "1 entries");
}

TEST(ArchiveLimits, LimitValuesAreChecked) {
    EXPECT_EQ(readArchiveOptions("maxextractsize = 2G", false, 0).maxExtractSize, std::int64_t{2} << 30);
    EXPECT_EQ(readArchiveOptions("MAXEXTRACTSIZE=512KB", false, 0).maxExtractSize, 512 << 10);
    EXPECT_EQ(readArchiveOptions("MaxCompressionRatio=50", false, 0).maxCompressionRatio, 50);
    for (const char* bad : {"MAXEXTRACTSIZE=lots", "MAXEXTRACTSIZE=5T", "MAXCOMPRESSIONRATIO=5K"})
        EXPECT_THROW(readArchiveOptions(bad, false, 0), BlockError) << bad;
    EXPECT_THROW(readArchiveOptions("MAXEXTRACTSIZE=1G", true, 1), BlockError) << "compression has no such limit";
}

}  // namespace
}  // namespace tarnwick::block

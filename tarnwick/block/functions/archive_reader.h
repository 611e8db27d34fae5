#pragma once
// Opens an archive for reading with libarchive, its kind told from the content: zip (also
// self-extracting), jar, tar, cab, lha, rar 4 and 5, gzip and bzip2 compressed archives or lone
// files, uuencoded and base64 files. Zip names without the UTF-8 flag are read as UTF-8 when they
// are (Unix zip tools), else as CP866, the DOS code page. Kinds libarchive cannot read are told by their signatures and refused by name.
#include <archive.h>
#include <archive_entry.h>

#include "tarnwick/block/functions/archive_common.h"
#include "tarnwick/block/functions/zip_name_origins.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick::block {

// What one reading of an archive may take, so a FIFO or device that never ends (or a small
// compressed file that unpacks without end) stops with an error. Only what has no size of its own
// is bounded: a regular file read as it is has its size, and the entries of an archive state theirs.
struct ArchiveLimits {
    static constexpr std::int64_t kMaxEntries = std::int64_t{1} << 20;
    static constexpr std::int64_t kMaxStreamBytes = std::int64_t{64} << 30;
    std::int64_t entries = kMaxEntries;
    // The archive's stream as read from a FIFO or device, and, when compressed, the unpacked
    // stream beyond the sizes its entries state (skipped data counted). 0: no bound.
    std::int64_t streamBytes = kMaxStreamBytes;
};

class ArchiveReader {
public:
    // Raises "Unsupported archive type" (or "<kind> archives are not supported on this platform")
    // when the file is no archive this platform reads; a file that cannot be read raises the
    // system's reason with its name. Run it inside an ArchiveUtf8Locale.
    ArchiveReader(const std::string& fileName, const std::string& password, ArchiveLimits limits = {});
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // The next entry, or nullptr at the end; raises libarchive's message with the archive's name,
    // "The archive has more than 1048576 entries" or "The archive's stream is longer than
    // 68719476736 bytes" past a limit.
    archive_entry* Next();
    // The entry's name as UTF-8. A lone compressed file is named after the archive without its
    // compression suffix.
    std::string Name(archive_entry* e) const;
    archive* Handle() const { return a_.get(); }
    // Why a read of the archive failed: a passed limit (which libarchive's filters report as a
    // damaged stream), else libarchive's message.
    std::string Error() const;

private:
    struct Free {
        void operator()(archive* a) const { archive_read_free(a); }
    };
    // libarchive's callbacks on in_: the descriptor read with the limits counted.
    static std::string Cp866Name(std::string_view raw);
    static la_ssize_t Read(archive* a, void* self, const void** buffer);
    static la_int64_t Skip(archive* a, void* self, la_int64_t request);
    static la_int64_t Seek(archive* a, void* self, la_int64_t offset, int whence);
    bool PastLimit(archive* a);   // sets pastLimit_

    ArchiveFd in_;   // outlives a_, which reads it
    std::vector<char> buffer_;
    std::unique_ptr<archive, Free> a_;
    std::string fileName_;
    ArchiveLimits limits_;
    bool regular_ = false;    // lseek skips and seeks; the size bounds the stream
    ZipNameOrigins origins_;
    std::int64_t read_ = 0;   // bytes read from in_
    std::int64_t entries_ = 0;
    std::int64_t declared_ = 0;   // the sizes the entries read so far state
    std::string pastLimit_;
    bool first_ = true;
};

// "ACE", "ARC", "ARJ", "ZOO" or "BH" when the file starts with that kind's signature, else empty.
std::string unreadableArchiveKind(const std::string& fileName);

}  // namespace tarnwick::block

/*
 * Finds which zip entries carry DOS-style names by reading the tail of the file, searching it
 * backwards for the end record, and then walking the central directory. Each entry's host byte and
 * flag bits decide whether its raw name joins the set. Any failed check returns at once with known
 * still false, and names gathered before that point stay in the set, so a caller must test known
 * before using them.
 */
#include "tarnwick/block/functions/zip_name_origins.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace tarnwick::block {

namespace {

constexpr std::int64_t kEndRecord = 22;
constexpr std::int64_t kMaxComment = 65535;
constexpr std::int64_t kMaxDirectory = std::int64_t{64} << 20;
constexpr std::size_t kDirectoryEntry = 46;

unsigned U16(const unsigned char* p) { return p[0] | p[1] << 8; }
std::uint32_t U32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Fills the whole of out or fails: a short read goes on from where it stopped, and reaching the
// end of the file early returns false. An empty buffer succeeds without a read.
bool ReadAt(int fd, std::int64_t at, std::vector<unsigned char>& out) {
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(at + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// MS-DOS, OS/2 HPFS, Windows NTFS and VFAT.
bool OemHost(unsigned host) { return host == 0 || host == 6 || host == 11 || host == 14; }

}  // namespace

ZipNameOrigins ReadZipNameOrigins(int fd, std::int64_t size, std::int64_t maxEntries) {
    ZipNameOrigins origins;
    if (size < kEndRecord) return origins;
    const std::int64_t tailSize = std::min(size, kEndRecord + kMaxComment);
    std::vector<unsigned char> tail(static_cast<std::size_t>(tailSize));
    if (!ReadAt(fd, size - tailSize, tail)) return origins;
    // The end record is the last "PK\5\6" whose comment reaches the end of the file.
    std::int64_t end = -1;
    // Starts at the last place where 22 bytes still fit, so p + 20 stays inside the tail. In a
    // 100-byte file without a comment, i is 78 and 78 + 22 + 0 equals 100.
    for (std::int64_t i = tailSize - kEndRecord; i >= 0; --i) {
        const unsigned char* p = tail.data() + i;
        if (std::memcmp(p, "PK\x05\x06", 4) == 0 && i + kEndRecord + U16(p + 20) == tailSize) {
            end = i;
            break;
        }
    }
    if (end < 0) return origins;
    const unsigned char* e = tail.data() + end;
    const std::int64_t entries = U16(e + 10);
    const std::int64_t directorySize = U32(e + 12);
    if (U16(e + 10) == 0xFFFF || U32(e + 12) == 0xFFFFFFFF || U32(e + 16) == 0xFFFFFFFF) return origins;   // ZIP64
    // Measured back from the end record, so a self-extracting stub before the archive does not matter.
    const std::int64_t start = size - tailSize + end - directorySize;
    if (entries > maxEntries || directorySize > kMaxDirectory || start < 0) return origins;
    std::vector<unsigned char> directory(static_cast<std::size_t>(directorySize));
    if (!ReadAt(fd, start, directory)) return origins;
    std::size_t at = 0;
    for (std::int64_t n = 0; n < entries; ++n) {
        // The check on rest below keeps at within the directory, so this unsigned subtraction
        // cannot wrap.
        if (directory.size() - at < kDirectoryEntry) return origins;
        const unsigned char* p = directory.data() + at;
        if (std::memcmp(p, "PK\x01\x02", 4) != 0) return origins;
        const unsigned host = p[5];
        const bool utf8Flag = (U16(p + 8) & 0x0800) != 0;
        const std::size_t nameSize = U16(p + 28);
        const std::size_t rest = nameSize + U16(p + 30) + U16(p + 32);
        if (directory.size() - at - kDirectoryEntry < rest) return origins;
        if (OemHost(host) && !utf8Flag)
            origins.oemNames.emplace(reinterpret_cast<const char*>(p + kDirectoryEntry), nameSize);
        at += kDirectoryEntry + rest;
    }
    origins.known = true;
    return origins;
}

}  // namespace tarnwick::block

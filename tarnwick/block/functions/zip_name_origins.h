#pragma once
// Which zip entries were named on DOS or Windows: their names are in the OEM code page (CP866
// here) unless the UTF-8 flag says otherwise, while Unix tools write UTF-8 without the flag. Told
// from the "version made by" of the central directory, which libarchive does not give.
#include <cstdint>
#include <set>
#include <string>

namespace tarnwick::block {

struct ZipNameOrigins {
    std::set<std::string> oemNames;   // raw names of entries made on DOS, OS/2 or Windows without the UTF-8 flag
    bool known = false;               // a central directory was found and read whole
};

// Reads the central directory of the zip in the regular file fd of the given size. At most
// maxEntries entries and a directory of at most 64 MB are read; anything else (no zip, ZIP64, a
// damaged directory) gives known = false, and the caller decides by the names alone.
ZipNameOrigins ReadZipNameOrigins(int fd, std::int64_t size, std::int64_t maxEntries);

}  // namespace tarnwick::block

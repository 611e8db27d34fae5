#pragma once
// Opens an archive for reading with libarchive, its kind told from the content: zip (also
// self-extracting), jar, tar, cab, lha, rar 4 and 5, gzip and bzip2 compressed archives or lone
// files, uuencoded and base64 files. Zip names without the UTF-8 flag are read as CP866, the DOS
// code page. Kinds libarchive cannot read are told by their signatures and refused by name.
#include <archive.h>
#include <archive_entry.h>

#include "tarnwick/block/functions/archive_common.h"

#include <memory>
#include <string>

namespace tarnwick::block {

class ArchiveReader {
public:
    // Raises "Unsupported archive type" (or "<kind> archives are not supported on this platform")
    // when the file is no archive this platform reads; a file that cannot be read raises the
    // system's reason with its name. Run it inside an ArchiveUtf8Locale.
    ArchiveReader(const std::string& fileName, const std::string& password);

    // The next entry, or nullptr at the end; raises libarchive's message with the archive's name.
    archive_entry* Next();
    // The entry's name as UTF-8. A lone compressed file is named after the archive without its
    // compression suffix.
    std::string Name(archive_entry* e) const;
    archive* Handle() const { return a_.get(); }

private:
    struct Free {
        void operator()(archive* a) const { archive_read_free(a); }
    };
    ArchiveFd in_;   // outlives a_, which reads it
    std::unique_ptr<archive, Free> a_;
    std::string fileName_;
    bool first_ = true;
};

// "ACE", "ARC", "ARJ", "ZOO" or "BH" when the file starts with that kind's signature, else empty.
std::string unreadableArchiveKind(const std::string& fileName);

}  // namespace tarnwick::block

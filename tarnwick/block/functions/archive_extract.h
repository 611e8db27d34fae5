#pragma once
// Safe extraction of an archive into a folder (uvac_DecompressFile's work): every entry is
// checked before anything is written, and an entry that names a path outside the target (".."
// or an absolute name), a link, a device or a fifo refuses the whole archive. Files are created
// without following links in the target; an entry holding more than its declared size stops.
#include "tarnwick/block/functions/archive_common.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick::block {

struct ExtractRequest {
    std::string archive;
    std::vector<std::string> include{"*.*"};
    std::vector<std::string> exclude;
    std::string target = ".";  // created when missing
    ArchiveOptions options = readArchiveOptions("", false, 0);
};

// The number of files extracted (ACTION=READ: the number of files reported, none written).
// Existing files are kept and not counted unless options.overwrite.
std::int64_t ExtractArchive(const ExtractRequest& request, ArchiveEvents& events);

}  // namespace tarnwick::block

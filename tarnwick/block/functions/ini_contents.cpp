/*
 * Moves ini text between files and memory and holds it to IniLimits both ways: reading checks what
 * was loaded before handing it on, writing checks before the file is touched.
 */
#include "tarnwick/block/functions/ini_contents.h"

#include "tarnwick/block/functions/posix_file.h"
#include "tarnwick/block/runtime/block_error.h"

namespace tarnwick::block {

std::string ReadIniFile(PosixFile& file, const std::string& path) {
    // The byte limit goes to ReadAll too, ahead of Breach.
    std::string text = file.ReadAll(path, IniLimits::kMaxBytes);
    if (const std::string why = IniLimits::Breach(text); !why.empty())
        throw BlockError(BlockError::Kind::Operation, "Cannot read file \"" + path + "\". " + why);
    return text;
}

void WriteIniFile(const std::string& path, std::string_view text) {
    if (const std::string why = IniLimits::Breach(text); !why.empty())
        throw BlockError(BlockError::Kind::Operation, "Cannot create file \"" + path + "\". " + why);
    ReplaceFileContents(path, text);
}

}  // namespace tarnwick::block

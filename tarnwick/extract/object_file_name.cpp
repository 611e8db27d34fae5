/*
 * Turns object names into file names that stay within one folder: ObjectFileName escapes what a
 * file name cannot hold, and PathInFolder refuses, without altering it, a name that is not a
 * single entry before joining it to the folder.
 */
#include "tarnwick/extract/object_file_name.h"

#include "tarnwick/extract/numbered_name.h"
#include "tarnwick/extract/extractor.h"

namespace tarnwick {

namespace {
constexpr std::size_t kNameMax = 255;   // bytes of one file name on Linux file systems

bool Unsafe(unsigned char c, bool first) {
    return c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == '%' || (first && c == '.');
}
}  // namespace

std::string ObjectFileName(const std::string& object, const std::string& ext) {
    if (object.empty()) throw EExtractError("An object without a name cannot have a file.");
    static const char* hex = "0123456789ABCDEF";
    std::string name;
    for (std::size_t i = 0; i < object.size(); ++i) {
        // As a signed char, UTF-8 bytes from 0x80 up would fall below 0x20 and be escaped.
        const auto c = static_cast<unsigned char>(object[i]);
        if (!Unsafe(c, i == 0)) {
            name += object[i];
            continue;
        }
        name += '%';
        name += hex[c >> 4];
        name += hex[c & 15];
    }
    name += "." + ext;
    // Counted after escaping: 84 slashes make 252 bytes and ".tbl" brings 256, which is refused.
    if (name.size() > kNameMax)
        throw EExtractError("The file name of object " + object + " is longer than " + std::to_string(kNameMax) +
                            " bytes.");
    return name;
}

std::string PathInFolder(const std::string& folder, const std::string& fileName) {
    // A NUL would end the path early in system calls.
    if (fileName.empty() || fileName == "." || fileName == ".." || fileName.find('/') != std::string::npos ||
        fileName.find('\0') != std::string::npos)
        throw EExtractError("The file name " + fileName + " leads out of the folder " + folder + ".");
    return JoinPath(folder, fileName);
}

}  // namespace tarnwick

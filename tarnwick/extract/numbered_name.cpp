// Numbered successors of split script and blob files.
#include "tarnwick/extract/numbered_name.h"

#include <cstdio>

namespace tarnwick {

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// With "out/script.0001.sql" the folder is "out/", the extension ".sql" and the name
// "script.0001"; the counter becomes 2 and the result "out/script.0002.sql", or "script.0002.sql"
// without the folder.
std::string NextNumberedName(const std::string& path, bool withFolder) {
    // The folder is split off first so that a dot in it is not taken for an extension.
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string extension;
    const std::size_t dot = name.rfind('.');
    // A leading dot starts the name, not an extension: ".sql" becomes ".sql.0001".
    if (dot != std::string::npos && dot > 0) {
        extension = name.substr(dot);
        name.erase(dot);
    }
    long counter = 1;
    // A name already ending in ".NNNN" (a number above 0) takes the next number.
    if (name.size() > 5 && name[name.size() - 5] == '.') {
        const std::string tail = name.substr(name.size() - 4);
        bool digits = true;
        // Four plain digits are required before stol runs, so it cannot throw or read a sign.
        for (char c : tail) digits = digits && c >= '0' && c <= '9';
        if (digits && std::stol(tail) > 0) {
            counter = std::stol(tail) + 1;
            name.erase(name.size() - 5);
        }
    }
    char number[32];
    std::snprintf(number, sizeof number, "%04ld", counter);
    std::string result = name + "." + number + extension;
    return withFolder ? folder + result : result;
}

}  // namespace tarnwick

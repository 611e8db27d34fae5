/*
 * Supplies the version that scripts can ask for and the password hash of protected scripts. The
 * build's version text is widened to four parts, then split at its dots and padded into the short
 * form. The hash is built from two passes through crypt(3). Nothing is kept between calls, and
 * failures come back as empty strings.
 */
#include "tarnwick/engine/statements/version_info.h"

#include "tarnwick/engine/text_routines.h"

#include "version.h"

#include <crypt.h>

#include <charconv>
#include <memory>
#include <vector>

namespace tarnwick {

namespace {
// Shared with the tool that writes protected scripts.
constexpr const char* kScriptSalt = "UV";

// Empty parts are kept: "2..1" gives "2", "" and "1", and an empty text gives one empty part.
std::vector<std::string> SplitDots(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts;
}
}  // namespace

std::string GetHostVersionValue(const std::string& name) {
    if (name == "FileVersion" || name == "ProductVersion") return std::string(SYSTEM_VERSION_TEXT) + ".0";
    if (name == "ProductName") return "Tarnwick";
    return {};
}

std::string NormaliseFileVersion(const std::string& fileVersion) {
    if (fileVersion.empty()) return {};
    std::vector<std::string> p = SplitDots(fileVersion);
    // Missing parts become empty and are then padded, so "2.5" ends as "2.05.00"; parts after the
    // fourth are ignored.
    p.resize(std::max<std::size_t>(p.size(), 4));
    for (int i : {1, 2})
        if (p[i].size() < 2) p[i].insert(0, 2 - p[i].size(), '0');
    std::string result = p[0] + "." + p[1] + "." + p[2];
    std::string fourth = Trim(p[3]);
    long n = 0;
    auto [ptr, ec] = std::from_chars(fourth.data(), fourth.data() + fourth.size(), n);
    if (ec == std::errc() && ptr == fourth.data() + fourth.size() && n > 1) result += "." + fourth;
    return result;
}

std::string GetHostFileVersion() { return NormaliseFileVersion(GetHostVersionValue("FileVersion")); }

std::string UnixCrypt(const std::string& password, const std::string& salt) {
    if (salt.size() != 2) return {};
    // crypt_r returns a pointer into this block, so the result is copied into a string before the
    // block is freed.
    auto data = std::make_unique<crypt_data>();
    data->initialized = 0;
    const char* out = crypt_r(password.c_str(), salt.c_str(), data.get());
    if (!out || out[0] == '*') return {};   // a salt outside the alphabet
    return out;
}

// Each pass yields the two salt characters and 11 more; the salt is cut off both before the second
// pass and from the result.
std::string ScriptPasswordHash(const std::string& password) {
    std::string first = UnixCrypt(password, kScriptSalt);
    if (first.size() < 2) return {};
    std::string second = UnixCrypt(first.substr(2), kScriptSalt);
    return second.size() < 2 ? std::string() : second.substr(2);
}

}  // namespace tarnwick

#include "tarnwick/export/code_page.h"
#include "tarnwick/export/export_error.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace tarnwick::exporting {

CodePage::CodePage(const std::string& name) : name_(name) {
    iconv_t cd = ::iconv_open(name.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw ExportError("Unknown encoding: " + name);
    cd_ = cd;
}

CodePage::~CodePage() { ::iconv_close(static_cast<iconv_t>(cd_)); }

std::optional<std::string> CodePage::convert(std::string_view utf8) {
    bool ascii = true;
    for (const char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) return std::string(utf8);
    auto cd = static_cast<iconv_t>(cd_);
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out(utf8.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    if (::iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
    if (::iconv(cd, nullptr, nullptr, &o, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

std::string CodePage::convertValue(std::string_view utf8, const std::string& field, std::int64_t row) {
    if (auto r = convert(utf8)) return *std::move(r);
    // Name the first character that fails.
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t n = 1;
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0xF0) n = 4;
        else if (c >= 0xE0) n = 3;
        else if (c >= 0xC0) n = 2;
        n = std::min(n, utf8.size() - i);
        if (!convert(utf8.substr(i, n)))
            throw ExportError("Field " + field + ", row " + std::to_string(row) + ": the character \"" +
                              std::string(utf8.substr(i, n)) + "\" has no code in " + name_);
        i += n;
    }
    throw ExportError("Field " + field + ", row " + std::to_string(row) + ": the text cannot be written in " + name_);
}

}  // namespace tarnwick::exporting

#include "tarnwick/export/code_page.h"
#include "tarnwick/export/export_error.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace tarnwick::exporting {

namespace {

// One code point of well-formed UTF-8 at i (moved past it); false for a malformed sequence.
bool DecodeUtf8(std::string_view s, std::size_t& i, std::uint32_t& cp) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n;
    std::uint32_t min;
    if (c < 0x80) { cp = c; n = 0; min = 0; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 1; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 2; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; n = 3; min = 0x10000; }
    else return false;
    if (i + n + 1 > s.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
        const auto d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (d & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
    return true;
}

}  // namespace

CodePage::CodePage(const std::string& name) : name_(name) {
    iconv_t cd = ::iconv_open(name.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw ExportError("Unknown encoding: " + name);
    cd_ = cd;
    // Learn the page's bytes from the reverse conversion, when it is an 8-bit page that keeps ASCII.
    iconv_t back = ::iconv_open("UTF-8", name.c_str());
    if (back == reinterpret_cast<iconv_t>(-1)) return;
    bool ascii = true;
    for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        char out[8];
        char* ip = &in;
        char* op = out;
        std::size_t inLeft = 1, outLeft = sizeof out;
        ::iconv(back, nullptr, nullptr, nullptr, nullptr);
        if (::iconv(back, &ip, &inLeft, &op, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) {
            if (b < 0x80) ascii = false;
            continue;
        }
        const std::string_view u(out, sizeof out - outLeft);
        std::uint32_t cp = 0;
        std::size_t i = 0;
        if (!DecodeUtf8(u, i, cp) || i != u.size()) {
            if (b < 0x80) ascii = false;
            continue;
        }
        if (b < 0x80 && cp != static_cast<std::uint32_t>(b)) ascii = false;
        if (b < 0x80) continue;
        if (cp < twoByte_.size()) {
            if (!twoByte_[cp]) twoByte_[cp] = static_cast<char>(b);  // the first byte wins, as in the map
        } else {
            bytes_.emplace(cp, static_cast<char>(b));
        }
    }
    ::iconv_close(back);
    asciiCompatible_ = ascii;
    if (!ascii) {
        bytes_.clear();
        twoByte_.fill(0);
    }
}

CodePage::~CodePage() { ::iconv_close(static_cast<iconv_t>(cd_)); }

std::optional<std::string> CodePage::convert(std::string_view utf8) {
    if (!asciiCompatible_) return convertSlow(utf8);
    std::size_t i = 0;
    while (i < utf8.size() && static_cast<unsigned char>(utf8[i]) < 0x80) ++i;
    std::string out(utf8.substr(0, i));
    if (i == utf8.size()) return out;
    out.reserve(utf8.size());
    while (i < utf8.size()) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        std::uint32_t cp = 0;
        if (!DecodeUtf8(utf8, i, cp)) return convertSlow(utf8);  // iconv decides what the table lacks
        if (cp < twoByte_.size()) {
            if (!twoByte_[cp]) return convertSlow(utf8);
            out += twoByte_[cp];
            continue;
        }
        const auto it = bytes_.find(cp);
        if (it == bytes_.end()) return convertSlow(utf8);
        out += it->second;
    }
    return out;
}

bool CodePage::holds(std::string_view utf8) {
    if (!asciiCompatible_) return convertSlow(utf8).has_value();
    for (std::size_t i = 0; i < utf8.size();) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            ++i;
            continue;
        }
        std::uint32_t cp = 0;
        if (!DecodeUtf8(utf8, i, cp) || (cp < twoByte_.size() ? !twoByte_[cp] : !bytes_.count(cp)))
            return convertSlow(utf8).has_value();
    }
    return true;
}

std::optional<std::string> CodePage::convertSlow(std::string_view utf8) {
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

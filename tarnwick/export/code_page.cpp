/*
 * Converts UTF-8 text to a named encoding, quickly for 8-bit pages that keep ASCII and through
 * iconv for the rest. A table per encoding is learned once, by converting the 256 byte values back
 * to Unicode, and shared by the converters of that name. convert and holds look characters up
 * there and turn to convertSlow when the table gives no answer, so iconv has the last word on what
 * is refused. convertValue adds an error that names the field, row and character.
 */
#include "tarnwick/export/code_page.h"
#include "tarnwick/export/export_error.h"

#include "tarnwick/engine/text_routines.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>

namespace tarnwick::exporting {

namespace {

// One code point of well-formed UTF-8 at i (moved past it); false for a malformed sequence.
bool DecodeUtf8(std::string_view s, std::size_t& i, std::uint32_t& cp) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n;
    // The smallest code point that needs this length. It serves to refuse overlong forms: C0 80
    // decodes to 0, which is below 0x80.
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
    // Also refuses surrogates and values past the end of Unicode. i moves after this test, so a
    // failure leaves it at the start of the sequence.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
    return true;
}

}  // namespace

namespace {

// The table of each encoding named so far, kept for the process: learning one opens two
// converters and asks 256 questions.
const CodePage::Table& TableOf(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<const CodePage::Table>> tables;
    // Held while a table is learned too, so threads asking for the same new name don't build it
    // twice. The tables sit behind pointers and are not removed, so the returned reference stays
    // valid after the lock is released.
    std::lock_guard lock(mutex);
    if (const auto it = tables.find(name); it != tables.end()) return *it->second;
    // Opened just to see whether the encoding can be written; an unknown name raises before
    // anything is stored.
    iconv_t cd = ::iconv_open(name.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw ExportError("Unknown encoding: " + name);
    ::iconv_close(cd);
    auto table = std::make_unique<CodePage::Table>();
    // Learn the page's bytes from the reverse conversion, when it is an 8-bit page that keeps ASCII.
    iconv_t back = ::iconv_open("UTF-8", name.c_str());
    if (back != reinterpret_cast<iconv_t>(-1)) {
        bool ascii = true;
        for (int b = 0; b < 256; ++b) {
            char in = static_cast<char>(b);
            char out[8];
            char* ip = &in;
            char* op = out;
            std::size_t inLeft = 1, outLeft = sizeof out;
            ::iconv(back, nullptr, nullptr, nullptr, nullptr);
            if (::iconv(back, &ip, &inLeft, &op, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) {
                // A byte above 0x7F that doesn't convert alone is unassigned or begins a longer
                // sequence, and is simply not learned. Below 0x80 a failure means the page doesn't
                // keep ASCII.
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
            if (cp < table->twoByte.size()) {
                // Zero marks a free slot, which is unambiguous since the bytes stored here are
                // 0x80 or higher.
                if (!table->twoByte[cp]) table->twoByte[cp] = static_cast<char>(b);  // the first byte wins, as in the map
            } else {
                table->bytes.emplace(cp, static_cast<char>(b));
            }
        }
        ::iconv_close(back);
        // Without plain ASCII the learned bytes are dropped, and convert goes to iconv directly.
        if (ascii) table->asciiCompatible = true;
        else *table = CodePage::Table();
    }
    return *tables.emplace(name, std::move(table)).first->second;
}

}  // namespace

CodePage::CodePage(const std::string& name) : name_(name), table_(&TableOf(name)) {}

CodePage::~CodePage() {
    if (cd_) ::iconv_close(static_cast<iconv_t>(cd_));
}

// Reuses out's storage, which helps callers that convert many values. When it returns false, out
// may hold the part converted so far.
bool CodePage::convert(std::string_view utf8, std::string& out) {
    const Table& t = *table_;
    const auto slow = [&] {
        auto r = convertSlow(utf8);
        if (r) out = *std::move(r);
        return r.has_value();
    };
    if (!t.asciiCompatible) return slow();
    std::size_t i = 0;
    while (i < utf8.size() && static_cast<unsigned char>(utf8[i]) < 0x80) ++i;
    out.assign(utf8.substr(0, i));
    while (i < utf8.size()) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        std::uint32_t cp = 0;
        // The slow way starts again from the beginning of the text and replaces out, so the part
        // already converted isn't doubled.
        if (!DecodeUtf8(utf8, i, cp)) return slow();  // iconv decides what the table lacks
        if (cp < t.twoByte.size()) {
            if (!t.twoByte[cp]) return slow();
            out += t.twoByte[cp];
            continue;
        }
        const auto it = t.bytes.find(cp);
        if (it == t.bytes.end()) return slow();
        out += it->second;
    }
    return true;
}

std::optional<std::string> CodePage::convert(std::string_view utf8) {
    std::string out;
    if (!convert(utf8, out)) return std::nullopt;
    return out;
}

// Gives the same answer as convert without building the result, unless iconv has to be asked.
bool CodePage::holds(std::string_view utf8) {
    const Table& t = *table_;
    if (!t.asciiCompatible) return convertSlow(utf8).has_value();
    for (std::size_t i = 0; i < utf8.size();) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            ++i;
            continue;
        }
        std::uint32_t cp = 0;
        if (!DecodeUtf8(utf8, i, cp) || (cp < t.twoByte.size() ? !t.twoByte[cp] : !t.bytes.count(cp)))
            return convertSlow(utf8).has_value();
    }
    return true;
}

std::optional<std::string> CodePage::convertSlow(std::string_view utf8) {
    // Opened at the first text the table can't settle and kept for later ones until the destructor
    // closes it.
    if (!cd_) {
        iconv_t opened = ::iconv_open(name_.c_str(), "UTF-8");
        if (opened == reinterpret_cast<iconv_t>(-1)) throw ExportError("Unknown encoding: " + name_);
        cd_ = opened;
    }
    // The converter is reset before use, since an earlier text may have failed halfway and left it
    // in a shifted state.
    auto cd = static_cast<iconv_t>(cd_);
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Room for four output bytes per input byte, plus some for shift sequences. Running out of it
    // would count as a failed conversion.
    std::string out(utf8.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    if (::iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
    // A call without input writes what a stateful encoding needs to return to its initial state.
    if (::iconv(cd, nullptr, nullptr, &o, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

std::string CodePage::convertValue(std::string_view utf8, const std::string& field, std::int64_t row) {
    std::string out;
    convertValue(utf8, field, row, out);
    return out;
}

void CodePage::convertValue(std::string_view utf8, const std::string& field, std::int64_t row, std::string& out) {
    if (convert(utf8, out)) return;
    // Name the first character that fails.
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t n = 1;
        // The lead byte gives the length of the piece: 0xD0 takes two bytes. A stray continuation
        // byte is tried alone, and a sequence cut off by the end of the text is shortened to what
        // is there.
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0xF0) n = 4;
        else if (c >= 0xE0) n = 3;
        else if (c >= 0xC0) n = 2;
        n = std::min(n, utf8.size() - i);
        if (!convert(utf8.substr(i, n)))
            throw ExportError("Field " + field + ", row " + std::to_string(row) + ": the character " +
                              ShownText(utf8.substr(i, n)) + " has no code in " + name_);
        i += n;
    }
    // Reached when the pieces convert one by one but the text as a whole does not.
    throw ExportError("Field " + field + ", row " + std::to_string(row) + ": the text cannot be written in " + name_);
}

// Quotes text for a message. If it isn't valid UTF-8, its bytes from 0x80 up are shown in hex,
// 0xE9 as \xE9, so the message itself stays readable.
std::string ShownText(std::string_view text) {
    if (IsUtf8(text)) return "\"" + std::string(text) + "\"";
    static const char* const hex = "0123456789ABCDEF";
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out + "\" (bytes that are no UTF-8)";
}

}  // namespace tarnwick::exporting

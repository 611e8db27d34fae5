/*
 * Works on UTF-8 text for the text functions: trimming, converting between characters and CP1251
 * codes, writing hexadecimal, quoting and replacing. Most routines walk the bytes directly, which
 * is enough for comparing whole quotes or patterns. Characters are decoded only where a code or a
 * case-blind comparison needs them. The code conversions share one table, built on first use and
 * only read afterwards. Otherwise the routines keep no state between calls.
 */
#include "tarnwick/block/functions/text_helpers.h"

#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/utf8.h"
#include "tarnwick/engine/connection_charset.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tarnwick::block {

// The result is a view into the caller's text and must not outlive it. The unsigned comparison
// matters: as signed chars, the bytes of non-ASCII characters would be negative and trimmed too.
std::string_view trimControls(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return text;
}

namespace {
// The code points of the bytes 128-255 of CP1251. The one byte the code page leaves free (0x98)
// stands for the control character of the same number.
const std::array<char32_t, 128>& Cp1251High() {
    // A function-local static is initialised once, even when several threads arrive together.
    static const std::array<char32_t, 128> table = [] {
        std::array<char32_t, 128> t{};
        for (int i = 0; i < 128; ++i) {
            // The fallback is stored before the conversion is tried, so a byte that raises
            // CharsetError keeps its own number as its code point.
            t[i] = static_cast<char32_t>(128 + i);
            try {
                const std::string u = RecodeCharset(std::string(1, static_cast<char>(128 + i)), kCharsetWin1251, kCharsetUtf8);
                std::size_t pos = 0;
                t[i] = utf8::decode(u, pos);
            } catch (const CharsetError&) {
            }
        }
        return t;
    }();
    return table;
}

std::string Cp1251Character(int byte) {
    return utf8::fromCodePoint(byte < 128 ? static_cast<char32_t>(byte) : Cp1251High()[byte - 128]);
}

int Cp1251Code(char32_t cp) {
    if (cp < 128) return static_cast<int>(cp);
    const auto& high = Cp1251High();
    // Searches the table backwards from code point to byte; the index plus 128 is the code, so a
    // match at index 64 gives 192.
    for (int i = 0; i < 128; ++i)
        if (high[i] == cp) return 128 + i;
    return '?';
}
}  // namespace

std::string characterOf(std::int64_t code) {
    // Going through the unsigned type keeps just the low byte: 256 gives code 0 and -1 gives code
    // 255.
    return Cp1251Character(static_cast<int>(static_cast<std::uint64_t>(code) & 0xFF));
}

int codeOfFirstCharacter(std::string_view text) {
    if (text.empty()) return 0;
    std::size_t pos = 0;
    return Cp1251Code(utf8::decode(text, pos));
}

std::string hexDigits(std::uint64_t v) {
    static const char hex[] = "0123456789ABCDEF";
    char buf[16];
    int n = 0;
    // Digits are written from the end of the buffer towards its start, at most 16 for 64 bits. For
    // 47, "F" goes to buf[15] and "2" to buf[14], and the last two characters are returned. The
    // do-while makes 0 yield one digit.
    do {
        buf[15 - n++] = hex[v & 15];
        v >>= 4;
    } while (v != 0);
    return std::string(buf + 16 - n, buf + 16);
}

// The quote must not be empty: it would match at every position without moving pos, and the loop
// would not end.
std::string quoteWith(std::string_view text, std::string_view quote) {
    std::string out(quote);
    for (std::size_t pos = 0; pos < text.size();) {
        if (text.substr(pos, quote.size()) == quote) {
            out += quote;
            out += quote;
            pos += quote.size();
        } else {
            out += text[pos++];
        }
    }
    return out + std::string(quote);
}

std::string quoteBlockIdentifier(std::string_view identifier) {
    if (identifier.empty()) return {};
    // Lower-case letters are not plain, so Name comes back in quotes while NAME does not.
    const auto plain = [](char c) { return c == '$' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); };
    bool quote = identifier[0] == '$' || identifier[0] == '_' || (identifier[0] >= '0' && identifier[0] <= '9');
    for (char c : identifier)
        if (!plain(c)) quote = true;
    return quote ? quoteWith(identifier, "\"") : std::string(identifier);
}

namespace {

// The characters of a text with their byte offsets, for searching without regard to case.
struct Chars {
    std::vector<char32_t> folded;
    std::vector<std::size_t> offsets;  // one more than characters: the end
};

Chars foldedChars(std::string_view text, bool fold) {
    Chars c;
    for (std::size_t pos = 0; pos < text.size();) {
        c.offsets.push_back(pos);
        const char32_t cp = utf8::decode(text, pos);
        c.folded.push_back(fold ? utf8::upper(cp) : cp);
    }
    c.offsets.push_back(text.size());
    return c;
}

}  // namespace

std::string replaceText(std::string_view text, std::string_view what, std::string_view with, bool all, bool ignoreCase) {
    // An empty pattern would be found again at the same place without end when all is set.
    if (what.empty()) return std::string(text);
    if (!ignoreCase) {
        std::string out;
        std::size_t from = 0;
        for (;;) {
            const std::size_t at = text.find(what, from);
            if (at == std::string_view::npos) break;
            out.append(text.substr(from, at - from)).append(with);
            // The search goes on behind the match in the source, so inserted text is not searched
            // again: replacing "aa" by "a" throughout "aaaa" gives "aa".
            from = at + what.size();
            if (!all) break;
        }
        return out.append(text.substr(from));
    }
    // Folding maps one code point to one code point, so an index into folded is also an index into
    // offsets, even where the upper-case form has another byte length.
    const Chars t = foldedChars(text, true), w = foldedChars(what, true);
    std::string out;
    std::size_t from = 0;  // character index
    std::size_t i = 0;
    const std::size_t n = t.folded.size(), m = w.folded.size();
    // Written as a sum because n - m would wrap around for a pattern longer than the text.
    while (i + m <= n) {
        if (std::equal(w.folded.begin(), w.folded.end(), t.folded.begin() + static_cast<std::ptrdiff_t>(i))) {
            // Text between matches is copied from the original bytes, not the folded ones, and so
            // keeps its case.
            out.append(text.substr(t.offsets[from], t.offsets[i] - t.offsets[from])).append(with);
            i += m;
            from = i;
            if (!all) break;
        } else {
            ++i;
        }
    }
    // After a match at the very end, from equals n; the extra end offset makes this an empty rest.
    return out.append(text.substr(t.offsets[from]));
}

// A text that does not begin with the quote is returned unchanged. Whatever follows the closing
// quote is dropped, and without a closing quote the text runs to the end: "a""b"c gives a"b.
std::string dequote(std::string_view text, std::string_view quote) {
    if (quote.empty() || text.substr(0, quote.size()) != quote) return std::string(text);
    std::string out;
    for (std::size_t pos = quote.size(); pos < text.size();) {
        if (text.substr(pos, quote.size()) == quote) {
            if (text.substr(pos + quote.size(), quote.size()) == quote) {
                out += quote;
                pos += 2 * quote.size();
                continue;
            }
            break;
        }
        out += text[pos++];
    }
    return out;
}

}  // namespace tarnwick::block

/*
 * Decodes UTF-8 to code points, folds case by fixed offsets and encodes the result again. Case
 * changes and comparisons go through toUtf32(), while trimming, counting and cutting work on the
 * bytes directly, because UTF-8 continuation bytes are recognisable by their top two bits.
 */
#include "corvane/app/core/text_util.h"
#include "corvane/workbook/text_decoder.h"

namespace corvane {

std::u32string toUtf32(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the number of continuation bytes: 110 means one, 1110
        // two, 11110 three. A stray continuation byte gives -1.
        const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // A bad lead byte, or a sequence cut off by the end of the text, yields one U+FFFD and
        // skips one byte, so decoding resumes at the very next byte.
        if (extra < 0 || i + extra >= s.size()) {
            if (extra != 0) {
                out.push_back(0xFFFD);
                ++i;
                continue;
            }
        }
        // Keeps the payload bits of the lead byte; the loop adds six bits per continuation byte.
        // For "ё", D1 91, it is 0x11, then 0x11 << 6 | 0x11 = 0x451.
        char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

std::string toUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text) workbook::appendCodePoint(out, cp);
    return out;
}

namespace {

// Letters outside these three ranges come back unchanged. The third range lies 80 away from its
// capitals: ё is 0x451 and Ё is 0x401.
char32_t upper(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 32;
    if (c >= 0x430 && c <= 0x44F) return c - 32;   // а..я
    if (c >= 0x450 && c <= 0x45F) return c - 80;   // ѐ..џ (ё)
    return c;
}

char32_t lower(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

bool isBlankOrControl(char32_t c) { return c <= 0x20 || c == 0x7F; }

}  // namespace

std::string upperCase(std::string_view text) {
    auto u = toUtf32(text);
    for (auto& c : u) c = upper(c);
    return toUtf8(u);
}

std::string lowerCase(std::string_view text) {
    auto u = toUtf32(text);
    for (auto& c : u) c = lower(c);
    return toUtf8(u);
}

// Identical bytes are the quick case; otherwise both sides are folded, so texts of different byte
// length can still be equal.
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() == b.size() && a == b) return true;
    return upperCase(a) == upperCase(b);
}

std::string trimmed(std::string_view text) {
    // Blanks and control characters are single bytes in UTF-8.
    std::size_t b = 0, e = text.size();
    while (b < e && isBlankOrControl(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && isBlankOrControl(static_cast<unsigned char>(text[e - 1]))) --e;
    return std::string(text.substr(b, e - b));
}

std::size_t codePointCount(std::string_view text) {
    std::size_t n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// Cuts just before the lead byte of the character after the last one wanted, so no character is
// split. For "ёжик" and 2, the third lead byte is at index 4, giving the four bytes of "ёж". A
// shorter text is returned whole.
std::string leftCodePoints(std::string_view text, std::size_t count) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (n == count) return std::string(text.substr(0, i));
            ++n;
        }
    }
    return std::string(text);
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    const auto p = toUtf32(prefix);
    const auto t = toUtf32(text);
    if (t.size() < p.size()) return false;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (upper(t[i]) != upper(p[i])) return false;
    return true;
}

}  // namespace corvane

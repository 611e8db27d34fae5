/*
 * Classifies short texts by their characters alone, with no lookup of hosts or files. The address
 * test decodes the text to code points, finds the first "." and "@", and compares their positions
 * with minimum lengths for several prefixes; a bare IPv4 address is tried last.
 */
#include "corvane/app/core/text_checks.h"

#include "corvane/app/core/text_util.h"

#include <string>

namespace corvane {

bool isDigits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

namespace {

// 1-based position of the first c, 0 when none; counted in code points.
std::size_t positionOf(const std::u32string& s, char32_t c, std::size_t from = 1) {
    for (std::size_t i = from - 1; i < s.size(); ++i)
        if (s[i] == c) return i + 1;
    return 0;
}

bool isDottedQuad(const std::u32string& s) {
    int parts = 0;
    std::size_t i = 0;
    while (true) {
        std::size_t digits = 0;
        int value = 0;
        while (i < s.size() && s[i] >= U'0' && s[i] <= U'9') {
            value = value * 10 + static_cast<int>(s[i] - U'0');
            ++digits;
            ++i;
            if (digits > 3) return false;
        }
        if (digits == 0 || value > 255) return false;
        ++parts;
        if (parts == 4) return i == s.size();
        if (i >= s.size() || s[i] != U'.') return false;
        ++i;
    }
}

}  // namespace

bool isValidAddress(std::string_view text) {
    const std::u32string s = toUtf32(text);
    const std::size_t length = s.size();
    const std::size_t dot = positionOf(s, U'.');
    const std::size_t at = positionOf(s, U'@');
    // The length test comes first, so back() is not called on an empty string.
    if (length <= 5 || s.back() == U'.' || text.find("..") != std::string_view::npos) return false;
    const bool dotFromFifth = positionOf(s, U'.', 5) != 0;
    if (startsWithNoCase(text, "www.") && dotFromFifth && length > 7) return false;
    if (text.rfind("news:", 0) == 0 && length > 7 && dotFromFifth) return false;
    if (startsWithNoCase(text, "mailto:") && length > 12 && at > 8 && dot > 10 && dot > at + 1) return true;
    if (length > 6 && at > 1 && dot > 4 && dot > at + 1) return true;
    if (startsWithNoCase(text, "http://") && length > 10 && dot > 8) return true;
    if (startsWithNoCase(text, "ftp://") && length > 9 && dot > 7) return true;
    return isDottedQuad(s);
}

}  // namespace corvane

/*
 * Reads the text answers of a service and prepares values for requests and logs. answerLines is
 * the base for the searches for named values and session cookies, and the remaining functions each
 * work on one text. A parser reports failure by its return value and leaves the output parameter
 * as it was. The functions keep no state between calls.
 */
#include "corvane/updater/answer_text.h"

#include "corvane/updater/code_page.h"
#include "corvane/updater/package_reader.h"

#include <charconv>
#include <cstdio>
#include <cstdint>

namespace corvane::updater {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Returns a view into the caller's text, so the result must not outlive that text.
std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Folds only the ASCII letters, independently of the locale; other bytes have to be equal.
bool equalsNoCaseAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

// Splits at CR LF, a lone CR or a lone LF. A final line break adds no empty line, but two breaks
// in a row do give one: "a\n\nb" yields "a", "" and "b".
std::vector<std::string> answerLines(std::string_view answer) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < answer.size()) {
        std::size_t end = answer.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = answer.size();
        lines.emplace_back(answer.substr(start, end - start));
        if (end < answer.size() && answer[end] == '\r' && end + 1 < answer.size() && answer[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return lines;
}

std::string decodeAnswer(std::string_view bytes) {
    // A UTF-8 byte-order mark outweighs a declared encoding, and kServiceCodePage is used when the
    // bytes give neither.
    std::string encoding = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? "UTF-8" : declaredEncoding(bytes);
    if (encoding.empty()) encoding = kServiceCodePage;
    // A Unicode name on an 8-bit readable declaration can only be UTF-8; its text is checked as such.
    if (isUnicodeEncodingName(encoding)) encoding = "UTF-8";
    return convertToUtf8Lenient(bytes, encoding);
}

// The name may stand anywhere in a line, and the value is the rest after the first '=', untrimmed.
// A later match replaces an earlier one.
bool getAnswerValue(std::string_view answer, std::string_view name, std::string& value) {
    if (answer.empty() || name.empty()) return false;
    bool found = false;
    for (const auto& line : answerLines(answer)) {
        if (line.find(name) == std::string::npos) continue;
        const auto eq = line.find('=');
        // A matching line without '=' ends the search, and a value found before it still counts.
        if (eq == std::string::npos) break;
        value = line.substr(eq + 1);
        found = true;
    }
    return found;
}

// Header names are compared without case, cookie names exactly. For the name SID the line
// "Set-Cookie: SID=ab12; path=/" gives "ab12", and if several lines match the last one wins.
bool extractSessionId(std::string_view rawHeaders, std::string& id, std::string_view name) {
    bool found = false;
    for (const auto& line : answerLines(rawHeaders)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        if (!equalsNoCaseAscii(trimBlanks(std::string_view(line).substr(0, colon)), "Set-Cookie")) continue;
        std::string_view cookie = std::string_view(line).substr(colon + 1);
        cookie = cookie.substr(0, cookie.find(';'));
        const auto eq = cookie.find('=');
        if (eq == std::string_view::npos || trimBlanks(cookie.substr(0, eq)) != name) continue;
        // Copied into a string of its own, because the view points into a line that is destroyed
        // together with the list after the loop.
        id = std::string(trimBlanks(cookie.substr(eq + 1)));
        found = true;
    }
    return found;
}

bool isSuccess(std::string_view answer) {
    // A byte-order mark some services write before the text is no word of the answer.
    if (answer.substr(0, 3) == "\xEF\xBB\xBF") answer.remove_prefix(3);
    std::size_t i = 0;
    while (i < answer.size() && isBlank(answer[i])) ++i;
    std::size_t j = i;
    while (j < answer.size() && ((answer[j] >= 'a' && answer[j] <= 'z') || (answer[j] >= 'A' && answer[j] <= 'Z'))) ++j;
    // The whole first word is compared, with its case: "success;1" passes, "successful" and
    // "Success" do not.
    return answer.substr(i, j - i) == "success";
}

bool startsWithFailure(std::string_view answer) { return answer.substr(0, 7) == "failure"; }

// A match at the very first byte does not count: in "abc" the text "bc" is found and "ab" is not.
bool containsAfterStart(std::string_view answer, std::string_view text) {
    return answer.size() > 1 && answer.find(text, 1) != std::string_view::npos;
}

std::string maskSessionId(std::string_view id) {
    if (id.empty()) return {};
    // The number of stars is fixed, so the masked text does not show how long the id is.
    return std::string(id.substr(0, 2)) + "********";
}

// Leaves the part after "://" and then the part after "http=", trimmed: "http= host:80" becomes
// "host:80". Text with neither mark stays as it is.
void stripProxyScheme(std::string& text) {
    if (const auto at = text.find("://"); at != std::string::npos) text.erase(0, at + 3);
    if (const auto at = text.find("http="); at != std::string::npos) {
        text.erase(0, at + 5);
        const auto first = text.find_first_not_of(" \t");
        const auto last = text.find_last_not_of(" \t");
        text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    }
}

std::string maskProxyCredentials(std::string_view text) {
    // The last '@' is taken, so a password that contains one is still covered in full:
    // "user:p@w@host:80" becomes "user:********@host:80".
    const auto at = text.rfind('@');
    if (at == std::string_view::npos) return std::string(text);
    const auto scheme = text.find("://");
    const auto from = scheme == std::string_view::npos ? 0 : scheme + 3;
    const auto colon = text.find(':', from);
    // A colon after the '@' belongs to the port, so "user@host:80" has no password and is returned
    // unchanged.
    if (colon == std::string_view::npos || colon > at) return std::string(text);
    return std::string(text.substr(0, colon + 1)) + "********" + std::string(text.substr(at));
}

bool parseWholeNumber(std::string_view text, long long& value) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // from_chars accepts no leading plus, so it is removed first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    // The 32-bit type sets the range: 2147483647 is read, 2147483648 is refused although value
    // could hold it.
    std::int32_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    value = v;
    return true;
}

// Counts UTF-8 characters, not bytes, and does not cut through one: two characters of a Cyrillic
// word take four bytes. A count beyond the end returns the whole text.
std::string cutCodePoints(std::string_view text, std::size_t count) {
    std::size_t i = 0, n = 0;
    while (i < text.size() && n < count) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The high bits of the first byte give the length; a stray byte counts as one character.
        // The loop below takes continuation bytes only, so a broken sequence does not swallow the
        // character after it.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        ++i;
        for (std::size_t k = 1; k < len && i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; ++k) ++i;
        ++n;
    }
    return std::string(text.substr(0, i));
}

}  // namespace corvane::updater

namespace corvane::updater {

// Encodes byte by byte for a form body: "a b&" becomes "a+b%26", and a two-byte UTF-8 letter
// becomes two %XX groups.
std::string formEncode(std::string_view value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const char ch : value) {
        // A plain char can be negative for bytes from 0x80 up, which would make the index into hex
        // negative.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '*') {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

namespace {

// Hours, minutes and seconds of "hh:nn" or "hh:nn:ss"; false otherwise.
bool readTimeOfDay(std::string_view text, int (&parts)[3]) {
    text = trimBlanks(text);
    int count = 0;
    std::size_t i = 0;
    for (;;) {
        std::size_t j = i;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
        // Refuses an empty group, as in "7:" or "7::05", and one of more than two digits. The
        // count test comes before the store, so a fourth group cannot write past parts.
        if (j == i || j - i > 2 || count == 3) return false;
        std::from_chars(text.data() + i, text.data() + j, parts[count++]);
        if (j == text.size()) break;
        if (text[j] != ':') return false;
        i = j + 1;
    }
    // For "hh:nn" the seconds keep the caller's value, which is why both callers start with zeros.
    // 23:59:59 is the last time accepted.
    return count >= 2 && parts[0] < 24 && parts[1] < 60 && parts[2] < 60;
}

}  // namespace

bool isTimeOfDay(std::string_view text) {
    int parts[3] = {0, 0, 0};
    return readTimeOfDay(text, parts);
}

// Brings a time to two-digit groups with seconds: "7:05" becomes "07:05:00". Text that is no time
// comes back unchanged.
std::string longTimeText(std::string_view timeOfDay) {
    int parts[3] = {0, 0, 0};
    if (!readTimeOfDay(timeOfDay, parts)) return std::string(timeOfDay);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", parts[0], parts[1], parts[2]);
    return text;
}

}  // namespace corvane::updater

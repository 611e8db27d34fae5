/*
 * Trims, folds, compares and parses short texts by ASCII rules alone. trim returns a view into the
 * caller's buffer, so the result lives no longer than that buffer. parseInt builds on trim, and
 * equalsNoCase folds one byte at a time without copying.
 */
#include "fbapi/text_util.h"

#include <charconv>

namespace fbapi {

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = lowerAscii(c);
    return r;
}

std::string upper(std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = upperAscii(c);
    return r;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

std::optional<std::int64_t> parseInt(std::string_view s) {
    s = trim(s);
    // from_chars accepts no leading plus, so it is dropped first: " +42 " gives 42, while "42x"
    // stops before the end and gives nullopt.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

}  // namespace fbapi

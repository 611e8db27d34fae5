/*
 * Scans a clause once from left to right and swaps certain string literals for "?", collecting
 * their unquoted texts in the same order. Quoted names and comments are consumed whole, so an
 * apostrophe inside them cannot open a literal. Everything not swapped is copied byte for byte,
 * which keeps the clause's meaning.
 */
#include "tarnwick/extract/clause_literals.h"

#include <cctype>

namespace tarnwick::extract {

namespace {
bool NameChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == '$' || u >= 0x80;
}

// True when the literal opening at `quote` carries a prefix: X'..', Q'..' or an introducer.
bool Prefixed(std::string_view s, std::size_t quote) {
    // Whitespace is stepped over first because an introducer may stand apart from its literal, as
    // in _WIN1252 '...'.
    std::size_t end = quote;
    while (end > 0 && (s[end - 1] == ' ' || s[end - 1] == '\t' || s[end - 1] == '\r' || s[end - 1] == '\n')) --end;
    std::size_t start = end;
    while (start > 0 && NameChar(s[start - 1])) --start;
    if (start == end) return false;
    // X and Q count only when they touch the quote and stand alone; the last letter of a longer
    // word does not.
    if (end == quote && end - start == 1) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[start])));
        if (c == 'X' || c == 'Q') return true;
    }
    return s[start] == '_';
}
}  // namespace

ClauseLiterals SplitClauseLiterals(std::string_view s) {
    ClauseLiterals r;
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '"') {
            const std::size_t close = s.find('"', i + 1);
            const std::size_t end = close == std::string_view::npos ? s.size() : close + 1;
            r.text.append(s.substr(i, end - i));
            i = end;
        } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
            const std::size_t nl = s.find('\n', i);
            const std::size_t end = nl == std::string_view::npos ? s.size() : nl;
            r.text.append(s.substr(i, end - i));
            i = end;
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            const std::size_t close = s.find("*/", i + 2);
            const std::size_t end = close == std::string_view::npos ? s.size() : close + 2;
            r.text.append(s.substr(i, end - i));
            i = end;
        } else if (c == '\'') {
            std::string value;
            bool high = false;
            std::size_t j = i + 1;
            bool closed = false;
            while (j < s.size()) {
                if (s[j] == '\'') {
                    if (j + 1 < s.size() && s[j + 1] == '\'') {
                        // A doubled quote is one quote of the value: 'It''s' yields It's.
                        value += '\'';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                high = high || static_cast<unsigned char>(s[j]) >= 0x80;
                value += s[j++];
            }
            // A literal left open to the end of the text is copied as it stands, as are pure ASCII
            // ones.
            if (closed && high && !Prefixed(s, i)) {
                r.text += '?';
                r.literals.push_back(std::move(value));
            } else {
                r.text.append(s.substr(i, j - i));
            }
            i = j;
        } else {
            r.text += c;
            ++i;
        }
    }
    return r;
}

}  // namespace tarnwick::extract

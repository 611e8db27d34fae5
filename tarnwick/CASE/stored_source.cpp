/*
 * Takes apart the source texts that Firebird stores and looks for names in them, stepping from
 * lexeme to lexeme so that a parenthesis, dot or word inside a literal or comment does not count
 * as code. After and Unparen work in turn: the first drops the leading keyword, the second the
 * outer parentheses of what is left. MentionsName and CallsName both walk the text with NameAt,
 * which hands back a name and the position to go on from. No state is kept between calls.
 */
#include "tarnwick/CASE/stored_source.h"

#include "tarnwick/engine/firebird_lexis.h"
#include "tarnwick/engine/firebird_words.h"
#include "tarnwick/engine/text_routines.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace tarnwick::model {

std::size_t PastComments(const std::string& s, std::size_t at) { return SkipBlanksAndComments(s, at); }

std::string After(const std::string& src, const char* word) {
    const std::size_t at = PastComments(src, 0), n = std::strlen(word);
    if (src.size() - at >= n && SameText(src.substr(at, n), word)) return Trim(src.substr(PastComments(src, at + n)));
    return Trim(src);
}

std::string Unparen(const std::string& s) {
    const std::size_t open = PastComments(s, 0);
    if (open >= s.size() || s[open] != '(') return Trim(s);
    int depth = 0;
    for (std::size_t i = open; i < s.size(); ++i) {
        const char c = s[i];
        if (SqlLexemeAt(s, i) != SqlLexeme::Other) {
            const SqlLexemeEnd end = SkipSqlLexeme(s, i);
            if (!end.closed) break;
            // The loop's own ++i then lands on the first character behind the lexeme.
            i = end.end - 1;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            // Text behind the matching parenthesis means the pair wraps only a first operand: in
            // "(A > 0) OR (B > 0)" the depth is back at 0 before OR, so the whole text is returned
            // with its parentheses.
            if (PastComments(s, i + 1) != s.size()) break;
            return s.substr(open + 1, i - open - 1);
        }
    }
    return Trim(s);
}

namespace {

// The name that starts at `i` (upper-cased when bare, as it is when quoted), its end in `end`;
// empty where no name starts.
std::string NameAt(const std::string& text, std::size_t i, std::size_t& end) {
    end = i + 1;
    if (i >= text.size()) return {};
    const SqlLexeme kind = SqlLexemeAt(text, i);
    if (kind == SqlLexeme::QuotedName) {
        end = SkipSqlLexeme(text, i).end;
        return DequoteString(text.substr(i, end - i), '"');
    }
    if (kind != SqlLexeme::Other) {
        end = SkipSqlLexeme(text, i).end;
        return {};
    }
    // A name starts only at the first character of a word; otherwise the second F of FF would read
    // as the name F.
    if (!IsSqlNameChar(text[i]) || (i > 0 && IsSqlNameChar(text[i - 1]))) return {};
    while (end < text.size() && IsSqlNameChar(text[end])) ++end;
    // A reserved word names nothing bare (FOR SELECT is no view "SELECT"): Firebird compiled the text.
    std::string word = UpperCase(text.substr(i, end - i));
    return IsFirebird3Reserved(word) ? std::string() : word;
}

}  // namespace

bool MentionsName(const std::string& text, const std::string& name) {
    if (name.empty()) return false;
    for (std::size_t i = 0, end = 0; i < text.size(); i = end)
        if (NameAt(text, i, end) == name) return true;
    return false;
}

bool CallsName(const std::string& text, const std::string& package, const std::string& name) {
    if (name.empty()) return false;
    const std::vector<std::string> parts = package.empty() ? std::vector<std::string>{name}
                                                           : std::vector<std::string>{package, name};
    for (std::size_t i = 0; i < text.size();) {
        std::size_t end = i + 1;
        bool match = NameAt(text, i, end) == parts[0];
        // A failed chain resumes behind its first name, not where the chain broke off: looking for
        // P.F in "P.P.F(1)", the second P must be tried again as the package.
        const std::size_t next = end;
        for (std::size_t k = 1; match && k < parts.size(); ++k) {
            const std::size_t dot = PastComments(text, end);
            match = dot < text.size() && text[dot] == '.' && NameAt(text, PastComments(text, dot + 1), end) == parts[k];
        }
        if (match) {
            const std::size_t p = PastComments(text, end);
            if (p < text.size() && text[p] == '(') return true;
        }
        i = next;
    }
    return false;
}

}  // namespace tarnwick::model

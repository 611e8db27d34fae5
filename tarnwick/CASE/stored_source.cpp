#include "tarnwick/CASE/stored_source.h"

#include "tarnwick/engine/firebird_lexis.h"
#include "tarnwick/engine/text_routines.h"

#include <cctype>
#include <cstring>

namespace tarnwick::model {

std::size_t PastComments(const std::string& s, std::size_t at) {
    for (;;) {
        while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
        const SqlLexeme kind = SqlLexemeAt(s, at);
        if (kind != SqlLexeme::LineComment && kind != SqlLexeme::BlockComment) return at;
        at = SkipSqlLexeme(s, at).end;
    }
}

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
            i = end.end - 1;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            if (PastComments(s, i + 1) != s.size()) break;
            return s.substr(open + 1, i - open - 1);
        }
    }
    return Trim(s);
}

bool CallsName(const std::string& text, const std::string& name) {
    if (name.empty()) return false;
    for (std::size_t i = 0; i < text.size();) {
        const SqlLexeme kind = SqlLexemeAt(text, i);
        std::size_t end = i + 1;
        std::string word;
        if (kind == SqlLexeme::QuotedName) {
            end = SkipSqlLexeme(text, i).end;
            word = DequoteString(text.substr(i, end - i), '"');
        } else if (kind != SqlLexeme::Other) {
            i = SkipSqlLexeme(text, i).end;
            continue;
        } else if (IsSqlNameChar(text[i]) && (i == 0 || !IsSqlNameChar(text[i - 1]))) {
            while (end < text.size() && IsSqlNameChar(text[end])) ++end;
            word = UpperCase(text.substr(i, end - i));
        }
        if (word == name) {
            const std::size_t p = PastComments(text, end);
            if (p < text.size() && text[p] == '(') return true;
        }
        i = end;
    }
    return false;
}

}  // namespace tarnwick::model

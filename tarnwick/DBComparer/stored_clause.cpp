#include "tarnwick/DBComparer/stored_clause.h"

#include <algorithm>
#include <string_view>

#include "tarnwick/DBComparer/dump.h"
#include "tarnwick/DBComparer/field.h"
#include "tarnwick/engine/firebird_lexis.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

namespace {

// Where the keyword that starts a stored clause ends, past blanks and comments before it
// ("/* c */ CHECK (...)", "DEFAULT/*c*/5"); a default's "=" stands for DEFAULT. npos when the
// clause does not start with it.
std::size_t ClauseWordEnd(std::string_view text, std::string_view keyword) {
    const std::size_t at = SkipBlanksAndComments(text, 0);
    if (keyword == "DEFAULT" && at < text.size() && text[at] == '=') return at + 1;
    const std::size_t end = at + keyword.size();
    if (end > text.size() || UpperCase(text.substr(at, keyword.size())) != keyword) return std::string::npos;
    if (end < text.size() && IsSqlNameChar(text[end])) return std::string::npos;
    return end;
}

// A stored default without its comments (each as a blank: it parts what it stands between) and
// without DEFAULT or "=", as written otherwise.
std::string DefaultValueAsStored(std::string_view text) {
    std::string r;
    for (std::size_t i = 0; i < text.size();) {
        const SqlLexeme kind = SqlLexemeAt(text, i);
        const std::size_t end = std::max(SkipSqlLexeme(text, i).end, i + 1);
        if (kind == SqlLexeme::LineComment || kind == SqlLexeme::BlockComment) r += ' ';
        else r.append(text.substr(i, end - i));
        i = end;
    }
    const std::size_t word = ClauseWordEnd(r, "DEFAULT");
    return Trim(word == std::string::npos ? r : r.substr(word));
}

// The comments a text ends with (blanks around them trimmed); "" when it ends in anything else.
std::string TrailingComments(std::string_view text) {
    std::size_t last = 0;
    for (std::size_t at = SkipBlanksAndComments(text, 0); at < text.size(); at = SkipBlanksAndComments(text, last))
        last = std::max(SkipSqlLexeme(text, at).end, at + 1);
    return Trim(text.substr(last));
}

}  // namespace

std::string StoredClause(const std::string& text, const char* keyword) {
    const std::size_t end = ClauseWordEnd(text, keyword);
    return end != std::string::npos && !Trim(std::string_view(text).substr(end)).empty() ? Trim(text) : std::string();
}

std::string AfterClauseWord(const std::string& text, const char* keyword) {
    const std::size_t end = ClauseWordEnd(text, keyword);
    return Trim(end == std::string::npos ? std::string_view(text) : std::string_view(text).substr(end));
}

std::string CleanDefaultSource(const std::string& text) { return DefaultValueText(DefaultValueAsStored(text)); }

bool StoredDefaultSays(const std::string& stored, const std::string& value) {
    return !stored.empty() && NormalizeSpace(DefaultValueAsStored(stored)) == NormalizeSpace(value);
}

std::string CheckCondition(const std::string& text) {
    const std::size_t word = ClauseWordEnd(text, "CHECK");
    const std::size_t open = SkipBlanksAndComments(text, word == std::string::npos ? 0 : word);
    if (open >= text.size() || text[open] != '(') return AfterClauseWord(text, "CHECK");
    return text.substr(open, SkipParenthesized(text, open).end - open);
}

std::size_t SharedLeadingComments(const std::string& before, const std::string& clause) {
    const std::size_t from = clause.size() - TrimLeft(clause).size();
    const std::string lead = Trim(std::string_view(clause).substr(from, SkipBlanksAndComments(clause, from) - from));
    return !lead.empty() && lead == TrailingComments(before) ? from + lead.size() : 0;
}

}  // namespace tarnwick::dbc

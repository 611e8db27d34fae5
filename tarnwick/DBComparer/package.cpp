/*
 * Finds which routines and parameters a package header declares, and writes the COMMENT ON
 * statement for one of them. The header is first cut into tokens without its comments, and the
 * names are then picked out by the keywords, commas and parentheses around them, so the data types
 * in between need no parsing.
 */
#include "tarnwick/DBComparer/package.h"

#include "tarnwick/DBComparer/reserved_words.h"
#include "tarnwick/engine/firebird_lexis.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

std::string TFbPkgData::RoutineCommentText(const TPkgRoutineKey& key, const std::string& text) const {
    std::string r = std::string("COMMENT ON ") + (key.Function ? "FUNCTION " : "PROCEDURE ") +
                    (key.Parameter.empty() ? "" : "PARAMETER ") + GetQuotedName() + "." + QuoteName(key.Routine);
    if (!key.Parameter.empty()) r += "." + QuoteName(key.Parameter);
    return r + " IS\n" + (text.empty() ? std::string("NULL") : QuoteLiteral(text));
}

std::vector<THeaderToken> HeaderTokens(std::string_view text) {
    std::vector<THeaderToken> tokens;
    for (std::size_t at = SkipBlanksAndComments(text, 0); at < text.size(); at = SkipBlanksAndComments(text, at)) {
        const SqlLexeme kind = SqlLexemeAt(text, at);
        if (kind == SqlLexeme::QuotedName) {
            const std::size_t end = SkipSqlLexeme(text, at).end;
            tokens.push_back({DequoteString(text.substr(at, end - at), '"')});
            at = end;
        } else if (kind != SqlLexeme::Other) {
            at = SkipSqlLexeme(text, at).end;
            // A literal leaves an empty token behind, so the tokens on either side of it do not
            // become neighbours.
            tokens.push_back({});
        } else if (IsSqlNameChar(text[at])) {
            std::size_t end = at;
            while (end < text.size() && IsSqlNameChar(text[end])) ++end;
            tokens.push_back({UpperCase(text.substr(at, end - at)), true});
            at = end;
        } else {
            tokens.push_back({{}, false, text[at]});
            ++at;
        }
    }
    return tokens;
}

std::set<TPkgRoutineKey> DeclaredRoutines(std::string_view header) {
    const std::vector<THeaderToken> t = HeaderTokens(header);
    std::set<TPkgRoutineKey> keys;
    // At "(": the names that start its items, each after "(" or "," of that level; the index after ")".
    auto params = [&t, &keys](std::size_t i, const TPkgRoutineKey& routine) {
        // For PROCEDURE P (A NUMERIC(5,2), B INT) the keys added are P.A and P.B: the comma in
        // (5,2) stands at depth 2 and starts no item.
        int depth = 0;
        for (; i < t.size(); ++i) {
            if (t[i].symbol == '(' && ++depth == 1 && i + 1 < t.size() && !t[i + 1].text.empty())
                keys.insert({routine.Function, routine.Routine, t[i + 1].text});
            else if (t[i].symbol == ',' && depth == 1 && i + 1 < t.size() && !t[i + 1].text.empty())
                keys.insert({routine.Function, routine.Routine, t[i + 1].text});
            else if (t[i].symbol == ')' && --depth == 0)
                return i + 1;
        }
        return i;
    };
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        // A quoted name spelled "FUNCTION" is not bare, so it does not open a declaration.
        const bool function = t[i].bare && t[i].text == "FUNCTION";
        if (!(function || (t[i].bare && t[i].text == "PROCEDURE")) || t[i + 1].text.empty()) continue;
        const TPkgRoutineKey routine{function, t[i + 1].text, {}};
        keys.insert(routine);
        i += 2;
        if (i < t.size() && t[i].symbol == '(') i = params(i, routine);
        // Only a procedure has a parenthesized list of output parameters here; they get keys of
        // the same form as the input ones.
        if (!function && i + 1 < t.size() && t[i].bare && t[i].text == "RETURNS" && t[i + 1].symbol == '(')
            i = params(i + 1, routine);
        // i already stands on the first token after the declaration, possibly the next keyword;
        // the step back cancels the loop's ++i.
        --i;
    }
    return keys;
}

}  // namespace tarnwick::dbc

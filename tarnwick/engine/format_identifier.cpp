/*
 * Puts names and texts into SQL form by doubling the enclosing quote inside them, and replaces
 * tabs by blanks. FormatIdentifier only decides whether a name needs quotes and leaves the quoting
 * to QuoteIdentifier.
 */
#include "tarnwick/engine/format_identifier.h"

#include "tarnwick/engine/firebird_words.h"
#include "tarnwick/engine/keyword_list.h"

namespace tarnwick {

std::string QuoteIdentifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

std::string FormatIdentifier(std::string_view name, int connectedDialect,
                             const KeywordList* keywords) {
    if (name.empty()) return {};
    if (connectedDialect == 1 || connectedDialect == 2) return std::string(name);
    // Only a plain identifier stands bare: Firebird reads any other (a "%41" too) only quoted.
    bool quote = (keywords && keywords->Contains(name)) || IsFirebirdReserved(name) || name[0] < 'A' || name[0] > 'Z';
    // Lower case forces quotes, because Firebird folds a bare name to upper case: Total fails at
    // "o" and becomes "Total".
    for (std::size_t i = 1; !quote && i < name.size(); ++i) {
        char c = name[i];
        quote = !((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$');
    }
    return quote ? QuoteIdentifier(name) : std::string(name);
}

std::string SqlStringLiteral(std::string_view text, bool controlToBlank, bool trimRight) {
    std::string s(text);
    // Without the cast, bytes from 128 up would be negative where char is signed and be blanked
    // too.
    for (char& c : s)
        if (c == 0 || (controlToBlank && static_cast<unsigned char>(c) < 32)) c = ' ';
    // Runs after the blanking, so with both flags a trailing line end is trimmed as well.
    if (trimRight)
        while (!s.empty() && s.back() == ' ') s.pop_back();
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out.push_back('\'');
        out.push_back(c);
    }
    out.push_back('\'');
    return out;
}

// A tab gives the same number of blanks at any column; zero or less removes it.
std::string ExpandTabs(std::string_view text, int blanks) {
    std::string out;
    for (char c : text) {
        if (c == '\t')
            out.append(blanks > 0 ? static_cast<std::size_t>(blanks) : 0, ' ');
        else
            out.push_back(c);
    }
    return out;
}

}  // namespace tarnwick

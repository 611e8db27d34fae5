/*
 * Helpers that compare, trim, unquote and split text, and that take SQL and connection strings
 * apart. RemoveSQLComments and EndsInLineComment step through the text with the lexer's
 * SqlLexemeAt and SkipSqlLexeme, so comment markers inside quotes do not mislead them.
 * SplitConnectionTarget cuts where ClassifyConnectionTarget has proved a separator to be, so a new
 * form has to be added to both. The functions share no state, and apart from TrimRightView those
 * that return text return a copy of their own.
 */
#include "tarnwick/engine/text_routines.h"

#include "tarnwick/engine/firebird_lexis.h"

namespace tarnwick {

namespace {
// Only ASCII letters change; bytes of multi-byte characters pass through, so UTF-8 stays intact.
char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
bool IsNameChar(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
}
}  // namespace

std::string UpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = UpperChar(c);
    return out;
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperChar(a[i]) != UpperChar(b[i])) return false;
    return true;
}

std::string TrimLeft(std::string_view text) {
    std::size_t b = 0;
    while (b < text.size() && IsBlankChar(static_cast<unsigned char>(text[b]))) ++b;
    return std::string(text.substr(b));
}

// The result points into the caller's text and is valid only as long as that text.
std::string_view TrimRightView(std::string_view text) {
    std::size_t e = text.size();
    while (e > 0 && IsBlankChar(static_cast<unsigned char>(text[e - 1]))) --e;
    return text.substr(0, e);
}

std::string TrimRight(std::string_view text) { return std::string(TrimRightView(text)); }

// The string from TrimRight lives until the end of the full expression, long enough for TrimLeft
// to copy from it.
std::string Trim(std::string_view text) { return TrimLeft(TrimRight(text)); }

std::size_t CharLength(std::string_view text) {
    std::size_t n = 0;
    // Each character has exactly one byte that is not of the form 10xxxxxx, so counting those
    // bytes counts characters.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

bool IsUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        // n is the number of continuation bytes the lead byte asks for, or -1 for a byte that
        // cannot start a sequence, such as 0x80, 0xC0 or 0xF5.
        const int n = c < 0x80 ? 0 : (c >= 0xC2 && c <= 0xDF) ? 1 : (c >> 4) == 0xE ? 2 : (c >= 0xF0 && c <= 0xF4) ? 3 : -1;
        // Checked before the continuation bytes are read: for the two bytes E2 82, n is 2 and 0 +
        // 2 >= 2, so the cut sequence is refused without reading past the end.
        if (n < 0 || i + static_cast<std::size_t>(n) >= s.size()) return false;
        for (int k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += static_cast<std::size_t>(n) + 1;
    }
    return true;
}

std::string DequoteString(std::string_view text, char quote) {
    if (text.empty() || text[0] != quote) return std::string(text);
    std::string out;
    // A quote that is never closed is no error: 'abc gives abc.
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote) {
                out.push_back(quote);
                ++i;
                continue;
            }
            break;
        }
        out.push_back(text[i]);
    }
    return out;
}

std::string RemoveSQLComments(std::string_view text, bool alsoLineComments) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const SqlLexeme kind = SqlLexemeAt(text, i);
        // The loop ends only because the lexer puts end beyond i for whatever is not Other; Other
        // moves on by one byte.
        const std::size_t end = SkipSqlLexeme(text, i).end;
        if (kind == SqlLexeme::BlockComment || (alsoLineComments && kind == SqlLexeme::LineComment)) {
            i = end;
        } else if (kind == SqlLexeme::Other) {
            out.push_back(text[i++]);
        } else {
            out.append(text.substr(i, end - i));
            i = end;
        }
    }
    return out;
}

QuotedLiteral ExtractQuotedLiteral(std::string_view text, std::size_t start) {
    QuotedLiteral r;
    r.end = start;
    // Turns the 1-based start into an index; 0 is taken like 1, and a start beyond the text finds
    // nothing.
    std::size_t i = start == 0 ? 0 : start - 1;
    for (; i < text.size(); ++i) {
        char q = text[i];
        if (q != '\'' && q != '"') continue;
        std::size_t j = i + 1;
        std::string lit;
        bool closed = false;
        while (j < text.size()) {
            if (text[j] == q) {
                if (j + 1 < text.size() && text[j + 1] == q) {
                    lit.push_back(q);
                    j += 2;
                    continue;
                }
                closed = true;
                break;
            }
            lit.push_back(text[j++]);
        }
        if (!closed) continue;  // an unclosed quote is no literal; look further
        r.literal = std::move(lit);
        // j is the 0-based index of the closing quote. In "NAME = 'a''b' x" it is 12, so end
        // becomes 14.
        r.end = j + 2;  // 1-based position behind the closing quote
        r.found = true;
        return r;
    }
    return r;
}

int ClassifyConnectionTarget(std::string_view text) {
    // Reads past the end give 0, which matches none of the tests, so the checks below can look
    // ahead freely.
    auto at = [&](std::size_t i) -> unsigned char { return i < text.size() ? text[i] : 0; };
    auto isLetter = [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (isLetter(at(0)) && at(1) == ':' && at(2) == '\\') return 0;
    // Linux forms: /path/db.fdb, host:/path/db.fdb and host/port:/path/db.fdb.
    if (at(0) == '/') return 0;
    {
        std::size_t h = 0;
        while (isLetter(at(h)) || (at(h) >= '0' && at(h) <= '9') || at(h) == '_' || at(h) == '-' ||
               at(h) == '.')
            ++h;
        // For "srv/3051:/db/a.fdb" h moves from the slash over the digits to the colon. A slash
        // without digits behind it sets h to 0, which rules this form out.
        if (h > 0 && at(h) == '/') {
            std::size_t port = ++h;
            while (at(h) >= '0' && at(h) <= '9') ++h;
            if (h == port) h = 0;
        }
        if (h > 0 && at(h) == ':' && at(h + 1) == '/') return 1;
    }
    std::size_t i = 0;
    while (IsNameChar(at(i))) ++i;
    if (i > 0 && at(i) == ':' && (isLetter(at(i + 1)) || at(i + 1) == '_')) return 1;
    if (at(0) == '\\' && at(1) == '\\') {
        std::size_t j = 2;
        while (IsNameChar(at(j))) ++j;
        if (j > 2 && at(j) == '\\') return 2;
    }
    // i still marks the end of the leading name, so "srv@vol:a.fdb" is recognised by the "@" that
    // stopped the run.
    if (i > 0 && at(i) == '@') return 3;
    return 4;
}

int ConnectionProtocol(int targetKind) {
    switch (targetKind) {
        case 1: return 0;
        case 2: return 1;
        case 3: return 2;
        default: return 3;
    }
}

ConnectionTarget SplitConnectionTarget(std::string_view text) {
    ConnectionTarget t;
    // Limits the path to 1000 bytes; the server part is not cut.
    auto cut = [](std::string_view s) { return std::string(s.substr(0, 1000)); };
    switch (ClassifyConnectionTarget(text)) {
        case 0: t.path = cut(text); break;
        case 1: {
            // The first colon is the right one, since neither a host nor a port can hold one:
            // "srv:C:\db" splits before "C".
            std::size_t p = text.find(':');
            t.server = std::string(text.substr(0, p));
            t.path = cut(text.substr(p + 1));
            break;
        }
        case 2: {
            std::size_t p = text.find('\\', 2);
            t.server = std::string(text.substr(2, p - 2));
            t.path = cut(text.substr(p + 1));
            break;
        }
        case 3: {
            std::size_t p = text.find('@');
            t.server = std::string(text.substr(0, p));
            t.path = cut(text.substr(p + 1));
            break;
        }
        default: break;
    }
    return t;
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t i = 0, start = 0;
    while (i < text.size()) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            // CR LF counts as one break; without this step it would yield an extra empty line.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    // A final line break adds no empty line: "a\n" gives one line, and an empty text gives none.
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

bool EndsInLineComment(std::string_view text) {
    bool inLine = false;
    for (std::size_t i = 0; i < text.size();) {
        const SqlLexeme kind = SqlLexemeAt(text, i);
        if (kind == SqlLexeme::Other) {
            ++i;
            continue;
        }
        const SqlLexemeEnd end = SkipSqlLexeme(text, i);
        if (!end.closed) return false;   // an open literal or block comment: the server tells what is wrong
        // Only a comment that reaches the very end counts; one followed by a line break sets this
        // back to false.
        inLine = kind == SqlLexeme::LineComment && end.end == text.size();
        i = end.end;
    }
    return inLine;
}

std::string EndLine(std::string text) {
    if (EndsInLineComment(text)) text += '\n';
    return text;
}

}  // namespace tarnwick

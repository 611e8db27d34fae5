/*
 * Walks SQL text by offset without building tokens. SqlLexemeAt classifies what opens at a
 * position, and the Skip functions return the offset just past it, most with a flag that is false
 * when the text ends first. SkipSqlLexeme joins the two, and the scans over blanks, comments and
 * parentheses build on it. The remaining functions turn literals into values, or bytes into a hex
 * literal, using the same start tests and skips.
 */
#include "tarnwick/engine/firebird_lexis.h"

#include <algorithm>

namespace tarnwick {

bool IsSqlNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

char QStringCloser(char delimiter) {
    switch (delimiter) {
        case '(': return ')';
        case '[': return ']';
        case '{': return '}';
        case '<': return '>';
        default: return delimiter;
    }
}

// Three characters are required because SkipQString reads the delimiter at pos + 2. The look back
// keeps the last letter of a name, as in seq'a', from counting as a prefix.
bool IsQStringStart(std::string_view text, std::size_t pos) {
    return pos + 2 < text.size() && (text[pos] == 'q' || text[pos] == 'Q') && text[pos + 1] == '\'' &&
           (pos == 0 || !IsSqlNameChar(text[pos - 1]));
}

bool IsHexStringStart(std::string_view text, std::size_t pos) {
    return pos + 1 < text.size() && (text[pos] == 'x' || text[pos] == 'X') && text[pos + 1] == '\'' &&
           (pos == 0 || !IsSqlNameChar(text[pos - 1]));
}

bool IsHexNumberStart(std::string_view text, std::size_t pos) {
    return pos + 1 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X') &&
           (pos == 0 || !IsSqlNameChar(text[pos - 1]));
}

// A prefixed string must be recognised at its letter: one step later the quote alone would read as
// an ordinary String. A position past the end gives Other, so scans need no extra check.
SqlLexeme SqlLexemeAt(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return SqlLexeme::Other;
    const char c = text[pos];
    const char d = pos + 1 < text.size() ? text[pos + 1] : '\0';
    if (c == '\'') return SqlLexeme::String;
    if (c == '"') return SqlLexeme::QuotedName;
    if (c == '-' && d == '-') return SqlLexeme::LineComment;
    if (c == '/' && d == '*') return SqlLexeme::BlockComment;
    if (IsQStringStart(text, pos)) return SqlLexeme::QString;
    if (IsHexStringStart(text, pos)) return SqlLexeme::HexString;
    return SqlLexeme::Other;
}

// Stops before the line break and leaves it to the caller. The end of the text closes such a
// comment too, hence always true.
SqlLexemeEnd SkipLineComment(std::string_view text, std::size_t pos) {
    std::size_t i = pos + 2;
    while (i < text.size() && text[i] != '\n' && text[i] != '\r') ++i;
    return {std::min(i, text.size()), true};
}

SqlLexemeEnd SkipBlockComment(std::string_view text, std::size_t pos) {
    const std::size_t close = pos + 2 <= text.size() ? text.find("*/", pos + 2) : std::string_view::npos;
    if (close == std::string_view::npos) return {text.size(), false};
    return {close + 2, true};
}

// A doubled quote is content: in 'it''s' the quotes at 3 and 4 are stepped over and the one at 6
// closes, giving end 7.
SqlLexemeEnd SkipQuoted(std::string_view text, std::size_t pos) {
    const char q = text[pos];
    std::size_t i = pos + 1;
    for (;;) {
        const std::size_t close = text.find(q, i);
        if (close == std::string_view::npos) return {text.size(), false};
        if (close + 1 < text.size() && text[close + 1] == q) {
            i = close + 2;
            continue;
        }
        return {close + 1, true};
    }
}

// A quote ends the string only right after the closer, and doubling has no meaning: q'{it's}' runs
// past the quote at 5 and ends at 9.
SqlLexemeEnd SkipQString(std::string_view text, std::size_t pos) {
    const char closer = QStringCloser(text[pos + 2]);
    for (std::size_t i = pos + 3; i + 1 < text.size(); ++i)
        if (text[i] == closer && text[i + 1] == '\'') return {i + 2, true};
    return {text.size(), false};
}

SqlLexemeEnd SkipHexString(std::string_view text, std::size_t pos) {
    const std::size_t close = text.find('\'', pos + 2);
    if (close == std::string_view::npos) return {text.size(), false};
    return {close + 1, true};
}

SqlLexemeEnd SkipSqlLexeme(std::string_view text, std::size_t pos) {
    switch (SqlLexemeAt(text, pos)) {
        case SqlLexeme::LineComment: return SkipLineComment(text, pos);
        case SqlLexeme::BlockComment: return SkipBlockComment(text, pos);
        case SqlLexeme::String:
        case SqlLexeme::QuotedName: return SkipQuoted(text, pos);
        case SqlLexeme::QString: return SkipQString(text, pos);
        case SqlLexeme::HexString: return SkipHexString(text, pos);
        case SqlLexeme::Other: break;
    }
    // Other makes no progress, so a caller in a loop must advance by itself, as SkipParenthesized
    // does.
    return {pos, true};
}

// Control characters count as blanks; the unsigned cast keeps bytes above 127 from comparing as
// negative and being skipped.
std::size_t SkipBlanksAndComments(std::string_view text, std::size_t pos) {
    for (;;) {
        while (pos < text.size() && static_cast<unsigned char>(text[pos]) <= 32) ++pos;
        const SqlLexeme kind = SqlLexemeAt(text, pos);
        if (kind != SqlLexeme::LineComment && kind != SqlLexeme::BlockComment) return pos;
        pos = SkipSqlLexeme(text, pos).end;
    }
}

// Expects pos at the opening parenthesis. Those inside strings and comments do not count: in (a,
// ')', (b)) the depth goes 1, 2, 1, 0 and the end is 13. An unclosed string or comment ends the
// scan as not closed.
SqlLexemeEnd SkipParenthesized(std::string_view text, std::size_t pos) {
    int depth = 0;
    while (pos < text.size()) {
        if (SqlLexemeAt(text, pos) != SqlLexeme::Other) {
            const SqlLexemeEnd e = SkipSqlLexeme(text, pos);
            if (!e.closed) return e;
            pos = e.end;
            continue;
        }
        const char c = text[pos++];
        if (c == '(') ++depth;
        else if (c == ')' && --depth <= 0) return {pos, true};
    }
    return {pos, false};
}

std::string SqlLiteralValue(std::string_view literal) {
    if (IsQStringStart(literal, 0)) {
        const SqlLexemeEnd e = SkipQString(literal, 0);
        // Five characters are not content: q, quote and delimiter before it, closer and quote
        // after it. q'{it's}' ends at 9, so four characters remain.
        return std::string(literal.substr(3, e.closed ? e.end - 5 : literal.size() - 3));
    }
    std::string out;
    if (literal.empty()) return out;
    const char q = literal[0];
    const SqlLexemeEnd e = SkipQuoted(literal, 0);
    const std::size_t stop = e.closed ? e.end - 1 : literal.size();
    for (std::size_t i = 1; i < stop; ++i) {
        out.push_back(literal[i]);
        if (literal[i] == q) ++i;   // a doubled quote
    }
    return out;
}

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::size_t SkipHexNumber(std::string_view text, std::size_t pos) {
    std::size_t i = std::min(pos + 2, text.size());
    while (i < text.size() && HexDigit(text[i]) >= 0) ++i;
    return i;
}

// The digit count, leading zeros included, picks the width: 0xFFFFFFFF has eight and gives -1,
// while 0x0FFFFFFFF has nine and gives 4294967295. More than 16 would not fit the 64 bits.
std::optional<std::int64_t> HexNumberValue(std::string_view literal) {
    if (!IsHexNumberStart(literal, 0) || SkipHexNumber(literal, 0) != literal.size()) return std::nullopt;
    const std::size_t digits = literal.size() - 2;
    if (digits < 1 || digits > 16) return std::nullopt;
    std::uint64_t v = 0;
    for (const char c : literal.substr(2)) v = v << 4 | static_cast<std::uint64_t>(HexDigit(c));
    // The server takes the bits as they stand: a sign bit set makes the number negative.
    if (digits <= 8) return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return static_cast<std::int64_t>(v);
}

// The whole text must be one closed literal with an even number of hex digits. X'4A' gives the
// byte 74, and X'' gives an empty string, which differs from nullopt.
std::optional<std::string> HexStringBytes(std::string_view literal) {
    if (!IsHexStringStart(literal, 0)) return std::nullopt;
    const SqlLexemeEnd e = SkipHexString(literal, 0);
    if (!e.closed || e.end != literal.size()) return std::nullopt;
    const std::string_view digits = literal.substr(2, literal.size() - 3);
    if (digits.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    bytes.reserve(digits.size() / 2);
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int hi = HexDigit(digits[i]), lo = HexDigit(digits[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes.push_back(static_cast<char>(hi * 16 + lo));
    }
    return bytes;
}

std::string HexStringLiteral(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string r = "X'";
    r.reserve(bytes.size() * 2 + 3);
    for (const char c : bytes) {
        // Without the cast a byte above 127 could be negative and index outside kDigits; 0xE9
        // gives E and 9.
        const auto b = static_cast<unsigned char>(c);
        r += kDigits[b >> 4];
        r += kDigits[b & 15];
    }
    return r + "'";
}

}  // namespace tarnwick

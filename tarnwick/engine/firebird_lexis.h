#pragma once
// Firebird 3's lexical rules, the one place every reader of SQL text asks: where a comment, a
// '...' literal, a q'<...>' literal, an X'...' literal or a "..." name starts and ends, and which
// words a server reserves; where a 0x... number ends and what it stands for. Positions are byte indexes into the text; an end is the index behind the lexeme.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tarnwick/engine/firebird_words.h"

namespace tarnwick {

enum class SqlLexeme : std::uint8_t {
    Other,          // nothing of the kinds below starts here
    LineComment,    // -- up to the line end (not included)
    BlockComment,   // /* up to and including */
    String,         // '...', a doubled quote stays inside
    QString,        // q'<delimiter>...<closer>' (also Q'...')
    QuotedName,     // "...", a doubled quote stays inside
    HexString,      // X'...' (also x'...'), up to the next quote
};

struct SqlLexemeEnd {
    std::size_t end = 0;   // index behind the lexeme (the text's size when it is not closed)
    bool closed = true;    // false: the text ends inside the lexeme
};

// A character of an unquoted name: A-Z, a-z, 0-9, _ and $.
bool IsSqlNameChar(char c);
// The closer of a q-literal's delimiter: ) ] } > for ( [ { <, else the delimiter itself.
char QStringCloser(char delimiter);
// Whether a q-literal starts at pos: q or Q that does not continue a name, a quote and a
// delimiter (any character, blanks and quotes too, as the server takes them).
bool IsQStringStart(std::string_view text, std::size_t pos);
// Whether a hexadecimal literal starts at pos: x or X that does not continue a name, then a quote.
bool IsHexStringStart(std::string_view text, std::size_t pos);
// Whether a hexadecimal number starts at pos: 0 that does not continue a name, then x or X.
bool IsHexNumberStart(std::string_view text, std::size_t pos);
// The end of the hexadecimal digits that follow 0x at pos, however many: the server reads them all
// as one number, or when there are none or more than 16 reads the 0 alone and the rest as a name.
std::size_t SkipHexNumber(std::string_view text, std::size_t pos);
// The value of a whole 0x... number as Firebird 3 reads it: 1 to 8 digits an INTEGER (0xFFFFFFFF
// is -1), 9 to 16 a BIGINT (0xFFFFFFFFFFFFFFFF is -1). None for no digit, more than 16 or any other character.
std::optional<std::int64_t> HexNumberValue(std::string_view literal);
// What starts at pos (Other past the end).
SqlLexeme SqlLexemeAt(std::string_view text, std::size_t pos);
// The end of the lexeme that starts at pos: {pos, true} for Other.
SqlLexemeEnd SkipSqlLexeme(std::string_view text, std::size_t pos);
// The same for a lexeme of a known kind starting at pos.
SqlLexemeEnd SkipLineComment(std::string_view text, std::size_t pos);
SqlLexemeEnd SkipBlockComment(std::string_view text, std::size_t pos);
SqlLexemeEnd SkipQuoted(std::string_view text, std::size_t pos);    // ' or " at pos
SqlLexemeEnd SkipQString(std::string_view text, std::size_t pos);
// Its digits hold no quote, so the next one closes it (X'41''42' is X'41' and '42').
SqlLexemeEnd SkipHexString(std::string_view text, std::size_t pos);
// The value of a whole '...' or q'...' literal as written (doubled quotes made single; a
// q-literal's text as it stands). An unclosed literal gives the text up to the end.
std::string SqlLiteralValue(std::string_view literal);
// The bytes a whole X'...' literal stands for: an even number of hexadecimal digits of either
// case, two to a byte. None for an odd number, any other character or no closing quote: the
// server takes no such literal.
std::optional<std::string> HexStringBytes(std::string_view literal);
// Bytes as an X'...' literal, with the upper-case digits the server writes.
std::string HexStringLiteral(std::string_view bytes);
// The first position at or after pos that is neither a blank (codes 0..32) nor inside a comment;
// the text's size when an unclosed comment runs to its end.
std::size_t SkipBlanksAndComments(std::string_view text, std::size_t pos);
// The end behind the ")" that closes the "(" at pos, the lexemes inside skipped whole (a ")" in a
// comment or literal closes nothing); at another character, behind the first ")" left unmatched.
// Not closed: the text's size.
SqlLexemeEnd SkipParenthesized(std::string_view text, std::size_t pos);
// The words each server reserves: firebird_words.h (IsFirebird3Reserved and the lists by version).

}  // namespace tarnwick

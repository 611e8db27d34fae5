#pragma once
// Small text routines of the script engine, shared with the block language,
// the extractor and the model producer. Texts are UTF-8; the routines here
// work on ASCII syntax (quotes, comments, names) and pass other bytes through.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// ASCII helpers: SQL words and option names are compared without regard to case.
std::string UpperCase(std::string_view text);
bool SameText(std::string_view a, std::string_view b);
std::string Trim(std::string_view text);       // codes 0..32 at both ends
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
// The same as a view into text.
std::string_view TrimRightView(std::string_view text);
inline bool IsBlankChar(unsigned char c) { return c <= 32; }

// Number of code points of a UTF-8 text.
std::size_t CharLength(std::string_view text);
// Whether the bytes are well-formed UTF-8 (texts a client of another character set stored are not).
bool IsUtf8(std::string_view bytes);

// Removes one level of the quote character: 'It''s' -> It's, 'abc'def -> abc;
// a text that does not start with the quote comes back unchanged.
std::string DequoteString(std::string_view text, char quote);

// Drops /* ... */ comments (and "--" line comments when asked); quoted parts stay.
std::string RemoveSQLComments(std::string_view text, bool alsoLineComments);


struct QuotedLiteral {
    std::string literal;   // without its quotes, doubled quotes undoubled
    std::size_t end = 0;   // 1-based position just behind the literal
    bool found = false;
};
// The next literal in single or double quotes at or after the 1-based start.
QuotedLiteral ExtractQuotedLiteral(std::string_view text, std::size_t start);

// Connection targets: 0 a local path with a drive letter, 1 server:path,
// 2 \\server\path, 3 server@path, 4 anything else. The Linux forms count
// too: /path/db.fdb is 0, host:/path and host/port:/path are 1.
int ClassifyConnectionTarget(std::string_view text);
int ConnectionProtocol(int targetKind);   // 0 TCP, 1 named pipe, 2 SPX, 3 local
struct ConnectionTarget {
    std::string server;
    std::string path;
};
ConnectionTarget SplitConnectionTarget(std::string_view text);

// Splits at LF, CR LF and CR alike.
std::vector<std::string> SplitLines(std::string_view text);

// Whether the text ends inside a "--" comment (literals, quoted names and /* */ comments skipped): whatever
// is written after it on the same line would be part of the comment.
bool EndsInLineComment(std::string_view text);
// The text, with a line feed added when it ends inside a "--" comment.
std::string EndLine(std::string text);

}  // namespace tarnwick

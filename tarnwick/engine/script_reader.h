#pragma once
// Reads a script source (a text or a 64-bit file stream) in chunks of
// 256000 bytes and cuts it into tokens with a terminator that the script can
// change. Tokens and statements span chunk boundaries freely; a script file
// is never held in memory as a whole. Protected script files ("UVAESF_QOR")
// are unscrambled here.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class TStream64;

// A statement of a script file past kMaxStatementSize: the run cannot go on.
class EStatementTooLong : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum TokenKind : int {
    tkNone = 0,
    tkEnd = 1,
    tkString = 2,
    tkQuotedName = 3,
    tkTerminator = 4,
    tkWord = 5,
    tkDirective = 10,
    tkLineComment = 11,
    tkBlockComment = 12,
    tkBlanks = 13,
    tkPunct = 14,
};

class ScriptReader {
public:
    static constexpr std::size_t kChunkSize = 256000;
    static constexpr std::size_t kProtectedHeader = 1035;
    static constexpr std::size_t kKeySize = 1024;
    // Bytes by which the key block of a protected file is rotated to the left.
    static constexpr std::size_t kKeyRotation = 217;
    // The text one statement of a stream may hold (comments and a quoted text in it counted);
    // a file without a terminator ends with EStatementTooLong instead of filling memory.
    static constexpr std::size_t kMaxStatementSize = std::size_t{256} << 20;
    std::size_t maxStatementSize = kMaxStatementSize;   // this reader's; tests lower it

    enum class StartResult { Ok, Empty, NeedsPassword };

    void SetText(std::string_view text);   // the view must outlive the run
    void SetStream(TStream64* stream, std::string name = {});   // name: for the errors
    // Resets the reading state and reads the first chunk (skipping a UTF-8
    // byte-order mark).
    StartResult Start();

    // Reads the next token that is neither a comment nor blanks, appending
    // it to StatementText as the Keep flags say.
    void NextToken();

    bool AtEnd() const { return tokenKind == tkEnd; }
    bool IsProtected() const { return !scriptKey_.empty(); }
    bool NulSeen() const { return nulSeen_; }   // a NUL byte ended the source

    // Scrambles a plain script into the protected format (for tests; the
    // library itself writes no protected files).
    static std::string Protect(std::string_view plain, const std::array<std::uint8_t, kKeySize>& key,
                               bool needsPassword);

    // Token and statement state, read and written by the splitter.
    TokenKind tokenKind = tkNone;
    std::string tokenText;
    std::string statementText;
    bool keepComments = false;
    bool keepTerminator = false;
    bool countCase = false;      // CASE adds to beginDepth (bodies)
    bool countTry = false;       // TRY adds to beginDepth (blocks)
    int beginDepth = 0;
    int asCount = 0;
    bool colonSeen = false;
    std::string terminator = ";";
    std::string previousTerminator;
    std::int32_t lineNumber = 1;
    std::int32_t charCount = 0;   // 1-based code-point position of the current character
    std::int32_t tokenStart = 0;  // position of the current token's first character
    // The line of a string, name, q-literal or block comment that the source ended inside (0: none).
    std::int32_t openTokenLine = 0;

    std::int32_t StatementLine() const { return statementLine_; }   // line of the statement's first token

private:
    bool ReadChunk();
    void CheckHeld();   // raises EStatementTooLong past kMaxStatementSize
    void Advance();
    unsigned char Cur() const { return cur_; }
    unsigned char Peek();
    void ReadTokenBody();
    void ReadQuoted(char quote);
    bool ReadQString();   // at q or Q: false when no q-literal starts here

    std::string_view text_;
    TStream64* stream_ = nullptr;
    std::uint64_t nextOffset_ = 0;
    std::vector<char> buffer_;
    const char* chunk_ = nullptr;
    std::size_t chunkLen_ = 0;
    std::size_t pos_ = 0;         // index of the current character in the chunk
    unsigned char cur_ = 0;
    bool exhausted_ = false;
    bool afterStatementEnd_ = true;   // the last token may end a block statement (TRY counts after it)
    bool nulSeen_ = false;
    bool prevCR_ = false;
    std::string scriptKey_;
    std::string name_;
    std::int32_t tokenLine_ = 1;       // the line of the current token's first character
    std::int32_t statementLine_ = 1;   // the line of statementText's first character
};

}  // namespace tarnwick

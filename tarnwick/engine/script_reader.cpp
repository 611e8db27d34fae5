/*
 * Cuts a script, held as a text or read from a stream, into tokens and gathers the text of the
 * running statement. SetText or SetStream picks the source, Start must follow, and then NextToken
 * is called until the kind is tkEnd. Characters pass from ReadChunk through Advance into cur_,
 * ReadTokenBody turns them into tokenText, and NextToken adds that to statementText. The caller
 * clears statementText between statements and sets the public flags and the terminator, which
 * steer the very next token.
 */
#include "tarnwick/engine/script_reader.h"

#include "tarnwick/engine/firebird_lexis.h"
#include "tarnwick/engine/stream64.h"

#include <algorithm>
#include <cstring>

namespace tarnwick {

namespace {

// Ten characters are compared and written; the byte that follows them in a file is the password
// flag.
constexpr char kSignature[] = "UVAESF_QOR";

// Character classes of the tokenizer, built once.
struct CharTable {
    bool word[256] = {};
    bool stop[256] = {};   // ends a symbol run
    constexpr CharTable() {
        for (int c = 0; c < 256; ++c) {
            bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            bool digit = c >= '0' && c <= '9';
            // Byte 0 is no word character, so a word loop ends at the end of the source without a
            // test of its own.
            word[c] = letter || digit || c == '$' || c == '@' || c == '_';
            // These characters end a run because a token of their own may begin there: "=--x"
            // gives "=" and then a line comment. Bytes from 128 up are neither word nor stop, so
            // letters outside ASCII travel in symbol runs.
            stop[c] = c <= 32 || word[c] || c == '"' || c == '\'' || c == '-' || c == '/' ||
                      c == ':' || c == ';' || c == '{';
        }
    }
};
constexpr CharTable kChars;

inline char Up(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Folds ASCII letters of w alone, so upper must be given in capitals.
bool WordEquals(const std::string& w, const char* upper, std::size_t n) {
    if (w.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (Up(w[i]) != upper[i]) return false;
    return true;
}

// The words a block statement may follow: only there is TRY a statement rather than a name.
bool StartsStatement(const std::string& word) {
    for (const char* w : {"BEGIN", "END", "THEN", "ELSE", "DO", "TRY", "EXCEPT", "FINALLY"})
        if (WordEquals(word, w, std::char_traits<char>::length(w))) return true;
    return false;
}

// Subtracts the key bytes modulo 256. The key index runs from 0 to 1024, and at 1024 the byte is
// left as it is, so the pattern repeats after 1025 bytes. 256000 is no multiple of 1025, so data
// must start at a chunk boundary, where the index starts again at 0.
void Unscramble(char* data, std::size_t n, const std::string& key) {
    std::size_t kp = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (kp < ScriptReader::kKeySize)
            data[i] = static_cast<char>(static_cast<unsigned char>(data[i]) -
                                        static_cast<unsigned char>(key[kp]));
        kp = kp == ScriptReader::kKeySize ? 0 : kp + 1;
    }
}

}  // namespace

void ScriptReader::SetText(std::string_view text) {
    text_ = text;
    stream_ = nullptr;
}

// The stream is borrowed and must live as long as tokens are read; name appears in the message of
// EStatementTooLong.
void ScriptReader::SetStream(TStream64* stream, std::string name) {
    stream_ = stream;
    text_ = {};
    name_ = std::move(name);
}

// Resets the state of the previous run but leaves terminator and maxStatementSize as the caller
// set them. After Empty or NeedsPassword no character is current, so a NextToken would give tkEnd.
ScriptReader::StartResult ScriptReader::Start() {
    tokenKind = tkNone;
    tokenText.clear();
    statementText.clear();
    keepComments = keepTerminator = countCase = countTry = false;
    beginDepth = asCount = 0;
    colonSeen = false;
    afterStatementEnd_ = true;
    openTokenLine = 0;
    lineNumber = tokenLine_ = statementLine_ = 1;
    charCount = 0;
    exhausted_ = nulSeen_ = prevCR_ = false;
    scriptKey_.clear();
    cur_ = 0;

    if (!stream_) {
        chunk_ = text_.data();
        chunkLen_ = text_.size();
        exhausted_ = true;   // a text is one chunk
    } else {
        stream_->SetPosition(0);
        std::int64_t size = stream_->GetSize();
        // The header is 11 + 1024 = 1035 bytes; a file no longer than that is read as plain text.
        if (size > static_cast<std::int64_t>(kProtectedHeader)) {
            char head[11];
            stream_->ReadBuffer(head, 11);
            if (std::memcmp(head, kSignature, 10) == 0) {
                std::string key(kKeySize, '\0');
                stream_->ReadBuffer(key.data(), kKeySize);
                // Undoes the rotation made by Protect: the byte stored at index 217 becomes key
                // byte 0.
                std::rotate(key.begin(), key.begin() + kKeyRotation, key.end());
                scriptKey_ = std::move(key);
                // The key is already set here, so IsProtected answers true although no chunk has
                // been read.
                if (head[10] != 0) return StartResult::NeedsPassword;
            } else {
                stream_->SetPosition(0);
            }
        }
        if (!ReadChunk()) return StartResult::Empty;
    }
    // Tested after ReadChunk has unscrambled the data, so a mark inside a protected script is
    // found too. A source holding nothing but the mark counts as Empty.
    if (chunkLen_ >= 3 && std::memcmp(chunk_, "\xEF\xBB\xBF", 3) == 0) {
        chunk_ += 3;
        chunkLen_ -= 3;
    }
    if (chunkLen_ == 0) return StartResult::Empty;
    // With cur_ at 0, Advance would take the source as ended; this index is the exception that
    // lets it step to character 0.
    pos_ = static_cast<std::size_t>(-1);
    Advance();
    return StartResult::Ok;
}

bool ScriptReader::ReadChunk() {
    // Once exhausted_ is set the stream is not read again. A text source has it set from Start, so
    // it never reaches CheckHeld and has no size limit.
    if (exhausted_ || !stream_) {
        exhausted_ = true;
        return false;
    }
    CheckHeld();
    // Peek may have left a buffer one byte longer, so the size is set anew for each read.
    buffer_.resize(kChunkSize);
    std::int64_t n = stream_->Read(buffer_.data(), static_cast<std::int64_t>(kChunkSize));
    if (n <= 0) {
        exhausted_ = true;
        return false;
    }
    if (!scriptKey_.empty()) Unscramble(buffer_.data(), static_cast<std::size_t>(n), scriptKey_);
    chunk_ = buffer_.data();
    chunkLen_ = static_cast<std::size_t>(n);
    return true;
}

// Checked once a chunk: a statement ends at most one chunk past the limit.
void ScriptReader::CheckHeld() {
    if (statementText.size() + tokenText.size() <= maxStatementSize) return;
    // While statementText is empty, the statement begins with the token being read, and
    // statementLine_ has not been set for it yet.
    const std::int32_t line = statementText.empty() ? tokenLine_ : statementLine_;
    std::string().swap(statementText);   // the statement is dropped: give its memory back now
    std::string().swap(tokenText);
    throw EStatementTooLong("The statement from line " + std::to_string(line) + " of file \"" + name_ +
                            "\" is longer than " + std::to_string(maxStatementSize) + " bytes.");
}

inline void ScriptReader::Advance() {
    if (cur_ == 0 && pos_ != static_cast<std::size_t>(-1)) return;   // stays at the end
    ++pos_;
    if (pos_ >= chunkLen_) {
        if (!ReadChunk()) {
            cur_ = 0;
            return;
        }
        pos_ = 0;
    }
    cur_ = static_cast<unsigned char>(chunk_[pos_]);
    // A NUL is not counted in charCount, and setting exhausted_ keeps later chunks from being
    // read.
    if (cur_ == 0) {   // a NUL byte ends the source there
        nulSeen_ = true;
        exhausted_ = true;
        return;
    }
    // UTF-8 continuation bytes (10xxxxxx) are skipped, so the two bytes C3 A9 move the position by
    // one.
    if ((cur_ & 0xC0) != 0x80) ++charCount;
    // CR, LF and CR LF each count as one line break. prevCR_ is a member, so a pair split between
    // two chunks still counts once.
    if (cur_ == '\r') ++lineNumber;
    else if (cur_ == '\n' && !prevCR_) ++lineNumber;
    prevCR_ = cur_ == '\r';
}

// Gives the byte after the current one without consuming it, or 0 at the end. It may replace
// buffer_, but cur_, charCount and lineNumber stay as they are.
unsigned char ScriptReader::Peek() {
    if (cur_ == 0) return 0;
    if (pos_ + 1 < chunkLen_) return static_cast<unsigned char>(chunk_[pos_ + 1]);
    if (exhausted_ || !stream_) return 0;
    CheckHeld();
    // Keep the current character in front of the next chunk, so the look-ahead
    // crosses the chunk boundary.
    std::vector<char> next(kChunkSize + 1);
    next[0] = static_cast<char>(cur_);
    std::int64_t n = stream_->Read(next.data() + 1, static_cast<std::int64_t>(kChunkSize));
    if (n <= 0) {
        exhausted_ = true;
        return 0;
    }
    // The kept character is already plain, so unscrambling starts behind it, where the new chunk
    // and its key pattern begin.
    if (!scriptKey_.empty()) Unscramble(next.data() + 1, static_cast<std::size_t>(n), scriptKey_);
    buffer_ = std::move(next);
    chunk_ = buffer_.data();
    chunkLen_ = static_cast<std::size_t>(n) + 1;
    pos_ = 0;
    return static_cast<unsigned char>(chunk_[1]);
}

// Expects cur_ on the opening quote and leaves it behind the closing one. A doubled quote stays
// doubled in tokenText: 'it''s' is kept exactly as written. At the end of the source the token's
// line goes to openTokenLine.
void ScriptReader::ReadQuoted(char quote) {
    tokenText.push_back(static_cast<char>(cur_));
    Advance();
    while (cur_ != 0) {
        if (cur_ == static_cast<unsigned char>(quote)) {
            if (Peek() == static_cast<unsigned char>(quote)) {
                tokenText.push_back(quote);
                tokenText.push_back(quote);
                Advance();
                Advance();
                continue;
            }
            tokenText.push_back(quote);
            Advance();
            return;
        }
        tokenText.push_back(static_cast<char>(cur_));
        Advance();
    }
    openTokenLine = tokenLine_;
}

// q'<delimiter>...<closer>': comment markers, quotes and terminators inside are text.
bool ScriptReader::ReadQString() {
    // Nothing has been consumed when this returns false, so the caller can still read the q as the
    // start of a word.
    if (Peek() != '\'') return false;
    tokenText.push_back(static_cast<char>(cur_));
    Advance();
    tokenText.push_back('\'');
    if (Peek() == 0) {   // q' at the very end: an open quote all the same
        Advance();
        openTokenLine = tokenLine_;
        return true;
    }
    Advance();
    const char closer = QStringCloser(static_cast<char>(cur_));
    tokenText.push_back(static_cast<char>(cur_));
    Advance();
    while (cur_ != 0) {
        // The closer ends the literal only with a quote right behind it. With closer ], the text
        // a'b]c]' ends at the second bracket.
        if (cur_ == static_cast<unsigned char>(closer) && Peek() == '\'') {
            tokenText.push_back(closer);
            tokenText.push_back('\'');
            Advance();
            Advance();
            return true;
        }
        tokenText.push_back(static_cast<char>(cur_));
        Advance();
    }
    openTokenLine = tokenLine_;
    return true;
}

// Reads one token from cur_ and leaves cur_ on the character after it. The order of the tests
// matters: q-literals come before words, since q is a word character, and comments and quotes come
// before the terminator.
void ScriptReader::ReadTokenBody() {
    const unsigned char c = cur_;
    tokenStart = charCount;
    tokenLine_ = lineNumber;
    if (c == 0) {
        tokenKind = tkEnd;
        return;
    }
    if (c <= 32) {
        tokenKind = tkBlanks;
        do {
            if (keepComments) tokenText.push_back(static_cast<char>(cur_));
            Advance();
        } while (cur_ != 0 && cur_ <= 32);
        return;
    }
    if ((c == 'q' || c == 'Q') && ReadQString()) {
        tokenKind = tkString;
        return;
    }
    if (kChars.word[c]) {
        tokenKind = tkWord;
        do {
            tokenText.push_back(static_cast<char>(cur_));
            Advance();
        } while (kChars.word[cur_]);
        // Counts are kept for unquoted words alone; "END" in quotes is a tkQuotedName. END always
        // lowers beginDepth while CASE raises it only on request, so the depth means something
        // only after the caller has reset it.
        switch (tokenText.size()) {
            case 2:
                if (WordEquals(tokenText, "AS", 2)) ++asCount;
                break;
            case 3:
                if (WordEquals(tokenText, "END", 3)) --beginDepth;
                else if (countTry && afterStatementEnd_ && WordEquals(tokenText, "TRY", 3)) ++beginDepth;
                break;
            case 4:
                if (countCase && WordEquals(tokenText, "CASE", 4)) ++beginDepth;
                break;
            case 5:
                if (WordEquals(tokenText, "BEGIN", 5)) ++beginDepth;
                break;
            default: break;
        }
        return;
    }
    switch (c) {
        case '\'':
            tokenKind = tkString;
            ReadQuoted('\'');
            return;
        case '"':
            tokenKind = tkQuotedName;
            ReadQuoted('"');
            return;
        case '-':
            if (Peek() == '-') {
                tokenKind = tkLineComment;
                // Stops before the line break, which then arrives as blanks and stays in the text
                // when comments are kept.
                while (cur_ != 0 && cur_ != '\r' && cur_ != '\n') {
                    if (keepComments) tokenText.push_back(static_cast<char>(cur_));
                    Advance();
                }
            } else {
                tokenKind = tkWord;
                tokenText.push_back('-');
                Advance();
            }
            return;
        case '/':
            if (Peek() == '*') {
                tokenKind = tkBlockComment;
                if (keepComments) tokenText.append("/*");
                Advance();
                Advance();
                for (;;) {
                    if (cur_ == 0) {
                        if (keepComments) tokenText.append("*/");
                        openTokenLine = tokenLine_;
                        return;
                    }
                    if (cur_ == '*' && Peek() == '/') {
                        if (keepComments) tokenText.append("*/");
                        Advance();
                        Advance();
                        return;
                    }
                    if (keepComments) tokenText.push_back(static_cast<char>(cur_));
                    Advance();
                }
            }
            tokenKind = tkPunct;
            tokenText.push_back('/');
            Advance();
            return;
        case '{':
            if (Peek() == '$') {
                tokenKind = tkDirective;
                while (cur_ != 0 && cur_ != '}') {
                    // Quoted parts are read whole, so a } inside quotes does not end the
                    // directive.
                    if (cur_ == '\'' || cur_ == '"') {
                        ReadQuoted(static_cast<char>(cur_));
                        continue;
                    }
                    tokenText.push_back(static_cast<char>(cur_));
                    Advance();
                }
                tokenText.push_back('}');
                Advance();
                return;
            }
            tokenKind = tkPunct;
            tokenText.push_back('{');
            Advance();
            return;
        case '(':
        case ')':
        case '`':
            tokenKind = tkPunct;
            tokenText.push_back(static_cast<char>(c));
            Advance();
            return;
        case ':':
            tokenKind = tkWord;
            tokenText.push_back(':');
            colonSeen = true;
            Advance();
            return;
        case ';':
            tokenText.push_back(';');
            // Under another terminator a semicolon is an ordinary word and does not end the
            // statement.
            tokenKind = terminator == ";" ? tkTerminator : tkWord;
            Advance();
            return;
        default: break;
    }
    // A partial match becomes a word: with terminator "^^", a single ^ is read as tkWord.
    if (!terminator.empty() && c == static_cast<unsigned char>(terminator[0])) {
        std::size_t matched = 0;
        while (matched < terminator.size() && cur_ != 0 &&
               cur_ == static_cast<unsigned char>(terminator[matched])) {
            tokenText.push_back(static_cast<char>(cur_));
            ++matched;
            Advance();
        }
        tokenKind = matched == terminator.size() ? tkTerminator : tkWord;
        return;
    }
    // The first character is taken untested, so the reader moves on even when no rule above fits.
    tokenKind = tkWord;   // a symbol run
    do {
        tokenText.push_back(static_cast<char>(cur_));
        Advance();
    } while (cur_ != 0 && !kChars.stop[cur_]);
}

void ScriptReader::NextToken() {
    for (;;) {
        tokenText.clear();
        ReadTokenBody();
        // Follows the tokens until text is kept, and so settles on the line where the statement's
        // text begins.
        if (statementText.empty()) statementLine_ = tokenLine_;
        switch (tokenKind) {
            case tkLineComment:
            case tkBlockComment:
            case tkBlanks:
                if (keepComments) statementText += tokenText;
                continue;
            case tkTerminator:
                if (keepTerminator) statementText += tokenText;
                afterStatementEnd_ = true;
                return;
            case tkEnd:
                return;
            default:
                statementText += tokenText;
                afterStatementEnd_ = tokenText == ";" || StartsStatement(tokenText);
                return;
        }
    }
}

// The inverse of what Start and ReadChunk do; key is given unrotated, and key byte 0 is stored at
// index 217.
std::string ScriptReader::Protect(std::string_view plain,
                                  const std::array<std::uint8_t, kKeySize>& key,
                                  bool needsPassword) {
    std::string out(kSignature, 10);
    out.push_back(needsPassword ? 1 : 0);
    std::string stored(key.begin(), key.end());
    std::rotate(stored.begin(), stored.end() - kKeyRotation, stored.end());
    out += stored;
    for (std::size_t off = 0; off < plain.size(); off += kChunkSize) {
        std::size_t n = std::min(kChunkSize, plain.size() - off);
        // The key index restarts with each chunk because Unscramble restarts with each read.
        std::size_t kp = 0;
        for (std::size_t i = 0; i < n; ++i) {
            unsigned char b = static_cast<unsigned char>(plain[off + i]);
            if (kp < kKeySize) b = static_cast<unsigned char>(b + key[kp]);
            out.push_back(static_cast<char>(b));
            kp = kp == kKeySize ? 0 : kp + 1;
        }
    }
    return out;
}

}  // namespace tarnwick

/*
 * Splits SQL script text into tokens, one at a time, and gives parsers built on it the tests,
 * lookahead and raw text extraction they need. Load takes the text and each NextToken then skips
 * blanks and comments, notes where the token starts and lets ScanToken set Token, TokenText and
 * the literal's value. All of it works on one read position in the held text, which only Advance
 * moves, so that line and column stay in step with it. Errors are collected in Messages rather
 * than thrown, and scanning goes on after them.
 */
#include "tarnwick/DBComparer/parser.h"

#include <charconv>
#include <optional>

#include "tarnwick/engine/firebird_lexis.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

namespace {
bool IdentChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '$' || c == '_';
}
bool Letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool DigitChar(char c) { return c >= '0' && c <= '9'; }
}  // namespace

TCustomParser::TCustomParser() = default;

// Only resets the state: no token is read until NextToken is called. The first line and column let
// a fragment report positions in the script it was cut from. Since line ends may shrink here,
// later offsets count in the held text, not in the caller's.
void TCustomParser::Load(std::string_view text, int firstLine, int firstColumn) {
    text_.assign(text);
    // Held with LF: CR LF and lone CR become LF; the end-of-file mark reads as a blank.
    std::string norm;
    norm.reserve(text_.size());
    for (std::size_t i = 0; i < text_.size(); ++i) {
        char c = text_[i];
        if (c == '\r') {
            // The CR is dropped and the LF added on the next round, so "a\r\nb\rc" is held as
            // "a\nb\nc".
            if (i + 1 < text_.size() && text_[i + 1] == '\n') continue;
            c = '\n';
        } else if (c == 26) {
            c = ' ';
        }
        norm += c;
    }
    text_.swap(norm);
    pos_ = 0;
    line_ = firstLine;
    column_ = firstColumn;
    Token = tk::Eof;
    TokenText.clear();
    TokenStart = StatementStart = 0;
}

void TCustomParser::Advance(std::size_t n) {
    for (; n > 0 && pos_ < text_.size(); --n) {
        if (text_[pos_] == '\n') {
            ++line_;
            column_ = 1;
            // Progress is reported once for each line end passed, whichever method is reading.
            if (OnProgressUpdate) OnProgressUpdate(line_, ProgressTotal);
        } else if ((static_cast<unsigned char>(text_[pos_]) & 0xC0) != 0x80) {
            // UTF-8 continuation bytes (binary 10xxxxxx) do not count, so a two-byte letter moves
            // the column by one although the position moves by two.
            ++column_;
        }
        ++pos_;
    }
}

void TCustomParser::SkipComment() {
    lastComment_.clear();
    if (Ch() == '/') {
        Advance(2);
        const std::size_t start = pos_;
        while (!AtEnd() && !(Ch() == '*' && Peek() == '/')) Advance();
        lastComment_ = text_.substr(start, pos_ - start);
        Advance(2);
    } else {
        Advance(2);
        const std::size_t start = pos_;
        while (!AtEnd() && Ch() != '\n') Advance();
        lastComment_ = text_.substr(start, pos_ - start);
    }
}

// Skips either one comment or one run of blanks, not both, so callers repeat it until it returns
// false.
bool TCustomParser::SkipSpace() {
    if ((Ch() == '-' && Peek() == '-') || (Ch() == '/' && Peek() == '*')) {
        SkipComment();
        return true;
    }
    bool skipped = false;
    while (!AtEnd() && (Ch() == ' ' || Ch() == '\t' || Ch() == '\n' || Ch() == '\r')) {
        Advance();
        skipped = true;
    }
    return skipped;
}

void TCustomParser::NextToken() {
    // Taken before blanks are skipped, so it marks the end of the previous token itself and not
    // the start of this one.
    PrevTokenEnd = pos_;
    Token = tk::Eof;
    TokenText.clear();
    Literal.clear();
    HexToken = false;
    do {
        // Set again on each round: when only blanks follow a skipped character, the token must end
        // up as Eof and not kSkipped.
        Token = tk::Eof;
        while (!AtEnd() && SkipSpace()) {
        }
        TokenStart = pos_;
        TokenLine = line_;
        TokenColumn = column_;
        if (AtEnd()) return;
        const std::size_t before = pos_;
        ScanToken();
        if (pos_ == before && !AtEnd()) Advance();  // never stand still
    } while (Token == kSkipped);
}

void TCustomParser::ReadIdent() {
    const std::size_t start = pos_;
    while (!AtEnd() && IdentChar(Ch())) Advance();
    TokenText = text_.substr(start, pos_ - start);
}

// A second dot ends the number, so "1.2.3" gives 1.2 and then .3. An "e" belongs to it only when a
// digit, or a sign and a digit, follows; otherwise it is left to start a name.
void TCustomParser::ReadNumber() {
    const std::size_t start = pos_;
    bool dot = false, exp = false;
    while (!AtEnd()) {
        const char c = Ch();
        if (DigitChar(c)) {
            Advance();
        } else if (c == '.' && !dot && !exp) {
            dot = true;
            Advance();
        } else if ((c == 'e' || c == 'E') && !exp && (DigitChar(Peek()) || ((Peek() == '+' || Peek() == '-') && DigitChar(Peek(2))))) {
            exp = true;
            Advance(2);
        } else {
            break;
        }
    }
    Literal = text_.substr(start, pos_ - start);
    TokenText = Literal;
    if (dot || exp) {
        Token = tk::Float;
        IntValue = 0;
        // Decimal text to double without the locale.
        double v = 0;
        std::from_chars(Literal.data(), Literal.data() + Literal.size(), v);
        FloatValue = v;
    } else {
        Token = tk::Integer;
        std::int64_t v = 0;
        const auto r = std::from_chars(Literal.data(), Literal.data() + Literal.size(), v);
        // The sign is a token of its own, so -9223372036854775808 arrives here as a magnitude one
        // above the largest 64-bit integer. It is passed on as a Float, with leading zeros
        // ignored; 9223372036854775809 is reported and becomes the integer 0.
        if (r.ec != std::errc() && Literal.find_first_not_of('0') != std::string::npos &&
            Literal.substr(Literal.find_first_not_of('0')) == "9223372036854775808") {
            // The magnitude of the smallest BIGINT, written after its minus sign.
            Token = tk::Float;
            FloatValue = 9223372036854775808.0;
            IntValue = 0;
            return;
        }
        if (r.ec != std::errc()) {
            SyntaxError("Integer value out of range: " + Literal);
            v = 0;
        }
        IntValue = v;
    }
}

bool TCustomParser::ReadHexNumber() {
    const std::size_t end = SkipHexNumber(text_, pos_);
    const std::string raw = text_.substr(pos_, end - pos_);
    const std::optional<std::int64_t> value = HexNumberValue(raw);
    // Nothing has been consumed yet, so ScanToken can go on and read the leading 0 as an ordinary
    // number.
    if (!value) return false;
    Token = tk::Integer;
    Literal = TokenText = raw;
    IntValue = *value;
    FloatValue = 0;
    Advance(end - pos_);
    return true;
}

// Double quotes, apostrophes and backquotes all give tk::String; QuoteChar is what tells a quoted
// name from a text. A doubled quote stands for one, so 'it''s' yields it's.
void TCustomParser::ReadQuoted() {
    QuoteChar = Ch();
    Advance();
    std::string s;
    while (!AtEnd()) {
        const char c = Ch();
        if (c == QuoteChar) {
            if (Peek() == QuoteChar) {
                s += c;
                Advance(2);
                continue;
            }
            Advance();
            Token = tk::String;
            Literal = TokenText = s;
            return;
        }
        s += c;
        Advance();
    }
    // Without a closing quote the rest of the text becomes the token. The message still points to
    // the opening quote, because errors are placed at the token's start.
    Token = tk::String;
    Literal = TokenText = s;
    SyntaxError("Unterminated string.");
}

void TCustomParser::ReadLiteral() {
    const SqlLexeme kind = SqlLexemeAt(text_, pos_);
    const SqlLexemeEnd end = SkipSqlLexeme(text_, pos_);
    const std::string raw = text_.substr(pos_, end.end - pos_);
    Token = tk::String;
    // Set to the apostrophe whatever delimiters the source uses, so that these literals look like
    // ordinary texts to a caller that checks QuoteChar.
    QuoteChar = '\'';
    if (kind == SqlLexeme::HexString) {
        HexToken = true;
        const std::optional<std::string> bytes = HexStringBytes(raw);
        Literal = TokenText = bytes.value_or(std::string());
        // The closed test leaves an unterminated literal to the message below, so that it is not
        // reported twice.
        if (end.closed && !bytes) SyntaxError("Invalid hexadecimal string: " + raw);
    } else {
        Literal = TokenText = SqlLiteralValue(raw);
    }
    Advance(end.end - pos_);
    if (!end.closed) SyntaxError("Unterminated string.");
}

void TCustomParser::ScanToken() {
    // The terminator comes before all other forms, since it may be spelled like an operator: with
    // "^" set, "^=" gives Terminator and Equal, not NotEqual.
    if (!terminator_.empty() && text_.compare(pos_, terminator_.size(), terminator_) == 0) {
        Token = tk::Terminator;
        TokenText = terminator_;
        Advance(terminator_.size());
        return;
    }
    // These literals begin with a letter, so they must be tried before the name branch, which
    // would take the prefix as an identifier.
    if (IsQStringStart(text_, pos_) || IsHexStringStart(text_, pos_)) {
        ReadLiteral();
        return;
    }
    const char c = Ch();
    if (c == '|' && Peek() == '|') {
        Token = tk::Concat;
        Advance(2);
        return;
    }
    if (Letter(c)) {
        ReadIdent();
        Token = KeywordOf(TokenText);
        // Only plain names are upper-cased here. A keyword keeps the spelling of the source until
        // AtName turns it into a name.
        if (Token == tk::Ident) TokenText = UpperCase(TokenText);
        return;
    }
    // A 0x... form of no digit or more than 16 is, as the server reads it, 0 and a name (an alias
    // in a select list; where a number must stand, the statement is refused).
    if (IsHexNumberStart(text_, pos_) && ReadHexNumber()) return;
    // A dot counts as the start of a number only before a digit: ".5" is a Float, while the dot in
    // A.B is a Dot token.
    if (DigitChar(c) || (c == '.' && DigitChar(Peek()))) {
        ReadNumber();
        return;
    }
    if (c == '"' || c == '\'' || c == '`') {
        ReadQuoted();
        return;
    }
    auto one = [this](int code) {
        Token = code;
        TokenText = std::string(1, Ch());
        Advance();
    };
    auto two = [this](int code) {
        Token = code;
        TokenText = text_.substr(pos_, 2);
        Advance(2);
    };
    switch (c) {
        case '%': one(tk::Percent); return;
        case '&': one(tk::Amp); return;
        case '(': one(tk::LParen); return;
        case ')': one(tk::RParen); return;
        case '*': one(tk::Star); return;
        case '+': one(tk::Plus); return;
        case ',': one(tk::Comma); return;
        case '-': one(tk::Minus); return;
        case '/': one(tk::Slash); return;
        case ':': one(tk::Colon); return;
        case ';': one(tk::Semicolon); return;
        case '@': one(tk::At); return;
        case '[': one(tk::LBracket); return;
        case ']': one(tk::RBracket); return;
        case '\\': one(tk::Backslash); return;
        case '.': one(tk::Dot); return;
        case '<':
            if (Peek() == '=') return two(tk::LessEq);
            if (Peek() == '>') return two(tk::NotEqual);
            return one(tk::Less);
        case '=':
            if (Peek() == '=') return two(tk::EqualEqual);
            return one(tk::Equal);
        case '>':
            if (Peek() == '=') return two(tk::GreaterEq);
            return one(tk::Greater);
        case '!':
        case '^':
        case '~':
            // Firebird's other spellings of "<>" (and "!<", "^>" ...).
            if (Peek() == '=') return two(tk::NotEqual);
            // "Not less than" means greater or equal, and in the same way "not greater than" below
            // means less or equal.
            if (Peek() == '<') return two(tk::GreaterEq);
            if (Peek() == '>') return two(tk::LessEq);
            break;
        default: break;
    }
    // A lone "!" is no end of text: it is reported like any other stray character.
    SyntaxError(std::string("Invalid char in source text: \"") + c + "\".");
    Advance();
    // Tells NextToken to scan again, so callers get the token after the stray character and learn
    // of it only through Messages.
    Token = kSkipped;
}

// Checks the current token without moving past it, whether or not it matches. When a name is asked
// for, a non-reserved keyword is accepted and becomes tk::Ident through AtName.
bool TCustomParser::Expect(int code) {
    if (Token == code) return true;
    if (code == tk::Ident && AtName()) return true;
    std::string what = code == tk::Terminator ? "<TERM>" : TokenName(code);
    std::string cur = TokenName(Token);
    if (Token == tk::Ident) cur += ": " + TokenText;
    SyntaxError("Missing: " + what + " (" + cur + ")");
    return false;
}

// More than a test: on success a keyword's code is replaced by tk::Ident, so later comparisons
// with its keyword code fail, while IsWord still finds it by its text. Which words are reserved
// depends on Version.
bool TCustomParser::AtName() {
    if (Token == tk::Ident) return true;
    if (Token < tk::FirstKeyword || Token == IBIntroducerCode() || IBReservedWord(UpperCase(TokenText), Version))
        return false;
    // A keyword the server does not reserve (ACTIVE, TYPE ...) is a name where one is expected.
    Token = tk::Ident;
    TokenText = UpperCase(TokenText);
    return true;
}

bool TCustomParser::IsWord(std::string_view word) const {
    return (Token == tk::Ident || Token >= tk::FirstKeyword) && SameText(TokenText, word);
}

namespace {

// Does for lookahead what SkipSpace does for scanning, but on an offset of its own, so position,
// line and last comment stay as they are. An unclosed comment counts as reaching the end of the
// text.
std::size_t PastSpace(const std::string& text, std::size_t at) {
    for (;;) {
        while (at < text.size() && IsBlankChar(static_cast<unsigned char>(text[at]))) ++at;
        if (text.compare(at, 2, "--") == 0) {
            at = text.find('\n', at);
            if (at == std::string::npos) return text.size();
        } else if (text.compare(at, 2, "/*") == 0) {
            at = text.find("*/", at + 2);
            if (at == std::string::npos) return text.size();
            at += 2;
        } else {
            return at;
        }
    }
}

}  // namespace

bool TCustomParser::WordFollows(std::string_view word) const {
    const std::size_t at = PastSpace(text_, pos_);
    // The character after the match must not continue a name, so looking for AS does not succeed
    // on ASC.
    return at + word.size() <= text_.size() && SameText(std::string_view(text_).substr(at, word.size()), word) &&
           (at + word.size() == text_.size() || !IsSqlNameChar(text_[at + word.size()]));
}

char TCustomParser::CharFollows() const {
    const std::size_t at = PastSpace(text_, pos_);
    return at < text_.size() ? text_[at] : '\0';
}

bool TCustomParser::MustBeWord(std::string_view word) {
    if (IsWord(word)) return true;
    SyntaxError("Must be: " + UpperCase(word));
    return false;
}

// Stays put if the current token is already one of the codes, and stops at the end of the text in
// any case. Parentheses are not balanced: a listed code inside them stops it too.
void TCustomParser::SkipUntil(std::initializer_list<int> codes) {
    for (;;) {
        for (int c : codes)
            if (Token == c) return;
        if (Token == tk::Eof) return;
        NextToken();
    }
}

std::string TCustomParser::SourceRange(std::size_t from, std::size_t to) const {
    if (from >= text_.size() || to <= from) return {};
    return text_.substr(from, std::min(to, text_.size()) - from);
}

// The current token is left out, so a caller standing on the terminator gets the statement without
// it.
std::string TCustomParser::StatementText(std::size_t from) const { return Trim(SourceRange(from, TokenStart)); }

// Works on the raw text after the current token, so the opening parenthesis must not have been
// scanned yet. Token still holds the earlier token afterwards; NextToken goes on behind the text
// returned.
std::string TCustomParser::ReadParenthesized() {
    while (!AtEnd() && (Ch() == ' ' || Ch() == '\t' || Ch() == '\n' || Ch() == '\r')) Advance();
    // Comments and quoted texts may hold parentheses of their own.
    const std::size_t start = pos_;
    Advance(SkipParenthesized(text_, pos_).end - pos_);
    return text_.substr(start, pos_ - start);
}

void TCustomParser::SyntaxError(const std::string& text) {
    // The position is the current token's start, not the read position, and the column is passed
    // on counting from 0.
    Messages.AddAt(text, ScriptName, TokenColumn - 1, TokenLine, TMsgManager::kError);
}

void TCustomParser::AddWarning(const std::string& text) {
    Messages.AddAt(text, ScriptName, TokenColumn - 1, TokenLine, TMsgManager::kWarning);
}

int TCustomParser::ErrorCount() const {
    int n = 0;
    for (const auto& m : Messages.Items()) n += m.Kind == TMsgManager::kError;
    return n;
}

}  // namespace tarnwick::dbc

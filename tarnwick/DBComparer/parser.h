#pragma once
// The character reader and tokenizer every comparer parser shares: tokens,
// comments, the terminator, positions and syntax errors.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "tarnwick/DBComparer/msg_manager.h"
#include "tarnwick/DBComparer/reserved_words.h"

namespace tarnwick::dbc {

class TCustomParser {
public:
    TCustomParser();
    virtual ~TCustomParser() = default;

    // Settings that decide how words scan.
    TIBSQLServerVersionType Version = st_Firebird_30;
    int Dialect = 3;
    std::string ScriptName;
    TMsgManager Messages;
    std::function<void(const std::string&)> OnLogNextLine;
    // The line reached of ProgressTotal lines, at every line break read.
    std::function<void(int, int)> OnProgressUpdate;
    int ProgressTotal = 0;

    void SetTerm(const std::string& term) { terminator_ = term; }
    const std::string& Terminator() const { return terminator_; }

    // Starts reading a text; line numbers count from firstLine (a body's
    // position in its script).
    void Load(std::string_view text, int firstLine = 1, int firstColumn = 1);

    // Token state.
    int Token = tk::Eof;
    std::string TokenText;       // identifiers upper-cased, keywords as written, strings' content
    std::int64_t IntValue = 0;
    double FloatValue = 0;
    std::string Literal;         // a number's digits or a string's content
    char QuoteChar = 0;
    bool HexToken = false;       // a string written X'...': its bytes as they stand
    std::size_t TokenStart = 0;  // 0-based offsets into the text
    std::size_t PrevTokenEnd = 0;  // where the token before this one ended
    std::size_t StatementStart = 0;
    int TokenLine = 1, TokenColumn = 1;

    void NextToken();
    bool Expect(int code);  // reports "Missing: ..." unless the token has that code
    bool ExpectNext(int code) { const bool r = Expect(code); NextToken(); return r; }
    bool NextExpect(int code) { NextToken(); return Expect(code); }
    bool IsWord(std::string_view word) const;  // an identifier or keyword written so
    // At a name: an identifier, or a keyword the server version does not reserve, then made one.
    bool AtName();
    bool MustBeWord(std::string_view word);
    // What follows the current token, past blanks and comments, without reading it: the word
    // (unquoted, any case), or the character.
    bool WordFollows(std::string_view word) const;
    char CharFollows() const;
    void SkipUntil(std::initializer_list<int> codes);
    // Text of the source from offset to the current token, trimmed.
    std::string StatementText(std::size_t from) const;
    std::string SourceRange(std::size_t from, std::size_t to) const;
    // From the current character: a parenthesized text with its parentheses.
    std::string ReadParenthesized();
    bool AtEnd() const { return pos_ >= text_.size(); }
    std::size_t Position() const { return pos_; }

    virtual void SyntaxError(const std::string& text);
    void AddWarning(const std::string& text);
    void Log(const std::string& text) const {
        if (OnLogNextLine) OnLogNextLine(text);
    }
    int ErrorCount() const;

    static std::string KeywordName(int code) { return TokenName(code); }

protected:
    static constexpr int kSkipped = -1;  // ScanToken read a character that makes no token
    virtual int KeywordOf(const std::string& word) const { return IBKeywordOf(word, Version); }
    virtual void ScanToken();
    char Ch() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
    char Peek(std::size_t n = 1) const { return pos_ + n < text_.size() ? text_[pos_ + n] : '\0'; }
    void Advance(std::size_t n = 1);
    void SkipComment();
    bool SkipSpace();
    void ReadNumber();
    void ReadQuoted();
    // A 0x... number of 1 to 16 digits at the current character; false, having read nothing, for another 0x form.
    bool ReadHexNumber();
    // A q'...' or X'...' literal at the current character, by the engine's lexical rules.
    void ReadLiteral();
    void ReadIdent();

    std::string text_;
    std::size_t pos_ = 0;
    int line_ = 1, column_ = 1;
    std::string terminator_ = ";";
    std::string lastComment_;
};

}  // namespace tarnwick::dbc

/*
 * Splits block source into tokens in one forward pass. Run drops white space and comments and
 * hands every other character to Next, which chooses a reader by that character and the one after
 * it. The reader moves past the token and returns its code, and Run derives the text and positions
 * from how far the cursors moved. i_ counts bytes, cp_ code points and line_ lines, so all
 * movement must go through the Advance methods to keep them in step. Input that fits no form
 * becomes a Bad token, and scanning goes on.
 */
#include "tarnwick/block/scanner.h"

#include "tarnwick/block/tokens.h"
#include "tarnwick/engine/firebird_lexis.h"

namespace tarnwick::block {

namespace {

// Braces count as letters, so {a} is a single word. An underscore may also start a word, but Next
// tests for that itself.
bool IsIdentStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '{' || c == '}';
}

bool IsIdentPart(unsigned char c) {
  return IsIdentStart(c) || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

class Scanner {
 public:
  Scanner(std::string_view text, const TKeywordList& keywords, const TScannerOptions& options)
      : s_(text), kw_(keywords), opt_(options) {}

  std::vector<TToken> Run() {
    std::vector<TToken> out;
    out.reserve(s_.size() / 4 + 8);
    while (i_ < s_.size()) {
      const unsigned char c = At(i_);
      if (c <= 32) {  // white space, line ends and NUL make nothing
        // CR LF counts once, at its LF; a CR without LF counts by itself.
        if (c == '\n' || (c == '\r' && At(i_ + 1) != '\n')) ++line_;
        Advance(1);
        continue;
      }
      if ((c == '/' && At(i_ + 1) == '*') || (c == '-' && At(i_ + 1) == '-')) {
        Skip();
        continue;
      }
      const std::size_t from = i_;
      // Taken before Next moves the cursors, because a quoted text may span lines and the token
      // belongs to the line it starts on. cp_ is the number of code points already passed, so a
      // two-letter word at the very start gets Start 1 and End 3.
      const int startCp = cp_ + 1, startLine = line_;
      const int code = Next(c);
      TToken t;
      t.Code = code;
      t.Start = startCp;
      t.End = cp_ + 1;
      t.Line = startLine;
      t.Text = s_.substr(from, i_ - from);
      out.push_back(t);
    }
    TToken end;
    end.Start = end.End = cp_ + 1;
    end.Line = line_;
    out.push_back(end);
    return out;
  }

 private:
  // Gives 0 beyond the end. No character class or operator test matches 0, so lookahead and the
  // scanning loops need no bounds checks of their own.
  unsigned char At(std::size_t k) const {
    return k < s_.size() ? static_cast<unsigned char>(s_[k]) : 0;
  }

  // Moves over n bytes, counting code points and lines.
  void Advance(std::size_t n) {
    for (std::size_t e = i_ + n; i_ < e; ++i_)
      if ((static_cast<unsigned char>(s_[i_]) & 0xC0) != 0x80) ++cp_;
  }

  // Goes one byte at a time for lexemes that can contain line ends, using the same CR LF rule as
  // Run.
  void AdvanceCountingLines(std::size_t n) {
    for (std::size_t e = i_ + n; i_ < e;) {
      const unsigned char c = static_cast<unsigned char>(s_[i_]);
      if (c == '\n' || (c == '\r' && At(i_ + 1) != '\n')) ++line_;
      Advance(1);
    }
  }

  // A comment, a quoted text or a q-literal, read by Firebird's rules.
  SqlLexemeEnd Skip() {
    const SqlLexemeEnd e = SkipSqlLexeme(s_, i_);
    AdvanceCountingLines(e.end - i_);
    return e;
  }

  int Quoted(char q) {
    if (!Skip().closed) return tk::Bad;
    return q == '"' && opt_.Dialect == 3 ? tk::Ident : tk::String;
  }

  // A point or an exponent makes the number a Decimal: 10 is an Integer, while 10. and 1E5 are
  // Decimals. For .5 the first loop reads no digits and the point follows at once.
  int Number() {
    std::size_t k = i_;
    bool decimal = false;
    while (IsDigit(At(k))) ++k;
    if (At(k) == '.') {
      decimal = true;
      ++k;
      while (IsDigit(At(k))) ++k;
    }
    if (At(k) == 'E' || At(k) == 'e') {
      decimal = true;
      ++k;
      while (IsDigit(At(k)) || At(k) == '+' || At(k) == '-') ++k;
    }
    Advance(k - i_);
    return decimal ? tk::Decimal : tk::Integer;
  }

  int Word(std::size_t from, bool dollarName) {
    std::size_t k = from;
    while (IsIdentPart(At(k))) ++k;
    // from lies just after the first character, but the length counts from i_, so a leading $ or @
    // is part of the word looked up.
    const std::size_t len = k - i_;
    int code = 0;
    // The second limit protects buf. A longer word is not looked up and is treated as no keyword.
    if (len <= kw_.MaxLength() && len <= 64) {
      char buf[64];
      for (std::size_t j = 0; j < len; ++j) {
        char ch = s_[i_ + j];
        buf[j] = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch;
      }
      code = kw_.Find(std::string_view(buf, len));
    }
    Advance(len);
    // A keyword wins over the $ and @ rule below, whatever the server kind.
    if (code) return code;
    if (!dollarName) return tk::Ident;
    const int k2 = opt_.ServerKind;
    return (k2 == 5 || k2 == 6 || k2 == 9 || k2 == 12 || k2 == 13) ? tk::Ident : tk::Bad;
  }

  int Next(unsigned char c) {
    // Must precede the word test, since a q-literal starts with a letter. Likewise the number test
    // precedes the operators, so that .5 is a number while .= stays an operator.
    if (c == '\'' || c == '"' || ((c == 'q' || c == 'Q') && IsQStringStart(s_, i_)))
      return Quoted(static_cast<char>(c));
    if (IsDigit(c) || (c == '.' && IsDigit(At(i_ + 1)))) return Number();
    if ((c == '$' || c == '@') && IsIdentPart(At(i_ + 1))) return Word(i_ + 1, true);
    if (IsIdentStart(c) || c == '_') return Word(i_ + 1, false);
    const unsigned char d = At(i_ + 1);
    auto two = [&](int code) {
      Advance(2);
      return code;
    };
    switch (c) {
      case '|':
        if (d == '|') return two(tk::Concat);
        break;
      case '>':
        if (d == '=') return two(tk::Ge);
        break;
      case '<':
        if (d == '=') return two(tk::Le);
        if (d == '>') return two(tk::Ne);
        break;
      case '!':
      case '~':
      case '^':
        if (d == '=') return two(tk::Ne);
        if (d == '>') return two(tk::NotGt);
        if (d == '<') return two(tk::NotLt);
        break;
      case '=':
        if (d == '=') return two(tk::EqEq);
        break;
      case '.':
        if (d == '=') return two(tk::AppendEq);
        break;
      case ':':
        if (d == '=') return two(tk::Assign);
        break;
      default:
        break;
    }
    if (c >= 0x80) {  // a foreign character is one token of its own that no form accepts
      std::size_t k = i_ + 1;
      while ((At(k) & 0xC0) == 0x80) ++k;
      Advance(k - i_);
      return tk::Bad;
    }
    Advance(1);
    // A single character is its own token code: + gives 43.
    return c;
  }

  std::string_view s_;
  const TKeywordList& kw_;
  TScannerOptions opt_;
  std::size_t i_ = 0;
  int cp_ = 0;
  int line_ = 1;
};

}  // namespace

std::vector<TToken> ScanText(std::string_view text, const TKeywordList& keywords,
                             const TScannerOptions& options) {
  return Scanner(text, keywords, options).Run();
}

}  // namespace tarnwick::block

/*
 * Runs short texts through the scanner and compares token codes, positions and line numbers, then
 * checks which words the keyword tables hold. Scan builds the keyword list for a server kind and
 * dialect and hands it to ScanText together with matching options; Codes reduces the result to the
 * codes. Each token list closes with a token of code 0, which the expected sizes and lists
 * include. The keyword tests leave the scanner out and ask the tables directly.
 */
#include <gtest/gtest.h>

#include "tarnwick/block/keywords.h"
#include "tarnwick/block/parse.h"
#include "tarnwick/block/scanner.h"
#include "tarnwick/block/tokens.h"

namespace tarnwick::block {
namespace {

std::vector<TToken> Scan(std::string_view text, int dialect = 3, int serverKind = 0,
                         bool block = true) {
  // The static copy outlives the call, so tokens may refer into the text even when the caller
  // passed a temporary. The next call replaces it, so finish with one result's texts before
  // scanning again.
  static std::string keep;
  keep = std::string(text);
  const TKeywordList kw = ParseKeywords(serverKind, dialect, block, false);
  // Dialect and server kind must be the same here as in the keyword list, or words and characters
  // would be judged by different rules.
  TScannerOptions o;
  o.Dialect = dialect;
  o.ServerKind = serverKind;
  return ScanText(keep, kw, o);
}

std::vector<int> Codes(std::string_view text, int dialect = 3, int serverKind = 0) {
  std::vector<int> r;
  for (const auto& t : Scan(text, dialect, serverKind)) r.push_back(t.Code);
  return r;
}

TEST(Scanner, TokensOfTheDesignedEdgeCases) {
  struct Case {
    const char* text;
    std::vector<int> codes;
  };
  // In the numeric rows 370 is an identifier, 371 a string and 376 any of the four spellings of
  // not-equal. An unclosed string is a bad token, while an unclosed comment yields nothing. A q
  // literal ends at its delimiter, or the matching bracket, directly followed by a quote: in
  // Q'(a)b)' the first parenthesis is content. A q at the end of a longer word starts no such
  // literal.
  const Case cases[] = {
      {"x.=1", {tk::Ident, tk::AppendEq, tk::Integer, 0}},
      {"a!=b a~=b a^=b a<>b", {370, 376, 370, 370, 376, 370, 370, 376, 370, 370, 376, 370, 0}},
      {"a!>b a~<b", {370, 377, 370, 370, 378, 370, 0}},
      {"1e", {tk::Decimal, 0}},
      {"1.5E+-3", {tk::Decimal, 0}},
      {"12 .5 3. 7e5", {tk::Integer, tk::Decimal, tk::Decimal, tk::Decimal, 0}},
      {"a || b >= c <= d == e := f", {370, 373, 370, 374, 370, 375, 370, 444, 370, 493, 370, 0}},
      {"'it''s' x", {tk::String, tk::Ident, 0}},
      {"'open", {tk::Bad, 0}},
      {"/* never closed", {0}},
      {"select -- comment 'quote\nfrom", {tk::SELECT, tk::FROM, 0}},
      {"a /* it's */ b 'c'", {370, 370, 371, 0}},
      {"_x {a} x$y", {370, 370, 370, 0}},
      {"q'{it's}' Q'(a)b)' q'[x]' q'<--'>' q'!/*!' q'xax' q' a ' q'''a'' x",
       {371, 371, 371, 371, 371, 371, 371, 371, 370, 0}},
      {"q'{never", {tk::Bad, 0}},
      {"q x q'", {370, 370, 370, tk::Bad, 0}},
      {"xq'a' q", {370, 371, 370, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(Codes(c.text), c.codes) << c.text;
}

TEST(Scanner, DoubleQuotesByDialect) {
  auto d3 = Scan("\"My Name\"", 3);
  EXPECT_EQ(d3[0].Code, tk::Ident);
  auto d1 = Scan("\"My Name\"", 1);
  EXPECT_EQ(d1[0].Code, tk::String);
  // The token text keeps its quotes, so a reader of it has to strip them.
  EXPECT_EQ(d1[0].Text, "\"My Name\"");
}

TEST(Scanner, DollarNamesDependOnTheServerKind) {
  EXPECT_EQ(Scan("$abc", 3, 9)[0].Code, tk::Ident);
  EXPECT_EQ(Scan("$abc", 3, 1)[0].Code, tk::Bad);
}

TEST(Scanner, ForeignLettersAreTokensOfTheirOwn) {
  auto t = Scan("\xD0\x96x");  // Cyrillic Zhe, then x
  // The bad character, the identifier and the closing token.
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].Code, tk::Bad);
  EXPECT_EQ(t[1].Code, tk::Ident);
  EXPECT_EQ(t[1].Start, 2);  // one character, two bytes
}

TEST(Scanner, PositionsAreOneBasedCharacterOffsetsForEveryLineEnd) {
  for (const char* eol : {"\n", "\r\n", "\r"}) {
    const std::string text = std::string("ab") + eol + "  cd 'é'" + eol + "e";
    auto t = Scan(text);
    // With a two-character line end e is 2: ab takes 1 and 2, the line end 3 and 4, two blanks 5
    // and 6, so cd starts at 7, which is 5 + e.
    const int e = static_cast<int>(std::string(eol).size());
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[0].Start, 1);
    EXPECT_EQ(t[0].End, 3);
    EXPECT_EQ(t[1].Start, 5 + e);
    EXPECT_EQ(t[2].Start, 8 + e);
    EXPECT_EQ(t[2].End, 11 + e);  // 'é' is three characters
    EXPECT_EQ(t[3].Start, 11 + 2 * e);
    // A carriage return with a newline counts as one line end, and so does either alone.
    EXPECT_EQ(t[3].Line, 3);
  }
}

TEST(Keywords, TablesByServerKindAndDialect) {
  auto has = [](int kind, int dialect, bool block, const char* w) {
    return ParseKeywords(kind, dialect, block, false).Contains(w);
  };
  // SKIP is missing here but present for the same server kind once block words are asked for,
  // further down.
  for (const char* w : {"TIMESTAMP", "FIRST", "SKIP"}) EXPECT_FALSE(has(1, 3, false, w)) << w;
  EXPECT_FALSE(has(5, 1, false, "TIME"));
  EXPECT_TRUE(has(5, 1, false, "ROW_COUNT"));
  EXPECT_TRUE(has(5, 3, false, "TIME"));
  for (const char* w : {"PASSWORD", "SIMILAR", "COLUMN", "EXTERNAL", "PRIVILEGES"}) {
    EXPECT_TRUE(has(13, 3, false, w)) << w;
    EXPECT_FALSE(has(0, 3, false, w)) << w;
  }
  for (const char* w : {"COMMIT", "CLOSE", "OPEN", "FETCH", "CASE", "SKIP", "NULLS", "TO"})
    EXPECT_TRUE(has(1, 3, true, w)) << w;
  for (const char* w : {"BOOLEAN", "DATEDIFF", "IIF", "TRIM", "SAVEPOINT", "MATCHING", "LEAVE"})
    EXPECT_TRUE(has(0, 3, false, w)) << w;
  EXPECT_TRUE(ParseKeywords(0, 3, false, true).Contains("BLOCK"));
  EXPECT_FALSE(ParseKeywords(0, 3, true, false).Contains("BLOCK"));
}

TEST(Keywords, AddingTwiceKeepsOneEntryPerWord) {
  TKeywordList a;
  AddSQLKeywords(a, 0, 3);
  const auto n = a.Count();
  AddSQLKeywords(a, 0, 3);
  EXPECT_EQ(a.Count(), n);
  // Both spellings share one code, so the grammar needs to know just one of them.
  EXPECT_EQ(a.Find("ASC"), a.Find("ASCENDING"));
  EXPECT_EQ(a.Find("DESC"), 281);
}

}  // namespace
}  // namespace tarnwick::block

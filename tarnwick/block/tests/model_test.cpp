// The parsed model: successors, texts, positions with every kind of line end, the nesting
// limit, and parses that do not influence each other.
#include <gtest/gtest.h>

#include <regex>

#include "tarnwick/block/errors.h"
#include "tarnwick/block/utf8.h"
#include "test_util.h"

namespace tarnwick::block {
namespace {

// Turns a missing successor into -1, so the expectations can compare plain numbers.
int IndexOf(const TUVAProcStatement* s) { return s ? s->ListIndex : -1; }

// BEGIN and END make no statement of their own, so the numbering runs straight through them: a is
// 1 and b is 2 although both stand inside a compound.
TEST(Model, DefaultSuccessors) {
  // 0 IF, 1 a, 2 b, 3 d, 4 WHILE, 5 e, 6 BREAK, 7 f, 8 FOR EXECUTE STATEMENT, 9 CONTINUE, 10 g
  auto ctx = test::Block(
      "IF (c = 1) THEN BEGIN a = 1; b = 2; END ELSE d = 3;"
      "WHILE (c < 5) DO BEGIN e = 1; BREAK; END "
      "f = 1;"
      "FOR EXECUTE STATEMENT 'x' INTO :h DO CONTINUE;"
      "g = 1;",
      "DECLARE c INTEGER;");
  ASSERT_EQ(ctx->Errors.Count(), 0);
  ASSERT_EQ(test::Kinds(*ctx), (std::vector<int>{9, 1, 1, 1, 14, 1, 15, 1, 17, 40, 1}));
  auto next = [&](int i) { return IndexOf(ctx->NextStatement(ctx->GetItem(i))); };
  EXPECT_EQ(next(1), 2);
  EXPECT_EQ(next(2), 4);   // the end of the THEN part passes over the ELSE part
  EXPECT_EQ(next(3), 4);
  EXPECT_EQ(next(5), 6);
  EXPECT_EQ(next(6), 7);   // BREAK: after the loop
  EXPECT_EQ(next(9), 8);   // CONTINUE: the loop itself
  // The last statement at the top level has no loop around it to go back to, so there is no
  // successor.
  EXPECT_EQ(next(10), -1);
  // Statement 2 stands in a BEGIN...END, yet the statement around it is the IF itself.
  EXPECT_EQ(ctx->Enclosing(ctx->GetItem(2)), ctx->GetItem(0));
  EXPECT_EQ(ctx->GetItem(99), nullptr);
  EXPECT_EQ(ctx->GetItem(5)->Parent, ctx->GetItem(4));

  auto loop = test::Block("WHILE (c < 5) DO BEGIN e = 1; f = 2; END", "DECLARE c INTEGER;");
  EXPECT_EQ(loop->NextStatement(loop->GetItem(2)), loop->GetItem(0));  // last of a body: the loop
}

TEST(Model, FinalizeTextsOfABlock) {
  const std::string text =
      "EXECUTE UVABLOCK AS DECLARE a INTEGER; DECLARE b INTEGER; BEGIN "
      "UPDATE c.T SET X = :a WHERE Y = :b; WHILE (a < 2) DO a = a + 1; END";
  auto ctx = ParseUVABlock(text, 3, 0);
  ASSERT_EQ(ctx->Errors.Count(), 0);
  ctx->FinalizeTexts(text);
  const auto& s = ctx->Statements;
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0]->Alias, "C");
  // The keyword and the alias prefix are gone, and each variable has become a question mark with a
  // blank on both sides. Blanks of the source stay, which is why two of them stand before and
  // after the first mark.
  EXPECT_EQ(s[0]->Text, " T SET X =  ?  WHERE Y =  ? ");
  // A variable is replaced without a colon too. The text of a WHILE is its condition alone, that
  // of an assignment its right side.
  EXPECT_EQ(s[1]->Text, " ?  < 2");
  EXPECT_EQ(s[2]->Text, " ?  + 1");
  EXPECT_EQ(s[0]->NextSameLevel, s[1].get());
  // The assignment is the body of the loop and so one level deeper; it does not count as a
  // neighbour.
  EXPECT_EQ(s[1]->NextSameLevel, nullptr);
}

// Folds each run of blanks and line ends into one blank, which makes texts from differently joined
// sources comparable. Nothing is trimmed: a blank at either end stays.
std::string Normalized(std::string_view s) {
  return std::regex_replace(std::string(s), std::regex("[ \t\r\n]+"), " ");
}

// One source is joined with different line ends and must give the same statements and texts each
// time. Its lines hold the traps: a quote inside a comment, a string that runs over a line end,
// and a letter of two bytes that would shift later positions if bytes were counted. The comments
// are of the closed kind, because one begun with two dashes would swallow the rest once the lines
// are joined with blanks.
TEST(Model, SameStatementsAndPositionsForEveryLineEnd) {
  const char* lines[] = {
      "EXECUTE UVABLOCK (p INTEGER)",
      "AS",
      "  DECLARE c CURSOR FOR (SELECT A",
      "    FROM T);",
      "  DECLARE v VARCHAR(20) = 'é' || 'x';",
      "BEGIN",
      "  /* a comment with a quote ' */",
      "  IF (p > 1) THEN",
      "  BEGIN",
      "    v = 'line one",
      "line two'; /* comment 'x */",
      "    SELECT A FROM T",
      "      WHERE B = :p INTO :v;",
      "  END",
      "  ELSE",
      "    WHILE (p < 10) DO p = p + 1;",
      "END",
  };
  auto join = [&](const char* eol) {
    std::string r;
    for (const char* l : lines) r += std::string(l) + eol;
    return r;
  };
  // Holds texts instead of offsets, since offsets move when a line end takes two characters.
  struct Seen {
    std::vector<int> kinds;
    std::vector<std::string> statementTexts, sqlTexts;
    std::string cursorText, defaultText;
  };
  auto seen = [](const std::string& text) {
    auto ctx = ParseUVABlock(text, 3, 0);
    EXPECT_EQ(ctx->Errors.Count(), 0);
    Seen r;
    for (const auto& s : ctx->Statements) {
      r.kinds.push_back(s->Kind);
      // StartPos counts from one and EndPos lies just behind the last character, so the slice
      // starts at StartPos - 1 and is EndPos - StartPos characters long.
      r.statementTexts.push_back(Normalized(CodePointSlice(
          text, static_cast<std::size_t>(s->StartPos - 1), static_cast<std::size_t>(s->EndPos - s->StartPos))));
      r.sqlTexts.push_back(Normalized(CodePointSlice(
          text, static_cast<std::size_t>(s->SourceStart - 1),
          static_cast<std::size_t>(s->SourceEnd - s->SourceStart))));
    }
    r.cursorText = Normalized(ctx->Cursors[0]->SelectText);
    r.defaultText = ctx->FindVar("v")->DeclText;
    return r;
  };
  const Seen lf = seen(join("\n"));
  EXPECT_EQ(lf.kinds, (std::vector<int>{9, 1, 11, 14, 1}));
  // The range of an IF ends with THEN; its branches have ranges of their own.
  EXPECT_EQ(lf.statementTexts[0], "IF (p > 1) THEN");
  EXPECT_EQ(lf.statementTexts[2], "SELECT A FROM T WHERE B = :p INTO :v;");
  // SourceStart lies behind the word SELECT and SourceEnd before INTO, hence the blank left at the
  // end.
  EXPECT_EQ(lf.sqlTexts[2], "A FROM T WHERE B = :p ");
  EXPECT_EQ(lf.cursorText, "SELECT A FROM T");
  EXPECT_EQ(lf.defaultText, "'é' || 'x'");
  // The run with plain newlines is checked against literals above and then serves as the
  // reference. A failure prints the character code of the line end: 13 for both forms with a
  // carriage return, 32 for the blank.
  for (const char* eol : {"\r\n", "\r", " "}) {
    const Seen other = seen(join(eol));
    EXPECT_EQ(other.kinds, lf.kinds) << int(eol[0]);
    EXPECT_EQ(other.statementTexts, lf.statementTexts) << int(eol[0]);
    EXPECT_EQ(other.sqlTexts, lf.sqlTexts) << int(eol[0]);
    EXPECT_EQ(other.cursorText, lf.cursorText) << int(eol[0]);
    EXPECT_EQ(other.defaultText, lf.defaultText) << int(eol[0]);
  }
}

// Nesting that is too deep throws instead of adding to Errors. Parentheses and nested IF
// statements are tried separately, as expressions and statements nest by different rules of the
// language.
TEST(Model, NestingLimitRaisesTheOverflowError) {
  std::string deep = "x = " + std::string(3000, '(') + "1" + std::string(3000, ')') + ";";
  try {
    test::Block(deep);
    FAIL() << "no error";
  } catch (const EBlockParseError& e) {
    EXPECT_NE(std::string(e.what()).find("yyerror: yyparse stack overflow"), std::string::npos);
  }
  std::string ifs;
  for (int i = 0; i < 3000; ++i) ifs += "IF (1 = 1) THEN ";
  EXPECT_THROW(test::Block(ifs + "EXIT;"), EBlockParseError);
  // Moderate nesting is fine.
  EXPECT_EQ(test::Block("x = " + std::string(100, '(') + "1" + std::string(100, ')') + ";")
                ->Errors.Count(),
            0);
}

TEST(Model, ParsesAreIndependent) {
  // The broken parse comes first, so that a level or position left behind by it would show in the
  // good one.
  auto bad = test::Block("IF (1 = 1) THEN BEGIN x = ");
  EXPECT_EQ(bad->Errors.GetErrorCount(), 1);
  auto good = test::Block("x = 1;");
  ASSERT_EQ(good->Statements.size(), 1u);
  EXPECT_EQ(good->Statements[0]->Level, 0);
  EXPECT_EQ(good->FirstStatementStart, 22);  // the BEGIN of the body
}

}  // namespace
}  // namespace tarnwick::block

namespace tarnwick::block {
namespace {

// Cut and patched sources of every form must end in messages or EBlockParseError, never in a
// crash or a dangling statement pointer (the sanitizer build checks the memory).
TEST(Model, DamagedSourcesNeverBreakTheParser) {
  const std::string source =
      "EXECUTE UVABLOCK (p INTEGER) AS DECLARE c CURSOR FOR (SELECT A FROM T); "
      "DECLARE x VARIANT = 1; BEGIN x = uvac_Copy('a', 1, 2); FOR i = 1 TO 3 DO BEGIN x .= i; "
      "CONTINUE; END TRY OPEN c; FETCH c INTO :x; EXCEPT RAISE; END CASE x OF 1: EXIT; END "
      "FOREACH (x AS v KEY k) DO BREAK; IF (x IN (1, 2)) THEN x = a[1]; ELSE WHILE (1 = 1) DO "
      "BREAK; MERGE INTO T USING (SELECT 1 FROM R) S ON 1 = 1 WHEN MATCHED THEN UPDATE SET A = "
      "1; WITH Q AS (SELECT 1 FROM T) SELECT * FROM Q INTO :x; EXECUTE STATEMENT 'x' (1, 2) "
      "AS USER 'u' INTO :x; SELECT A FROM T WHERE 1 = 1 EXPORT AS CSV INTO 'f' OPTIONS ''; END";
  const char* pieces[] = {"(", ")", ";", "BEGIN", "END", "'", "\"", "/*", ",", ":", "[", "IF",
                          "ELSE", "SELECT", "NEW.", "=", "\r\n", "\xC3\xA9", "TRY", "WHEN"};
  // A fixed seed gives the same damaged sources in every run, so a failure can be repeated. The
  // unsigned arithmetic wraps around by definition.
  unsigned seed = 12345;
  // The comma operator stores the new seed first and returns it without its low eight bits, which
  // repeat after few steps in a generator of this kind and would make next() % 2 merely alternate.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8); };
  for (int round = 0; round < 1000; ++round) {
    std::string s = source;
    for (int e = 0; e < 3; ++e) {
      // The + 1 admits the end of the text as a position: an insertion there appends, an erasure
      // there removes nothing.
      const std::size_t at = next() % (s.size() + 1);
      // Edits work on bytes, so a later one can split the two-byte letter that an earlier one put
      // in.
      if (next() % 2) s.insert(at, pieces[next() % (sizeof pieces / sizeof *pieces)]);
      else s.erase(at, 1 + next() % 8);
    }
    try {
      // Odd rounds parse a block for a server kind from 0 to 14, even rounds send the same text
      // through the module parser.
      auto ctx = round % 2 ? ParseUVABlock(s, 3, next() % 15) : ParsePSQLModule(s, 3, 13);
      ctx->FinalizeTexts(s);
      for (int i = 0; i < static_cast<int>(ctx->Statements.size()); ++i) {
        const TUVAProcStatement* st = ctx->GetItem(i);
        // A linked statement must still be in the list under its own index; a link to one that was
        // dropped would fail here.
        for (const TUVAProcStatement* p : {st->Parent, st->Branch1, st->Branch2, st->Branch3}) {
          if (!p) continue;
          EXPECT_EQ(ctx->GetItem(p->ListIndex), p);
        }
        // The result does not matter: the call is there to follow the links of a damaged tree.
        ctx->NextStatement(st);
      }
    } catch (const EBlockParseError&) {
    }
  }
}

}  // namespace
}  // namespace tarnwick::block

// Every message text, and a source that produces each message the parser can report.
#include <gtest/gtest.h>

#include <functional>

#include "test_util.h"

namespace tarnwick::block {
namespace {

using test::Messages;

// Builds each error by hand and needs no parse, so a wrong text here points at GetParserMessage
// alone.
TEST(Messages, TextOfEveryCode) {
  struct Case {
    int code;
    const char* text;
    int detail;
    const char* expected;
  };
  // The columns are code, text, detail and expected message. Code 0 passes its text through and
  // falls back to a general message when the text is empty. For code 3 the detail picks the
  // wording: 0 for a variable, 1 for an input and 2 for an output parameter. A quote inside a name
  // is doubled, so O'K is shown as 'O''K'.
  const Case cases[] = {
      {0, "", 0, "Parsing error!"},
      {0, "Duplicate AS USER clause", 0, "Duplicate AS USER clause"},
      {1, "x", 0, "Unknown variable: 'x'"},
      {2, "x", 0, "Variable redeclared: 'x'"},
      {3, "X", 0, "Variable 'X' declared, but never used"},
      {3, "P", 1, "Input parameter 'P' declared, but never used"},
      {3, "O'K", 2, "Output parameter 'O''K' declared, but never used"},
      {4, "", 0, "Datatype TIME is available only in SQL Dialect 3!"},
      {5, "", 0, "Asterisk in SELECT statement may cause problems later"},
      {6, "", 0, "Empty BEGIN...END statement"},
      {7, "", 0, "BIGINT datatype isn't supported"},
      {8, "", 0, "EXECUTE STATEMENT statements aren't supported"},
      {9, "", 0, "Dynamic exception messages aren't supported"},
      {10, "", 0, "GROUP BY <expression> aren't supported"},
      {11, "", 0, "BOOLEAN datatype not supported"},
      {12, "", 0, "Feature not supported"},
      {13, "", 0, "Expressions in ORDER BY not supported"},
      {14, "", 0, "MONEY datatypes aren't supported"},
      {15, "", 0, "Savepoints not supported"},
      {16, "", 0, "Default values not supported"},
      {17, "", 0, "LEADING/TRAILING/BOTH not allowed"},
      {18, "", 0, "Exception message too long, only 78 chars allowed"},
      {19, "", 0, "Not enough actual parameters"},
      {20, "", 0, "Too many parameters"},
      {21, "", 0, "Semicolon after the END not allowed"},
      {22, "FOO", 0, "Unknown option: FOO"},
      {23, "B", 0, "Unknown UVABlock: B"},
      {24, "C", 0, "Unknown cursor: C"},
      {25, "", 0, "SELECT ... FROM (SELECT ...) not supported"},
      {26, "", 0, "ORDER BY within views not allowed"},
      {27, "", 0, "Pointless SUSPEND - no output parameters"},
      {28, "X", 0, "Variable 'X' might not have been initialized"},
      {29, "X", 0, "Value assigned to 'X' never used"},
      {30, "", 0, "DELETE/UPDATE statement with missing WHERE clause"},
      {31, "MATCHD", 0, "MATCHED expected, but 'MATCHD' found"},
      {32, "", 0, "CREATE OR ALTER not supported"},
      {33, "X", 0, "AUTONOMOUS expected, but 'X' found"},
  };
  for (const Case& c : cases) {
    TParserError e;
    e.Code = c.code;
    e.Text = c.text;
    e.Detail = c.detail;
    EXPECT_EQ(GetParserMessage(e), c.expected) << c.code;
  }
  // The last argument marks a warning. The list holds one warning and one error, and GetErrorCount
  // counts just the error, which is why a module with warnings can still pass a check for zero
  // errors.
  TParserErrors list;
  list.Add(5, "", 0, 1, true);
  list.Add(1, "x", 3, 1, false);
  EXPECT_EQ(list.GetErrorCount(), 1);
}

// Runs each source through the parser and compares the complete message list, so an extra message
// fails a case just as a lacking one does. Expected entries read code, colon, text, with a leading
// w for warnings.
TEST(Messages, SourcesThatReportThem) {
  // One character over the limit of 78 that message 18 names, so the shortest text that can
  // trigger it.
  const std::string longText(79, 'm');
  struct Case {
    const char* title;
    std::function<std::unique_ptr<TParseContext>()> parse;
    std::vector<std::string> messages;
  };
  // The number opening a title is the message code. The third argument of Block and Proc is the
  // server kind and the fourth the dialect; many cases come in pairs that differ only in the
  // server kind, to pin down where a feature begins or ends. Keep both halves when changing one,
  // since an empty list alone would also fit a parser that never reports the message.
  const Case cases[] = {
      {"1 with OPTION EXPLICIT",
       [] { return ParseUVABlock("EXECUTE UVABLOCK OPTION EXPLICIT AS BEGIN x = 1; END", 3, 0); },
       {"1:Unknown variable: 'x'"}},
      {"2", [] { return test::Block("a = 1;", "DECLARE a INTEGER; DECLARE A INTEGER;"); },
       {"2:Variable redeclared: 'A'"}},
      {"2 for cursors",
       [] {
         // The repeated cursor name is reported as written, 'c', whereas the usage warnings show
         // variable names in upper case.
         return test::Block("EXIT;", "DECLARE c CURSOR FOR (SELECT A FROM T); "
                                      "DECLARE c CURSOR FOR (SELECT A FROM T);");
       },
       {"2:Variable redeclared: 'c'"}},
      {"4", [] { return test::Proc("EXIT;", "DECLARE t TIME = 1;", 13, 2); },
       {"4:Datatype TIME is available only in SQL Dialect 3!"}},
      {"5", [] { return test::Proc("SELECT * FROM T INTO :v; EXIT;", "DECLARE v INTEGER;"); },
       {"w5:Asterisk in SELECT statement may cause problems later",
        "w29:Value assigned to 'V' never used"}},
      {"5 not inside EXISTS",
       [] {
         // EXISTS only asks whether a row is there, so the columns behind the asterisk do not
         // matter and no warning 5 is due.
         return test::Proc("IF (EXISTS(SELECT * FROM T)) THEN EXIT;", "");
       },
       {}},
      {"8", [] { return test::Proc("EXECUTE STATEMENT 'x';", "", 6); },
       {"8:EXECUTE STATEMENT statements aren't supported"}},
      {"9", [] { return test::Proc("EXCEPTION E 'text';", "", 7); },
       {"9:Dynamic exception messages aren't supported"}},
      {"10",
       [] {
         // The closing v = v reads the fetched value, so no warning 29 can join the list; the case
         // for message 5 leaves that out and does get the warning.
         return test::Proc("SELECT A FROM T GROUP BY A + 1 INTO :v; v = v;", "DECLARE v INTEGER;",
                           7);
       },
       {"10:GROUP BY <expression> aren't supported"}},
      {"16",
       [] {
         // The default stands on an output parameter. On a local variable the same server kind
         // accepts one, as D in UsageWarningsOfModules shows.
         return ParsePSQLModule(
             "CREATE PROCEDURE P RETURNS (R INTEGER DEFAULT 1) AS BEGIN SUSPEND; END", 3, 13);
       },
       {"16:Default values not supported"}},
      {"17", [] { return test::Proc("v = PAD(LEADING 'a', 5);", "DECLARE v VARCHAR(5);", 6); },
       {"17:LEADING/TRAILING/BOTH not allowed"}},
      {"18 for Firebird 1.5",
       [longText] { return test::Proc("EXCEPTION E '" + longText + "';", "", 5); },
       {"w18:Exception message too long, only 78 chars allowed"}},
      {"18 not for Firebird 2.0",
       [longText] { return test::Proc("EXCEPTION E '" + longText + "';", "", 9); }, {}},
      {"18 in a block", [longText] { return test::Block("EXCEPTION E '" + longText + "';"); },
       {"w18:Exception message too long, only 78 chars allowed"}},
      {"19", [] { return test::Block("uvac_Copy('a', 1);"); }, {"19:Not enough actual parameters"}},
      {"19 without parentheses", [] { return test::Block("x = uvac_Concat;"); },
       {"19:Not enough actual parameters"}},
      {"19 with empty parentheses", [] { return test::Block("x = uvac_Concat();"); },
       {"19:Not enough actual parameters"}},
      {"19 at least two", [] { return test::Block("x = uvac_GetUsers(1);"); },
       {"19:Not enough actual parameters"}},
      {"accepted counts",
       [] {
         // Together with the cases around it this fixes the limits: uvac_Concat needs at least one
         // argument, uvac_GetUsers at least two, and uvac_Copy exactly three, since two give
         // message 19 and four give message 20.
         return test::Block("x = uvac_Concat(1); x = uvac_GetUsers(1, 2, 3); "
                            "x = UVAC_COPY('a', 1, 2); x = uvac_CRLF(1, 2);");
       },
       {}},
      {"20", [] { return test::Block("x = uvac_Copy('a', 1, 2, 3);"); }, {"20:Too many parameters"}},
      {"21", [] { return ParsePSQLModule("CREATE PROCEDURE P AS BEGIN EXIT; END;", 3, 13); },
       {"21:Semicolon after the END not allowed"}},
      {"21 not in a block", [] { return ParseUVABlock("EXECUTE UVABLOCK AS BEGIN END;", 3, 0); },
       {}},
      {"22",
       [] {
         // The known option is accepted in lower case, and the unknown one is reported in upper
         // case, so Foo becomes FOO.
         return ParseUVABlock("EXECUTE UVABLOCK OPTION debug OPTION Foo AS BEGIN END", 3, 0);
       },
       {"22:Unknown option: FOO"}},
      {"25", [] { return test::Proc("SELECT A FROM (SELECT A FROM T) INTO :v; v = v;", "DECLARE v INTEGER;", 5); },
       {"25:SELECT ... FROM (SELECT ...) not supported"}},
      {"30 in a block", [] { return test::Block("UPDATE T SET A = 1; DELETE FROM T;"); },
       {"w30:DELETE/UPDATE statement with missing WHERE clause",
        "w30:DELETE/UPDATE statement with missing WHERE clause"}},
      {"30 not for WHERE CURRENT OF",
       [] { return test::Block("DELETE FROM T WHERE CURRENT OF C; UPDATE T SET A = 1 WHERE CURRENT OF C;"); },
       {}},
      {"12 for DEFAULT VALUES on Firebird 2.0",
       [] { return test::Block("INSERT INTO T DEFAULT VALUES;", "", 9); },
       {"12:Feature not supported"}},
      {"12 for == outside server kind 6",
       [] { return test::Block("IF (x == 1) THEN EXIT;", "DECLARE x INTEGER;", 0); },
       {"12:Feature not supported"}},
      {"== on server kind 6", [] { return test::Block("IF (x == 1) THEN EXIT;", "DECLARE x INTEGER;", 6); },
       {}},
      {"12 for DISTINCT arguments outside 12 and 13",
       [] { return test::Block("x = LIST(DISTINCT a);", "DECLARE a INTEGER;", 0); },
       {"12:Feature not supported"}},
      {"12 for TRUE outside a block on Firebird 2.5",
       [] { return ParsePSQLModule("CREATE PROCEDURE P AS BEGIN IF (TRUE) THEN EXIT; END", 3, 0); },
       {}},
      {"12 for NOT NULL variables on Firebird 2.0",
       [] { return test::Proc("v = 1; v = v;", "DECLARE v INTEGER NOT NULL;", 9); },
       {"12:Feature not supported"}},
      {"12 for a COMMENT outside a block",
       [] { return test::Proc("v = 1; v = v;", "DECLARE v INTEGER COMMENT 'x';", 13); },
       {"12:Feature not supported"}},
      {"12 for an ENUM other than ENUM",
       [] { return test::Block("EXIT;", "DECLARE v LIST('a', 'b');"); },
       {"12:Feature not supported"}},
      {"code 0 for COLLATE on an old server",
       [] { return test::Proc("v = 'a'; v = v;", "DECLARE v VARCHAR(5) COLLATE PXW_CYRL;", 9); },
       {"0:COLLATE clause not supported for procedure parameters/variables"}},
      {"code 0 for a timestamp part",
       [] { return test::Block("x = EXTRACT(WEEKS FROM y);", "DECLARE y INTEGER;"); },
       {"0:Unknown timestamp part: WEEKS"}},
      {"code 0 for NEXT VALUE FOR",
       [] { return test::Block("x = PREV VALUE FOR g;", "", 13); },
       {"0: Expected NEXT"}},
      {"code 0 for DATA SOURCE",
       [] { return test::Block("EXECUTE STATEMENT 'x' ON EXTERNAL DATA SOURSE 'db';", "", 13); },
       {"0:DATA SOURCE expected but DATA SOURSE found"}},
      {"code 0 for WITH COMMON",
       [] { return test::Block("EXECUTE STATEMENT 'x' WITH SHARED TRANSACTION;", "", 13); },
       {"0:AUTONOMOUS/COMMON expected but SHARED found"}},
      {"code 0 for duplicate clauses",
       [] {
         // WITH COMMON and WITH AUTONOMOUS count as the same clause, so the second is a duplicate
         // although the words differ. The parse goes on after the first duplicate, which is how
         // both messages appear, in source order.
         return test::Block("EXECUTE STATEMENT 'x' PASSWORD 'a' PASSWORD 'b' WITH COMMON "
                            "TRANSACTION WITH AUTONOMOUS TRANSACTION;", "", 13);
       },
       {"0:Duplicate PASSWORD clause", "0:Duplicate WITH AUTONOMOUS/COMMON TRANSACTION clause"}},
  };
  // The parsed context is a temporary that lives until the end of this statement, long enough for
  // Messages to read it. EXPECT lets the remaining cases run after a failure, and the title tells
  // which one failed.
  for (const Case& c : cases) EXPECT_EQ(Messages(*c.parse()), c.messages) << c.title;
}

// Every variable but I2 and O1 has a different flaw in its use, to show which warning each kind of
// use leads to.
TEST(Messages, UsageWarningsOfModules) {
  auto ctx = ParsePSQLModule(
      "CREATE PROCEDURE P (I1 INTEGER, I2 INTEGER) RETURNS (O1 INTEGER, O2 INTEGER) AS\n"
      "DECLARE X INTEGER;\nDECLARE Y INTEGER;\nDECLARE Z INTEGER;\nDECLARE D INTEGER = 1;\n"
      "BEGIN Y = I2; O1 = Z + O2; SUSPEND; END",
      3, 13);
  // The warnings follow the order of declaration, parameters first, not the order of use in the
  // body. I2 is read and O1 is assigned and returned, so neither is listed. O2 and Z are read
  // before any assignment, giving 28. Y is only assigned, and the default of D counts as an
  // assignment too, so both give 29.
  EXPECT_EQ(Messages(*ctx),
            (std::vector<std::string>{"w3:Input parameter 'I1' declared, but never used",
                                      "w28:Variable 'O2' might not have been initialized",
                                      "w3:Variable 'X' declared, but never used",
                                      "w29:Value assigned to 'Y' never used",
                                      "w28:Variable 'Z' might not have been initialized",
                                      "w29:Value assigned to 'D' never used"}));
  // Entry 2 is the warning for X, so this index depends on the order checked above; warnings are
  // stored in the same list as errors.
  const TParserError& x = ctx->Errors[2];
  // Offset and Length select the declared name in the module's source.
  EXPECT_EQ(ctx->Source.substr(static_cast<std::size_t>(x.Offset), static_cast<std::size_t>(x.Length)), "X");
  EXPECT_EQ(x.Detail, 0);
  // I1 is an input parameter, and this detail is what changes the wording of its message.
  EXPECT_EQ(ctx->Errors[0].Detail, 1);

  // No usage warnings after a syntax error, nor for blocks.
  EXPECT_EQ(Messages(*ParsePSQLModule("CREATE PROCEDURE P AS DECLARE X INTEGER; BEGIN EXIT END",
                                      3, 13)),
            std::vector<std::string>{"0:Parsing error!"});
  EXPECT_EQ(Messages(*test::Block("EXIT;", "DECLARE X INTEGER;")), std::vector<std::string>{});
}

TEST(Messages, PositionsPointAtTheToken) {
  auto ctx = test::Block("x = uvac_Copy('a', 1);");
  ASSERT_EQ(ctx->Errors.Count(), 1);
  // Offsets count from the start of the wrapped text, so this copy must match what test::Block
  // puts around the body, the double space after AS included.
  const std::string text = "EXECUTE UVABLOCK AS  BEGIN x = uvac_Copy('a', 1); END";
  // The message points at the function's name, not at the closing parenthesis where the shortage
  // becomes known.
  EXPECT_EQ(text.substr(static_cast<std::size_t>(ctx->Errors[0].Offset),
                        static_cast<std::size_t>(ctx->Errors[0].Length)),
            "uvac_Copy");
  // The context repeats the position of the error, so a caller can place the cursor without going
  // through the list.
  EXPECT_EQ(ctx->ErrorOffset, ctx->Errors[0].Offset);

  // A syntax error at the end of the text: the statements before it stay.
  auto cut = test::Block("x = 1; y = 2");
  // The second assignment lacks its semicolon, which makes it a syntax error and not a shorter
  // block.
  ASSERT_EQ(Messages(*cut), std::vector<std::string>{"0:Parsing error!"});
  // Only x = 1 was complete, so one statement of kind 1, an assignment, is left.
  EXPECT_EQ(test::Kinds(*cut), std::vector<int>{1});
}

}  // namespace
}  // namespace tarnwick::block

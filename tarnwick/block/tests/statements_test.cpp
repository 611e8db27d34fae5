// Accepted and refused forms of every statement kind.
#include <gtest/gtest.h>

#include "test_util.h"

namespace tarnwick::block {
namespace {

using test::Kinds;
using test::Messages;

// Chooses the wrapper that ParseForm puts around the body: a block, or a procedure with
// parameters. Several statements are accepted in one of them and refused in the other.
enum class In { Block, Proc };

// One row of the tables below. The body is parsed in its setting for the given server kind, and
// then the complete list of statement kinds and the complete list of messages must match, so an
// extra statement or message fails as well as a missing one.
struct Form {
  const char* title;
  In setting;
  int serverKind;
  // Added behind the common declarations for a block; for a procedure these are the only ones.
  const char* decls;
  const char* body;
  std::vector<int> kinds;              // kinds of all statements, in order
  std::vector<std::string> messages;   // "code:text", warnings "wcode:text"
};

// Names the block forms read; the usage warnings of modules have tests of their own.
const std::string kDecls =
    "DECLARE x VARIANT; DECLARE y VARIANT; DECLARE a VARIANT; DECLARE b VARIANT; "
    "DECLARE c VARIANT; DECLARE i VARIANT; DECLARE arr VARIANT; DECLARE c1 VARIANT; "
    "DECLARE c2 VARIANT; ";

// Drops the warnings 3, 28 and 29, which these small bodies would raise as a side effect, and
// keeps everything else in order. Looking for the prefix at position 0 only makes rfind a
// starts-with test. The colon belongs to the prefix: without it w3 would swallow a warning 31 too.
// Errors carry no w and therefore stay.
std::vector<std::string> FormMessages(const TParseContext& ctx) {
  std::vector<std::string> r;
  for (const auto& m : Messages(ctx))
    if (m.rfind("w3:", 0) != 0 && m.rfind("w28:", 0) != 0 && m.rfind("w29:", 0) != 0)
      r.push_back(m);
  return r;
}

// A block gets the common variables in front of its own declarations, so rows can use x, y or arr
// freely. A procedure gets the inputs X and Y and the output R instead; the output is what lets
// its SUSPEND pass without the warning about missing output parameters.
std::unique_ptr<TParseContext> ParseForm(const Form& f) {
  if (f.setting == In::Block) return test::Block(f.body, kDecls + f.decls, f.serverKind);
  return test::Proc(f.body, f.decls, f.serverKind, 3, "(X INTEGER, Y INTEGER) RETURNS (R INTEGER)");
}

// Code 0 is shared with other messages, such as the one for BREAK outside a loop, so the text is
// needed to recognise a syntax error.
const std::string kParse = "0:Parsing error!";

TEST(StatementForms, AcceptedForms) {
  // Kinds stand in source order with an outer statement before its inner ones: FOR SELECT with
  // EXIT as its body gives 7, 6. TRY with FINALLY gives 41, 1, 1, 44, where 44 closes the list
  // behind both parts. ROLLBACK has kind 20 with or without a savepoint, and USE has 24 with a
  // name or DEFAULT. The procedure rows use server kind 13; the block rows use 0, except for SET
  // GENERATOR and SET STATISTICS, which need 6.
  const Form forms[] = {
      {"assignment", In::Block, 0, "", "x = 1; y .= 'a'; a[1] = 2;", {1, 1, 1}, {}},
      {"assignment in a module", In::Proc, 13, "", "R = X + :Y; SUSPEND;", {1, 12}, {}},
      {"WHEN", In::Proc, 13, "",
       "BEGIN R = 1; SUSPEND; WHEN SQLCODE -530, GDSCODE lock_conflict, EXCEPTION E1, ANY DO "
       "EXIT; END",
       {1, 12, 2, 6}, {}},
      {"DELETE", In::Block, 0, "", "DELETE FROM T WHERE A = 1;", {3}, {}},
      {"EXCEPTION", In::Block, 0, "", "EXCEPTION E1; EXCEPTION E2 'text';", {4, 4}, {}},
      {"EXECUTE PROCEDURE", In::Proc, 13, "",
       "EXECUTE PROCEDURE P2 1, :X RETURNING_VALUES :R; SUSPEND;", {5, 12}, {}},
      {"EXIT", In::Block, 0, "", "EXIT;", {6}, {}},
      {"FOR SELECT", In::Block, 0, "", "FOR SELECT A FROM T INTO :x AS CURSOR c DO EXIT;",
       {7, 6}, {}},
      {"POST_EVENT", In::Block, 0, "", "POST_EVENT 'e';", {8}, {}},
      {"IF", In::Block, 0, "", "IF (x = 1) THEN EXIT; ELSE x = 2;", {9, 6, 1}, {}},
      {"INSERT", In::Block, 0, "",
       "INSERT INTO T (A, B) VALUES (1, 2); INSERT INTO T SELECT A FROM U; INSERT INTO T "
       "VALUES :arr;",
       {10, 10, 10}, {}},
      {"SELECT", In::Block, 0, "", "SELECT A FROM T WHERE B = 1 INTO :x;", {11}, {}},
      {"SUSPEND", In::Proc, 13, "", "R = 1; SUSPEND;", {1, 12}, {}},
      {"UPDATE", In::Block, 0, "", "UPDATE T SET A = 1 WHERE B = 2;", {13}, {}},
      {"WHILE and BREAK", In::Block, 0, "", "WHILE (x < 3) DO BEGIN x = x + 1; BREAK; END",
       {14, 1, 15}, {}},
      {"LEAVE", In::Proc, 13, "", "L1: WHILE (X < 3) DO LEAVE L1; R = 1; SUSPEND;",
       {14, 15, 1, 12}, {}},
      {"EXECUTE STATEMENT", In::Block, 0, "",
       "EXECUTE STATEMENT 'select 1 from rdb$database' INTO :x;", {16}, {}},
      {"FOR EXECUTE STATEMENT", In::Block, 0, "", "FOR EXECUTE STATEMENT 'sql' INTO :x DO EXIT;",
       {17, 6}, {}},
      {"savepoints", In::Block, 0, "",
       "SAVEPOINT S1; RELEASE SAVEPOINT S1; ROLLBACK TO SAVEPOINT S1; ROLLBACK;",
       {18, 19, 20, 20}, {}},
      {"SET GENERATOR and STATISTICS", In::Block, 6, "",
       "SET GENERATOR G TO 5; SET STATISTICS INDEX I1;", {21, 22}, {}},
      {"connections", In::Block, 0, "",
       "CREATE CONNECTION C1 DBNAME 'x.fdb' USER 'SYSDBA'; USE C1; USE DEFAULT; CLOSE "
       "CONNECTION C1;",
       {23, 24, 24, 25}, {}},
      {"databases", In::Block, 0, "",
       "CREATE DATABASE 'x.fdb' USER 'a' PAGE_SIZE 8192; COMMIT; DROP DATABASE 'x.fdb' USER 'a';",
       {26, 27, 28}, {}},
      {"call", In::Block, 0, "", "uvac_Progress('x');", {29}, {}},
      {"CLOSE DATASET", In::Block, 0, "", "CLOSE DATASET D;", {32}, {}},
      {"nested block", In::Block, 0, "DECLARE VARIABLE B1 VARIANT;",
       "EXECUTE UVABLOCK B1(1) RETURNING_VALUES :x; CREATE UVABLOCK B2 'x';", {33, 33}, {}},
      {"FOR TO", In::Block, 0, "", "FOR i = 1 TO 3 DO x = i;", {34, 1}, {}},
      {"CASE", In::Block, 0, "", "CASE x OF 1: y = 1; 2: y = 2; END", {35, 1, 1}, {}},
      {"cursors", In::Block, 0, "DECLARE C CURSOR FOR (SELECT A FROM T);",
       "OPEN C; FETCH C INTO :x; CLOSE C;", {36, 37, 38}, {}},
      {"CONTINUE", In::Block, 0, "", "WHILE (1 = 1) DO CONTINUE;", {14, 40}, {}},
      {"TRY FINALLY", In::Block, 0, "", "TRY x = 1; FINALLY y = 2; END", {41, 1, 1, 44}, {}},
      {"TRY EXCEPT and RAISE", In::Block, 0, "", "TRY x = 1; EXCEPT RAISE; END", {42, 1, 45}, {}},
      {"SELECT EXPORT", In::Block, 0, "",
       "SELECT A FROM T WHERE 1 = 1 EXPORT AS CSV INTO 'f.csv' OPTIONS '';", {43}, {}},
      {"WITH", In::Block, 0, "", "WITH RECURSIVE Q AS (SELECT A FROM T) SELECT A FROM Q INTO :x;",
       {47}, {}},
      {"UPDATE OR INSERT", In::Block, 0, "",
       "UPDATE OR INSERT INTO T (A) VALUES (1) MATCHING (A);", {48}, {}},
      {"MERGE", In::Block, 0, "",
       "MERGE INTO T USING S ON T.A = S.A WHEN MATCHED THEN UPDATE SET B = 1 WHEN NOT MATCHED "
       "THEN INSERT (A) VALUES (1);",
       {49}, {}},
      {"FOREACH", In::Block, 0, "", "FOREACH (a AS v KEY k SKIP NULLS) DO x = v;", {50, 1}, {}},
      {"IN AUTONOMOUS TRANSACTION", In::Proc, 13, "",
       "IN AUTONOMOUS TRANSACTION DO R = 1; SUSPEND;", {51, 1, 12}, {}},
      {"empty compound in a block", In::Block, 0, "", "BEGIN END", {}, {}},
      {"empty compound in a module", In::Proc, 13, "", "BEGIN END R = 1; SUSPEND;", {1, 12},
       {"w6:Empty BEGIN...END statement"}},
      {"a call outside a block makes no statement", In::Proc, 13, "",
       "lower(X); R = 1; SUSPEND;", {1, 12}, {}},
  };
  // Failures do not stop the loop, and the title in the output tells which row went wrong.
  for (const Form& f : forms) {
    auto ctx = ParseForm(f);
    EXPECT_EQ(Kinds(*ctx), f.kinds) << f.title;
    EXPECT_EQ(FormMessages(*ctx), f.messages) << f.title;
  }
}

TEST(StatementForms, RefusedForms) {
  // Two sorts of refusal are mixed here. A syntax error gives the parse message and usually leaves
  // no statement, though parts already built can remain: CASE without END still lists 35 and 1. A
  // rule broken by well-formed text gives its own message, and the parse goes on: ROLLBACK alone
  // in a procedure reports code 12 and yet lists 20, 1, 12. COMMIT on server kind 5 is reported
  // the same way but adds no statement. A TRY with neither FINALLY nor EXCEPT leaves just the
  // assignment inside it.
  const Form forms[] = {
      {"assignment without ;", In::Block, 0, "", "x = 1", {}, {kParse}},
      {"chained comparison", In::Block, 0, "", "IF (a = b = c) THEN EXIT;", {}, {kParse}},
      {"IF without parentheses", In::Block, 0, "", "IF x = 1 THEN EXIT;", {}, {kParse}},
      {"WHEN without DO", In::Proc, 13, "", "WHEN ANY EXIT;", {}, {kParse}},
      {"DELETE without FROM", In::Block, 0, "", "DELETE T;", {}, {kParse}},
      {"re-raise on an old server", In::Proc, 7, "", "EXCEPTION;", {4},
       {"12:Feature not supported"}},
      {"EXECUTE PROCEDURE without a name", In::Block, 0, "", "EXECUTE PROCEDURE;", {}, {kParse}},
      {"EXIT with a value", In::Block, 0, "", "EXIT 1;", {}, {kParse}},
      {"FOR SELECT without INTO", In::Block, 0, "", "FOR SELECT A FROM T DO EXIT;", {},
       {kParse}},
      {"POST_EVENT without a value", In::Block, 0, "", "POST_EVENT;", {}, {kParse}},
      {"ELSE without IF", In::Block, 0, "", "ELSE EXIT;", {}, {kParse}},
      {"INSERT without values", In::Block, 0, "", "INSERT INTO T (A);", {}, {kParse}},
      {"SELECT without INTO", In::Block, 0, "", "SELECT A FROM T;", {}, {kParse}},
      {"SUSPEND without outputs", In::Block, 0, "", "SUSPEND;", {12},
       {"w27:Pointless SUSPEND - no output parameters"}},
      {"UPDATE without SET", In::Block, 0, "", "UPDATE T A = 1;", {}, {kParse}},
      {"WHILE without DO", In::Block, 0, "", "WHILE (x < 1) x = 1;", {}, {kParse}},
      {"BREAK outside a loop", In::Block, 0, "", "BREAK;", {15},
       {"0:BREAK/LEAVE outside a loop"}},
      {"EXECUTE STATEMENT on an old server", In::Proc, 6, "",
       "EXECUTE STATEMENT 'x'; R = 1; SUSPEND;", {16, 1, 12},
       {"8:EXECUTE STATEMENT statements aren't supported"}},
      {"duplicate AS USER", In::Block, 0, "", "EXECUTE STATEMENT 'x' AS USER 'a' AS USER 'b';",
       {16}, {"0:Duplicate AS USER clause"}},
      {"FOR EXECUTE STATEMENT without DO", In::Block, 0, "", "FOR EXECUTE STATEMENT 'x' EXIT;",
       {}, {kParse}},
      {"SAVEPOINT without a name", In::Block, 0, "", "SAVEPOINT;", {}, {kParse}},
      {"RELEASE without SAVEPOINT", In::Block, 0, "", "RELEASE S1;", {}, {kParse}},
      {"ROLLBACK alone outside a block", In::Proc, 12, "", "ROLLBACK; R = 1; SUSPEND;",
       {20, 1, 12}, {"12:Feature not supported"}},
      {"SET GENERATOR needs server kind 6", In::Block, 0, "", "SET GENERATOR G TO 5;", {21},
       {"12:Feature not supported"}},
      {"SET STATISTICS needs server kind 6", In::Block, 0, "", "SET STATISTICS INDEX I;", {22},
       {"12:Feature not supported"}},
      {"CREATE CONNECTION without options", In::Block, 0, "", "CREATE CONNECTION C1;", {},
       {kParse}},
      {"USE without a name", In::Block, 0, "", "USE;", {}, {kParse}},
      {"CLOSE CONNECTION without a name", In::Block, 0, "", "CLOSE CONNECTION;", {}, {kParse}},
      {"CREATE DATABASE without options", In::Block, 0, "", "CREATE DATABASE 'x';", {}, {kParse}},
      {"COMMIT on a server without it", In::Proc, 5, "", "COMMIT;", {},
       {"12:Feature not supported"}},
      {"DROP DATABASE without options", In::Block, 0, "", "DROP DATABASE 'x';", {}, {kParse}},
      {"call with too many arguments", In::Block, 0, "", "uvac_Copy('a', 1, 2, 3);", {29},
       {"20:Too many parameters"}},
      {"CLOSE with another word than DATASET", In::Block, 0, "", "CLOSE TABLE D;", {32},
       {"12:Feature not supported"}},
      {"unknown nested block", In::Block, 0, "", "EXECUTE UVABLOCK B9;", {33},
       {"23:Unknown UVABlock: B9"}},
      {"FOR TO outside a block", In::Proc, 13, "", "FOR X = 1 TO 3 DO R = X; SUSPEND;",
       {34, 1, 12}, {"12:Feature not supported"}},
      {"CASE without END", In::Block, 0, "", "CASE x OF 1: y = 1;", {35, 1}, {kParse}},
      {"OPEN of an undeclared cursor", In::Block, 0, "", "OPEN C9;", {36},
       {"24:Unknown cursor: C9"}},
      {"FETCH without INTO", In::Block, 0, "DECLARE C CURSOR FOR (SELECT A FROM T);",
       "FETCH C;", {}, {kParse}},
      {"CLOSE cursor on an old server", In::Proc, 5, "", "CLOSE C;", {},
       {"1:Unknown variable: 'CLOSE'", kParse}},
      {"CONTINUE outside a loop", In::Block, 0, "", "CONTINUE;", {40},
       {"0:CONTINUE outside a loop"}},
      {"CONTINUE outside a block", In::Proc, 13, "", "WHILE (1 = 1) DO CONTINUE; SUSPEND;",
       {14, 12}, {"12:Feature not supported"}},
      {"TRY without END", In::Block, 0, "", "TRY x = 1; FINALLY y = 2;", {41, 1, 1, 44},
       {kParse}},
      {"TRY without a second part", In::Block, 0, "", "TRY x = 1; END", {1}, {kParse}},
      {"SELECT EXPORT with another word", In::Block, 0, "",
       "SELECT A FROM T WHERE 1 = 1 EXPORT AS CSV INTO 'f' OPTS '';", {43},
       {"12:Feature not supported"}},
      {"RAISE outside a block", In::Proc, 13, "", "RAISE; SUSPEND;", {12},
       {"12:Feature not supported"}},
      {"WITH with a second RECURSIVE", In::Block, 0, "",
       "WITH RECURSIVE Q AS (SELECT A FROM T), RECURSIVE R AS (SELECT A FROM T) SELECT A FROM "
       "Q INTO :x;",
       {47}, {"12:Feature not supported"}},
      {"UPDATE OR INSERT RETURNING on Firebird 2.0", In::Proc, 9, "",
       "UPDATE OR INSERT INTO T (A) VALUES (1) RETURNING A INTO :R; SUSPEND;", {48, 12},
       {"12:Feature not supported"}},
      {"MERGE with another word than MATCHED", In::Block, 0, "",
       "MERGE INTO T USING S ON T.A = S.A WHEN MATCHD THEN UPDATE SET B = 1;", {49},
       {"31:MATCHED expected, but 'MATCHD' found"}},
      {"FOREACH outside a block", In::Proc, 13, "", "FOREACH (A AS V) DO R = V;", {},
       {kParse}},
      {"IN another TRANSACTION", In::Proc, 13, "", "IN SOME_WORD TRANSACTION DO R = 1; SUSPEND;",
       {51, 1, 12}, {"33:AUTONOMOUS expected, but 'SOME_WORD' found"}},
      {"semicolon after END in a module", In::Proc, 13, "", "BEGIN R = 1; SUSPEND; END;",
       {1, 12}, {"21:Semicolon after the END not allowed"}},
      {"two syntax errors give one message", In::Block, 0, "", "x = ; y = ;", {}, {kParse}},
  };
  for (const Form& f : forms) {
    // The same helper as for the accepted forms, so a row can move from one table to the other
    // when a rule changes, with its expectations adapted.
    auto ctx = ParseForm(f);
    EXPECT_EQ(Kinds(*ctx), f.kinds) << f.title;
    EXPECT_EQ(FormMessages(*ctx), f.messages) << f.title;
  }
}

// Looks past kinds and messages at what the parser stores in a statement: connection parameters,
// option flags, handler codes and column names.
TEST(StatementForms, FieldsOfTheForms) {
  auto ctx = test::Block(
      "CREATE DATABASE 'my''db.fdb' USER 'SYSDBA' PASSWORD 'pw' PAGE_SIZE 8192 SQL_DIALECT 3 "
      "DEFAULT CHARACTER SET UTF8 CLIENTLIB 'lib.so';"
      "CREATE CONNECTION C1 DBNAME 'x' NAMES WIN1251 SQL_DIALECT 1;"
      "EXECUTE STATEMENT 'x' WITH AUTONOMOUS TRANSACTION WITH CALLER PRIVILEGES INTO :v "
      "VALUES arr;"
      "x .= 'a';",
      "", 13);
  // Stops early on any message, because the indexes used below hold only if all four statements
  // were built.
  ASSERT_EQ(Messages(*ctx), std::vector<std::string>{});
  const auto& s = ctx->Statements;
  ASSERT_EQ(s.size(), 4u);
  // Each option becomes one key=value entry, in the order of the clauses. Quotes around a literal
  // are removed and a doubled quote inside becomes a single one, so my''db.fdb is stored as
  // my'db.fdb. Several keys differ from the words in the source: DEFAULT CHARACTER SET turns into
  // lc_ctype and SQL_DIALECT into dialect.
  EXPECT_EQ(s[0]->Params,
            (std::vector<std::string>{"dbname=my'db.fdb", "user=SYSDBA", "password=pw",
                                      "page_size=8192", "dialect=3", "lc_ctype=UTF8",
                                      "clientlib=lib.so"}));
  // The connection name comes first, as alias. NAMES leads to the same lc_ctype key that the
  // character set of a database uses.
  EXPECT_EQ(s[1]->Params,
            (std::vector<std::string>{"alias=C1", "dbname=x", "lc_ctype=WIN1251", "dialect=1"}));
  // Masking before comparing demands all three flags but tolerates others. A bare test of the
  // masked value would pass with just one of them set.
  EXPECT_EQ(s[2]->Flags & (sf::Autonomous | sf::CallerPrivileges | sf::HasParams),
            sf::Autonomous | sf::CallerPrivileges | sf::HasParams);
  // The name behind VALUES is stored in upper case although the source has it in lower case.
  EXPECT_EQ(s[2]->SecondName, "ARR");
  // Both assignment operators give kind 1; this flag alone tells .= from = here.
  EXPECT_TRUE(s[3]->Flags & sf::Append);

  auto when = test::Proc("R = 1; SUSPEND; WHEN SQLCODE -530, GDSCODE lock_conflict, "
                         "EXCEPTION E1, ANY DO EXIT;");
  const auto& w = *when->Statements[2];
  // Each entry pairs the text with a tag for its sort: 3 for SQLCODE, 2 for GDSCODE, 1 for
  // EXCEPTION. Order and spelling are those of the source, and the minus sign is part of the text.
  EXPECT_EQ(w.WhenCodes, (std::vector<TTaggedText>{{"-530", 3}, {"lock_conflict", 2}, {"E1", 1}}));
  // ANY has no text to store, so it sets a flag and adds no entry to the list.
  EXPECT_TRUE(w.WhenAny);
  // A WHEN statement has no end position. Code that cuts texts from StartPos to EndPos cannot take
  // the difference as a length here.
  EXPECT_EQ(w.EndPos, 0);

  // The branches come in the less usual order, NOT MATCHED first, to show that neither depends on
  // the other having been read.
  auto merge = test::Block(
      "MERGE INTO T USING S ON T.A = S.A WHEN NOT MATCHED THEN INSERT (A) VALUES (1) "
      "WHEN MATCHED THEN UPDATE SET B = 1;");
  EXPECT_EQ(merge->Statements[0]->Flags & (sf::MatchedBranch | sf::NotMatchedBranch),
            sf::MatchedBranch | sf::NotMatchedBranch);
  // INSERT and UPDATE add to one common list, here A from the first branch and then B from the
  // second.
  EXPECT_EQ(merge->Statements[0]->Columns, (std::vector<std::string>{"A", "B"}));
}

// Two IF statements share one ELSE, which the grammar could attach to either. The inner IF has to
// get it.
TEST(StatementForms, ElseBelongsToTheNearestIf) {
  auto ctx = test::Block("IF (c1) THEN IF (c2) THEN s1 = 1; ELSE s2 = 2;", "", 0);
  ASSERT_EQ(Kinds(*ctx), (std::vector<int>{9, 9, 1, 1}));
  // The outer IF is left without an ELSE part, so its second branch is null.
  EXPECT_EQ(ctx->Statements[0]->Branch2, nullptr);
  EXPECT_EQ(ctx->Statements[1]->Branch1, ctx->Statements[2].get());
  EXPECT_EQ(ctx->Statements[1]->Branch2, ctx->Statements[3].get());
  // Levels count from 0: the outer IF is at 0, the inner one at 1 and both assignments at 2.
  EXPECT_EQ(ctx->Statements[3]->Level, 2);
}

// AS DATASET ends every SELECT form, a bare table name right before it included.
TEST(StatementForms, SelectIntoDatasetEndsEverySelectForm) {
  // After a table name, AS could also introduce an alias, so FROM T AS DATASET D must not be read
  // as a table called DATASET followed by a stray name. The rows put the clause behind different
  // endings of a SELECT: a table, an alias, a condition, an ordering, a procedure call, a join, a
  // sub-select and a union.
  for (const char* select : {"SELECT ID, NAME FROM T AS DATASET D;", "SELECT A FROM T X AS DATASET D;",
                             "SELECT A FROM T WHERE 1 = 1 AS DATASET D;", "SELECT A FROM T ORDER BY A AS DATASET D;",
                             "SELECT A FROM P(1) AS DATASET D;", "SELECT A FROM T JOIN U ON U.A = T.A AS DATASET D;",
                             "SELECT A FROM (SELECT A FROM T) AS DATASET D;",
                             "SELECT A FROM T UNION SELECT A FROM U AS DATASET D;"}) {
    auto ok = test::Block(select);
    EXPECT_EQ(Messages(*ok), std::vector<std::string>{}) << select;
    // Exactly one statement shows that the clause was taken as part of the SELECT.
    ASSERT_EQ(ok->Statements.size(), 1u) << select;
    EXPECT_EQ(ok->Statements[0]->DatasetName, "D") << select;
    // Nothing declares D beforehand; the clause itself creates the variable and gives it the
    // dataset type.
    EXPECT_EQ(ok->FindVar("D")->DeclaredType, dt::Dataset) << select;
  }
  // A table aliased DATASET stays one where no dataset name follows.
  auto alias = test::Block("SELECT DATASET.A FROM T AS DATASET INTO :x;", "DECLARE x VARIANT;");
  EXPECT_EQ(Messages(*alias), std::vector<std::string>{});
}

// Firebird 3 takes its non-reserved words as names unquoted; a block does too where a name stands.
TEST(StatementForms, NonReservedWordsAreNames) {
  const std::string decls = "DECLARE x VARIANT; DECLARE y VARIANT; DECLARE z VARIANT; ";
  // Server kind 13 stands for the Firebird 3 rules and 0 for a block without a particular server;
  // both must accept the same bodies.
  for (int serverKind : {0, 13}) {
    // The bodies place the words wherever a name can stand: select item, alias, table, qualified
    // column, insert list, assignment target, condition, grouping and ordering. In SELECT FIRST 1
    // SKIP 2 FIRST the first two words limit the rows, since a number follows each, and the last
    // is a column. SINGULAR is a predicate only with a sub-select behind it, so the final body
    // uses it in both senses.
    for (const char* body : {
             "SELECT TYPE FROM KW INTO :x;",
             "SELECT TYPE, KEY, DATABASE FROM KW WHERE PASSWORD = 1 AND NAMES = 2 ORDER BY SKIP INTO :x, :y, :z;",
             "SELECT K.TYPE, K.KEY AS TRANSACTION FROM KW AS K INTO :x, :y;",
             "SELECT A FROM TYPE INTO :x;",
             "SELECT COUNT(*) FROM KW GROUP BY TYPE INTO :x;",
             "INSERT INTO KW (TYPE, KEY) VALUES (1, 2);",
             "UPDATE KW SET TYPE = 2, KEY = KEY + 1 WHERE DATABASE = 1;",
             "DELETE FROM KW WHERE KW.TYPE = 1;",
             "FOR SELECT TYPE FROM KW INTO :x DO y = x;",
             "SELECT COALESCE(TYPE, 0), DATEADD(1 DAY TO CURRENT_DATE) FROM KW INTO :x, :y;",
             // FIRST and SKIP as the first select item, SINGULAR anywhere but before its sub-select.
             "SELECT FIRST FROM KW INTO :x;",
             "SELECT FIRST, SKIP FROM KW INTO :x, :y;",
             "SELECT SKIP, FIRST FROM KW INTO :x, :y;",
             "SELECT FIRST 1 SKIP 2 FIRST FROM KW INTO :x;",
             "SELECT FIRST (1) SKIP :y SKIP FROM KW INTO :x;",
             "SELECT SINGULAR FROM KW WHERE SINGULAR = 1 INTO :x;",
             "UPDATE KW SET SINGULAR = SINGULAR + 1 WHERE SINGULAR > 0;",
             "DELETE FROM KW WHERE SINGULAR IS NULL OR SINGULAR (SELECT 1 FROM KW);",
         }) {
      auto ctx = test::Block(body, decls, serverKind);
      // The server kind is part of the output because one body runs once for each.
      EXPECT_EQ(Messages(*ctx), std::vector<std::string>{}) << body << " on server kind " << serverKind;
    }
  }
  // Words Firebird 3 reserves stay keywords: quoted they are names.
  EXPECT_EQ(Messages(*test::Block("SELECT START FROM KW INTO :x;", decls, 13)), std::vector<std::string>{kParse});
  // The quotes alone make the difference: the same word unquoted is refused on the line above.
  EXPECT_EQ(Messages(*test::Block("SELECT \"START\" FROM KW INTO :x;", decls, 13)), std::vector<std::string>{});
}

// An IF can have an ELSE part while its THEN part is missing, so code that walks the branches has
// to test each for null by itself.
TEST(StatementForms, EmptyCompoundLeavesNoBranch) {
  auto ctx = test::Block("IF (x = 1) THEN BEGIN END ELSE y = 1;");
  ASSERT_EQ(Kinds(*ctx), (std::vector<int>{9, 1}));
  EXPECT_EQ(ctx->Statements[0]->Branch1, nullptr);
  // The ELSE part stays in the second branch and does not move up into the empty first one.
  EXPECT_EQ(ctx->Statements[0]->Branch2, ctx->Statements[1].get());
}

TEST(StatementForms, ViewsAndTriggers) {
  // The query of a view is listed as a statement of kind 11, the kind of SELECT, although it has
  // no INTO.
  auto v = ParsePSQLModule("CREATE VIEW V1 (A) AS SELECT A FROM T WITH CHECK OPTION", 3, 13);
  ASSERT_EQ(Kinds(*v), std::vector<int>{11});
  EXPECT_EQ(v->ModuleName, "V1");
  const auto& s = *v->Statements[0];
  // Plain substr works because this source is ASCII, where characters and bytes coincide; other
  // texts need CodePointSlice. The range ends right before WITH CHECK OPTION, so the blank in
  // front of it is included.
  EXPECT_EQ(v->Source.substr(static_cast<std::size_t>(s.StartPos - 1),
                             static_cast<std::size_t>(s.EndPos - s.StartPos)),
            "SELECT A FROM T ");
  EXPECT_EQ(Messages(*ParsePSQLModule("CREATE OR ALTER VIEW V AS SELECT A FROM T", 3, 12)),
            std::vector<std::string>{"32:CREATE OR ALTER not supported"});
  // ORDER BY is refused here for server kind 7, with a message of its own and not as a syntax
  // error.
  EXPECT_EQ(Messages(*ParsePSQLModule("CREATE VIEW V AS SELECT A FROM T ORDER BY A", 3, 7)),
            std::vector<std::string>{"26:ORDER BY within views not allowed"});

  // Pairs the head of a trigger with the type number and the database flag expected from it; the
  // rest of the source is the same for all rows.
  struct Trigger {
    const char* head;
    int type;
    bool db;
  };
  // For table triggers the type plus one holds AFTER in its lowest bit and then two bits for each
  // event: 1 insert, 2 update, 3 delete. AFTER UPDATE OR DELETE is 1 + 2*2 + 3*8 = 29, so 28. The
  // third row is 1*2 + 2*8 + 3*32 = 114, so 113: events are packed as insert, update, delete
  // whatever their order in the source. Database triggers start at 8192 for CONNECT, and
  // TRANSACTION COMMIT adds 3.
  for (const Trigger& t : {Trigger{"FOR T ACTIVE BEFORE INSERT POSITION 5", 1, false},
                           Trigger{"FOR T AFTER UPDATE OR DELETE", 28, false},
                           Trigger{"FOR T BEFORE DELETE OR INSERT OR UPDATE", 113, false},
                           Trigger{"INACTIVE ON TRANSACTION COMMIT", 8195, true},
                           Trigger{"ON CONNECT", 8192, true}}) {
    auto ctx = ParsePSQLModule(std::string("CREATE TRIGGER TR ") + t.head + " AS BEGIN EXIT; END",
                               3, 13);
    EXPECT_EQ(Messages(*ctx), std::vector<std::string>{}) << t.head;
    EXPECT_EQ(ctx->TriggerType, t.type) << t.head;
    EXPECT_EQ(ctx->DbTrigger, t.db) << t.head;
  }
  // Uses NEW.PRICE twice in different case and OLD.PRICE once, to see how the record fields of a
  // trigger are collected.
  auto tr = ParsePSQLModule("CREATE TRIGGER TR FOR T INACTIVE BEFORE INSERT POSITION 5 AS "
                            "BEGIN NEW.PRICE = 1; NEW.price = OLD.PRICE; END",
                            3, 13);
  EXPECT_EQ(tr->RelationName, "T");
  EXPECT_EQ(tr->TriggerActive, 0);
  EXPECT_EQ(tr->TriggerPosition, 5);
  // Fields become variables through their use, without a declaration. The two spellings of
  // NEW.PRICE fall together, which leaves two entries in the order of first use.
  ASSERT_EQ(tr->Vars.size(), 2u);
  EXPECT_EQ(tr->Vars[0]->Name, "NEW.PRICE");
  EXPECT_EQ(tr->Vars[1]->Name, "OLD.PRICE");
  // Naming the same event twice is a syntax error, not a repetition that is silently dropped.
  EXPECT_EQ(Messages(*ParsePSQLModule("CREATE TRIGGER TR FOR T BEFORE INSERT OR INSERT AS "
                                      "BEGIN EXIT; END", 3, 13)),
            std::vector<std::string>{kParse});
}

TEST(StatementForms, ExecuteBlockParameters) {
  // The question mark of a parameter has to be followed by a name, here PA. The second case
  // differs by leaving the name out and is refused.
  EXPECT_EQ(Messages(*ParsePSQLExecuteBlock(
                "EXECUTE BLOCK (A INTEGER = ? PA) RETURNS (R INTEGER) AS BEGIN R = A; SUSPEND; END",
                3, 13)),
            std::vector<std::string>{});
  EXPECT_EQ(Messages(*ParsePSQLExecuteBlock(
                "EXECUTE BLOCK (A INTEGER = ?) AS BEGIN EXIT; END", 3, 13)),
            std::vector<std::string>{kParse});
  // An EXECUTE BLOCK is no module: a caller has to choose ParsePSQLExecuteBlock for it, as
  // ParsePSQLModule answers with a syntax error.
  EXPECT_EQ(Messages(*ParsePSQLModule("EXECUTE BLOCK AS BEGIN EXIT; END", 3, 13)),
            std::vector<std::string>{kParse});
}

}  // namespace
}  // namespace tarnwick::block

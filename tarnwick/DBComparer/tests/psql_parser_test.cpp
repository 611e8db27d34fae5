// The body grammar: the forms Firebird 3 bodies are written in are taken, a malformed body is
// refused with its first error and the object in front, the limits end in their own errors, and
// what a body names reaches the collector in an order it can resolve.
#include <gtest/gtest.h>

#include "tarnwick/DBComparer/psql_parser.h"
#include "tarnwick/DBComparer/script_reader.h"

namespace tarnwick::dbc {
namespace {

// Runs short texts through ParseBody and compares what comes out: nothing for a valid body, one
// exact message for a malformed or oversized one, and the sequence of collector calls for the
// names it holds. This helper serves the first two and returns an empty string or the first
// message, formatted. It leaves the version at its default, which therefore has to let the
// Firebird 3 forms through. Only the storage script goes through the script reader into a
// structure; the other tests resolve no names, so the tables and procedures in their texts need
// not exist.
std::string Parse(BodyKind kind, const std::string& text, const BodyLimits& limits = {}) {
    BodyText body;
    body.Kind = kind;
    body.Text = text;
    body.ScriptName = "m.sql";
    body.Prefix = "Procedure P: ";
    TBodyUses none;
    TMsgManager messages;
    if (ParseBody(body, none, messages, limits)) return {};
    return TMsgManager::Format(messages.Items().front());
}

// The kind sets where a text may start and what it may hold. An expression has to open with a
// parenthesis, so "QTY * 2" is refused as E, and an assignment to NEW.X is refused as P but taken
// as Tr.
constexpr BodyKind P = BodyKind::Procedure, Tr = BodyKind::Trigger, V = BodyKind::View, E = BodyKind::Expression;

// Many rows pack several forms into one body, so the position in a failure message is what tells
// which of them was refused. OLD. and NEW. also appear in a procedure row, where the RETURNING
// clause of an UPDATE allows them.
TEST(BodyGrammar, TakesWhatFirebirdThreeBodiesHold) {
    struct Case {
        BodyKind kind;
        const char* text;
    } cases[] = {
        {P, "BEGIN END"},
        {P, "DECLARE VARIABLE I INTEGER = 0;\nDECLARE S VARCHAR(20) CHARACTER SET UTF8 DEFAULT 'a';\n"
            "DECLARE D TYPE OF D_POS;\nDECLARE C TYPE OF COLUMN T.NAME;\nDECLARE N NUMERIC(15, 2) NOT NULL = 1.5;\n"
            "DECLARE B BLOB SUB_TYPE TEXT;\nDECLARE X DOUBLE PRECISION;\nDECLARE CUR CURSOR FOR (SELECT ID FROM T);\n"
            "BEGIN I = I + 1; S = S || 'x'; END"},
        {P, "BEGIN\n  FOR SELECT A.ID, B.NAME FROM T1 A JOIN T2 B ON A.ID = B.ID WHERE A.X > :P ORDER BY 1 DESC NULLS LAST\n"
            "    INTO :ID, :NAME DO\n  BEGIN\n    SUSPEND;\n  END\nEND"},
        {P, "BEGIN SELECT COUNT(*) FROM T WHERE ID IN (SELECT ID FROM U WHERE U.X = T.X) INTO :N; END"},
        {P, "BEGIN SELECT FIRST 1 SKIP (:K) DISTINCT NAME FROM T INTO N; END"},
        {P, "BEGIN INSERT INTO T (ID, NAME) VALUES (NEXT VALUE FOR G, 'a') RETURNING ID INTO :NEW_ID; END"},
        {P, "BEGIN INSERT INTO T SELECT * FROM U; INSERT INTO T DEFAULT VALUES; END"},
        {P, "BEGIN UPDATE OR INSERT INTO T (ID, NAME) VALUES (:ID, :N) MATCHING (ID); END"},
        {P, "BEGIN UPDATE T X SET X.NAME = UPPER(X.NAME), QTY = COALESCE(QTY, 0) + 1 WHERE X.ID = :ID; END"},
        {P, "BEGIN DELETE FROM T WHERE CURRENT OF CUR; DELETE FROM T PLAN (T INDEX (T_IDX)) ORDER BY ID ROWS 10; END"},
        {P, "BEGIN MERGE INTO T USING (SELECT ID, NAME FROM U) S ON T.ID = S.ID\n"
            "  WHEN MATCHED AND S.NAME IS NOT NULL THEN UPDATE SET NAME = S.NAME\n"
            "  WHEN NOT MATCHED THEN INSERT (ID, NAME) VALUES (S.ID, S.NAME); END"},
        {P, "BEGIN MERGE INTO T A USING U B ON A.ID = B.ID WHEN MATCHED THEN DELETE; END"},
        {P, "BEGIN N = CASE WHEN A > 0 THEN 'p' WHEN A < 0 THEN 'n' ELSE '0' END; M = CASE A WHEN 1 THEN 2 END; END"},
        {P, "BEGIN SELECT ID, ROW_NUMBER() OVER (PARTITION BY G ORDER BY ID), SUM(Q) OVER (), "
            "LAG(Q, 1) OVER (ORDER BY ID) FROM T INTO :A, :B, :C, :D; END"},
        {P, "BEGIN EXECUTE STATEMENT 'DELETE FROM ' || :TNAME; "
            "EXECUTE STATEMENT ('SELECT X FROM T WHERE ID = :ID') (ID := :ID) WITH AUTONOMOUS TRANSACTION "
            "AS USER 'SYSDBA' PASSWORD 'x' ON EXTERNAL DATA SOURCE 'db' INTO :X; "
            "FOR EXECUTE STATEMENT :Q INTO :A DO SUSPEND; END"},
        {P, "DECLARE C CURSOR FOR (SELECT ID FROM T);\nBEGIN OPEN C; WHILE (1 = 1) DO BEGIN FETCH C INTO :ID; "
            "IF (ROW_COUNT = 0) THEN LEAVE; END CLOSE C; END"},
        {P, "BEGIN FOR SELECT ID FROM T INTO :ID AS CURSOR TC DO UPDATE T SET X = 1 WHERE CURRENT OF TC; END"},
        {P, "BEGIN EXECUTE PROCEDURE P2 :A, 1 RETURNING_VALUES :B; EXECUTE PROCEDURE P3(1, 'x');\n"
            "  EXCEPTION E_FAIL; EXCEPTION E_FAIL 'text ' || :A; EXCEPTION E_ARGS USING (1, 2);\n"
            "  WHEN SQLCODE -803, GDSCODE unique_key_violation DO EXCEPTION;\n  WHEN ANY DO BEGIN END END"},
        {P, "BEGIN L1: FOR SELECT ID FROM T INTO :I DO BEGIN IF (I > 5) THEN LEAVE L1; ELSE CONTINUE; END END"},
        {P, "BEGIN IN AUTONOMOUS TRANSACTION DO INSERT INTO LOG_T (MSG) VALUES ('x'); POST_EVENT 'e'; END"},
        {P, "BEGIN X = GEN_ID(G, 1); Y = CAST(:X AS VARCHAR(10)); Z = CAST(X AS TYPE OF D_POS); "
            "W = EXTRACT(YEAR FROM CURRENT_DATE); V = SUBSTRING(S FROM 2 FOR 3); U = TRIM(LEADING '0' FROM S); "
            "Q = POSITION('a' IN S); R = DATEADD(1 DAY TO CURRENT_TIMESTAMP); K = DATEDIFF(DAY FROM A TO B); "
            "O = OVERLAY(S PLACING 'x' FROM 2); Z = IIF(A IS DISTINCT FROM B, 1, 0); J = _UTF8 'x' COLLATE UNICODE; "
            "T = TIMESTAMP '2020-01-01 10:00'; B = TRUE; H = x'0A'; F = q'{it's}'; END"},
        {P, "BEGIN IF (A NOT BETWEEN 1 AND 2 AND B NOT LIKE 'a%' ESCAPE '\\' OR C CONTAINING 'x' OR D STARTING WITH 'y' "
            "OR E SIMILAR TO '[0-9]+' OR NOT EXISTS (SELECT 1 FROM T) OR F = ANY (SELECT ID FROM T) "
            "OR G IS NOT TRUE OR H NOT IN (1, 2)) THEN EXIT; END"},
        {P, "BEGIN SELECT LIST(DISTINCT NAME, ',') FROM T GROUP BY G HAVING COUNT(*) > 1 INTO :L; "
            "SELECT A FROM T1 UNION ALL SELECT B FROM T2 ORDER BY 1 INTO :X; "
            "SELECT ID FROM T LEFT OUTER JOIN U USING (ID) NATURAL JOIN W CROSS JOIN Z WITH LOCK INTO :I; "
            "SELECT ID FROM T OFFSET 2 ROWS FETCH NEXT 3 ROWS ONLY INTO :I; END"},
        {P, "BEGIN WITH RECURSIVE R (N) AS (SELECT 1 FROM RDB$DATABASE UNION ALL SELECT N + 1 FROM R WHERE N < 5) "
            "SELECT MAX(N) FROM R INTO :M; FOR WITH C AS (SELECT ID FROM T) SELECT ID FROM C INTO :I DO SUSPEND; END"},
        {P, "BEGIN UPDATE W SET F = (SELECT COUNT(*) FROM (SELECT FIRST 31 1 AS X FROM T)) WHERE K = 0; END"},
        {P, "BEGIN UPDATE T SET A = A + 1, B = DEFAULT WHERE ID IN (SELECT ID FROM U) RETURNING OLD.A, NEW.A INTO :OA, :NA;\n"
            "  INSERT INTO T (ID) VALUES (:ID) RETURNING RDB$DB_KEY INTO :K; EXECUTE PROCEDURE P();\n"
            "  SELECT * FROM P() INTO :A; EXECUTE STATEMENT (:SQL); X = COALESCE((SELECT MAX(ID) FROM T), 0) + 1;\n"
            "  FETCH ABSOLUTE 5 FROM C INTO :A; X = -(A + B) * .5E1; B = X > 1; END"},
        {P, "BEGIN SELECT S.X FROM SP_LIST(:A, 2) S INTO :X; SELECT T.* FROM T INTO :A, :B; "
            "SELECT RDB$DB_KEY FROM T WHERE T.RDB$DB_KEY = :K INTO :K2; END"},
        {P, "DECLARE FUNCTION F2 (A INTEGER) RETURNS INTEGER AS BEGIN RETURN A * 2; END\n"
            "DECLARE PROCEDURE P9 (A INTEGER) RETURNS (B INTEGER) AS BEGIN B = A; SUSPEND; END\n"
            "BEGIN X = F2(1); END"},
        {P, "BEGIN SELECT * FROM T PLAN JOIN (T NATURAL, U INDEX (U_PK, U_X), W ORDER W_IDX) INTO :A; "
            "SELECT * FROM T PLAN SORT (MERGE (SORT (T NATURAL), SORT (U NATURAL))) INTO :A; END"},
        {P, "BEGIN -- a comment\n /* block ; comment */ \"Quoted\" = 'a;b'; A = B[1]; END"},
        {Tr, "AS\nDECLARE X INTEGER;\nBEGIN\n  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(G, 1);\n"
             "  IF (INSERTING OR UPDATING) THEN NEW.TS = CURRENT_TIMESTAMP(3);\n"
             "  IF (OLD.X <> NEW.X) THEN X = 1;\nEND"},
        {Tr, "BEGIN END"},
        {V, "SELECT ID, NAME, (SELECT COUNT(*) FROM U WHERE U.TID = T.ID) AS CNT FROM T"},
        {V, "SELECT A.ID, B.Q FROM T A LEFT JOIN (SELECT TID, SUM(Q) Q FROM U GROUP BY TID) B ON B.TID = A.ID "
            "WHERE A.ID > 0 WITH CHECK OPTION"},
        {V, "WITH C AS (SELECT ID FROM T) SELECT ID FROM C"},
        {E, "(QTY * PRICE)"},
        {E, "(UPPER(NAME) || ' ' || COALESCE(F(ID), ''))"},
        {E, "(VALUE > 0 AND NEW.A IS NOT NULL)"},
        {E, "((SELECT SUM(Q) FROM U WHERE U.TID = T.ID))"},
    };
    // The expected value is the empty string, so a failure prints the message of the grammar
    // itself. EXPECT lets the remaining rows run.
    for (const Case& c : cases) EXPECT_EQ(Parse(c.kind, c.text), "") << c.text;
}

// The desktop program's own schema: procedures with derived tables, cursors and loops.
TEST(BodyGrammar, ReadsTheDesktopDatabaseScript) {
    TDBStructure s;
    // The structure is declared before the reader that points to it, so it outlives the reader.
    TIBScriptExtract reader;
    reader.DBStructure = &s;
    reader.ScriptFiles = {std::string(TESTDATA_DIR) + "/../corvane/db/storage.sql"};
    // The first message is printed only if there is one, because indexing an empty list would be
    // invalid.
    EXPECT_TRUE(reader.ExtractDatabase()) << (reader.Messages.Count() ? reader.Messages.Items()[0].Text : "");
    // This has to be an ASSERT: the next line dereferences the result, which is null when the
    // procedure was not read.
    ASSERT_NE(s.Objs.FindProcedure("ORDERBOOKS"), nullptr);
    EXPECT_FALSE(s.Objs.FindProcedure("ORDERBOOKS")->Source.empty());
}

// The whole message is compared, so wording, position and offending token are all fixed by these
// rows. Changing an error text in the grammar means changing it here.
TEST(BodyGrammar, RefusesMalformedBodiesWithTheFirstError) {
    struct Case {
        BodyKind kind;
        const char* text;
        // File, line and column come first, both counted from 1. In the first row the ";" is the
        // seventh character of the second line, hence 2:7. At the end of the text the column is
        // one past the last character: the 22 characters of "SELECT ID FROM T WHERE" give 23.
        // Views and expressions show "Procedure P: " too, since the helper sets that prefix for
        // every kind.
        const char* message;
    } cases[] = {
        {P, "BEGIN\n  V = ;\nEND", "m.sql:2:7: error: Procedure P: Invalid factor in expression (;)"},
        {P, "BEGIN IF (V > ) THEN EXIT; END", "m.sql:1:15: error: Procedure P: Invalid factor in expression ())"},
        {P, "BEGIN SELECT ID, FROM T WHERE; END", "m.sql:1:18: error: Procedure P: Invalid factor in expression (FROM)"},
        {V, "SELECT ID, FROM T", "m.sql:1:12: error: Procedure P: Invalid factor in expression (FROM)"},
        {V, "SELECT ID FROM T WHERE", "m.sql:1:23: error: Procedure P: Invalid factor in expression (<EOF>)"},
        {P, "BEGIN NEW.X = 1; END", "m.sql:1:7: error: Procedure P: NEW./OLD. context variable is not into trigger body."},
        {P, "BEGIN ALTER TABLE T; END", "m.sql:1:13: error: Procedure P: Unknown ALTER-statement"},
        {P, "BEGIN SET TERM; END", "m.sql:1:11: error: Procedure P: Unknown SET-statement"},
        {P, "BEGIN FOR X DO EXIT; END", "m.sql:1:11: error: Procedure P: Must be: SELECT / EXECUTE / WITH"},
        {P, "BEGIN EXECUTE X; END", "m.sql:1:15: error: Procedure P: Must be: PROCEDURE / STATEMENT."},
        {P, "BEGIN IN TRANSACTION DO EXIT; END",
         "m.sql:1:10: error: Procedure P: AUTONOMOUS expected, but TRANSACTION found."},
        {P, "BEGIN IN AUTONOMOUS tx DO EXIT; END", "m.sql:1:21: error: Procedure P: TRANSACTION expected, but TX found."},
        {P, "BEGIN SELECT ID FROM T PLAN (T, NATURAL) INTO :I; END",
         "m.sql:1:31: error: Procedure P: Invalid symbol in PLAN-expression: ,"},
        {P, "BEGIN SELECT ID FROM T PLAN T INTO :I; END",
         "m.sql:1:29: error: Procedure P: Invalid symbol in PLAN-expression: T"},
        {P, "BEGIN IF (A IS 1) THEN EXIT; END", "m.sql:1:16: error: Procedure P: Must be: NULL/DISTINCT FROM."},
        {P, "BEGIN IF (A NOT 1) THEN EXIT; END",
         "m.sql:1:17: error: Procedure P: Must be: IS/IN/EXISTS/SINGULAR/LIKE/BETWEEN/STARTING/CONTAINING."},
        {P, "BEGIN SELECT ID FROM T ORDER BY ID NULLS 1 INTO :I; END",
         "m.sql:1:42: error: Procedure P: Must be: NULLS FIRST / NULLS LAST (order by clause)."},
        {P, "BEGIN SELECT ID FROM T WITH X INTO :I; END", "m.sql:1:24: error: Procedure P: Must be: WITH LOCK / WITH CHECK OPTION"},
        {P, "BEGIN X = EXTRACT(CENTURY FROM D); END",
         "m.sql:1:19: error: Procedure P: Invalid <part> in EXTRACT(part FROM value) function."},
        {P, "BEGIN X = DATEDIFF(AGE FROM A TO B); END",
         "m.sql:1:20: error: Procedure P: Invalid timestamp part in DATEDIFF function."},
        {P, "BEGIN 1 = 2; END", "m.sql:1:7: error: Procedure P: Invalid statement (? assignment)"},
        {P, "BEGIN X + 1; END", "m.sql:1:9: error: Procedure P: Invalid statement (? assignment)"},
        {P, "BEGIN X = 1 END", "m.sql:1:13: error: Procedure P: Missing: <;> (END)"},
        {P, "BEGIN IF (X = 1 THEN EXIT; END", "m.sql:1:17: error: Procedure P: Missing: <)> (THEN)"},
        {P, "BEGIN X = 1;", "m.sql:1:13: error: Procedure P: Missing: END (<EOF>)"},
        {P, "BEGIN X = 1; END END", "m.sql:1:18: error: Procedure P: Text after the end of the body (END)"},
        {P, "BEGIN X = 'open; END", "m.sql:1:11: error: Procedure P: Unterminated string."},
        {E, "QTY * 2", "m.sql:1:1: error: Procedure P: Missing: <(> (<Ident>: QTY)"},
        {E, "(QTY * )", "m.sql:1:8: error: Procedure P: Invalid factor in expression ())"},
        {P, "BEGIN UPDATE T SET WHERE ID = 1; END", "m.sql:1:20: error: Procedure P: Missing: <Ident> (WHERE)"},
        {P, "BEGIN INSERT INTO T (A) VALUES (1,); END", "m.sql:1:35: error: Procedure P: Invalid factor in expression ())"},
        {P, "BEGIN MERGE INTO T USING U ON T.ID = U.ID; END", "m.sql:1:42: error: Procedure P: Missing: WHEN (<;>)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.kind, c.text), c.message) << c.text;
}

TEST(BodyGrammar, LimitsEndInTheirOwnErrors) {
    BodyLimits small;
    // The limits are set so that each text below goes over the one being tested, and the order of
    // the checks decides which error comes out.
    small.MaxBytes = 100;
    small.MaxLine = 40;
    small.MaxToken = 20;
    small.MaxDepth = 30;
    // The text is 117 bytes on one line, so it breaks the line and token limits as well. The size
    // of the whole text has to be reported first, at its start.
    EXPECT_EQ(Parse(P, "BEGIN X = '" + std::string(100, 'a') + "'; END", small),
              "m.sql:1:1: error: Procedure P: Text longer than 100 bytes.");
    // Here the whole text is 57 bytes and passes, while the second line has 47 and does not. Its
    // string is also over the token limit, so the line check has to win.
    EXPECT_EQ(Parse(P, "BEGIN\nX = '" + std::string(40, 'a') + "';\nEND", small),
              "m.sql:2:1: error: Procedure P: Line longer than 40 bytes.");
    // The next text is one line of 42 bytes, which the limit of 40 would refuse before the token
    // was looked at.
    small.MaxLine = 100;
    // The column is that of the opening quote, where the token begins, and not the point at which
    // it grew too long.
    EXPECT_EQ(Parse(P, "BEGIN X = '" + std::string(25, 'a') + "'; END", small),
              "m.sql:1:11: error: Procedure P: Token longer than 20 bytes.");
    const std::string deep = "BEGIN X = " + std::string(40, '(') + "1" + std::string(40, ')') + "; END";
    // Forty nested parentheses are ordinary input for the default limits. The same text is refused
    // below with only the depth changed, so nothing else can be the cause.
    EXPECT_EQ(Parse(P, deep), "");
    BodyLimits shallow;
    shallow.MaxDepth = 30;
    EXPECT_NE(Parse(P, deep, shallow).find("Nesting deeper than 30 levels."), std::string::npos);
    // The default depth holds a text nested far past it without exhausting the stack.
    const std::string abyss = "BEGIN X = " + std::string(100000, '(') + "1" + std::string(100000, ')') + "; END";
    // The text is 200016 bytes on a single line, so reaching the nesting error also relies on the
    // default size limits letting it through. Lowering those below that size would bring out
    // another message here.
    EXPECT_NE(Parse(P, abyss).find("Nesting deeper than 200 levels."), std::string::npos);
}

// Records what the grammar hands over, one line a call.
struct Recorder : TBodyUses {
    // Calls are appended in the order they arrive, each as a letter, a colon, the name and a
    // space, so one string comparison checks both the names and their order.
    std::string out;
    // Braces make the nesting visible. A plain query gives two pairs, one for the whole query and
    // one for its single term; a UNION gives one outer pair with a pair inside for each term.
    void OpenScope() override { out += "{ "; }
    void CloseScope() override { out += "} "; }
    // The alias follows the slash and stays empty when there is none, as in "R:U/". A packaged
    // procedure in FROM leaves the name empty instead: PK.Q AS S gives "K:PK R:/S", so its alias
    // is still known to the scope.
    void Relation(const BodyName& n, const BodyName& a) override { out += "R:" + n.Text + "/" + a.Text + " "; }
    // A name without a qualifier starts with the dot, as in "C:.ID". Variables read in an
    // expression arrive this way too, so a collector has to compare them with the declared ones
    // itself.
    void Column(const BodyName& q, const BodyName& c) override { out += "C:" + q.Text + "." + c.Text + " "; }
    void Procedure(const BodyName& n) override { out += "P:" + n.Text + " "; }
    // GEN_ID(G1, 1) comes here with its first argument and is not handed over as a function.
    void Generator(const BodyName& n) override { out += "G:" + n.Text + " "; }
    void Exception(const BodyName& n) override { out += "E:" + n.Text + " "; }
    void Index(const BodyName& n) override { out += "I:" + n.Text + " "; }
    // Not every built-in name is held back: ABS is handed over and UPPER is not. The arguments
    // follow as columns in both cases.
    void Function(const BodyName& n) override { out += "F:" + n.Text + " "; }
    void Domain(const BodyName& n) override { out += "D:" + n.Text + " "; }
    // Called for the declaration, before the domain of its type: "DECLARE N D_POS" gives "V:N
    // D:D_POS". A plain assignment to N makes no call of its own.
    void Variable(const BodyName& n) override { out += "V:" + n.Text + " "; }
    // The name of a WITH query is announced before its first use. The later FROM still hands it
    // over as a relation, "W:C" and then "R:C/", so the collector must remember it to avoid
    // looking for a table.
    void CommonTable(const BodyName& n) override { out += "W:" + n.Text + " "; }
    // Works like the WITH name: "S:S" for the declaration comes before "P:S" for the call, which
    // lets a collector see that the procedure is local.
    void Subroutine(const BodyName& n) override { out += "S:" + n.Text + " "; }
    // Only the package is named, not the member: PK.G(1) gives "K:PK" and nothing for G. A quoted
    // name keeps its case, as "Pk" does.
    void Package(const BodyName& n) override { out += "K:" + n.Text + " "; }
};

// The select list stands before FROM in the text, yet its columns are handed over after the
// relations. In the first row "R:T/A" precedes "C:A.X", so an alias is known by the time a column
// uses it. Conditions of a join come while FROM is read, hence before the select list, and the
// index of a PLAN comes after the columns. In MERGE the bare target X of the update arrives as
// "C:T.X", already tied to the table being merged into.
TEST(BodyGrammar, HandsOverWhatTheBodyNamesRelationsFirst) {
    struct Case {
        BodyKind kind;
        const char* text;
        // Every call ends in a space, so each expected string must end in one too.
        const char* uses;
    } cases[] = {
        {V, "SELECT A.X, (SELECT Y FROM U WHERE U.ID = A.ID) FROM T A",
         "{ { R:T/A C:A.X { { R:U/ C:.Y C:U.ID C:A.ID } } } } "},
        {P, "DECLARE N D_POS; BEGIN EXECUTE PROCEDURE P1; EXCEPTION E1; N = GEN_ID(G1, 1) + F1(N); END",
         "V:N D:D_POS P:P1 E:E1 G:G1 F:F1 C:.N "},
        {P, "BEGIN MERGE INTO T USING T2 S ON T.ID = S.ID WHEN MATCHED THEN UPDATE SET X = S.X; END",
         "{ R:T/ R:T2/S C:T.ID C:S.ID C:T.X C:S.X } "},
        {P, "BEGIN SELECT ID FROM T PLAN (T INDEX (T_IX)) INTO :I; END", "{ { R:T/ C:.ID I:T_IX } } "},
        // A packaged procedure, with its arguments or without them: the package, and rows of no relation.
        {V, "SELECT S.ID, T.X FROM PK.Q AS S JOIN T ON T.ID = S.ID CROSS JOIN PK.R(1) WHERE EXISTS (SELECT 1 FROM PK.Q)",
         "{ { K:PK R:/S R:T/ C:T.ID C:S.ID K:PK R:/ C:S.ID C:T.X { { K:PK R:/ } } } } "},
        {Tr, "AS BEGIN SELECT FIRST 1 ID FROM PK.Q INTO :I; FOR SELECT ID FROM PK.Q INTO :I DO EXIT; END",
         "{ { K:PK R:/ C:.ID } } { { K:PK R:/ C:.ID } } "},
        // A packaged function, its package's name quoted or not.
        {E, "(ID IS NOT NULL OR \"Pk\".F(ID) IS NOT NULL OR PK.G(1) > 0)", "C:.ID K:Pk C:.ID K:PK "},
        // A WITH query is no table; each term of a UNION has its own scope; a sub-routine is local.
        {V, "WITH C AS (SELECT ID FROM T) SELECT ID FROM C UNION SELECT ID FROM U",
         "{ W:C { { R:T/ C:.ID } } { R:C/ C:.ID } { R:U/ C:.ID } } "},
        {P, "DECLARE PROCEDURE S AS BEGIN END BEGIN EXECUTE PROCEDURE S; N = \"Fn\"(1) + ABS(N) + UPPER(N); END",
         "S:S P:S F:Fn F:ABS C:.N C:.N "},
    };
    for (const Case& c : cases) {
        BodyText body;
        body.Kind = c.kind;
        body.Text = c.text;
        // A new recorder for each row, because its string only grows.
        Recorder r;
        TMsgManager m;
        EXPECT_TRUE(ParseBody(body, r, m)) << c.text;
        // Compared even when the text was refused, so a failure also shows how far the grammar got
        // before it stopped.
        EXPECT_EQ(r.out, c.uses) << c.text;
    }
}

}  // namespace
}  // namespace tarnwick::dbc

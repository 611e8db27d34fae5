// Round trips in both master modes (round_trip.h) over the comparer's phases.
#include "tarnwick/DBComparer/tests/round_trip.h"

namespace tarnwick::dbc {
namespace {

using namespace testing;

// Statements of a case run in list order, so this one goes ahead of anything that refers to T. It
// has no terminator and suits lists and execute calls, not the scripts put together further down.
const std::string kTable = "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER)";
// Naming the columns keeps this valid after a case has added others to T, computed ones included.
// N is 2, so the row passes a later NOT NULL on N and the N > 0 filters.
const std::string kRow = "INSERT INTO T (ID, N) VALUES (1, 2)";

// The server refuses to drop a view or procedure that a computed column still reads, so the column
// has to go first and come back last. Each case lists the master's statements, the target's, the
// rows T holds, and then texts in script order: for the changed view that is drop C, drop V,
// create V, add C.
TEST(ComparerRoundTrip, ComputedColumnsOverWhatTheScriptDropsOrChanges) {
    RunCases({
        {"a view changed under a computed column",
         {kTable, "CREATE VIEW V AS SELECT ID, N FROM T", "ALTER TABLE T ADD C COMPUTED BY ((SELECT MAX(N) FROM V))",
          kRow},
         {kTable, "CREATE VIEW V AS SELECT ID, N FROM T WHERE N > 0",
          "ALTER TABLE T ADD C COMPUTED BY ((SELECT MAX(N) FROM V))", kRow},
         {{"T", 1}},
         {"/* Alter View (Drop, Create)... */", "/* Drop altered view: V */", "ALTER TABLE T DROP C", "DROP VIEW V",
          "/* Create altered view: V */", "CREATE VIEW V", "ALTER TABLE T ADD C"}},
        {"a view dropped under a computed column dropped as well",
         {kTable, kRow},
         {kTable, "CREATE VIEW V AS SELECT ID, N FROM T", "ALTER TABLE T ADD C COMPUTED BY ((SELECT MAX(N) FROM V))",
          kRow},
         {{"T", 1}},
         {"ALTER TABLE T DROP C", "DROP VIEW V"}},
        {"a new computed column over a new view",
         {kTable, "CREATE VIEW V AS SELECT ID, N FROM T", "ALTER TABLE T ADD C COMPUTED BY ((SELECT MAX(N) FROM V))",
          kRow},
         {kTable, kRow},
         {{"T", 1}},
         {"CREATE VIEW V", "ALTER TABLE T ADD C"}},
        {"a procedure dropped under a computed column",
         {kTable, "CREATE PROCEDURE P RETURNS (X INTEGER) AS BEGIN X = 1; SUSPEND; END",
          "ALTER TABLE T ADD C COMPUTED BY (N + 1)", kRow},
         {kTable, "CREATE PROCEDURE Q RETURNS (X INTEGER) AS BEGIN X = 1; SUSPEND; END",
          "ALTER TABLE T ADD C COMPUTED BY ((SELECT X FROM Q))", kRow},
         {{"T", 1}},
         {"ALTER TABLE T DROP C", "DROP PROCEDURE Q", "ALTER TABLE T ADD C"}},
        {"a new computed column over a new procedure",
         {kTable, "CREATE PROCEDURE P RETURNS (X INTEGER) AS BEGIN X = 1; SUSPEND; END",
          "ALTER TABLE T ADD C COMPUTED BY ((SELECT X FROM P))", kRow},
         {kTable, kRow},
         {{"T", 1}},
         {"CREATE PROCEDURE P", "ALTER TABLE T ADD C"}},
    });
}

// The first two cases carry a name from the master into a table or column the target lacks. The
// third goes the other way: NN5 is dropped and the column is set NOT NULL again without a name.
// Its row has C = 2, so the new constraint finds no null.
TEST(ComparerRoundTrip, NamedNotNullKeepsItsName) {
    RunCases({
        {"a new table's named NOT NULL, also on a domain column",
         {"CREATE DOMAIN D5 AS INTEGER",
          "CREATE TABLE T4 (ID INTEGER NOT NULL, C2 BIGINT CONSTRAINT NN5 NOT NULL, C3 D5 CONSTRAINT NN6 NOT NULL)"},
         {},
         {},
         {"C2 BIGINT CONSTRAINT NN5 NOT NULL", "C3 D5 CONSTRAINT NN6 NOT NULL"}},
        {"a named NOT NULL of an added column",
         {kTable, "ALTER TABLE T ADD C BIGINT CONSTRAINT NN5 NOT NULL"},
         {kTable},
         {},
         {"ADD C BIGINT CONSTRAINT NN5 NOT NULL"}},
        {"a named NOT NULL gives way to the server's",
         {"CREATE TABLE T (ID INTEGER NOT NULL, C BIGINT NOT NULL)", "INSERT INTO T VALUES (1, 2)"},
         {"CREATE TABLE T (ID INTEGER NOT NULL, C BIGINT CONSTRAINT NN5 NOT NULL)", "INSERT INTO T VALUES (1, 2)"},
         {{"T", 1}},
         {"DROP CONSTRAINT NN5", "ALTER COLUMN C SET NOT NULL"}},
    });
}

// The names that matter here stand where a plain look at the tables and columns of a query misses
// them: an index inside a PLAN, an alias with two meanings, and the source table of a MERGE.
TEST(ComparerRoundTrip, DependenciesTheBodiesHide) {
    // Naming IX_N in the plan ties each body that ends with this text to the index, although the
    // rest of the query mentions only T and N.
    const std::string plan = " WHERE N > 0 PLAN (T INDEX (IX_N))";
    // A view, a procedure and a trigger all hold the same plan, so changing the index has to get
    // past one user of each kind.
    const std::vector<std::string> planUsers = {
        "CREATE VIEW V AS SELECT ID FROM T" + plan,
        "CREATE PROCEDURE P RETURNS (X INTEGER) AS BEGIN FOR SELECT ID FROM T" + plan + " INTO :X DO SUSPEND; END",
        "CREATE TRIGGER TR FOR T AFTER INSERT AS DECLARE X INTEGER; BEGIN SELECT COUNT(*) FROM T" + plan +
            " INTO :X; END"};
    // Takes the first list by value and appends the second, so planUsers stays as it is for the
    // other side. The order is kept: table and index first, then what uses them, and the row at
    // the end.
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // T2 has M but no OLDC, which matters for the alias case: inside the subquery A is T2, outside
    // it A is T. If the inner meaning were used for the whole body, A.OLDC would not be seen as
    // T's column, and the column could be dropped before P is altered.
    const std::string t2 = "CREATE TABLE T2 (ID INTEGER, M INTEGER)";
    RunCases({
        {"an index a PLAN names, changed",
         with({kTable, "CREATE INDEX IX_N ON T (N, ID)"}, with(planUsers, {kRow})),
         with({kTable, "CREATE INDEX IX_N ON T (N)"}, with(planUsers, {kRow})),
         {{"T", 1}},
         {"DROP VIEW V", "DROP INDEX IX_N", "CREATE INDEX IX_N", "CREATE VIEW V"}},
        {"an alias used again in a subquery, over a column that goes",
         {kTable, t2, "CREATE PROCEDURE P RETURNS (X INTEGER) AS BEGIN FOR SELECT A.N FROM T A WHERE EXISTS "
                      "(SELECT 1 FROM T2 A WHERE A.M = 1) INTO :X DO SUSPEND; END", kRow},
         {kTable, t2, "ALTER TABLE T ADD OLDC INTEGER",
          "CREATE PROCEDURE P RETURNS (X INTEGER) AS BEGIN FOR SELECT A.OLDC FROM T A WHERE EXISTS "
          "(SELECT 1 FROM T2 A WHERE A.M = 1) INTO :X DO SUSPEND; END", kRow},
         {{"T", 1}},
         {"ALTER PROCEDURE P", "ALTER TABLE T DROP OLDC"}},
        {"a table MERGE takes rows from, dropped",
         {kTable, "CREATE PROCEDURE P AS BEGIN END", kRow},
         {kTable, t2, "CREATE PROCEDURE P AS BEGIN MERGE INTO T USING T2 ON T.ID = T2.ID "
                      "WHEN MATCHED THEN UPDATE SET N = T2.M; END", kRow},
         {{"T", 1}},
         {"ALTER PROCEDURE P", "DROP TABLE T2"}},
    });
}

// Every kind only on one side: the script says what each phase does, in the phases' order.
TEST(ComparerRoundTrip, ScriptCommentsNameEachPhase) {
    // Apart from T and its row, everything here is missing from the master, so each kind gives its
    // drop phase something to do. P_OLD has an empty body on purpose: with no uses of its own, it
    // needs no emptying before the drop.
    const std::vector<std::string> target = {
        kTable, "ALTER TABLE T ADD OLDCOL INTEGER", "CREATE DOMAIN D_OLD AS INTEGER",
        "DECLARE EXTERNAL FUNCTION F_OLD INTEGER RETURNS INTEGER BY VALUE ENTRY_POINT 'e' MODULE_NAME 'm'",
        "CREATE TRIGGER TR_OLD FOR T BEFORE INSERT AS BEGIN END", "CREATE INDEX IX_OLD ON T (N)",
        "CREATE VIEW V_OLD AS SELECT ID FROM T", "CREATE PROCEDURE P_OLD AS BEGIN END", "CREATE EXCEPTION E_OLD 'old'",
        "CREATE TABLE OLD_T (A INTEGER)", "CREATE GENERATOR G_OLD", "CREATE ROLE R_OLD", "GRANT SELECT ON T TO U_OLD",
        kRow};
    // NEW_T carries a primary key, a foreign key, a check and a column over D_NEW, so each of
    // those phases has work and the domain must come first. P_NEW raises E_NEW, which the script
    // creates only after the procedure; its real body is therefore restored later.
    const std::vector<std::string> master = {
        kTable, "CREATE DOMAIN D_NEW AS INTEGER",
        "DECLARE EXTERNAL FUNCTION F_NEW INTEGER RETURNS INTEGER BY VALUE ENTRY_POINT 'e' MODULE_NAME 'm'",
        "CREATE TABLE NEW_T (ID INTEGER NOT NULL, TID INTEGER, Q D_NEW, CONSTRAINT PK_NEW PRIMARY KEY (ID), "
        "CONSTRAINT FK_NEW FOREIGN KEY (TID) REFERENCES T (ID), CONSTRAINT CK_NEW CHECK (Q > 0))",
        "CREATE INDEX IX_NEW ON T (N)", "CREATE VIEW V_NEW AS SELECT ID FROM T", "COMMENT ON VIEW V_NEW IS 'new view'",
        "CREATE EXCEPTION E_NEW 'new'", "CREATE PROCEDURE P_NEW AS BEGIN EXCEPTION E_NEW; END",
        "CREATE TRIGGER TR_NEW FOR T BEFORE INSERT AS BEGIN END", "CREATE GENERATOR G_NEW", "CREATE ROLE R_NEW",
        "GRANT SELECT ON T TO U_NEW", kRow};
    // The texts are the phases' headings in the order the script must run them. RECONNECT is
    // listed three times: under the index drops, between the dropped columns and the dropped
    // tables, and between the foreign keys and the checks.
    RunCases({{"every kind on one side", master, target, {{"T", 1}},
               {"/* Create Domains... */", "/* Declare UDF */", "/* Drop Trigger... */", "/* Drop View... */", "/* Drop Index... */", "RECONNECT",
                "/* Drop: IX_OLD (TIdxData) */\nDROP INDEX IX_OLD", "/* Drop Procedure... */", "/* Drop Exception... */",
                "/* Drop: E_OLD (TExcData) */", "/* Drop UDF */", "/* Drop: F_OLD (TUdfData) */", "/* Create Table... */",
                "/* Drop table-fields... */", "/* Drop: OLDCOL (TFldData) */", "RECONNECT", "/* Drop tables... */",
                "/* Create Procedure... */", "/* Drop domains... */", "/* Drop: D_OLD (TDmnData) */",
                "/* Create Views... */", "CREATE VIEW V_NEW", "COMMENT ON VIEW V_NEW IS\n'new view'",
                "/* Create index... */", "/* Create generator... */",
                "/* Create Exception... */", "/* Create Primary Key... */", "/* Create Foreign Key... */", "RECONNECT",
                "/* Create Check... */", "/* Alter Procedure... */", "/* Restore proc. body: P_NEW */",
                "/* Create trigger... */", "/* Drop generator... */", "/* Creating roles */",
                "/* DROP: -- GRANT SELECT ON T TO U_OLD */", "/* Create(Add) Crant */", "/* Dropping roles */"},
               // P_OLD uses nothing: it is dropped as it is.
               {"/* Alter Procedure (Before Drop)... */"}}});
}

// Views, triggers and procedures: each step of theirs says what it does, around the statement it heads.
TEST(ComparerRoundTrip, ViewTriggerAndProcedureStepsSayWhatTheyDo) {
    // VB is the view the trigger below hangs on, and in the second case VA reads from it. Creating
    // VA then has to create VB first, although VA comes first by name.
    const std::string vb = "CREATE VIEW VB AS SELECT ID, N FROM T";
    const std::string trv = "CREATE TRIGGER TRV FOR VB BEFORE INSERT AS BEGIN INSERT INTO T (ID, N) VALUES (NEW.ID, NEW.N); END";
    // Q calls P with a fixed number of arguments, so P's parameter list cannot change while Q's
    // body still holds the old call. With P going from one parameter to two, Q is emptied, P gets
    // its new list, and then the bodies come back, P's before Q's with P(1, 2). Where VQ reads Q
    // and VV reads VQ, the views are dropped outermost first and created again in the opposite
    // order.
    RunCases({
        {"a trigger on a view, only in the target",
         {kTable, vb, kRow},
         {kTable, vb, trv, kRow},
         {{"T", 1}},
         {"/* Empty trigger body before drop... */", "ALTER TRIGGER TRV\n AS Declare variable I integer;\nBEGIN I = 0; END",
          "/* Drop Trigger... */", "DROP TRIGGER TRV"}},
        {"a new view over a new view, with a trigger",
         {kTable, vb, "CREATE VIEW VA AS SELECT ID, N FROM VB", trv, kRow},
         {kTable, kRow},
         {{"T", 1}},
         {"/* Create Views... */", "/* Create view: VB for view: VA */", "/* Create view: VB (ViwData.CreateDependDef) */",
          "CREATE VIEW VB", "CREATE TRIGGER TRV FOR VB ACTIVE BEFORE INSERT POSITION 0\n AS Declare variable I integer;\n"
          "BEGIN I = 0; END", "/* Create view: VA (ViwData.CreateDependDef) */", "CREATE VIEW VA",
          "/* Alter created trigger... */", "CREATE OR ALTER TRIGGER TRV", "INSERT INTO T"}},
        {"a procedure's parameters change under its caller",
         {kTable, "CREATE PROCEDURE P (A INTEGER, B INTEGER) RETURNS (X INTEGER) AS BEGIN X = A + B; SUSPEND; END",
          "CREATE PROCEDURE Q RETURNS (Y INTEGER) AS BEGIN SELECT X FROM P(1, 2) INTO :Y; SUSPEND; END", kRow},
         {kTable, "CREATE PROCEDURE P (A INTEGER) RETURNS (X INTEGER) AS BEGIN X = A; SUSPEND; END",
          "CREATE PROCEDURE Q RETURNS (Y INTEGER) AS BEGIN SELECT X FROM P(1) INTO :Y; SUSPEND; END", kRow},
         {{"T", 1}},
         {"/*  Empty Q for P(param list change)  */", "ALTER PROCEDURE Q",
          "/* Create Procedure... */", "/* Alter empty procedure P with new param-list */", "ALTER PROCEDURE P",
          "/* Alter Procedure... */", "/* Restore proc. body: P */", "X = A + B", "/* Restore proc. body: Q */",
          "FROM P(1, 2)"},
         {"/* Alter Procedure (Before Drop)... */"}},
        {"a procedure's parameters change under a caller that views over views use",
         {kTable, "CREATE PROCEDURE P (A INTEGER, B INTEGER) RETURNS (X INTEGER) AS BEGIN X = A + B; SUSPEND; END",
          "CREATE PROCEDURE Q RETURNS (Y INTEGER) AS BEGIN SELECT X FROM P(1, 2) INTO :Y; SUSPEND; END",
          "CREATE VIEW VQ AS SELECT Y FROM Q", "CREATE VIEW VV AS SELECT Y FROM VQ", kRow},
         {kTable, "CREATE PROCEDURE P (A INTEGER) RETURNS (X INTEGER) AS BEGIN X = A; SUSPEND; END",
          "CREATE PROCEDURE Q RETURNS (Y INTEGER) AS BEGIN SELECT X FROM P(1) INTO :Y; SUSPEND; END",
          "CREATE VIEW VQ AS SELECT Y FROM Q", "CREATE VIEW VV AS SELECT Y FROM VQ", kRow},
         {{"T", 1}},
         {"DROP VIEW VV", "DROP VIEW VQ", "/* Alter empty procedure P with new param-list */", "ALTER PROCEDURE P",
          "/* Alter Procedure... */", "/* Params list changed into P...  */", "/* Empty: Q */", "ALTER PROCEDURE Q",
          "SUSPEND;\nEND", "/* Restore proc. body: Q */", "FROM P(1, 2)", "CREATE VIEW VQ", "CREATE VIEW VV"}},
        {"a procedure's body changes under its caller",
         {kTable, "CREATE PROCEDURE P RETURNS (X INTEGER) AS BEGIN X = 2; SUSPEND; END",
          "CREATE PROCEDURE Q RETURNS (Y INTEGER) AS BEGIN SELECT X FROM P INTO :Y; SUSPEND; END", kRow},
         {kTable, "CREATE PROCEDURE P RETURNS (X INTEGER) AS BEGIN X = 1; SUSPEND; END",
          "CREATE PROCEDURE Q RETURNS (Y INTEGER) AS BEGIN SELECT X FROM P INTO :Y; SUSPEND; END", kRow},
         {{"T", 1}},
         {"/* empty dependent procedure body */", "/* Clear: Q for: P */", "ALTER PROCEDURE Q", "SUSPEND;\nEND",
          "/* Alter (P) */", "X = 2", "/* Restore proc. body: Q */", "FROM P INTO"}},
        {"a target-only procedure over a target-only table",
         {kTable, kRow},
         {kTable, "CREATE TABLE T2 (A INTEGER)", "CREATE PROCEDURE P_OLD AS BEGIN INSERT INTO T2 (A) VALUES (1); END", kRow},
         {{"T", 1}},
         {"/* Alter Procedure (Before Drop)... */", "ALTER PROCEDURE P_OLD", "DROP PROCEDURE P_OLD", "DROP TABLE T2"}},
    });
}

// A description changed on an object that stays is written in that object's phase, after what
// the phase makes anew.
TEST(ComparerRoundTrip, DescriptionsComeWithTheirPhase) {
    // These objects are on both sides without descriptions, so in the master they differ only by
    // the comments added below.
    const std::vector<std::string> both = {
        "CREATE DOMAIN D AS INTEGER", "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, N D)",
        "CREATE VIEW V AS SELECT ID FROM T", "CREATE INDEX IX ON T (N)", "CREATE EXCEPTION E 'e'",
        "CREATE PROCEDURE P (X INTEGER) AS BEGIN END", "CREATE TRIGGER TR FOR T BEFORE INSERT AS BEGIN END",
        "CREATE GENERATOR G", kRow};
    std::vector<std::string> master = both;
    // The comments on existing objects stand ahead of the new objects in this list, while the
    // script must put CREATE TABLE T2 before the text for T. The expected order therefore cannot
    // come from the order in which the master was built.
    for (const char* s : {"COMMENT ON DOMAIN D IS 'd'", "COMMENT ON TABLE T IS 't'", "COMMENT ON COLUMN T.N IS 'n'",
                          "COMMENT ON VIEW V IS 'v'", "COMMENT ON INDEX IX IS 'ix'", "COMMENT ON EXCEPTION E IS 'e'",
                          "COMMENT ON PROCEDURE P IS 'p'", "COMMENT ON PROCEDURE PARAMETER P.X IS 'x'",
                          "COMMENT ON TRIGGER TR IS 'tr'", "COMMENT ON GENERATOR G IS 'g'",
                          "CREATE TABLE T2 (A INTEGER)", "CREATE VIEW V2 AS SELECT ID FROM T", "CREATE INDEX IX2 ON T (N, ID)",
                          "CREATE EXCEPTION E2 'e2'", "CREATE PROCEDURE P2 AS BEGIN END",
                          "CREATE TRIGGER TR2 FOR T AFTER INSERT AS BEGIN END", "CREATE GENERATOR G2"})
        master.push_back(s);
    // The expected texts leave out the COMMENT ON in front. P's description has to wait for the
    // restored body of P2, not just for the creation of P2, and the description of parameter P.X
    // follows that of P itself.
    RunCases({{"one of each kind", master, both, {{"T", 1}},
               {"DOMAIN D IS", "CREATE TABLE T2", "TABLE T IS", "COLUMN T.N IS", "CREATE VIEW V2", "VIEW V IS",
                "CREATE INDEX IX2", "INDEX IX IS", "CREATE EXCEPTION E2", "EXCEPTION E IS",
                "/* Restore proc. body: P2 */", "PROCEDURE P IS", "PARAMETER P.X IS", "CREATE TRIGGER TR2",
                "TRIGGER TR IS", "GENERATOR G IS"}}});
}

TEST(ComparerRoundTrip, KeysFunctionsAndViewsReadAsWritten) {
    // Declares one argument of each sort that is passed in a special way, a BLOB, a CHAR and an
    // INTEGER by descriptor, with a plain result by value.
    const std::string fn = "DECLARE EXTERNAL FUNCTION F_BLOB BLOB, CHAR(1), INTEGER BY DESCRIPTOR RETURNS INTEGER BY VALUE "
                           "ENTRY_POINT 'e' MODULE_NAME 'm'";
    // The server names a key's index after its constraint by default, so USING INDEX PK_T says
    // nothing new while the index is ascending. In the second case the direction is thus the only
    // difference, and it has to be enough to make the key anew. F_DSC likewise differs only in how
    // its result is passed, and must be dropped and declared again.
    RunCases({
        {"a primary key on a descending index named like it",
         {"CREATE TABLE T (ID INTEGER NOT NULL, N INTEGER, CONSTRAINT PK_T PRIMARY KEY (ID) USING DESC INDEX PK_T)", kRow},
         {kTable, kRow}, {{"T", 1}}, {"USING DESC INDEX PK_T"}},
        {"a primary key on an ascending index named like it",
         {"CREATE TABLE T (ID INTEGER NOT NULL, N INTEGER, CONSTRAINT PK_T PRIMARY KEY (ID) USING INDEX PK_T)", kRow},
         {"CREATE TABLE T (ID INTEGER NOT NULL, N INTEGER, CONSTRAINT PK_T PRIMARY KEY (ID) USING DESC INDEX PK_T)", kRow},
         {{"T", 1}}},
        {"external functions: BLOB and CHAR arguments, results by descriptor",
         {fn, "DECLARE EXTERNAL FUNCTION F_DSC INTEGER RETURNS INTEGER BY DESCRIPTOR ENTRY_POINT 'e' MODULE_NAME 'm'",
          "DECLARE EXTERNAL FUNCTION F_BRET INTEGER RETURNS BLOB FREE_IT ENTRY_POINT 'e' MODULE_NAME 'm'"},
         {"DECLARE EXTERNAL FUNCTION F_DSC INTEGER RETURNS INTEGER BY VALUE ENTRY_POINT 'e' MODULE_NAME 'm'"},
         {},
         {"DROP EXTERNAL FUNCTION F_DSC", "RETURNS INTEGER BY DESCRIPTOR"}},
    });
}

// Bodies and texts of Firebird 3 that a script master reads as the server keeps them: the
// target's isql-fb -x then reads as the master's, letter case and layout of the texts included.
TEST(ComparerRoundTrip, FirebirdThreeTextsAsWritten) {
    // These cases list no script texts; the round trip itself is the check. In the SUBSTRING case
    // the pattern the server gets is %\"[0-9]+\"% with the backslash as escape character, and the
    // escaped quotes mark the part that is returned. In the last case AFAF reads AF, so AF has to
    // exist before it.
    RunCases({
        {"a trigger written in lower case, its AS on a line of its own",
         {kTable, "create trigger t_bi for t before insert position 0\nas\n  begin\n    new.n = 1;\n  end"}, {kTable}},
        {"a view's check option in lower case", {kTable, "create view v as select id, n from t where n > 0 with check option"},
         {kTable}},
        {"SUBSTRING ... SIMILAR and a call as a statement",
         {kTable, "CREATE PROCEDURE P (S VARCHAR(20)) RETURNS (R VARCHAR(20)) AS BEGIN "
                  "R = SUBSTRING(S SIMILAR '%\\\"[0-9]+\\\"%' ESCAPE '\\'); SUSPEND; END",
          "CREATE TRIGGER ON_C ON CONNECT AS BEGIN RDB$SET_CONTEXT('USER_SESSION', 'X', '1'); END"},
         {kTable}},
        {"computed columns isql-fb -x alters in one statement",
         {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER, AF BIGINT COMPUTED BY (N * 4), "
          "AFAF BIGINT COMPUTED BY (AF * 2))", kRow},
         {kTable, kRow}, {{"T", 1}}},
    });
}

// The engine's own version history is no part of the schema on either side.
TEST(ComparerRoundTrip, VersionHistoryIsLeftAlone) {
    // Both databases get the same T, so the history objects that only t receives are the whole
    // difference between them.
    fbapi::TempDatabase m, t;
    for (auto* db : {&m, &t}) db->execute(kTable);
    // The table brings a primary key with it, and a generator and a separate index follow, so a
    // table, a constraint, a generator and an index must all be passed over.
    t.execute("CREATE TABLE UVA$VERSION_HISTORY (ID INTEGER NOT NULL PRIMARY KEY, NOTE VARCHAR(20))");
    t.execute("CREATE GENERATOR UVA$VERSION_HISTORY_ID_GEN");
    t.execute("CREATE INDEX UVA$VH_NOTE ON UVA$VERSION_HISTORY (NOTE)");
    t.execute("INSERT INTO UVA$VERSION_HISTORY VALUES (1, 'one')");
    // Both directions are needed: held by the target alone the objects could be taken for
    // something to drop, held by the master alone for something to create.
    for (const bool targetAsMaster : {false, true}) {
        SCOPED_TRACE(targetAsMaster ? "held by the master" : "held by the target");
        fbapi::TempDatabase& master = targetAsMaster ? t : m;
        fbapi::TempDatabase& target = targetAsMaster ? m : t;
        // Fresh structures for each pass, so nothing read in the first direction is left over in
        // the second.
        TDBStructure ms, ts, ss;
        ReadDatabase(master, ms);
        ReadDatabase(target, ts);
        // An empty body means the comparer found nothing to change. The same is then asked with
        // the master read from its isql-fb extract, since a script reader could let the history
        // through where the database reader does not.
        EXPECT_EQ(Body(Compare(ms, ts)), "");
        ReadScript(IsqlExtract(master), ss);
        EXPECT_EQ(Body(Compare(ss, ts)), "");
    }
    // The row put in at the start must outlast both passes.
    EXPECT_EQ(Count(t, "UVA$VERSION_HISTORY"), 1);
}

TEST(ComparerRoundTrip, CheckOptionInAnyLetterCaseIsTheSameView) {
    // OPTION is added only where the text ends in WITH CHECK, in the letter case of the words
    // before it: "with check" gets "option", and "WITH CHECK" with a line break after it loses the
    // break and gets "OPTION". A text that is already complete keeps even its trailing blank and
    // line break. A column called CHECK, the words inside a comment and an empty text are left
    // alone.
    const std::pair<const char*, const char*> endings[] = {
        {"SELECT A FROM T WHERE A > 0 with check", "SELECT A FROM T WHERE A > 0 with check option"},
        {"SELECT A FROM T WHERE A > 0 WITH CHECK\n", "SELECT A FROM T WHERE A > 0 WITH CHECK OPTION"},
        {"SELECT A FROM T\nWith\tCheck  Option \n", "SELECT A FROM T\nWith\tCheck  Option \n"},
        {"SELECT CHECK FROM T", "SELECT CHECK FROM T"},
        {"SELECT A FROM T /* with check */", "SELECT A FROM T /* with check */"},
        {"", ""},
    };
    for (const auto& [select, completed] : endings) EXPECT_EQ(CompleteCheckOption(select), completed) << select;
    fbapi::TempDatabase m, t;
    m.execute(kTable);
    t.execute(kTable);
    // The two views differ only in the letter case of their check option, so any statement in the
    // body would mean that the case was taken for a change.
    m.execute("CREATE VIEW V AS SELECT ID, N FROM T WHERE N > 0 WITH CHECK OPTION");
    t.execute("CREATE VIEW V AS SELECT ID, N FROM T WHERE N > 0 with Check option");
    TDBStructure ms, ts, ss;
    ReadDatabase(m, ms);
    ReadDatabase(t, ts);
    EXPECT_EQ(Body(Compare(ms, ts)), "");
    ReadScript(IsqlExtract(m), ss);
    EXPECT_EQ(Body(Compare(ss, ts)), "");
}

// The external functions Debian's Firebird will not load (UdfAccess = None), so nothing over one
// can be made in a database here: the order is read from scripts on both sides. A function declared
// again empties the procedures and triggers that call it and drops the views and computed columns
// over it first; they come back after it.
TEST(ComparerRoundTrip, WhatUsesAnExternalFunctionGoesFirst) {
    const std::string head = "SET SQL DIALECT 3;\n";
    // Differs from fnNew only in its entry point, e1 against e2. That is enough for the function
    // to be dropped and declared again, which is what sets the dependent steps going.
    const std::string fnOld = "DECLARE EXTERNAL FUNCTION F INTEGER RETURNS INTEGER BY VALUE ENTRY_POINT 'e1' MODULE_NAME 'm';\n";
    const std::string fnNew = "DECLARE EXTERNAL FUNCTION F INTEGER RETURNS INTEGER BY VALUE ENTRY_POINT 'e2' MODULE_NAME 'm';\n";
    // C has no declared type and exists only through its call of F, so F cannot be dropped while C
    // is there.
    const std::string table = "CREATE TABLE T (ID INTEGER, C COMPUTED BY (F(ID)));\n";
    // A view, a procedure and a trigger all call F. The terminator is switched around the two
    // bodies, because they contain semicolons, and is set back so that more statements could
    // follow.
    const std::string users = "CREATE VIEW V AS SELECT F(ID) AS FX FROM T;\nSET TERM ^ ;\n"
                              "CREATE PROCEDURE P RETURNS (X INTEGER) AS BEGIN X = F(1); SUSPEND; END^\n"
                              "CREATE TRIGGER TR FOR T ACTIVE BEFORE INSERT POSITION 0 AS BEGIN NEW.ID = F(NEW.ID); END^\n"
                              "SET TERM ; ^\n";
    // Master and target are whole scripts here and not statement lists, so each one starts with
    // the dialect line and declares F ahead of its users.
    struct {
        const char* what;
        std::string master, target;
        std::vector<std::string> order;
    } cases[] = {
        {"a computed column", head + fnNew + table, head + fnOld + table,
         {"/* Alter UDF(Drop/Declare) */", "/* drop calc-field for UDF alter */", "ALTER TABLE T DROP C",
          "DROP EXTERNAL FUNCTION F", "DECLARE EXTERNAL FUNCTION F", "ALTER TABLE T ADD C COMPUTED BY (F(ID))"}},
        {"the function dropped", head + "CREATE TABLE T (ID INTEGER);\n", head + fnOld + table,
         {"ALTER TABLE T DROP C", "DROP EXTERNAL FUNCTION F"}},
        {"the function dropped with a table whose computed column calls it",
         head + "CREATE TABLE T (ID INTEGER);\n",
         head + fnOld + "CREATE TABLE T (ID INTEGER);\nCREATE TABLE T2 (ID INTEGER, C2 COMPUTED BY (F(ID)));\n",
         {"ALTER TABLE T2 DROP C2", "DROP EXTERNAL FUNCTION F", "DROP TABLE T2"}},
        {"a view, a procedure and a trigger", head + fnNew + "CREATE TABLE T (ID INTEGER);\n" + users,
         head + fnOld + "CREATE TABLE T (ID INTEGER);\n" + users,
         {"/* drop view for UDF alter */", "DROP VIEW V", "/* Alter UDF(Drop/Declare) */",
          "/* Empty dependent procedure body before Function Alter (Drop/Create) */",
          "ALTER PROCEDURE P", "BEGIN\n  SUSPEND;\nEND",
          "/* Empty dependent trigger body before Function Alter (Drop/Create) */",
          "ALTER TRIGGER TR\n AS Declare variable I integer;\nBEGIN I = 0; END", "DROP EXTERNAL FUNCTION F",
          "DECLARE EXTERNAL FUNCTION F", "CREATE VIEW V", "/* Restore proc. body: P */", "ALTER PROCEDURE P",
          "X = F(1)", "TRIGGER TR", "NEW.ID = F(NEW.ID)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TDBStructure ms, ts;
        ReadScript(c.master, ms);
        ReadScript(c.target, ts);
        const Result r = Compare(ms, ts);
        // Each text is searched for from the end of the one before, so a text that turns up only
        // earlier in the script counts as missing. When one is not found the position stays where
        // it was, and the rest are still checked.
        std::size_t at = 0;
        for (const std::string& w : c.order) {
            const std::size_t found = r.script.find(w, at);
            EXPECT_NE(found, std::string::npos) << w << "\n" << r.script;
            if (found != std::string::npos) at = found + w.size();
        }
        // Looks for a second drop of the same column, which would fail when the script runs. If
        // there is no first one, npos + 1 wraps to 0 and the search runs over the whole script
        // again, finds nothing and passes.
        EXPECT_EQ(r.script.find("ALTER TABLE T DROP C", r.script.find("ALTER TABLE T DROP C") + 1), std::string::npos)
            << r.script;
    }
}

// The server version the script is for shapes a generator's drop and a trigger's change.
TEST(ComparerRoundTrip, ServerVersionShapesTexts) {
    // Leaves the terminator at ^ for the trigger that follows. The master ends that way, while the
    // target sets it back to a semicolon for its generator.
    const std::string head = "SET SQL DIALECT 3;\nCREATE TABLE T (A INTEGER);\nSET TERM ^ ;\n";
    // The bodies set NEW.A to 1 here and to 2 in the target, and all else about the trigger is
    // equal, so only the way a changed body is written can vary with the version.
    const std::string master = head + "CREATE TRIGGER TR FOR T ACTIVE BEFORE INSERT POSITION 0 AS BEGIN NEW.A = 1; END^\n";
    const std::string target = head + "CREATE TRIGGER TR FOR T ACTIVE BEFORE INSERT POSITION 0 AS BEGIN NEW.A = 2; END^\n"
                                      "SET TERM ; ^\nCREATE GENERATOR G_OLD;\n";
    // The trigger's text from its AS on, as the script holds it.
    const struct {
        // Each row pairs a version with the texts it must give. The two columns change at
        // different versions: InterBase 6 already alters the trigger but still deletes the
        // generator's row, and only Firebird 2.5 writes CREATE OR ALTER.
        TIBSQLServerVersionType version;
        std::string generator, trigger;
    } cases[] = {
        {st_InterBase_5x, "/* Drop generator: G_OLD */\nDELETE FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'G_OLD'",
         "DROP TRIGGER TR\nCREATE TRIGGER TR FOR T ACTIVE BEFORE INSERT POSITION 0\nAS BEGIN NEW.A = 1; END\n"},
        {st_InterBase_6x, "/* Drop generator: G_OLD */\nDELETE FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'G_OLD'",
         "ALTER TRIGGER TR\nAS BEGIN NEW.A = 1; END\n"},
        {st_FireBird_15, "DROP GENERATOR G_OLD", "ALTER TRIGGER TR\nAS BEGIN NEW.A = 1; END\n"},
        {st_Firebird_25, "DROP GENERATOR G_OLD",
         "CREATE OR ALTER TRIGGER TR FOR T ACTIVE BEFORE INSERT POSITION 0\nAS BEGIN NEW.A = 1; END\n"},
    };
    for (const auto& c : cases) {
        // Both scripts are read again for each version, so one comparison cannot influence the
        // next.
        TDBStructure ms, ts;
        ReadScript(master, ms);
        ReadScript(target, ts);
        const std::string body = Body(Compare(ms, ts, c.version));
        SCOPED_TRACE(body);
        // The added line break pins the end of the statement, so nothing may follow G_OLD on its
        // line.
        EXPECT_NE(body.find(c.generator + "\n"), std::string::npos) << c.version;
        EXPECT_NE(body.find(c.trigger), std::string::npos) << c.version;
    }
}

// What a new view or computed column reads is there before it: the generators it calls, the
// computed columns of other tables it reads. What reads a column that goes, goes before it.
TEST(ComparerRoundTrip, WhatAColumnOrViewReadsComesFirstAndGoesLast) {
    // In the case of the three tables, TF reads BF and BF reads AF, so the columns must be added
    // in the order AF, BF, TF. A_T comes before B_T by name, which means that going through the
    // tables alphabetically would fail. The drops run the other way: CC goes before the OLDC it
    // reads, and T2 loses its column C before V_OLD is dropped, with T2 itself last.
    RunCases({
        {"a new view over a new generator",
         {kTable, "CREATE GENERATOR GNEW", "CREATE VIEW V (ID, G) AS SELECT ID, GEN_ID(GNEW, 0) FROM T", kRow},
         {kTable, kRow},
         {{"T", 1}},
         {"CREATE GENERATOR GNEW", "CREATE VIEW V"}},
        {"a new computed column over a new generator",
         {kTable, "CREATE GENERATOR GNEW", "ALTER TABLE T ADD C COMPUTED BY (GEN_ID(GNEW, 0))", kRow},
         {kTable, kRow},
         {{"T", 1}},
         {"CREATE GENERATOR GNEW", "ALTER TABLE T ADD C"}},
        {"new tables whose computed columns read each other's",
         {kTable, "CREATE TABLE B_T (A INTEGER, AF COMPUTED BY (A * 4))",
          "CREATE TABLE A_T (B INTEGER, BF COMPUTED BY ((SELECT MAX(AF) FROM B_T)))",
          "ALTER TABLE T ADD TF COMPUTED BY ((SELECT MAX(BF) FROM A_T))", kRow},
         {kTable, kRow},
         {{"T", 1}},
         {"ALTER TABLE B_T ADD AF", "ALTER TABLE A_T ADD BF", "ALTER TABLE T ADD TF"}},
        {"a target-only computed column over a target-only column",
         {kTable, kRow},
         {kTable, "ALTER TABLE T ADD OLDC INTEGER", "ALTER TABLE T ADD CC COMPUTED BY (OLDC + 1)", kRow},
         {{"T", 1}},
         {"/* Drop T(CC) for drop T(OLDC) */", "ALTER TABLE T DROP CC", "ALTER TABLE T DROP OLDC"}},
        {"a target-only table whose computed column reads a target-only view",
         {kTable, kRow},
         {kTable, "CREATE VIEW V_OLD AS SELECT ID, N FROM T",
          "CREATE TABLE T2 (A INTEGER, C COMPUTED BY ((SELECT MAX(N) FROM V_OLD)))", kRow},
         {{"T", 1}},
         {"ALTER TABLE T2 DROP C", "DROP VIEW V_OLD", "DROP TABLE T2"}},
    });
}

// Each step's heading and texts, as the target's server takes them.
TEST(ComparerRoundTrip, StepsOfKeysIndicesGrantsAndColumns) {
    // The key in the first case has a name given by the server, so only DROP CONSTRAINT can be
    // looked for. GRANT ALL on the view comes back as its five single privileges in the REVOKE. In
    // the nullability case C reads N, so C is dropped before N is set NOT NULL and added again
    // after it. IX_A is created first and then switched off, before IX_B gets its turn.
    RunCases({
        {"a primary key dropped",
         {"CREATE TABLE T (ID INTEGER NOT NULL, N INTEGER)", kRow},
         {kTable, kRow},
         {{"T", 1}},
         {"RECONNECT", "DROP CONSTRAINT"}},
        {"a new inactive index",
         {kTable, "CREATE INDEX IX_A ON T (N)", "ALTER INDEX IX_A INACTIVE", "CREATE INDEX IX_B ON T (ID, N)", kRow},
         {kTable, kRow},
         {{"T", 1}},
         {"CREATE INDEX IX_A", "ALTER INDEX IX_A INACTIVE", "CREATE INDEX IX_B"}},
        {"a view's privileges revoked",
         {kTable, "CREATE VIEW V AS SELECT ID FROM T", kRow},
         {kTable, "CREATE VIEW V AS SELECT ID FROM T", "GRANT ALL ON V TO U_OLD", kRow},
         {{"T", 1}},
         {"REVOKE DELETE, INSERT, SELECT, UPDATE, REFERENCES ON V FROM U_OLD"}},
        {"a computed column and a column's nullability changed",
         {kTable, "ALTER TABLE T ADD C COMPUTED BY (N + 2)", "ALTER TABLE T ALTER N SET NOT NULL", kRow},
         {kTable, "ALTER TABLE T ADD C COMPUTED BY (N + 1)", kRow},
         {{"T", 1}},
         {"/* Alter Field (Computed)... */", "ALTER TABLE T DROP C", "/* Alter Field (Null / Not Null)... */",
          "SET NOT NULL", "ALTER TABLE T ADD C"}},
        {"a domain's check changed",
         {"CREATE DOMAIN D AS INTEGER CHECK (VALUE > 0)", kTable},
         {"CREATE DOMAIN D AS INTEGER CHECK (VALUE > 1)", kTable},
         {},
         {"/* Alter Domain: D - Check(...) */", "ALTER DOMAIN D DROP CONSTRAINT", "ALTER DOMAIN D ADD CHECK"}},
        {"descriptions of new objects in their phases",
         {kTable, "CREATE TABLE T2 (A INTEGER)", "COMMENT ON TABLE T2 IS 't2'", "COMMENT ON COLUMN T2.A IS 'a'",
          "CREATE PROCEDURE P2 (X INTEGER) AS BEGIN END", "COMMENT ON PROCEDURE P2 IS 'p2'",
          "COMMENT ON PROCEDURE PARAMETER P2.X IS 'px'", "CREATE VIEW V2 (X) AS SELECT ID FROM T",
          "COMMENT ON COLUMN V2.X IS 'x'", "ALTER TABLE T ADD M INTEGER", "COMMENT ON COLUMN T.M IS 'm'",
          "CREATE ROLE R2", kRow},
         {kTable, kRow},
         {{"T", 1}},
         {"CREATE TABLE T2", "TABLE T2 IS", "COLUMN T2.A IS", "ALTER TABLE T ADD M", "COLUMN T.M IS",
          "CREATE PROCEDURE P2", "PROCEDURE P2 IS", "PARAMETER P2.X IS", "CREATE VIEW V2", "COLUMN V2.X IS",
          "CREATE ROLE R2"}},
    });
}

// A script whose last changes are bodies gives the terminator back: isql-fb INPUTs it and goes on.
TEST(ComparerRoundTrip, ScriptEndingWithBodiesClosesItsTerminator) {
    // The trigger is the only difference, so the script's last change is a body written under the
    // ^ terminator.
    fbapi::TempDatabase m, t;
    for (auto* db : {&m, &t}) db->execute(kTable);
    m.execute("CREATE TRIGGER TR FOR T BEFORE INSERT AS BEGIN NEW.N = 1; END");
    TDBStructure ms, ts;
    ReadDatabase(m, ms);
    ReadDatabase(t, ts);
    const std::string script = Compare(ms, ts).script;
    // Without a switched terminator the rest of the test would prove nothing, so it stops here.
    ASSERT_NE(script.find("SET TERM ^ ;"), std::string::npos) << script;
    // Both names are built from the database's own path, which keeps them apart from the files of
    // another test database.
    const std::string file = t.path() + ".sql", caller = t.path() + ".caller.sql";
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs(script.c_str(), f);
    // Closing writes out what is still buffered; isql-fb opens the file by name later and must
    // find all of it.
    std::fclose(f);
    f = std::fopen(caller.c_str(), "w");
    ASSERT_TRUE(f);
    // The statement after INPUT ends in a semicolon. If the script left the terminator at ^,
    // isql-fb would not see that statement end and AFTER_INPUT would not be created.
    std::fputs(("CONNECT '" + t.path() + "' USER 'SYSDBA';\nINPUT '" + file +
                "';\nCREATE TABLE AFTER_INPUT (A INTEGER);\nCOMMIT;\n").c_str(), f);
    std::fclose(f);
    // The test lets go of its own attachment while isql-fb changes the database, and attaches
    // again afterwards because the checks below need one.
    t.db().detach();
    // With -b isql-fb stops at the first error, and 2>&1 brings its messages into the text that is
    // checked.
    const std::string out = RunCommand("/usr/bin/isql-fb -q -b -i '" + caller + "' 2>&1");
    t.db() = t.attach();
    // The files are removed ahead of the checks, so they are gone whatever the checks find.
    std::remove(file.c_str());
    std::remove(caller.c_str());
    // isql-fb says only that it rolled the first attachment back on the script's CONNECT.
    EXPECT_EQ(out.find("failed"), std::string::npos) << out << script;
    // isql-fb reports "Expected end of statement" when its input ends inside an open statement,
    // the sign of a terminator that was not given back.
    EXPECT_EQ(out.find("Expected"), std::string::npos) << out << script;
    // The count can be 0 only if the table exists, so this shows that isql-fb went on after the
    // INPUT and ran the next statement.
    EXPECT_EQ(Count(t, "AFTER_INPUT"), 0);
    // ts still describes the database before the script ran, so the result is read into a new
    // structure.
    TDBStructure ts2;
    ReadDatabase(t, ts2);
    // The trigger has to have arrived as well: a script that closed its terminator but lost the
    // body would pass the checks above.
    EXPECT_NE(ts2.Objs.Triggers.Find("TR"), nullptr);
}

}  // namespace
}  // namespace tarnwick::dbc

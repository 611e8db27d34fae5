// The comparison run on real Firebird 3 databases: the script file it writes, run on the target
// by tarnwick-run and isql-fb,
// makes the target's schema read the same as the master's, keeps the rows, and a new
// comparison then writes the head only.
#include <gtest/gtest.h>

#include <algorithm>

#include "fbapi/statement.h"
#include "fbapi/testing/temp_database.h"
#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/db_reader.h"
#include "tarnwick/DBComparer/dump.h"
#include "tarnwick/DBComparer/script_reader.h"
#include "tarnwick/DBComparer/tests/round_trip.h"

namespace tarnwick::dbc {
namespace {

// Fills s from a live database over a connection of its own, which ends when the function returns.
// The return type is void because ASSERT_TRUE needs it. A failed read leaves only this function:
// the calling test goes on with whatever s holds by then. The failure text is the reader's first
// message, or empty when it has none.
void Read(fbapi::TempDatabase& db, TDBStructure& s) {
    TDBCConnection conn(db.params());
    TIBDBExtract reader;
    reader.DBCConnection = &conn;
    reader.DBStructure = &s;
    ASSERT_TRUE(reader.ExtractDatabase()) << (reader.Messages.Count() ? reader.Messages.Items()[0].Text : "");
}

// What one comparison leaves behind. The executor that gathers the statements is local to
// CompareWith, so they are copied here by value and can be inspected after it is gone.
struct Result {
    std::vector<TStatement> statements;
    std::string script;
    std::vector<std::string> errors;
};

// The comparer gets two structures and no connection, so its statements are only collected in
// exec; RoundTrip runs the text later. The direction matters: the script is meant for the target.
// kinds is a bit set of object kinds, all of them by default.
Result CompareWith(TDBStructure& master, TDBStructure& target, TCmpObjSetType kinds = kAllCmpObjTypes) {
    TIBSQLExec exec;
    TDBComparer cmp;
    Result r;
    cmp.DBStructureMaster = &master;
    cmp.DBStructureTarget = &target;
    cmp.SQLExec = &exec;
    cmp.CompareObjects = kinds;
    cmp.Options.FldCharsetCompare = true;
    cmp.IBServerOptions.IBCompareOptions.UpdateDescriptionMode = TUpdateDescriptionMode::udComment;
    // The handler holds r by reference and has to be in place before Compare runs, or errors
    // raised on the way would not be collected. An error does not stop the test here; each caller
    // decides how many it expects.
    cmp.OnErrorMessage = [&](const std::string& e) { r.errors.push_back(e); };
    cmp.Compare();
    for (const auto& st : exec.Statements()) r.statements.push_back(*st);
    r.script = exec.GetScriptText();
    return r;
}

// Tells statements that set up the session from those that change the schema. StmtKind::Comment
// counts as head too, so an empty Body says nothing about statements of that kind.
bool IsHead(const TStatement& st) {
    return st.Kind == StmtKind::Comment || st.Kind == StmtKind::SetNames || st.Kind == StmtKind::SqlDialect ||
           st.Kind == StmtKind::Set || st.Kind == StmtKind::Connect || st.Kind == StmtKind::ReConnect;
}

// The texts of the statements that are not head, in script order. Empty means the comparison found
// nothing to change by a statement, which is how the tests recognise equal databases.
std::vector<std::string> Body(const Result& r) {
    std::vector<std::string> out;
    for (const auto& st : r.statements)
        if (!IsHead(st)) out.push_back(st.Text);
    return out;
}

// The table name goes into the SQL unquoted, so the server folds it to upper case; a name such as
// "Employee" would need its quotes in the argument. COUNT(*) without grouping gives exactly one
// row, even for an empty table, so a single fetch is enough.
std::int64_t Count(fbapi::TempDatabase& db, const std::string& table) {
    fbapi::Transaction tr(db.db());
    fbapi::Statement st(tr, "SELECT COUNT(*) FROM " + table);
    st.execute(tr);
    st.fetch();
    return st.getInt64(0);
}

// Builds both sides, compares, runs the script on the target and checks the outcome.
std::string RoundTrip(const std::vector<std::string>& master, const std::vector<std::string>& target,
                      const std::vector<std::pair<std::string, std::int64_t>>& rows = {}) {
    fbapi::TempDatabase m, t;
    for (const auto& s : master) m.execute(s);
    for (const auto& s : target) t.execute(s);
    TDBStructure ms, ts;
    Read(m, ms);
    Read(t, ts);
    const Result r = CompareWith(ms, ts);
    // The streamed part is evaluated only when the check fails, so errors[0] is read only if there
    // is at least one error.
    EXPECT_TRUE(r.errors.empty()) << r.errors[0];
    // The script is applied by other programs, and an embedded database is open to one process at
    // a time, so this attachment has to go first. It is made again right after, whether or not the
    // script ran through, since t is used further on.
    t.db().detach();
    const bool applied = testing::ApplyScriptFile(t.path(), r.script);
    t.db() = t.attach();
    // The checks below assume that the whole script has run, so they are skipped when it has not.
    if (!applied) return r.script;
    TDBStructure ts2;
    Read(t, ts2);
    // Only the target is read again; ms still describes the master, which the script never
    // touched. A script that fixes a difference halfway, or writes a change that the reader sees
    // differently, shows up as a non-empty body here.
    const Result again = CompareWith(ms, ts2);
    EXPECT_TRUE(Body(again).empty()) << "still different after:\n" << r.script << "\nsecond:\n" << again.script;
    // Compares full dumps as a second opinion: a difference that the comparer itself overlooks
    // would leave the body above empty but still make the dumps unequal.
    EXPECT_EQ(DumpStructure(ms.Objs), DumpStructure(ts2.Objs)) << r.script;
    for (const auto& [table, n] : rows) EXPECT_EQ(Count(t, table), n) << table;
    // Invalid modules would read differently; check the server's own flag as well.
    fbapi::Transaction tr(t.db());
    // RDB$DATABASE holds a single row, so the two counts come back as one sum: 1 invalid procedure
    // and 2 invalid triggers would give 3. A null flag does not match "= 0" and is not counted.
    fbapi::Statement st(tr,
                        "SELECT (SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$VALID_BLR = 0) + "
                        "(SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$VALID_BLR = 0) FROM RDB$DATABASE");
    st.execute(tr);
    st.fetch();
    EXPECT_EQ(st.getInt64(0), 0) << r.script;
    return r.script;
}

// The common start of both sides, run in this order because later entries need earlier ones. It is
// built as chains: V_EMP2 reads V_EMP, which reads EMP.NAME; P_TOTAL calls P_COUNT; P_DN, P_DN2
// and T_DEPT hang on D_NAME. A change at the bottom of a chain thus forces work on everything
// above it. The DEPT row comes before the EMP rows because of the foreign key.
const std::vector<std::string> kBase = {
    "CREATE DOMAIN D_NAME AS VARCHAR(20)",
    "CREATE DOMAIN D_MONEY AS NUMERIC(9,2) DEFAULT 0 CHECK (VALUE >= 0)",
    "CREATE TABLE DEPT (ID INTEGER NOT NULL PRIMARY KEY, NAME D_NAME, BUDGET D_MONEY)",
    "CREATE TABLE EMP (ID INTEGER NOT NULL, DEPT_ID INTEGER, NAME VARCHAR(30), SALARY NUMERIC(9,2),"
    " FULL_NAME COMPUTED BY (NAME || '!'), CONSTRAINT PK_EMP PRIMARY KEY (ID),"
    " CONSTRAINT FK_EMP_DEPT FOREIGN KEY (DEPT_ID) REFERENCES DEPT (ID))",
    "CREATE INDEX IX_EMP_NAME ON EMP (NAME)",
    "CREATE GENERATOR G_EMP",
    "CREATE EXCEPTION E_BAD 'bad value'",
    "CREATE VIEW V_EMP AS SELECT E.ID, E.NAME, D.NAME AS DEPT FROM EMP E JOIN DEPT D ON D.ID = E.DEPT_ID",
    "CREATE VIEW V_EMP2 AS SELECT ID, NAME FROM V_EMP",
    "CREATE PROCEDURE P_COUNT (D INTEGER) RETURNS (N INTEGER) AS BEGIN SELECT COUNT(*) FROM EMP WHERE DEPT_ID = :D INTO :N; END",
    "CREATE PROCEDURE P_TOTAL RETURNS (N INTEGER) AS DECLARE X INTEGER; BEGIN N = 0; FOR SELECT ID FROM DEPT INTO :X DO "
    "BEGIN EXECUTE PROCEDURE P_COUNT(:X) RETURNING_VALUES :X; N = N + X; END SUSPEND; END",
    "CREATE TRIGGER T_EMP FOR EMP BEFORE INSERT AS BEGIN IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(G_EMP, 1); "
    "IF (NEW.SALARY < 0) THEN EXCEPTION E_BAD; END",
    "CREATE PROCEDURE P_DN (X D_NAME) RETURNS (Y TYPE OF D_NAME) AS DECLARE V D_NAME; BEGIN V = X; Y = V; SUSPEND; END",
    "CREATE PROCEDURE P_COL RETURNS (Y VARCHAR(40)) AS DECLARE W TYPE OF COLUMN EMP.NAME; BEGIN W = 'w'; Y = W; "
    "SUSPEND; END",
    "CREATE PROCEDURE P_DN2 RETURNS (Y VARCHAR(40)) AS DECLARE V TYPE OF D_NAME; BEGIN "
    "SELECT Y FROM P_DN('a') INTO :V; Y = V; SUSPEND; END",
    "CREATE TRIGGER T_DEPT FOR DEPT BEFORE UPDATE AS DECLARE V TYPE OF D_NAME; BEGIN V = 'v'; END",
    "CREATE ROLE R_READ",
    "GRANT SELECT ON V_EMP2 TO ROLE R_READ",
    "GRANT EXECUTE ON PROCEDURE P_TOTAL TO PUBLIC",
    "COMMENT ON TABLE EMP IS 'people'",
    "INSERT INTO DEPT VALUES (1, 'one', 10)",
    "INSERT INTO EMP (ID, DEPT_ID, NAME, SALARY) VALUES (1, 1, 'a', 5)",
    "INSERT INTO EMP (ID, DEPT_ID, NAME, SALARY) VALUES (2, 1, 'b', 6)",
};

// base is taken by value, so kBase itself stays unchanged. The extra statements run after all of
// base, its inserts included, so they alter tables that already hold rows.
std::vector<std::string> With(std::vector<std::string> base, const std::vector<std::string>& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

TEST(Comparer, EqualDatabasesGiveTheHeadOnly) {
    fbapi::TempDatabase m, t;
    for (const auto& s : kBase) {
        m.execute(s);
        t.execute(s);
    }
    TDBStructure ms, ts;
    Read(m, ms);
    Read(t, ts);
    const Result r = CompareWith(ms, ts);
    EXPECT_TRUE(Body(r).empty()) << r.script;
    EXPECT_NE(r.script.find("SET NAMES UTF8;"), std::string::npos) << r.script;
    EXPECT_NE(r.script.find("SET SQL DIALECT 3;"), std::string::npos) << r.script;
    // The same comparison gives the same bytes.
    TDBStructure ms2, ts2;
    // Both databases are read anew, so the check covers the order in which objects are read as
    // well as the comparison.
    Read(m, ms2);
    Read(t, ts2);
    EXPECT_EQ(CompareWith(ms2, ts2).script, r.script);
}

// Each row changes the target one way; the script must bring it back to the master.
TEST(Comparer, ScriptMakesTargetEqualKeepingRows) {
    // The row counts that kBase inserts. They must hold in both directions, so a script that drops
    // and recreates EMP or DEPT without its data fails.
    const std::vector<std::pair<std::string, std::int64_t>> rows = {{"EMP", 2}, {"DEPT", 1}};
    // masterMore and targetMore are run on top of kBase, each on its own side. bothWays is off
    // where the way back would have to shorten strings, such as EMP.NAME from VARCHAR(40) to
    // VARCHAR(30): a shorter column is reported as an error, and RoundTrip accepts none.
    struct Case {
        const char* what;
        std::vector<std::string> masterMore, targetMore;
        bool bothWays = true;
        std::vector<std::string> written = {};  // texts the first way's script holds
    };
    // Kinds changed together: each round trip is all at once (a few per run keep the test quick).
    const Case cases[] = {
        {"columns widened and retyped under a view on a view, domain retyped",
         {"ALTER TABLE EMP ALTER NAME TYPE VARCHAR(40)", "ALTER TABLE DEPT ALTER NAME TYPE VARCHAR(40)",
          "ALTER DOMAIN D_NAME TYPE VARCHAR(30)"}, {}, false},
        {"a domain retyped under procedure parameters, returns, variables and a trigger's TYPE OF",
         {"ALTER DOMAIN D_NAME TYPE VARCHAR(30)"}, {}, false,
         {"ALTER PROCEDURE P_DN (\n    X D_NAME)\nRETURNS (\n    Y TYPE OF D_NAME)\nAS\nBEGIN\n  SUSPEND;\nEND^",
          "ALTER PROCEDURE P_DN2\nRETURNS (\n    Y VARCHAR(40))\nAS\nBEGIN\n  SUSPEND;\nEND^", "DROP TRIGGER T_DEPT;"}},
        {"columns, defaults, positions, computed columns, domains, indices, keys, exceptions",
         {"ALTER TABLE EMP ADD HIRED DATE", "ALTER TABLE EMP ALTER SALARY SET DEFAULT 1",
          "ALTER TABLE DEPT ALTER NAME SET NOT NULL", "ALTER TABLE EMP ALTER NAME POSITION 1",
          "ALTER TABLE EMP ALTER FULL_NAME COMPUTED BY (NAME || '?')", "ALTER DOMAIN D_MONEY DROP CONSTRAINT",
          "ALTER DOMAIN D_MONEY ADD CHECK (VALUE > -1)", "ALTER DOMAIN D_MONEY SET DEFAULT 1",
          "ALTER INDEX IX_EMP_NAME INACTIVE", "ALTER TABLE EMP DROP CONSTRAINT FK_EMP_DEPT",
          "ALTER TABLE EMP ADD CONSTRAINT FK_EMP_DEPT FOREIGN KEY (DEPT_ID) REFERENCES DEPT (ID) ON DELETE CASCADE",
          "ALTER EXCEPTION E_BAD 'worse'"},
         {"ALTER TABLE DEPT ADD EXTRA INTEGER", "DROP INDEX IX_EMP_NAME", "CREATE DESC INDEX IX_EMP_NAME ON EMP (NAME)"}},
        {"procedures, views with triggers and grants, objects on one side, a column under a procedure and a view",
         {"ALTER PROCEDURE P_COUNT (D INTEGER, M INTEGER = 0) RETURNS (N INTEGER) AS BEGIN N = 1; END",
          "CREATE TRIGGER T_V FOR V_EMP2 BEFORE INSERT AS BEGIN END", "DROP VIEW V_EMP2", "DROP VIEW V_EMP",
          "CREATE VIEW V_EMP AS SELECT E.ID, E.NAME, D.NAME AS DEPT, E.SALARY FROM EMP E JOIN DEPT D ON D.ID = E.DEPT_ID",
          "CREATE VIEW V_EMP2 AS SELECT ID, NAME, SALARY FROM V_EMP",
          "CREATE TRIGGER T_V FOR V_EMP2 BEFORE INSERT AS BEGIN END", "GRANT SELECT ON V_EMP2 TO ROLE R_READ",
          "CREATE TABLE \"Employee\" (\"Id\" INTEGER NOT NULL PRIMARY KEY, ARR INTEGER [1:3])",
          "CREATE GENERATOR G_NEW", "CREATE EXCEPTION E_NEW 'new'", "COMMENT ON COLUMN EMP.NAME IS 'the name'",
          "CREATE TRIGGER T_NEW FOR \"Employee\" AFTER INSERT AS BEGIN EXCEPTION E_NEW; END"},
         {"CREATE TABLE GONE (A INTEGER)", "CREATE GENERATOR G_GONE", "CREATE EXCEPTION E_GONE 'x'",
          "CREATE ROLE R_GONE", "CREATE PROCEDURE P_GONE AS BEGIN EXCEPTION E_GONE; END",
          "ALTER TABLE EMP ADD X INTEGER", "CREATE VIEW V_X AS SELECT X FROM EMP",
          "CREATE PROCEDURE P_X AS DECLARE Y INT; BEGIN SELECT MAX(X) FROM EMP INTO :Y; END"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string script = RoundTrip(With(kBase, c.masterMore), With(kBase, c.targetMore), rows);
        // In the domain case these texts prove the detour: P_DN and P_DN2 are cut down to a bare
        // SUSPEND, which removes their variables of type D_NAME, and T_DEPT is dropped. RoundTrip
        // has already checked that the final schema has them back in full.
        for (const std::string& w : c.written) EXPECT_NE(script.find(w), std::string::npos) << w << "\n" << script;
        if (!c.bothWays) continue;
        SCOPED_TRACE("the other way");
        // The two lists change places, so what was created the first time is now dropped and the
        // reverse: table GONE goes away on the first way and is created on this one. This trace is
        // added to the case's own.
        RoundTrip(With(kBase, c.targetMore), With(kBase, c.masterMore), rows);
    }
}

TEST(Comparer, WhatDdlCannotChangeIsACommentAndOneError) {
    fbapi::TempDatabase m, t;
    // A NOT NULL constraint of a column that stands takes no name but the server's.
    // A collation set goes through a domain: no error.
    m.execute("CREATE TABLE A (S VARCHAR(10) COLLATE UNICODE_CI, N INTEGER CONSTRAINT NN1 NOT NULL, B VARCHAR(5), "
              "M INTEGER CONSTRAINT NN2 NOT NULL)");
    t.execute("CREATE TABLE A (S VARCHAR(10), N INTEGER NOT NULL, B VARCHAR(9), M INTEGER)");
    TDBStructure ms, ts;
    Read(m, ms);
    Read(t, ts);
    const Result r = CompareWith(ms, ts);
    // The three are B (VARCHAR(9) to VARCHAR(5)), N and M. S also differs, but its collation can
    // be carried out and must not add a fourth.
    ASSERT_EQ(r.errors.size(), 3u) << r.script;
    EXPECT_EQ(r.script.find("/* Column A.S: collation"), std::string::npos) << r.script;
    EXPECT_NE(r.script.find("COLLATE UNICODE_CI"), std::string::npos) << r.script;
    EXPECT_NE(r.script.find("/* Column A.B: shorter string"), std::string::npos) << r.script;
    EXPECT_NE(r.script.find("/* Column A.N: NOT NULL constraint without a name -> NN1"), std::string::npos) << r.script;
    // Made NOT NULL by the script, the column's constraint takes the server's name: said at once.
    EXPECT_NE(r.script.find("/* Column A.M: NOT NULL constraint without a name -> NN2"), std::string::npos) << r.script;
    // RDB$ is the prefix of the server's own names, such as system tables and the domains it makes
    // for plain columns. None may leak into a script, since those generated names differ between
    // databases.
    EXPECT_EQ(r.script.find("RDB$"), std::string::npos) << r.script;
}

TEST(Comparer, WhatIsNotComparedIsOneErrorPerObject) {
    // Equal functions and packages on both sides; a domain whose ALTER ... TYPE would drop its collation.
    const char* routines[] = {"CREATE FUNCTION F (X INTEGER) RETURNS INTEGER AS BEGIN RETURN X; END",
                              "CREATE PACKAGE PK AS BEGIN PROCEDURE Q; END",
                              "CREATE PACKAGE BODY PK AS BEGIN PROCEDURE Q AS BEGIN END END"};
    fbapi::TempDatabase m, t;
    for (const char* s : routines) {
        m.execute(s);
        t.execute(s);
    }
    m.execute("CREATE DOMAIN D AS VARCHAR(30) COLLATE UNICODE_CI");
    t.execute("CREATE DOMAIN D AS VARCHAR(20) COLLATE UNICODE_CI");
    TDBStructure ms, ts;
    Read(m, ms);
    Read(t, ts);
    const Result r = CompareWith(ms, ts);
    // The whole list is compared, so a second message about the same domain would fail as much as
    // a missing one. The text names the change from target to master, 20 to 30.
    EXPECT_EQ(r.errors, (std::vector<std::string>{"Domain D: type change under collation UNICODE_CI (VARCHAR(20) -> "
                                                  "VARCHAR(30)): not supported by DDL, left as it is"}))
        << r.script;
    EXPECT_EQ(r.script.find("ALTER DOMAIN"), std::string::npos) << r.script;
    // The equal function and package are compared and left as they are.
    EXPECT_EQ(r.script.find("FUNCTION"), std::string::npos) << r.script;
    EXPECT_EQ(r.script.find("PACKAGE"), std::string::npos) << r.script;
}

TEST(Comparer, OmittedKindsWriteNothingOfTheirs) {
    fbapi::TempDatabase m, t;
    m.execute("CREATE TABLE A (N INTEGER)");
    m.execute("CREATE TRIGGER TA FOR A BEFORE INSERT AS BEGIN END");
    t.execute("CREATE TABLE A (N INTEGER)");
    TDBStructure ms, ts;
    Read(m, ms);
    Read(t, ts);
    const Result all = CompareWith(ms, ts);
    // Shows first that the trigger is a difference the comparer would write. Without this, the
    // empty body below would prove nothing.
    EXPECT_NE(all.script.find("CREATE TRIGGER TA"), std::string::npos);
    TDBStructure ms2, ts2;
    Read(m, ms2);
    Read(t, ts2);
    // Clears the single bit of coTrigger and leaves the other kinds on. The trigger is the only
    // difference between the sides, so nothing but the head may remain.
    const Result none = CompareWith(ms2, ts2, kAllCmpObjTypes & ~(1u << coTrigger));
    EXPECT_TRUE(Body(none).empty()) << none.script;
}

}  // namespace
}  // namespace tarnwick::dbc

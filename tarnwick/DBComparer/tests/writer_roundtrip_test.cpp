// Round trips (round_trip.h: the script file run whole by tarnwick-run and isql-fb, both master
// modes) over what the script writer must order and spell so the server takes it: database and
// DDL triggers whose event changes, routines that go with what they use, procedures under new
// views over views, character-set changes, dialect 1 timestamps and parameter defaults.
#include "tarnwick/DBComparer/tests/round_trip.h"

namespace tarnwick::dbc {
namespace {

using namespace testing;

// A changed event calls for DROP and CREATE, while a changed body alone is altered in place. Each
// case checks both ways: the last list holds pieces the script must not contain, and the third
// case has the two forms swapped.
TEST(WriterRoundTrip, DatabaseAndDdlTriggerWithANewEventIsMadeAnew) {
    // The table the third case's trigger body inserts into. It stands on both sides, so it adds
    // nothing to the script.
    const std::string log = "CREATE TABLE L (E VARCHAR(100))";
    RunCases({
        {"ON CONNECT to ON DISCONNECT",
         {log, "CREATE TRIGGER TR ACTIVE ON DISCONNECT POSITION 0 AS BEGIN END"},
         {log, "CREATE TRIGGER TR ACTIVE ON CONNECT POSITION 0 AS BEGIN END"},
         {},
         {"DROP TRIGGER TR", "CREATE TRIGGER TR ACTIVE ON DISCONNECT"},
         {"CREATE OR ALTER TRIGGER TR"}},
        {"AFTER CREATE TABLE to BEFORE ANY DDL STATEMENT",
         {log, "CREATE TRIGGER TD ACTIVE BEFORE ANY DDL STATEMENT POSITION 0 AS BEGIN END"},
         {log, "CREATE TRIGGER TD ACTIVE AFTER CREATE TABLE POSITION 0 AS BEGIN END"},
         {},
         {"DROP TRIGGER TD", "CREATE TRIGGER TD ACTIVE BEFORE ANY DDL STATEMENT"},
         {"CREATE OR ALTER TRIGGER TD"}},
        {"a database trigger whose body alone changes is altered",
         {log, "CREATE TRIGGER TR ACTIVE ON CONNECT POSITION 0 AS BEGIN INSERT INTO L VALUES ('c'); END"},
         {log, "CREATE TRIGGER TR ACTIVE ON CONNECT POSITION 0 AS BEGIN END"},
         {},
         {"CREATE OR ALTER TRIGGER TR"},
         {"DROP TRIGGER TR"}},
    });
}

// Firebird refuses to drop an object that others still depend on, and here F and the package body
// use P while G reads V. So the functions are first altered to let go and the package body is
// dropped, then V and P can go, and the emptied functions and the package header follow.
TEST(WriterRoundTrip, RoutinesThatGoLetGoOfWhatGoesWithThem) {
    const std::string table = "CREATE TABLE T (ID INTEGER)";
    // The closing "DROP FUNCTION" carries no name, so it fits whichever of F and G is dropped
    // first.
    RunCases({{"target-only routines calling a target-only procedure and reading a target-only view",
               {table},
               {table, "CREATE PROCEDURE P RETURNS (N INTEGER) AS BEGIN N = 1; SUSPEND; END",
                "CREATE VIEW V AS SELECT ID FROM T",
                "CREATE FUNCTION F RETURNS INTEGER AS BEGIN RETURN (SELECT N FROM P); END",
                "CREATE FUNCTION G RETURNS INTEGER AS BEGIN RETURN (SELECT COUNT(*) FROM V); END",
                "CREATE PACKAGE PK AS BEGIN FUNCTION H RETURNS INTEGER; END",
                "CREATE PACKAGE BODY PK AS BEGIN FUNCTION H RETURNS INTEGER AS BEGIN RETURN (SELECT N FROM P); END END"},
               {},
               {"ALTER FUNCTION F", "ALTER FUNCTION G", "DROP PACKAGE BODY PK", "DROP VIEW V", "DROP PROCEDURE P",
                "DROP PACKAGE PK", "DROP FUNCTION"}}});
}

// V1 selects from P, V2 from V1 and V3 from V2, so the procedure's body must be in place before
// the first of them, not just before the view that names P directly.
TEST(WriterRoundTrip, ProcedureGetsItsBodyBeforeNewViewsOverViewsOnIt) {
    const std::string table = "CREATE TABLE T (ID INTEGER)";
    const std::string proc = "CREATE PROCEDURE P RETURNS (N INTEGER) AS BEGIN FOR SELECT ID FROM T INTO :N DO SUSPEND; END";
    // Listed in dependency order, since they are run one by one to build the master. V3 also
    // renames the column, N to M.
    const std::vector<std::string> views = {"CREATE VIEW V1 AS SELECT N FROM P", "CREATE VIEW V2 AS SELECT N FROM V1",
                                            "CREATE VIEW V3 (M) AS SELECT N FROM V2"};
    std::vector<std::string> master = {table, proc};
    // The views go after the procedure they rest on, and the row comes last, when its table is
    // there.
    master.insert(master.end(), views.begin(), views.end());
    master.push_back("INSERT INTO T VALUES (1)");
    // "FOR SELECT ID" occurs only in the real body, so finding it ahead of CREATE VIEW V1 shows
    // that the ALTER carries the full body and not a stub. In the second case P exists on the
    // target with another body, so no CREATE PROCEDURE is expected.
    RunCases({
        {"a new procedure", master, {table, "INSERT INTO T VALUES (1)"}, {{"T", 1}},
         {"CREATE PROCEDURE P", "ALTER PROCEDURE P", "FOR SELECT ID", "CREATE VIEW V1", "CREATE VIEW V2",
          "CREATE VIEW V3"}},
        {"a changed procedure",
         master,
         {table, "CREATE PROCEDURE P RETURNS (N INTEGER) AS BEGIN N = 0; SUSPEND; END", "INSERT INTO T VALUES (1)"},
         {{"T", 1}},
         {"ALTER PROCEDURE P", "FOR SELECT ID", "CREATE VIEW V1", "CREATE VIEW V2", "CREATE VIEW V3"}},
    });
}

// Both columns pass through the temporary domain TMP$RECOLLATE: A changes only its character set
// and keeps its length of 10, while B changes from INTEGER to a UTF8 VARCHAR. The target's row
// must survive with its values converted, 12 becoming '12'.
TEST(WriterRoundTrip, ColumnTakesANewCharacterSet) {
    RunCases({{"WIN1251 to UTF8, INTEGER to VARCHAR",
               {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, A VARCHAR(10) CHARACTER SET UTF8, "
                "B VARCHAR(12) CHARACTER SET UTF8)",
                "INSERT INTO T VALUES (1, 'abc', '12')"},
               {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, A VARCHAR(10) CHARACTER SET WIN1251, B INTEGER)",
                "INSERT INTO T VALUES (1, 'abc', 12)"},
               {{"T", 1}},
               {"CREATE DOMAIN TMP$RECOLLATE AS VARCHAR(10)", "ALTER TABLE T ALTER COLUMN A TYPE TMP$RECOLLATE",
                "ALTER TABLE T ALTER COLUMN B TYPE TMP$RECOLLATE"}}});
}

// DATE in dialect 1 holds a time of day as well, which dialect 3 calls TIMESTAMP. The two
// spellings of column D are therefore one type, and comparing them must give no ALTER COLUMN.
TEST(WriterRoundTrip, Dialect1DateIsTheTimestampOfDialect3) {
    const std::string d1 = "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, D DATE)";
    const std::string d3 = "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, D TIMESTAMP)";
    // The time part is what a dialect 3 DATE would lose.
    const std::string row = "INSERT INTO T (ID, D) VALUES (1, '2020-01-02 10:11:12')";
    // Objects only the master has, covering the places a date type can stand: a domain, a column
    // typed by the domain, a plain column, and a procedure's input and output parameters.
    const std::vector<std::string> newOnes = {
        "CREATE DOMAIN DM AS DATE", "CREATE TABLE N (ID INTEGER, W DM, W2 DATE)",
        "CREATE PROCEDURE P (X DATE) RETURNS (Y DATE) AS BEGIN Y = X; SUSPEND; END"};
    // Gives the master's statements: the table, then the new objects with DATE respelled as the
    // dialect needs. The row isn't among them, so only the target holds it.
    auto with = [&newOnes](const std::string& table, const std::string& date) {
        std::vector<std::string> r = {table};
        for (const std::string& s : newOnes) {
            std::string t = s;
            // The search goes on past the text just put in. With date equal to "DATE", starting
            // again at the same place would find the new word forever. With "TIMESTAMP", "CREATE
            // DOMAIN DM AS DATE" matches at 20 and the next search starts at 29, the end of the
            // string.
            for (std::size_t at = t.find("DATE"); at != std::string::npos; at = t.find("DATE", at + date.size()))
                t.replace(at, 4, date);
            r.push_back(t);
        }
        return r;
    };
    // The script must spell the type TIMESTAMP throughout, so "DATE" stands among the pieces it
    // must not contain.
    Case toDialect3{"a dialect 1 master, a dialect 3 target", with(d1, "DATE"), {d3, row}, {{"T", 1}},
                    {"CREATE DOMAIN DM AS TIMESTAMP", "Y TIMESTAMP"}, {"DATE", "ALTER COLUMN"}};
    toDialect3.masterDb = Dialect1();
    toDialect3.isqlEqual = false;
    // A dialect 1 target is given TIMESTAMP as well, a word that means the same in both dialects.
    Case toDialect1{"a dialect 3 master, a dialect 1 target", with(d3, "TIMESTAMP"), {d1, row}, {{"T", 1}},
                    {"CREATE DOMAIN DM AS TIMESTAMP"}, {"DATE", "ALTER COLUMN"}};
    toDialect1.targetDb = Dialect1();
    toDialect1.isqlEqual = false;
    RunCases({toDialect3, toDialect1});
}

// Z1 needs the view VR, so it can't be made together with T before that view exists. A column
// added later lands at the end of the table, and has to be moved back to its place, second after
// X.
TEST(WriterRoundTrip, NewTableKeepsItsColumnOrderPastComputedColumnsAddedLater) {
    const std::string rates = "CREATE TABLE R (ID INTEGER, RATE INTEGER, TWICE COMPUTED BY (RATE * 2))";
    // R is the same on both sides, while VR and T are new. Z2 leans on TWICE, itself a computed
    // column, and Z3 on T's own X only.
    RunCases({{"computed columns over a new view and over another table's computed column, the last one plain",
               {rates, "CREATE VIEW VR (N) AS SELECT COUNT(*) FROM R",
                "CREATE TABLE T (X INTEGER, Z1 COMPUTED BY ((SELECT N FROM VR)), Y INTEGER, "
                "Z2 COMPUTED BY ((SELECT MAX(TWICE) FROM R)), Z3 COMPUTED BY (X + 1))"},
               {rates},
               {},
               {"ALTER TABLE T ALTER COLUMN Z1 POSITION 2"}}});
}

// A default of NULL must not be taken for no default at all, and the "=" form must not turn into
// DEFAULT or the other way round.
TEST(WriterRoundTrip, ParameterDefaultsKeepTheirForm) {
    RunCases({{"DEFAULT NULL and = NULL",
               {"CREATE PROCEDURE P (X INTEGER DEFAULT NULL, Y INTEGER = NULL, Z INTEGER DEFAULT 1) AS BEGIN END"},
               {},
               {},
               {"X INTEGER DEFAULT NULL", "Y INTEGER = NULL", "Z INTEGER DEFAULT 1"}}});
}

// Describe mode (uvac_CompareMetadata's): the database's and a collation's descriptions, added,
// changed and removed, reach the target through tarnwick-run (isql-fb has no DESCRIBE).
TEST(WriterRoundTrip, DescribeModeWritesDatabaseAndCollationDescriptions) {
    // The collation is on both sides in each row, so the descriptions are the only difference.
    const std::string collation = "CREATE COLLATION C_CI FOR UTF8 FROM UNICODE CASE INSENSITIVE";
    struct Row {
        const char* what;
        std::vector<std::string> master, target;
    } rows[] = {
        {"added", {collation, "COMMENT ON DATABASE IS 'db'", "COMMENT ON COLLATION C_CI IS 'c'"}, {collation}},
        {"changed",
         {collation, "COMMENT ON DATABASE IS 'db'", "COMMENT ON COLLATION C_CI IS 'c'"},
         {collation, "COMMENT ON DATABASE IS 'old'", "COMMENT ON COLLATION C_CI IS 'old'"}},
        {"removed", {collation}, {collation, "COMMENT ON DATABASE IS 'db'", "COMMENT ON COLLATION C_CI IS 'c'"}},
    };
    const auto describe = [](TDBComparer& c) {
        c.IBServerOptions.IBCompareOptions.UpdateDescriptionMode = TUpdateDescriptionMode::udDescribe;
    };
    // Each row builds its own pair of databases, compares them, runs the script on the target and
    // compares again.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fbapi::TempDatabase m, t;
        TDBStructure ms, ts;
        BuildAndRead(m, t, row.master, row.target, ms, ts);
        const Result r = Compare(ms, ts, st_Firebird_30, describe);
        // The search stops at IS, so it holds for a removed description too, where the statement
        // must still be written to clear the old text.
        EXPECT_NE(r.script.find("COMMENT ON DATABASE IS"), std::string::npos) << r.script;
        EXPECT_NE(r.script.find("COMMENT ON COLLATION C_CI IS"), std::string::npos) << r.script;
        const std::string file = t.folder() + "/describe.sql";
        WriteFile(file, r.script);
        // The test lets go of the target while another process changes it. It attaches again
        // before the ASSERT, which leaves the function on failure, so t is attached on that path
        // too.
        t.db().detach();
        const Ran run = Command(std::string(TARNWICK_RUN) + " -c 'db_name=" + t.path() +
                                ";user_name=SYSDBA;lc_ctype=UTF8' '" + file + "'");
        t.db() = t.attach();
        ASSERT_EQ(run.code, 0) << run.output << r.script;
        // Both databases are read into new structures, so the second comparison sees what they
        // hold now and nothing left from the first.
        TDBStructure ms2, ts2;
        ReadDatabase(m, ms2);
        ReadDatabase(t, ts2);
        const Result again = Compare(ms2, ts2, st_Firebird_30, describe);
        EXPECT_EQ(Body(again), "") << r.script << again.script;
    }
}

// A script as written by hand: its introduced literals compare equal to the hexadecimal form the
// server keeps, and an unnamed constraint that goes is named by the server's name.
TEST(WriterRoundTrip, HandWrittenIntroducedLiteralsAndUnnamedConstraints) {
    // The master is this text alone, with no database behind it, so its literals stay as typed. It
    // lacks the target's CHECK, which makes that constraint the one that goes.
    const std::string script =
        "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(10) DEFAULT _UTF8 'x');\n"
        "CREATE VIEW V AS SELECT ID, S || _UTF8 '!' AS S2 FROM T;\n"
        "SET TERM ^ ;\n"
        "CREATE PROCEDURE P RETURNS (R VARCHAR(10)) AS BEGIN R = _UTF8 'x'; SUSPEND; END^\n"
        "SET TERM ; ^\n";
    fbapi::TempDatabase t;
    t.execute("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(10) DEFAULT _UTF8 'x', CHECK (ID > 0))");
    t.execute("CREATE VIEW V AS SELECT ID, S || _UTF8 '!' AS S2 FROM T");
    t.execute("CREATE PROCEDURE P RETURNS (R VARCHAR(10)) AS BEGIN R = _UTF8 'x'; SUSPEND; END");
    TDBStructure ms, ts;
    ReadScript(script, ms);
    ReadDatabase(t, ts);
    const Result r = Compare(ms, ts);
    // The server names such a constraint INTEG_ and a number. The next check has two spaces before
    // the bracket, which is how the comment would look with an empty name.
    EXPECT_NE(r.script.find("/* Drop: INTEG_"), std::string::npos) << r.script;
    EXPECT_EQ(r.script.find("/* Drop:  ("), std::string::npos) << r.script;
    // P and V differ from the target only in how the literals are kept, so neither may appear in
    // the script.
    EXPECT_EQ(r.script.find("PROCEDURE P"), std::string::npos) << r.script;
    EXPECT_EQ(r.script.find("VIEW V"), std::string::npos) << r.script;
    // Without a script that ran, the second comparison would tell nothing, so the test stops here.
    ASSERT_TRUE(ApplyScript(t, r));
    TDBStructure ms2, ts2;
    ReadScript(script, ms2);
    ReadDatabase(t, ts2);
    EXPECT_EQ(Body(Compare(ms2, ts2)), "");
}

}  // namespace
}  // namespace tarnwick::dbc

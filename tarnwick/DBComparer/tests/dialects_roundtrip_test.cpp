// Two sides of different SQL dialects (round_trip.h, both master modes): names are quoted as the
// target needs them and compared as names, a dialect 1 master's "..." strings in bodies reach a
// dialect 3 target as literals, a type dialect 1 lacks is left to it where the server derived it, and
// what a dialect 1 target cannot hold of a dialect 3 master is named as not supported, never written.
#include "tarnwick/DBComparer/tests/round_trip.h"

#include <algorithm>
#include <deque>
#include <filesystem>

#include "tarnwick/DBComparer/dialect_texts.h"

namespace tarnwick::dbc {
namespace {

using namespace testing;

// Each row is one call of TextForDialect: a text, the dialect it is written in, the dialect it
// must be valid in, and the exact text expected back. A null expected text means the function must
// return an empty optional rather than a changed or half-changed text.
TEST(DialectTexts, StringsAndNamesBetweenDialects) {
    struct Row {
        const char* text;
        int from, to;
        const char* expected;  // nullptr: no form in the target's dialect
    };
    // In dialect 1 double quotes delimit a string, in dialect 3 a name. From 1 to 3 the second row
    // unescapes the doubled quotes and doubles the apostrophe: the value it's "so" comes out as
    // 'it''s "so"'. Comments and single-quoted literals pass through, so only "e" changes in the
    // third row. From 3 to 1 the quotes can go where the bare word means the same name: KEY can,
    // but Low would fold to LOW and ORDER is reserved, so neither has a form.
    const Row rows[] = {
        {"WHERE NAME <> \"x\"", 1, 3, "WHERE NAME <> 'x'"},
        {"S = \"it's \"\"so\"\"\"", 1, 3, "S = 'it''s \"so\"'"},
        {"/* \"a\" */ 'b\"c' -- \"d\"\n\"e\"", 1, 3, "/* \"a\" */ 'b\"c' -- \"d\"\n'e'"},
        {"SELECT \"KEY\", \"LENGTH\" FROM T", 3, 1, "SELECT KEY, LENGTH FROM T"},
        {"SELECT \"Low\" FROM T", 3, 1, nullptr},
        {"SELECT \"ORDER\" FROM T", 3, 1, nullptr},
        {"SELECT \"KEY\" FROM T", 3, 3, "SELECT \"KEY\" FROM T"},
        {"'\"x\"'", 1, 3, "'\"x\"'"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        const std::optional<std::string> got = TextForDialect(r.text, r.from, r.to);
        if (!r.expected) {
            // The streamed *got is evaluated only when the expectation fails, which is when got
            // holds a value, so an empty optional is not dereferenced here.
            EXPECT_FALSE(got.has_value()) << *got;
        } else {
            // An ASSERT, since the next line dereferences got. It leaves the whole test, so the
            // rows after a failing one are not run.
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(*got, r.expected);
        }
    }
}

// Non-reserved words as columns, with indices, keys, a check and a view naming them.
std::vector<std::string> WordsSchema(bool dialect3) {
    // Dialect 3 states them quoted, as a cautious writer does; dialect 1 cannot.
    auto q = [dialect3](const char* name) { return dialect3 ? "\"" + std::string(name) + "\"" : std::string(name); };
    // The order matters on execution: T with its unique key on KEY must exist before C can
    // reference that column, and before the indices, the view and the row. The same list is built
    // for both dialects and differs just in the quotes q adds, for example "KEY" INTEGER against
    // KEY INTEGER.
    return {
        "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, " + q("KEY") + " INTEGER, " + q("LENGTH") +
            " INTEGER, " + q("COMPUTED") + " INTEGER, " + q("ASCENDING") + " INTEGER, " + q("DESCENDING") +
            " INTEGER, " + q("CONTAINING") + " VARCHAR(10), CONSTRAINT UQ_T UNIQUE (" + q("KEY") + "), " +
            "CONSTRAINT CK_T CHECK (" + q("LENGTH") + " >= 0))",
        "CREATE INDEX IX_T_WORDS ON T (" + q("COMPUTED") + ", " + q("ASCENDING") + ")",
        "CREATE DESCENDING INDEX IX_T_DESC ON T (" + q("DESCENDING") + ")",
        "CREATE TABLE C (ID INTEGER NOT NULL PRIMARY KEY, " + q("KEY") + " INTEGER, CONSTRAINT FK_C FOREIGN KEY (" +
            q("KEY") + ") REFERENCES T (" + q("KEY") + "))",
        "CREATE VIEW V AS SELECT ID, " + q("KEY") + ", " + q("LENGTH") + ", " + q("CONTAINING") + " FROM T WHERE " +
            q("CONTAINING") + " IS NOT NULL",
        "INSERT INTO T (ID, " + q("KEY") + ", " + q("CONTAINING") + ") VALUES (1, 10, 'a')",
    };
}

TEST(DialectsRoundTrip, NonReservedWordsAsNamesConvergeInEveryDialectPair) {
    // The target of the second kind of case: T has its key column and one row, so the words must
    // arrive by ALTER TABLE and the row must survive.
    const std::vector<std::string> kept = {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)",
                                           "INSERT INTO T (ID) VALUES (1)"};
    std::vector<Case> cases;
    // The cases take their titles as c_str() pointers into these strings. A deque leaves its
    // elements where they are on push_back; a vector could move them when it grows, and the
    // pointers to short strings would dangle. The deque must also outlive RunCases.
    std::deque<std::string> names;  // the cases' titles
    // Master dialect first, target dialect second. The master's schema is quoted only when from is
    // 3, and the expected names depend only on to.
    for (const auto& [from, to] : std::vector<std::pair<int, int>>{{1, 1}, {1, 3}, {3, 1}}) {
        const std::string pair = std::to_string(from) + ":" + std::to_string(to);
        // The empty target gets the whole schema as new objects; grows starts from kept and names
        // T with its one row as data to be found afterwards.
        Case empty{"", WordsSchema(from == 3), {}};
        Case grows{"", WordsSchema(from == 3), kept, {{"T", 1}}};
        // A dialect 1 target takes the names bare; a dialect 3 one as the server's words want them.
        if (to == 1) empty.absent = grows.absent = {"\"KEY\"", "\"LENGTH\"", "\"DESCENDING\""};
        else grows.written = {"ALTER TABLE T ADD \"KEY\" INTEGER"};
        // Both cases are completed in place through pointers, because push_back below copies them
        // and a later change would not reach the copy. Only the 1:1 pair asks for equal isql
        // output: across dialects the same schema is not expected to extract to the same text.
        for (Case* c : {&empty, &grows}) {
            if (from == 1) c->masterDb = Dialect1();
            if (to == 1) c->targetDb = Dialect1();
            c->isqlEqual = from == to;
        }
        names.push_back("dialect " + pair + ", an empty target");
        empty.what = names.back().c_str();
        cases.push_back(empty);
        names.push_back("dialect " + pair + ", a kept table gains the columns");
        grows.what = names.back().c_str();
        cases.push_back(grows);
    }
    RunCases(cases);
}

TEST(DialectsRoundTrip, Dialect1StringsInBodiesReachDialect3AsLiterals) {
    // Every literal a body or check needs is in double quotes, which only a dialect 1 database
    // accepts as a string. The procedure's "it's" holds an apostrophe, so a mere swap of the quote
    // characters would give a broken literal.
    const std::vector<std::string> schema = {
        "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), CONSTRAINT CK_NAME CHECK (NAME <> \"bad\"))",
        "CREATE VIEW VN AS SELECT ID, NAME FROM T WHERE NAME <> \"x\"",
        "CREATE PROCEDURE P RETURNS (S VARCHAR(20)) AS BEGIN S = \"it's\"; SUSPEND; END",
        "CREATE TRIGGER TR FOR T BEFORE INSERT AS BEGIN IF (NEW.NAME IS NULL) THEN NEW.NAME = \"none\"; END",
        "INSERT INTO T (ID, NAME) VALUES (1, 'a')"};
    // The target already has T with NAME and a row, but no check, view, procedure or trigger, so
    // each of the four bodies has to be written by the script. The last list holds the converted
    // texts: "it's" must appear as 'it''s', with its apostrophe doubled.
    Case toDialect3{"a dialect 1 master, a dialect 3 target",
                    schema,
                    {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))", "INSERT INTO T (ID) VALUES (1)"},
                    {{"T", 1}},
                    {"WHERE NAME <> 'x'", "CHECK (NAME <> 'bad')", "S = 'it''s'", "NEW.NAME = 'none'"}};
    toDialect3.masterDb = Dialect1();
    toDialect3.isqlEqual = false;
    // The counterpart on an empty target: with dialect 1 on both sides the view's "x" must stay
    // double-quoted, so the conversion may not run when the dialects agree.
    Case sameDialect{"both dialect 1", schema, {}, {}, {"WHERE NAME <> \"x\""}};
    sameDialect.masterDb = sameDialect.targetDb = Dialect1();
    sameDialect.isqlEqual = false;  // the check's source is written single-quoted on a new table
    RunCases({toDialect3, sameDialect});
}

// A computed column whose type the master's server derived (BIGINT of dialect 3's INTEGER + 1) is
// left to a dialect 1 target to derive, and the two then compare equal.
TEST(DialectsRoundTrip, DerivedBigintOfAComputedColumnIsLeftToADialect1Target) {
    // The last two lists are texts the script must contain and must not contain. The master's
    // server gives ID + 1 the type BIGINT, yet the statement must carry just the expression, and
    // BIGINT may not turn up at all.
    Case c{"ID + 1 onto dialect 1",
           {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, C COMPUTED BY (ID + 1))", "INSERT INTO T (ID) VALUES (1)"},
           {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)", "INSERT INTO T (ID) VALUES (1)"},
           {{"T", 1}},
           {"ALTER TABLE T ADD C COMPUTED BY (ID + 1)"},
           {"BIGINT"}};
    c.targetDb = Dialect1();
    c.isqlEqual = false;
    RunCases({c});
}

// A type a master script states, which the dialect 1 target cannot hold, is named as not
// supported; the rest of the table is made.
TEST(DialectsRoundTrip, StatedBigintOfAComputedColumnIsNotSupportedOnDialect1) {
    fbapi::TempDatabase t(Dialect1());
    t.execute("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)");
    // The master is a script and not a database, as the point is a type its author wrote down. The
    // column N beside it shows that leaving C out does not hold back the rest of T.
    const std::string master = "SET SQL DIALECT 3;\nCREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, "
                               "C BIGINT COMPUTED BY (ID + 1), N INTEGER);\n";
    // Both runs use the same target database, but read master and target into new structures. The
    // first applies its script; the second sees T with N added and C still missing, so it must
    // repeat the one message and have nothing to write.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run ? "compared again" : "first comparison");
        TDBStructure ms, ts;
        ReadScript(master, ms);
        ReadDatabase(t, ts);
        std::vector<std::string> errors;
        // The callback gets the comparer that Compare uses, which is where the message handler is
        // attached. It collects into errors by reference, so the vector has to outlive the call.
        const Result r = Compare(ms, ts, st_Firebird_30, [&errors](TDBComparer& cmp) {
            cmp.OnErrorMessage = [&errors](const std::string& e) { errors.push_back(e); };
        });
        // Exactly one message is allowed, and the ASSERT also guards the index in the next check.
        ASSERT_EQ(errors.size(), 1u) << r.script;
        EXPECT_EQ(errors[0], "Computed column T.C BIGINT in SQL dialect 1: not supported by DDL, left as it is");
        // The search is for BIGINT COMPUTED, the form of a column definition, because the word
        // BIGINT alone also belongs to the message about the column, which the script may carry as
        // a comment.
        EXPECT_EQ(r.script.find("BIGINT COMPUTED"), std::string::npos) << r.script;
        if (run == 0) {
            EXPECT_NE(r.script.find("ALTER TABLE T ADD N INTEGER"), std::string::npos) << r.script;
            // Without an applied script the second run would compare against an unchanged target,
            // so a failure ends the test here.
            ASSERT_TRUE(ApplyScript(t, r));
        } else {
            EXPECT_EQ(Body(r), "") << r.script;
        }
    }
}

// A dialect 3 master against a dialect 1 target (both master modes): what the target cannot hold
// (BIGINT, TIME, dialect 3's DATE, a NUMERIC kept in a BIGINT, CURRENT_DATE, quoted names) and what
// uses it is named as not supported and never written (a column the target has stays as it is
// there, and what reads it is made); the rest is made, the script applies whole
// by tarnwick-run and by isql-fb -b, and a second comparison names the same and writes nothing.
struct Dialect1Run {
    Result result;
    // The messages in the order the comparer raised them. The round trip compares this vector as a
    // whole between two comparisons, so order and repeats count.
    std::vector<std::string> notes;
};

Dialect1Run CompareNoting(TDBStructure& ms, TDBStructure& ts, TUpdateDescriptionMode descriptions) {
    Dialect1Run run;
    // The handler writes to run.notes while Compare is still working, and run.result is assigned
    // when it returns. The description form is set in the same callback because it is an option of
    // the comparer, not of either structure.
    run.result = Compare(ms, ts, st_Firebird_30, [&run, descriptions](TDBComparer& cmp) {
        cmp.IBServerOptions.IBCompareOptions.UpdateDescriptionMode = descriptions;
        cmp.OnErrorMessage = [&run](const std::string& e) { run.notes.push_back(e); };
    });
    return run;
}

// How the script reaches the target: as a file by tarnwick-run and by isql-fb -b (ApplyScript), by
// tarnwick-run alone (the DESCRIBE form is no isql-fb statement), or by the comparer's own executor.
enum class Apply { Both, TarnwickRun, Executor };

// Applies the script in the way asked for and reports any failure itself, so a caller needs only
// the result to decide whether to go on. In the two ways handled here the test's own attachment is
// closed while another process or connection changes the database.
bool ApplyBy(Apply how, fbapi::TempDatabase& t, const Result& r) {
    if (how == Apply::Both) return ApplyScript(t, r);
    t.db().detach();
    bool ok = true;
    if (how == Apply::TarnwickRun) {
        const std::filesystem::path file = std::filesystem::path(t.folder()) / "script.sql";
        WriteFile(file, r.script);
        // The connection text is in single quotes because its semicolons would otherwise separate
        // commands in a shell. It states dialect 1 explicitly, to match the database the script
        // was written for.
        const Ran run = Command(std::string(TARNWICK_RUN) + " -c 'db_name=" + t.path() +
                                ";user_name=SYSDBA;lc_ctype=UTF8;sql_dialect=1' '" + file.string() + "'");
        ok = run.code == 0;
        EXPECT_TRUE(ok) << run.output << "\nscript:\n" << r.script;
    } else {
        // The script goes to the executor as text, with no file between, and runs over a
        // connection of its own made from the database's parameters.
        TIBSQLExec x;
        x.LoadScript(r.script);
        TDBCConnection conn(t.params());
        x.DBCConnection = &conn;
        ok = x.Execute();
        // Every message counts as a test failure, even if Execute returned true, so a statement
        // that was skipped with a message cannot pass unnoticed.
        for (const auto& m : x.Messages.Items()) ADD_FAILURE() << m.Text << "\nscript:\n" << r.script;
    }
    // Reached after success and failure alike, so t is attached again when the caller next uses
    // it, and the new attachment reads the changed metadata.
    t.db() = t.attach();
    return ok;
}

// Runs one full cycle: build both databases, compare, check messages and script, apply, read both
// sides again, compare again. The notes are given without their common ending, which is added
// here. Each target schema must put exactly one row into T, as the last check counts it.
void Dialect1TargetRoundTrip(MasterMode mode, const std::vector<std::string>& master,
                             const std::vector<std::string>& target, const std::vector<std::string>& notes,
                             const std::vector<std::string>& written, const std::vector<std::string>& absent,
                             TUpdateDescriptionMode descriptions = TUpdateDescriptionMode::udComment,
                             Apply how = Apply::Both) {
    fbapi::TempDatabase m, t(Dialect1());
    for (const auto& s : master) m.execute(s);
    for (const auto& s : target) t.execute(s);
    // Extracted once and in both modes, though only the script mode reads it. Both comparisons
    // then parse the same master text.
    const std::string masterDdl = IsqlExtract(m);
    auto read = [&](TDBStructure& ms, TDBStructure& ts) {
        if (mode == MasterMode::Database) ReadDatabase(m, ms);
        else ReadScript(masterDdl, ms);
        ReadDatabase(t, ts);
    };
    TDBStructure ms, ts;
    read(ms, ts);
    const Dialect1Run first = CompareNoting(ms, ts, descriptions);
    const std::string& script = first.result.script;
    // Each expected note must reach the message handler and also stand in the script as a comment.
    // This is a check for presence: further notes do not fail it, so a list need not be complete.
    for (const std::string& n : notes) {
        EXPECT_NE(std::find(first.notes.begin(), first.notes.end(), n + ": not supported by DDL, left as it is"),
                  first.notes.end())
            << n << "\n" << script;
        EXPECT_NE(script.find("/* " + n + ": not supported by DDL, left as it is */"), std::string::npos) << n;
    }
    // These are searched in the whole script, comments included, while the absent texts below are
    // searched in its body. BIGINT can therefore be demanded in a note and forbidden in a
    // statement of the same script.
    for (const std::string& w : written) EXPECT_NE(script.find(w), std::string::npos) << w << "\n" << script;
    // What is left out is only named, in the notes' comments.
    const std::string body = Body(first.result);
    for (const std::string& a : absent) EXPECT_EQ(body.find(a), std::string::npos) << a << "\n" << script;
    // ApplyBy has left the target in an unknown state if it failed, and a second comparison would
    // only add misleading failures.
    if (!ApplyBy(how, t, first.result)) return;
    // New structures, so that nothing the first comparison did to ms and ts can hide a difference.
    TDBStructure ms2, ts2;
    read(ms2, ts2);
    const Dialect1Run again = CompareNoting(ms2, ts2, descriptions);
    // An empty body shows that what was written now matches the master. Equal notes show that what
    // was left out is still seen as a difference and is not mistaken for something settled.
    EXPECT_EQ(Body(again.result), "") << "first:\n" << script << "\nsecond:\n" << again.result.script;
    EXPECT_EQ(again.notes, first.notes) << "first:\n" << script << "\nsecond:\n" << again.result.script;
    EXPECT_EQ(Count(t, "T"), 1);
}

TEST(DialectsRoundTrip, WhatADialect1TargetCannotHoldIsNamedNeverWritten) {
    // Most unsupported objects stand beside a similar one that can be made: D_BIG and D_OK,
    // NUMERIC(18,2) and NUMERIC(9,2), P_BIG and P_OK. The two sequences sit on the 32-bit limit:
    // 2147483647 is the largest signed value and must be written, 2147483648 is one more and must
    // be named.
    const std::vector<std::string> master = {
        "CREATE DOMAIN D_BIG AS BIGINT",
        "CREATE DOMAIN D_OK AS INTEGER",
        "CREATE DOMAIN D_DAY AS TIMESTAMP DEFAULT CURRENT_DATE",
        "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, B BIGINT, D DATE, TM TIME, N NUMERIC(18,2), "
        "N9 NUMERIC(9,2), TS TIMESTAMP, DB D_BIG, DOK D_OK, C COMPUTED BY (ID + 1), CD COMPUTED BY (CURRENT_DATE), "
        "\"Low\" INTEGER, \"KEY\" INTEGER, OK1 VARCHAR(10), DD D_DAY)",
        "CREATE INDEX IX_T_B ON T (B)",
        "CREATE INDEX IX_T_OK ON T (OK1)",
        "CREATE TABLE \"lower\" (ID INTEGER)",
        "CREATE TABLE T2 (B BIGINT, TM TIME)",
        "CREATE TABLE C1 (ID INTEGER NOT NULL PRIMARY KEY, TB BIGINT NOT NULL UNIQUE)",
        "CREATE TABLE C2 (ID INTEGER, R BIGINT REFERENCES C1 (TB))",
        "CREATE VIEW V_OK AS SELECT ID, OK1, \"KEY\" FROM T",
        "CREATE VIEW V_B AS SELECT ID, B FROM T",
        "CREATE VIEW V_LOW AS SELECT ID, \"Low\" FROM T",
        "CREATE VIEW V_LOWER AS SELECT ID FROM \"lower\"",
        "CREATE VIEW V_OVER AS SELECT ID FROM V_B",
        "CREATE VIEW V_TM AS SELECT ID, TM FROM T",
        "CREATE PROCEDURE P_TM RETURNS (R INTEGER) AS BEGIN SELECT COUNT(*) FROM T WHERE TM IS NULL INTO :R; SUSPEND; END",
        "CREATE TRIGGER TR_TM FOR T BEFORE UPDATE AS BEGIN NEW.TM = NULL; END",
        "ALTER TABLE T ADD CONSTRAINT CK_TM CHECK (TM IS NOT NULL OR ID > 0)",
        "CREATE PROCEDURE P_BIG (A BIGINT) AS BEGIN END",
        "CREATE PROCEDURE P_NUM (A NUMERIC(15,2)) AS BEGIN END",
        "CREATE PROCEDURE P_OK (A INTEGER) RETURNS (R INTEGER) AS BEGIN R = A; SUSPEND; END",
        "CREATE PROCEDURE P_CALL AS BEGIN EXECUTE PROCEDURE P_BIG(1); END",
        "CREATE PROCEDURE P_DATE RETURNS (R TIMESTAMP) AS BEGIN R = CURRENT_DATE; SUSPEND; END",
        "CREATE PROCEDURE P_VAR AS DECLARE V BIGINT; BEGIN V = 1; END",
        "CREATE FUNCTION F_BIG (A INTEGER) RETURNS BIGINT AS BEGIN RETURN A; END",
        "CREATE FUNCTION F_OK (A INTEGER) RETURNS INTEGER AS BEGIN RETURN A + 1; END",
        "CREATE TRIGGER TR_LOW FOR T BEFORE INSERT AS BEGIN NEW.\"Low\" = 1; END",
        "CREATE TRIGGER TR_OK FOR T BEFORE UPDATE AS BEGIN NEW.OK1 = 'x'; END",
        "CREATE GENERATOR \"g_low\"",
        "CREATE SEQUENCE G_FAR START WITH 2147483648",
        "CREATE SEQUENCE G_EDGE START WITH 2147483647",
        "CREATE EXCEPTION \"E low\" 'x'",
        "CREATE EXCEPTION E_OK 'y'",
        "GRANT EXECUTE ON PROCEDURE P_BIG TO PUBLIC",
        "GRANT SELECT ON V_OK TO PUBLIC",
        "GRANT UPDATE (TM, OK1) ON T TO PUBLIC",
        "COMMENT ON TABLE T IS 't'",
        "COMMENT ON COLUMN T.\"KEY\" IS 'k'",
        "COMMENT ON COLUMN T.B IS 'b'",
        "COMMENT ON PROCEDURE P_BIG IS 'p'",
        "INSERT INTO T (ID, OK1) VALUES (1, 'a')",
    };
    // B and D exist here in forms dialect 1 can hold, while TM does not exist at all. That
    // difference decides the fate of what reads them: V_B and IX_T_B can be made on the existing
    // INTEGER column B, but V_TM has no column to read.
    const std::vector<std::string> target = {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, B INTEGER, D DATE)",
                                             "INSERT INTO T (ID) VALUES (1)"};
    // Several notes follow from another one. C1.TB is a BIGINT, so its UNIQUE constraint goes, and
    // with it the foreign key of C2 that refers to it; P_BIG takes P_CALL and its own grant along.
    // T2 loses both its columns, and a table without columns cannot be created, so the note is for
    // the table.
    const std::vector<std::string> notes = {
        "Domain D_BIG BIGINT in SQL dialect 1",
        "Domain D_DAY: CURRENT_DATE in SQL dialect 1",
        "Column T.B BIGINT in SQL dialect 1",
        "Column T.D DATE in SQL dialect 1",
        "Column T.TM TIME in SQL dialect 1",
        "Column T.N NUMERIC(18,2) in SQL dialect 1",
        "Column T.DB: uses Domain D_BIG, which SQL dialect 1 cannot hold",
        "Computed column T.CD: CURRENT_DATE in SQL dialect 1",
        "Column T.\"Low\": a name SQL dialect 1 cannot hold",
        "Table \"lower\": a name SQL dialect 1 cannot hold",
        "Table T2: no column SQL dialect 1 can hold",
        "Column C1.TB BIGINT in SQL dialect 1",
        "Constraint UNIQUE (TB) on C1: uses Column C1.TB, which SQL dialect 1 cannot hold",
        "Constraint FOREIGN KEY (R) REFERENCES C1 (TB) on C2: uses Column C1.TB, which SQL dialect 1 cannot hold",
        "View V_LOW: a quoted name SQL dialect 1 cannot hold",
        "View V_LOWER: a quoted name SQL dialect 1 cannot hold",
        "Procedure P_BIG: parameter A BIGINT in SQL dialect 1",
        "Procedure P_NUM: parameter A NUMERIC(15,2) in SQL dialect 1",
        "Procedure P_CALL: uses Procedure P_BIG, which SQL dialect 1 cannot hold",
        "Procedure P_DATE: CURRENT_DATE in SQL dialect 1",
        "Procedure P_VAR: BIGINT in SQL dialect 1",
        "Function F_BIG: result BIGINT in SQL dialect 1",
        "View V_TM: uses Column T.TM, which SQL dialect 1 cannot hold",
        "Procedure P_TM: uses Column T.TM, which SQL dialect 1 cannot hold",
        "Trigger TR_TM: uses Column T.TM, which SQL dialect 1 cannot hold",
        "Constraint CK_TM: uses Column T.TM, which SQL dialect 1 cannot hold",
        "Trigger TR_LOW: a quoted name SQL dialect 1 cannot hold",
        "Generator \"g_low\": a name SQL dialect 1 cannot hold",
        "Generator G_FAR: START WITH 2147483648 in SQL dialect 1",
        "Exception \"E low\": a name SQL dialect 1 cannot hold",
        "Grant EXECUTE on P_BIG to PUBLIC: uses Procedure P_BIG, which SQL dialect 1 cannot hold",
        "Grant UPDATE on T to PUBLIC: uses Column T.TM, which SQL dialect 1 cannot hold",
    };
    // C is expected without a type, since its BIGINT was derived and not stated. V_OVER shows that
    // the dependency rule looks at what can be made: it reads V_B, which is written, so it is
    // written too.
    const std::vector<std::string> written = {
        "ALTER TABLE T ADD N9 NUMERIC(9,2)", "ALTER TABLE T ADD DOK D_OK", "ALTER TABLE T ADD KEY INTEGER",
        "ALTER TABLE T ADD C COMPUTED BY (ID + 1)", "CREATE INDEX IX_T_OK", "CREATE TABLE C1", "CREATE TABLE C2",
        "CREATE VIEW V_OK", "CREATE VIEW V_B", "CREATE VIEW V_OVER", "CREATE INDEX IX_T_B", "CREATE PROCEDURE P_OK", "CREATE FUNCTION F_OK", "CREATE TRIGGER TR_OK",
        "CREATE EXCEPTION E_OK", "CREATE GENERATOR G_EDGE START WITH 2147483647", "GRANT SELECT ON V_OK TO PUBLIC", "COMMENT ON COLUMN T.KEY IS", "COMMENT ON COLUMN T.B IS"};
    // The spaces in " TM " and "ADD D " keep the search from matching longer names, such as ADD
    // DOK for the column that must be added. REFERENCES can be forbidden outright because the only
    // foreign key is the one left out, and the last entry forbids any double quote in the body.
    const std::vector<std::string> absent = {
        "BIGINT", "CURRENT_DATE", "Low", "lower", "g_low", "E low", "D_BIG", "D_DAY", " TM ", "ADD D ",
        "NUMERIC(18", "NUMERIC(15", "P_BIG", "P_NUM", "P_CALL", "P_DATE",
        "P_VAR", "F_BIG", "G_FAR", "T2", "V_TM", "P_TM", "TR_TM", "CK_TM", "REFERENCES", "\""};
    // The helper creates its databases on each call, so the second mode starts from an unchanged
    // target.
    for (const MasterMode mode : {MasterMode::Database, MasterMode::IsqlScript}) {
        SCOPED_TRACE(mode == MasterMode::Database ? "database master" : "script master");
        Dialect1TargetRoundTrip(mode, master, target, notes, written, absent);
    }
}

// What the dialect 1 target has where the master's form cannot be held stays as the target has it,
// named where the script would have changed it; what the target can take is still changed.
TEST(DialectsRoundTrip, WhatADialect1TargetHasStaysWhereTheMasterCannotBeHeld) {
    const std::vector<std::string> master = {
        "CREATE DOMAIN D_BIG AS BIGINT",
        "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, B BIGINT, D DATE, N NUMERIC(15,2), DB D_BIG, OK2 INTEGER)",
        "CREATE VIEW V_D AS SELECT ID, CURRENT_DATE AS CD FROM T",
        "CREATE VIEW V_B AS SELECT ID, B, OK2 FROM T",
        "CREATE PROCEDURE P_BIG (A BIGINT) RETURNS (R BIGINT) AS BEGIN R = A * 2; SUSPEND; END",
        "CREATE PROCEDURE P_OK RETURNS (R INTEGER) AS BEGIN R = 2; SUSPEND; END",
        "CREATE FUNCTION F_BIG (A INTEGER) RETURNS BIGINT AS BEGIN RETURN A; END",
        "CREATE TRIGGER TR_X FOR T BEFORE INSERT AS BEGIN NEW.B = CAST(1 AS BIGINT); END",
        "CREATE EXCEPTION E_X 'new text'",
        "INSERT INTO T (ID) VALUES (1)",
    };
    // The same names as in the master, with definitions that differ. P_BIG returns A here and A *
    // 2 there, F_BIG returns A + 1 here and A there: real differences that must still be left
    // alone, because the master's form needs BIGINT.
    const std::vector<std::string> target = {
        "CREATE DOMAIN D_BIG AS INTEGER",
        "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, B INTEGER, D DATE, N NUMERIC(15,2), DB D_BIG)",
        "CREATE VIEW V_D AS SELECT ID FROM T",
        "CREATE VIEW V_B AS SELECT ID, B FROM T",
        "CREATE PROCEDURE P_BIG (A INTEGER) RETURNS (R INTEGER) AS BEGIN R = A; SUSPEND; END",
        "CREATE PROCEDURE P_OK RETURNS (R INTEGER) AS BEGIN R = 1; SUSPEND; END",
        "CREATE FUNCTION F_BIG (A INTEGER) RETURNS INTEGER AS BEGIN RETURN A + 1; END",
        "CREATE TRIGGER TR_X FOR T BEFORE INSERT AS BEGIN NEW.B = 1; END",
        "CREATE EXCEPTION E_X 'old text'",
        "INSERT INTO T (ID) VALUES (1)",
    };
    const std::vector<std::string> notes = {
        "Domain D_BIG BIGINT in SQL dialect 1",
        "Column T.B BIGINT in SQL dialect 1",
        "Column T.D DATE in SQL dialect 1",
        "View V_D: CURRENT_DATE in SQL dialect 1",
        "Procedure P_BIG: parameter A BIGINT in SQL dialect 1",
        "Function F_BIG: result BIGINT in SQL dialect 1",
        "Trigger TR_X: BIGINT in SQL dialect 1",
    };
    // V_B is rewritten to gain OK2, although the master's B is a BIGINT, since the target has a B
    // to select. OK2 has to be added to T before that view can be created.
    const std::vector<std::string> written = {"ALTER TABLE T ADD OK2 INTEGER", "CREATE VIEW V_B", "R = 2",
                                              "ALTER EXCEPTION E_X 'new text'"};
    // NUMERIC is forbidden as a whole: column N is declared NUMERIC(15,2) on both sides, so it
    // gives no reason for a statement even if the two dialects store it differently.
    const std::vector<std::string> absent = {"BIGINT", "CURRENT_DATE", "ALTER COLUMN", "ALTER DOMAIN", "NUMERIC",
                                             "CREATE VIEW V_D", "P_BIG", "F_BIG", "TR_X"};
    for (const MasterMode mode : {MasterMode::Database, MasterMode::IsqlScript}) {
        SCOPED_TRACE(mode == MasterMode::Database ? "database master" : "script master");
        Dialect1TargetRoundTrip(mode, master, target, notes, written, absent);
    }
}

// Descriptions on a dialect 1 target quote as dialect 1 does, in either form the comparer writes.
TEST(DialectsRoundTrip, DescriptionsOnADialect1TargetNameAsItNeeds) {
    // KEY and LENGTH are non-reserved and can be written bare, as a column or a parameter.
    // POSITION as a view name cannot, so the view is left out, and the descriptions of the view
    // and its column have nothing to attach to.
    const std::vector<std::string> master = {
        "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, \"KEY\" INTEGER, \"LENGTH\" INTEGER)",
        "CREATE VIEW \"POSITION\" AS SELECT ID, \"KEY\" FROM T",
        "CREATE PROCEDURE P (\"KEY\" INTEGER) AS BEGIN END",
        "COMMENT ON TABLE T IS 't'", "COMMENT ON COLUMN T.\"KEY\" IS 'k'", "COMMENT ON COLUMN T.\"LENGTH\" IS 'l'",
        "COMMENT ON VIEW \"POSITION\" IS 'v'", "COMMENT ON COLUMN \"POSITION\".\"KEY\" IS 'vk'",
        "COMMENT ON PARAMETER P.\"KEY\" IS 'pk'", "INSERT INTO T (ID) VALUES (1)"};
    // KEY exists but LENGTH and the procedure P do not, so the descriptions cover an object
    // already there as well as ones the same script must create first.
    const std::vector<std::string> target = {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, KEY INTEGER)",
                                             "INSERT INTO T (ID) VALUES (1)"};
    const std::vector<std::string> notes = {"View \"POSITION\": a name SQL dialect 1 cannot hold"};
    struct Way {
        const char* what;
        TUpdateDescriptionMode form;
        Apply how;
        std::vector<std::string> written;
    };
    // Each way pairs a description form with a means of applying it. DESCRIBE is tried twice,
    // through the command-line tool and through the executor in this process, and both must expect
    // the same texts.
    const Way ways[] = {
        {"COMMENT ON", TUpdateDescriptionMode::udComment, Apply::Both,
         {"COMMENT ON COLUMN T.KEY IS", "COMMENT ON COLUMN T.LENGTH IS", "COMMENT ON PARAMETER P.KEY IS"}},
        {"DESCRIBE by tarnwick-run", TUpdateDescriptionMode::udDescribe, Apply::TarnwickRun,
         {"DESCRIBE FIELD KEY TABLE T", "DESCRIBE FIELD LENGTH TABLE T", "DESCRIBE PARAMETER KEY PROCEDURE P"}},
        {"DESCRIBE by the comparer's executor", TUpdateDescriptionMode::udDescribe, Apply::Executor,
         {"DESCRIBE FIELD KEY TABLE T", "DESCRIBE FIELD LENGTH TABLE T", "DESCRIBE PARAMETER KEY PROCEDURE P"}},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        for (const MasterMode mode : {MasterMode::Database, MasterMode::IsqlScript}) {
            SCOPED_TRACE(mode == MasterMode::Database ? "database master" : "script master");
            // The single absent text is a double quote, so any quoted name left in a statement
            // fails, whichever form the descriptions take.
            Dialect1TargetRoundTrip(mode, master, target, notes, way.written, {"\""}, way.form, way.how);
        }
    }
}

// The comparison's server is every side's: a target read for another server (FB25 named, the
// database of ODS 12) quotes a grant's key as the master does, so equal grants match.
TEST(DialectsRoundTrip, OneServerQuotesBothSidesGrantKeys) {
    // ROW is a reserved word for Firebird 3.0 but not for 2.5, so whether it needs quotes depends
    // on the server version asked. Were each side to use its own version, the same grant would get
    // two different keys.
    const std::vector<std::string> schema = {"CREATE TABLE \"ROW\" (ID INTEGER)", "GRANT ALL ON \"ROW\" TO PUBLIC",
                                             "GRANT SELECT ON \"ROW\" TO BOB"};
    fbapi::TempDatabase m, t;
    TDBStructure ms, ts;
    BuildAndRead(m, t, schema, schema, ms, ts);
    // A fatal failure inside BuildAndRead returns from that helper alone, so the test has to ask
    // for it before using structures that may be half read.
    if (HasFatalFailure()) return;
    // The same two structures serve both rounds, with both versions set anew each time. The master
    // stays at 3.0; the second round, where the sides agree, is the control for the first.
    for (const TIBSQLServerVersionType named : {st_Firebird_25, st_Firebird_30}) {
        SCOPED_TRACE(named == st_Firebird_25 ? "FB25 named" : "FB30 named");
        ms.Objs.IBServerOptions.SQLServerVersion = st_Firebird_30;
        ts.Objs.IBServerOptions.SQLServerVersion = named;
        const Result r = Compare(ms, ts, st_Firebird_30);
        // An empty body means no grant was revoked or given again, which is what keys that failed
        // to match would lead to.
        EXPECT_EQ(Body(r), "") << r.script;
    }
}

}  // namespace
}  // namespace tarnwick::dbc

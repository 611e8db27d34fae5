// User collations and changed default collations of character sets: read alike from a database
// and from the script isql-fb -x writes of it, with what collates by them depending on them;
// compared (round_trip.h, both master modes): made before their users, dropped after them.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "fbapi/testing/temp_database.h"
#include "tarnwick/DBComparer/db_reader.h"
#include "tarnwick/DBComparer/dump.h"
#include "tarnwick/DBComparer/script_reader.h"
#include "tarnwick/DBComparer/tests/round_trip.h"
#include "tarnwick/DBComparer/tests/run_command.h"

namespace tarnwick::dbc {
namespace {

// The lines in which the pattern is found anywhere, in their original order, so that two results
// can be compared as whole vectors.
std::vector<std::string> Matching(const std::vector<std::string>& lines, const std::regex& re) {
    std::vector<std::string> r;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(r),
                 [&re](const std::string& l) { return std::regex_search(l, re); });
    return r;
}

// Searched for within a line, so it keeps not only the definitions but also the "DEPEND ... ->
// COLLATION ..." and "DESCRIPTION COLLATION ..." lines. The match is case-sensitive.
const std::regex kCollationLines("COLLATION|CHARACTER SET [A-Z0-9_]+ COLLATION");

// One database is read by two routes, directly and through its isql-fb extract. The two dumps are
// compared with each other and then with literal lines, since a mistake made alike on both routes
// would pass the first check.
TEST(Collations, ReadAlikeFromTheDatabaseAndItsExtract) {
    fbapi::TempDatabase db;
    // COLL_CI takes the external UNICODE and the next one the named UNICODE with NO PAD. Both are
    // expected in the dump as FROM EXTERNAL ('UNICODE') without PAD SPACE, so the two spellings
    // must come to one form.
    db.execute("CREATE COLLATION COLL_CI FOR UTF8 FROM EXTERNAL ('UNICODE') CASE INSENSITIVE");
    db.execute("CREATE COLLATION COLL_AI FOR UTF8 FROM UNICODE NO PAD CASE INSENSITIVE ACCENT INSENSITIVE "
               "'NUMERIC-SORT=1'");
    // No padding is given here, yet the expected line says PAD SPACE: it comes from the named base
    // PXW_INTL. The collation has to exist before the next statement can make it the default.
    db.execute("CREATE COLLATION W_CI FOR WIN1252 FROM PXW_INTL CASE INSENSITIVE");
    db.execute("ALTER CHARACTER SET WIN1252 SET DEFAULT COLLATION W_CI");
    db.execute("COMMENT ON COLLATION COLL_CI IS 'no case'");
    // The domain names no character set, so it takes the database's default, and that has to be
    // UTF8 for COLL_CI to fit.
    db.execute("CREATE DOMAIN DM_TEST VARCHAR(20) COLLATE COLL_CI");
    // AFAF is computed from AF, itself computed from C: C = 3 gives AF = 12 and AFAF = 24. The
    // extract therefore has to bring back both expressions, one resting on the other.
    db.execute("CREATE TABLE T1 (A VARCHAR(10) CHARACTER SET UTF8 COLLATE COLL_AI, B DM_TEST, C INTEGER, "
               "AF BIGINT COMPUTED BY (C * 4), AFAF BIGINT COMPUTED BY (AF * 2))");

    TDBStructure fromDb;
    {
        // The connection and the reader live only in this block, so they are gone before the
        // detach below leaves the file to isql-fb. The structure they fill is declared outside and
        // stays.
        TDBCConnection conn(db.params());
        TIBDBExtract reader;
        reader.DBCConnection = &conn;
        reader.DBStructure = &fromDb;
        ASSERT_TRUE(reader.ExtractDatabase()) << (reader.Messages.Count() ? reader.Messages.Items()[0].Text : "");
    }
    db.db().detach();
    // Error output is merged into the extract, so if isql-fb fails, its message is printed by the
    // checks that follow.
    const std::string extract = testing::RunCommand("/usr/bin/isql-fb -x -user SYSDBA '" + db.path() + "' 2>&1");
    db.db() = db.attach();
    // isql-fb -x alters both computed columns in one statement.
    ASSERT_NE(extract.find("ALTER AF TYPE BIGINT COMPUTED BY"), std::string::npos) << extract;
    TDBStructure fromScript;
    TIBScriptExtract scriptReader;
    scriptReader.DBStructure = &fromScript;
    ASSERT_TRUE(scriptReader.ExtractTexts({{"extract.sql", extract}}))
        << (scriptReader.Messages.Count() ? TMsgManager::Format(scriptReader.Messages.Items()[0]) : "") << extract;

    const auto dbLines = DumpStructure(fromDb.Objs), scriptLines = DumpStructure(fromScript.Objs);
    // Equal vectors mean the same lines in the same order, so a line that is extra, missing or
    // moved on one route fails here.
    EXPECT_EQ(Matching(dbLines, kCollationLines), Matching(scriptLines, kCollationLines));
    // Each text must equal a whole line of the unfiltered dump on both routes, not just a part of
    // one.
    for (const char* want :
         {"COLLATION COLL_CI CREATE COLLATION COLL_CI FOR UTF8 FROM EXTERNAL ('UNICODE') CASE INSENSITIVE",
          "COLLATION COLL_AI CREATE COLLATION COLL_AI FOR UTF8 FROM EXTERNAL ('UNICODE') CASE INSENSITIVE "
          "ACCENT INSENSITIVE 'NUMERIC-SORT=1'",
          "COLLATION W_CI CREATE COLLATION W_CI FOR WIN1252 FROM EXTERNAL ('PXW_INTL') PAD SPACE CASE INSENSITIVE",
          "CHARACTER SET WIN1252 COLLATION W_CI", "DEPEND DOMAIN DM_TEST -> COLLATION COLL_CI",
          "DEPEND COLUMN T1.A -> COLLATION COLL_AI", "DESCRIPTION COLLATION COLL_CI 'no case'"}) {
        EXPECT_NE(std::find(dbLines.begin(), dbLines.end(), want), dbLines.end()) << "database lacks: " << want;
        EXPECT_NE(std::find(scriptLines.begin(), scriptLines.end(), want), scriptLines.end())
            << "script lacks: " << want;
    }
    // Both computed columns have their real expressions.
    EXPECT_EQ(fromScript.Objs.FindTableField("T1", "AFAF")->Source, fromDb.Objs.FindTableField("T1", "AFAF")->Source);
    EXPECT_EQ(fromScript.Objs.FindTableField("T1", "AF")->Source, fromDb.Objs.FindTableField("T1", "AF")->Source);
}

// Compares four scripts with one definition built by hand as the server would record it: external
// UNICODE, case insensitive, no padding, numeric sort. The second script alone means the same. The
// first and fourth pad, and the third is case sensitive as well as taken from the named collation.
TEST(Collations, ADevelopersDeclarationMatchesWhatTheServerRecords) {
    struct Case {
        const char* script;
        // The answer expected from SameDefinition.
        bool same;
    } cases[] = {
        // FROM a named collation copies its padding: UNICODE pads, so this one is PAD SPACE.
        {"CREATE COLLATION C FOR UTF8 FROM UNICODE CASE INSENSITIVE 'NUMERIC-SORT=1';", false},
        {"CREATE COLLATION C FOR UTF8 FROM EXTERNAL ('UNICODE') CASE INSENSITIVE 'COLL-VERSION=1;NUMERIC-SORT=1';", true},
        {"create collation c for utf8 from unicode case sensitive accent sensitive 'NUMERIC-SORT=1';", false},
        {"CREATE COLLATION C FOR UTF8 FROM UNICODE PAD SPACE CASE INSENSITIVE 'NUMERIC-SORT=1';", false},
    };
    TCllData recorded(nullptr);
    recorded.Name = "C";
    recorded.CharSet = "UTF8";
    recorded.BaseCollation = "UNICODE";
    // The one flag set is case insensitivity. Padding is not set, which is why a script that ends
    // up with PAD SPACE must come out as different.
    recorded.Attributes = TCllData::kCaseInsensitive;
    // The version here is 153.120 and the second script says 1, yet the two must count as the
    // same. So COLL-VERSION may not take part in the comparison, while NUMERIC-SORT=1 stays.
    recorded.SpecificAttributes = CleanCollationAttributes("COLL-VERSION=153.120;NUMERIC-SORT=1");
    for (const Case& c : cases) {
        TDBStructure s;
        TIBScriptExtract reader;
        reader.DBStructure = &s;
        ASSERT_TRUE(reader.ExtractTexts({{"c.sql", c.script}})) << c.script;
        // The third script writes the name as a small c. Without quotes, names fold to upper case,
        // so the lookup by "C" has to find it too.
        const TCllData* read = s.Objs.FindCollation("C");
        ASSERT_NE(read, nullptr) << c.script;
        EXPECT_EQ(read->SameDefinition(recorded), c.same) << c.script;
    }
    // CASE must be followed by SENSITIVE or INSENSITIVE. With any other word the reader has to
    // report failure through its result and not skip the clause.
    TDBStructure s;
    TIBScriptExtract reader;
    reader.DBStructure = &s;
    EXPECT_FALSE(reader.ExtractTexts({{"bad.sql", "CREATE COLLATION C FOR UTF8 FROM UNICODE CASE LOUD;"}}));
}

// Additions follow the order of use: collation, domain, column, view. Removals go the other way:
// view, domain, collation. Firebird refuses to drop a collation that something still uses, so the
// wrong order would give a script that fails.
TEST(Collations, ComparedCreatedBeforeTheirUsersAndDroppedAfterThem) {
    // The plain form of T, for a side without the extra columns. Where one side uses it, those
    // columns are the whole difference in the table.
    const std::string table = "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)";
    // Names ID alone, so the same insert works on both sides, whichever further columns T has
    // there.
    const std::string row = "INSERT INTO T (ID) VALUES (1)";
    // In the third case WIN1251 goes back to its own default before W_CI is dropped, and the
    // default of WIN1252 changes before W is added, so that W takes PXW_INTL. In the fourth,
    // COLL_X differs in padding and numeric sort. No object of the target uses it, so it can be
    // dropped and made again before X is added with it.
    testing::RunCases({
        {"a master-only collation used by a domain, a column and a view",
         {"CREATE COLLATION COLL_CI FOR UTF8 FROM UNICODE CASE INSENSITIVE",
          "CREATE DOMAIN DM_CI VARCHAR(20) CHARACTER SET UTF8 COLLATE COLL_CI",
          "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, A DM_CI, B VARCHAR(10) CHARACTER SET UTF8 COLLATE COLL_CI)",
          "CREATE VIEW V AS SELECT ID FROM T WHERE B = 'x' COLLATE COLL_CI", row},
         {table, row},
         {{"T", 1}},
         {"CREATE COLLATION COLL_CI FOR UTF8 FROM EXTERNAL ('UNICODE')", "CREATE DOMAIN DM_CI",
          "ALTER TABLE T ADD A", "CREATE VIEW V"}},
        {"a target-only collation used by a domain, a column and a view",
         {table, row},
         {"CREATE COLLATION COLL_OLD FOR UTF8 FROM UNICODE CASE INSENSITIVE ACCENT INSENSITIVE",
          "CREATE DOMAIN DM_OLD VARCHAR(20) CHARACTER SET UTF8 COLLATE COLL_OLD",
          "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, A DM_OLD, B VARCHAR(10) CHARACTER SET UTF8 COLLATE COLL_OLD)",
          "CREATE VIEW V AS SELECT ID FROM T WHERE B = 'x' COLLATE COLL_OLD", row},
         {{"T", 1}},
         {"DROP VIEW V", "DROP DOMAIN DM_OLD", "DROP COLLATION COLL_OLD"}},
        {"a character set's default collation changed, and one set back from a target-only collation",
         {"ALTER CHARACTER SET WIN1252 SET DEFAULT COLLATION PXW_INTL",
          "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, W VARCHAR(10) CHARACTER SET WIN1252)", row},
         {"CREATE COLLATION W_CI FOR WIN1251 FROM PXW_CYRL CASE INSENSITIVE",
          "ALTER CHARACTER SET WIN1251 SET DEFAULT COLLATION W_CI", table, row},
         {{"T", 1}},
         {"ALTER CHARACTER SET WIN1251 SET DEFAULT COLLATION WIN1251",
          "ALTER CHARACTER SET WIN1252 SET DEFAULT COLLATION PXW_INTL", "ALTER TABLE T ADD W",
          "DROP COLLATION W_CI"}},
        {"a collation whose attributes differ, used by nothing in the target",
         {"CREATE COLLATION COLL_X FOR UTF8 FROM UNICODE PAD SPACE CASE INSENSITIVE 'NUMERIC-SORT=1'",
          "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, X VARCHAR(10) CHARACTER SET UTF8 COLLATE COLL_X)", row},
         {"CREATE COLLATION COLL_X FOR UTF8 FROM UNICODE CASE INSENSITIVE", table, row},
         {{"T", 1}},
         {"DROP COLLATION COLL_X", "CREATE COLLATION COLL_X FOR UTF8 FROM EXTERNAL ('UNICODE') PAD SPACE",
          "ALTER TABLE T ADD X"}},
    });
}

// A column or domain that names no collation sorts by its character set's default at its making.
// Where the two sides' defaults differ, the target's comes to read as the master's: made again
// under the master's default, after the character set is altered.
TEST(Collations, NoCollationNamedUnderDefaultsThatDiffer) {
    // Gives W and D values, so the columns hold data while their type is altered, and the row has
    // to survive that.
    const std::string row = "INSERT INTO T (ID, W, D) VALUES (1, 'a', 'b')";
    const std::string table = "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, W VARCHAR(10) CHARACTER SET WIN1252 "
                              "NOT NULL, D DM_W)";
    // Has to come before the table, whose column D is of this type. Like W, it names WIN1252 but
    // no collation, so it takes the default in force when it is created.
    const std::string domain = "CREATE DOMAIN DM_W VARCHAR(5) CHARACTER SET WIN1252 DEFAULT 'x'";
    // Reads W, so it stands in the way of altering that column: the script has to drop it first
    // and create it again afterwards.
    const std::string view = "CREATE VIEW V AS SELECT ID, W FROM T WHERE W > 'a'";
    // For the case whose column names no character set at all. It is passed twice there, so both
    // databases have WIN1251 as their own.
    fbapi::TempDatabaseOptions win1251;
    win1251.charset = "WIN1251";
    // Setting the default back does not touch what already exists. In the first case DM_W and W
    // keep PXW_INTL until their types are altered, which must come after the character set, or
    // they would take the old default again. In the last case W still uses W_CI until it is
    // altered, so DROP COLLATION comes last.
    testing::RunCases({
        {"the target's default changed, the master's not",
         {domain, table, view, row},
         {"ALTER CHARACTER SET WIN1252 SET DEFAULT COLLATION PXW_INTL", domain, table, view, row},
         {{"T", 1}},
         {"ALTER CHARACTER SET WIN1252 SET DEFAULT COLLATION WIN1252", "DROP VIEW V", "ALTER DOMAIN DM_W TYPE",
          "ALTER TABLE T ALTER COLUMN W TYPE", "CREATE VIEW V"}},
        {"both changed, each its own way",
         {"CREATE COLLATION W_CI FOR WIN1252 FROM PXW_INTL CASE INSENSITIVE",
          "ALTER CHARACTER SET WIN1252 SET DEFAULT COLLATION W_CI", domain, table, row},
         {"ALTER CHARACTER SET WIN1252 SET DEFAULT COLLATION PXW_INTL", domain, table, row},
         {{"T", 1}}},
        {"the database's own character set, its default changed in the target",
         {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, W VARCHAR(10))", "INSERT INTO T (ID, W) VALUES (1, 'a')"},
         {"ALTER CHARACTER SET WIN1251 SET DEFAULT COLLATION PXW_CYRL",
          "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, W VARCHAR(10))", "INSERT INTO T (ID, W) VALUES (1, 'a')"},
         {{"T", 1}},
         {},
         {},
         win1251,
         win1251},
        {"a target-only default collation under a kept column that names none",
         {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, W VARCHAR(10) CHARACTER SET WIN1251)",
          "INSERT INTO T (ID, W) VALUES (1, 'a')"},
         {"CREATE COLLATION W_CI FOR WIN1251 FROM PXW_CYRL CASE INSENSITIVE",
          "ALTER CHARACTER SET WIN1251 SET DEFAULT COLLATION W_CI",
          "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, W VARCHAR(10) CHARACTER SET WIN1251)",
          "INSERT INTO T (ID, W) VALUES (1, 'a')"},
         {{"T", 1}},
         {"ALTER CHARACTER SET WIN1251 SET DEFAULT COLLATION WIN1251", "ALTER TABLE T ALTER COLUMN W TYPE",
          "DROP COLLATION W_CI"}},
    });
}

// A collation still used where the script cannot take the use away is left as it is: a comment in
// the script and an error in the log, never a statement that fails.
TEST(Collations, ACollationInUseIsLeftAndSaidSo) {
    // The comment is the full text expected in the script, with its delimiters. The text of the
    // expected error is cut out of it below.
    struct Case {
        const char* what;
        std::vector<std::string> master, target;
        const char* comment;
    } cases[] = {
        {"attributes differ under a column of both",
         {"CREATE COLLATION COLL_X FOR UTF8 FROM UNICODE CASE INSENSITIVE ACCENT INSENSITIVE",
          "CREATE TABLE T (X VARCHAR(10) CHARACTER SET UTF8 COLLATE COLL_X)"},
         {"CREATE COLLATION COLL_X FOR UTF8 FROM UNICODE CASE INSENSITIVE",
          "CREATE TABLE T (X VARCHAR(10) CHARACTER SET UTF8 COLLATE COLL_X)"},
         "/* Collation COLL_X: CREATE COLLATION COLL_X FOR UTF8 FROM EXTERNAL ('UNICODE') PAD SPACE CASE INSENSITIVE -> "
         "CREATE COLLATION COLL_X FOR UTF8 FROM EXTERNAL ('UNICODE') PAD SPACE CASE INSENSITIVE ACCENT INSENSITIVE (used by "
         "T.X): not supported by DDL, left as it is */"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fbapi::TempDatabase m, t;
        TDBStructure ms, ts;
        // Makes both databases from their statements and reads them into the two structures. The
        // target t is needed again at the end, when the script is applied to it.
        testing::BuildAndRead(m, t, c.master, c.target, ms, ts);
        TIBSQLExec exec;
        TDBComparer cmp;
        cmp.DBStructureMaster = &ms;
        cmp.DBStructureTarget = &ts;
        cmp.SQLExec = &exec;
        cmp.Options.FldCharsetCompare = true;
        std::vector<std::string> errors;
        // Here an error is the expected outcome, so messages are collected and not turned into
        // failures. The list is captured by reference and has to outlive the Compare() call.
        cmp.OnErrorMessage = [&](const std::string& e) { errors.push_back(e); };
        cmp.Compare();
        const std::string script = exec.GetScriptText();
        EXPECT_NE(script.find(c.comment), std::string::npos) << script;
        // The line break in the pattern ties the match to the start of a line. The expected
        // comment itself contains "CREATE COLLATION" further along its line, so a search without
        // the break would find that and fail.
        EXPECT_EQ(script.find("\nDROP COLLATION"), std::string::npos) << script;
        EXPECT_EQ(script.find("\nCREATE COLLATION"), std::string::npos) << script;
        const std::string said = std::string(c.comment).substr(3, std::string(c.comment).size() - 6);
        // One logged message has to equal the comment's text exactly, so the script and the log
        // say the same.
        EXPECT_NE(std::find(errors.begin(), errors.end(), said), errors.end()) << script;
        // What it does write applies.
        testing::Result r{{}, script, {}};
        // The statements are copied into the result, in the order they were written, because
        // ApplyScript takes them from there and not from exec.
        for (const auto& st : exec.Statements()) r.statements.push_back(*st);
        EXPECT_TRUE(testing::ApplyScript(t, r));
    }
}

}  // namespace
}  // namespace tarnwick::dbc

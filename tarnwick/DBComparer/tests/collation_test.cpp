// User collations and changed default collations of character sets: read alike from a database
// and from the script isql-fb -x writes of it, with what collates by them depending on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "fbapi/testing/temp_database.h"
#include "tarnwick/DBComparer/db_reader.h"
#include "tarnwick/DBComparer/dump.h"
#include "tarnwick/DBComparer/script_reader.h"
#include "tarnwick/DBComparer/tests/run_command.h"

namespace tarnwick::dbc {
namespace {

std::vector<std::string> Matching(const std::vector<std::string>& lines, const std::regex& re) {
    std::vector<std::string> r;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(r),
                 [&re](const std::string& l) { return std::regex_search(l, re); });
    return r;
}

const std::regex kCollationLines("COLLATION|CHARACTER SET [A-Z0-9_]+ COLLATION");

TEST(Collations, ReadAlikeFromTheDatabaseAndItsExtract) {
    fbapi::TempDatabase db;
    db.execute("CREATE COLLATION COLL_CI FOR UTF8 FROM EXTERNAL ('UNICODE') CASE INSENSITIVE");
    db.execute("CREATE COLLATION COLL_AI FOR UTF8 FROM UNICODE NO PAD CASE INSENSITIVE ACCENT INSENSITIVE "
               "'NUMERIC-SORT=1'");
    db.execute("CREATE COLLATION W_CI FOR WIN1252 FROM PXW_INTL CASE INSENSITIVE");
    db.execute("ALTER CHARACTER SET WIN1252 SET DEFAULT COLLATION W_CI");
    db.execute("COMMENT ON COLLATION COLL_CI IS 'no case'");
    db.execute("CREATE DOMAIN DM_TEST VARCHAR(20) COLLATE COLL_CI");
    db.execute("CREATE TABLE T1 (A VARCHAR(10) CHARACTER SET UTF8 COLLATE COLL_AI, B DM_TEST, C INTEGER, "
               "AF BIGINT COMPUTED BY (C * 4), AFAF BIGINT COMPUTED BY (AF * 2))");

    TDBStructure fromDb;
    {
        TDBCConnection conn(db.params());
        TIBDBExtract reader;
        reader.DBCConnection = &conn;
        reader.DBStructure = &fromDb;
        ASSERT_TRUE(reader.ExtractDatabase()) << (reader.Messages.Count() ? reader.Messages.Items()[0].Text : "");
    }
    db.db().detach();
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
    EXPECT_EQ(Matching(dbLines, kCollationLines), Matching(scriptLines, kCollationLines));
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

TEST(Collations, ADevelopersDeclarationMatchesWhatTheServerRecords) {
    struct Case {
        const char* script;
        bool same;
    } cases[] = {
        {"CREATE COLLATION C FOR UTF8 FROM UNICODE CASE INSENSITIVE 'NUMERIC-SORT=1';", true},
        {"CREATE COLLATION C FOR UTF8 FROM EXTERNAL ('UNICODE') CASE INSENSITIVE 'COLL-VERSION=1;NUMERIC-SORT=1';", true},
        {"create collation c for utf8 from unicode case sensitive accent sensitive 'NUMERIC-SORT=1';", false},
        {"CREATE COLLATION C FOR UTF8 FROM UNICODE PAD SPACE CASE INSENSITIVE 'NUMERIC-SORT=1';", false},
    };
    TCllData recorded(nullptr);
    recorded.Name = "C";
    recorded.CharSet = "UTF8";
    recorded.BaseCollation = "UNICODE";
    recorded.Attributes = TCllData::kCaseInsensitive;
    recorded.SpecificAttributes = CleanCollationAttributes("COLL-VERSION=153.120;NUMERIC-SORT=1");
    for (const Case& c : cases) {
        TDBStructure s;
        TIBScriptExtract reader;
        reader.DBStructure = &s;
        ASSERT_TRUE(reader.ExtractTexts({{"c.sql", c.script}})) << c.script;
        const TCllData* read = s.Objs.FindCollation("C");
        ASSERT_NE(read, nullptr) << c.script;
        EXPECT_EQ(read->SameDefinition(recorded), c.same) << c.script;
    }
    TDBStructure s;
    TIBScriptExtract reader;
    reader.DBStructure = &s;
    EXPECT_FALSE(reader.ExtractTexts({{"bad.sql", "CREATE COLLATION C FOR UTF8 FROM UNICODE CASE LOUD;"}}));
}

}  // namespace
}  // namespace tarnwick::dbc

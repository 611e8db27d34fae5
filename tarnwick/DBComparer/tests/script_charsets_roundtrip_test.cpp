// A script master's character sets: SET NAMES says how its bytes read, never which set its database
// has (CREATE DATABASE, or isql-fb's commented one, says that; else the other side does). A NONE
// script's bytes that are not UTF-8 are refused with their line, or read in the set named for them.
#include <gtest/gtest.h>

#include "tarnwick/DBComparer/script_charset.h"
#include "tarnwick/DBComparer/tests/round_trip.h"

namespace tarnwick::dbc {
namespace {

using namespace testing;

const std::vector<std::string> kUtf8Schema = {
    "CREATE DOMAIN SC_NAME AS VARCHAR(20) CHARACTER SET UTF8 COLLATE UNICODE_CI",
    "CREATE TABLE SC_T (ID INTEGER NOT NULL PRIMARY KEY, A VARCHAR(10) CHARACTER SET UTF8 DEFAULT 'ё', "
    "B VARCHAR(10) CHARACTER SET WIN1251, C VARCHAR(10), N SC_NAME)",
    "CREATE PROCEDURE SC_P (X SC_NAME) RETURNS (Y VARCHAR(10) CHARACTER SET UTF8) AS "
    "BEGIN FOR SELECT A FROM SC_T WHERE N = :X INTO :Y DO SUSPEND; END",
};

// The statements as a hand-written script without CREATE DATABASE, in the bytes of `names` (UTF-8
// without it), after its SET NAMES.
std::string HandWritten(const std::vector<std::string>& statements, const std::string& names) {
    std::string text = "SET SQL DIALECT 3;\n";
    if (!names.empty()) text += "SET NAMES " + names + ";\n";
    text += "SET TERM ^ ;\n";
    for (const auto& s : statements) text += s + "^\n";
    text += "SET TERM ; ^\n";
    return names.empty() || names == "UTF8" ? text : *Utf8ToCharset(text, names);
}

TEST(ScriptCharsets, SetNamesIsHowTheBytesReadNotTheDatabasesSet) {
    struct Case {
        const char* what;
        std::string names;
        std::vector<std::string> master;
        const char* change;  // a text the first comparison writes, or null for none
    } cases[] = {
        {"no SET NAMES: UTF8 stated for the database's own set", "", kUtf8Schema, nullptr},
        {"SET NAMES WIN1251, the usual cp1251 script", "WIN1251", kUtf8Schema, nullptr},
        {"SET NAMES WIN1251 with a WIN1251 column where the database has a UTF8 one", "WIN1251",
         {kUtf8Schema[0],
          "CREATE TABLE SC_T (ID INTEGER NOT NULL PRIMARY KEY, A VARCHAR(10) CHARACTER SET WIN1251 DEFAULT 'ё', "
          "B VARCHAR(10) CHARACTER SET WIN1251, C VARCHAR(10), N SC_NAME)",
          kUtf8Schema[2]},
         "WIN1251"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fbapi::TempDatabase t;
        for (const auto& s : kUtf8Schema) t.execute(s);
        const std::string script = HandWritten(c.master, c.names);
        TDBStructure ms, ts;
        ReadScript(script, ms);
        ReadDatabase(t, ts);
        const Result r = Compare(ms, ts);
        if (!c.change) {
            EXPECT_EQ(Body(r), "") << r.script;
            continue;
        }
        EXPECT_NE(Body(r).find(c.change), std::string::npos) << r.script;
        ASSERT_TRUE(ApplyScript(t, r));
        TDBStructure ms2, ts2;
        ReadScript(script, ms2);
        ReadDatabase(t, ts2);
        const Result again = Compare(ms2, ts2);
        EXPECT_EQ(Body(again), "") << r.script << "\nsecond:\n" << again.script;
    }
}

// Two such scripts: SET NAMES stands in for the database's set on both sides, as the comparer's own
// scripts are written.
TEST(ScriptCharsets, TwoScriptsWithoutADatabaseKeepTheirSetNames) {
    TDBStructure ms, ts;
    ReadScript(HandWritten(kUtf8Schema, "UTF8"), ms);
    ReadScript(HandWritten(kUtf8Schema, "UTF8"), ts);
    EXPECT_EQ(Body(Compare(ms, ts)), "");
}

TEST(ScriptCharsets, NoneScriptOfOtherBytesIsRefusedWithItsLineOrReadInTheSetNamed) {
    const std::string utf8 =
        "SET SQL DIALECT 3;\n/* CREATE DATABASE 'x.fdb' PAGE_SIZE 8192 DEFAULT CHARACTER SET NONE; */\n"
        "CREATE TABLE \"Книги\" (\"Код\" INTEGER);\n";
    const std::string cp1251 = *Utf8ToCharset(utf8, "WIN1251");
    TDBStructure s;
    TIBScriptExtract reader;
    reader.DBStructure = &s;
    EXPECT_FALSE(reader.ExtractTexts({{"x.sql", cp1251}}));
    ASSERT_GT(reader.Messages.Count(), 0u);
    const std::string message = reader.Messages.Items()[0].Text;
    EXPECT_NE(message.find("line 3 holds bytes that are not UTF-8 text"), std::string::npos) << message;
    EXPECT_EQ(s.Objs.Tables.Count(), 0u);
    // Named, the script reads as the database does: names in UTF-8, the database's set NONE.
    TIBScriptExtract named;
    named.DBStructure = &s;
    named.CharacterSet = "WIN1251";
    ASSERT_TRUE(named.ExtractTexts({{"x.sql", cp1251}}));
    ASSERT_NE(s.Objs.FindTable("Книги"), nullptr);
    EXPECT_NE(s.Objs.FindTable("Книги")->Fields.Find("Код"), nullptr);
    EXPECT_EQ(s.Objs.IBServerOptions.DBCharSet(), "NONE");
    EXPECT_EQ(s.Objs.IBServerOptions.DatabaseOptions.PageSize, 8192);
    // The same script in UTF-8 (isql-fb -x without -ch) reads alike.
    TDBStructure u;
    ReadScript(utf8, u);
    EXPECT_NE(u.Objs.FindTable("Книги"), nullptr);
}

// A script target's head says what its statements say: no cache or sweep it cannot know.
TEST(ScriptCharsets, ScriptTargetHeadSaysWhatIsKnown) {
    fbapi::TempDatabase m;
    m.execute("CREATE TABLE SC_T (ID INTEGER)");
    TDBStructure ms, ts;
    ReadDatabase(m, ms);
    ReadScript("SET SQL DIALECT 3;\n/* CREATE DATABASE 'x.fdb' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8; */\n", ts);
    ts.Objs.IBServerOptions.DatabaseOptions.ODSMajor = 12;  // as uvac_CompareMetadata takes a script
    const Result r = Compare(ms, ts);
    EXPECT_NE(r.script.find("/* Target script: SQLDialect: 3. Read as ODS 12.0. Page size: 8192. Character set: UTF8. */"),
              std::string::npos)
        << r.script;
    EXPECT_EQ(r.script.find("Cache pages"), std::string::npos) << r.script;
}

}  // namespace
}  // namespace tarnwick::dbc

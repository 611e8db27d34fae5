// How a script master is read: in the character set it names, in the server version asked for,
// and refused (with its line) where a statement or a byte would be misread.
#include <gtest/gtest.h>

#include <set>

#include "fbapi/testing/temp_database.h"
#include "tarnwick/DBComparer/script_reader.h"
#include "tarnwick/DBComparer/tests/round_trip.h"

namespace tarnwick::dbc {
namespace {

struct Read {
    bool ok = false;
    std::string first;  // the first error, formatted
};

Read ReadText(const std::string& text, TDBStructure& s, TIBSQLServerVersionType version = st_Firebird_30,
              const std::string& charset = "") {
    TIBScriptExtract reader;
    reader.DBStructure = &s;
    reader.ServerVersion = version;
    reader.CharacterSet = charset;
    Read r;
    r.ok = reader.ExtractTexts({{"master.sql", text}});
    for (const auto& m : reader.Messages.Items())
        if (m.Kind == TMsgManager::kError) {
            r.first = TMsgManager::Format(m);
            break;
        }
    return r;
}

const std::string kWin1251Head =
    "SET SQL DIALECT 3;\n/* CREATE DATABASE 'x.fdb' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1251; */\n";

TEST(ScriptMasterReading, ReadInTheCharacterSetItNames) {
    // "Товары" and an exception message in WIN1251 bytes, as isql-fb -x -ch WIN1251 writes them.
    const std::string tovary = "\xD2\xEE\xE2\xE0\xF0\xFB", message = "\xCD\xE5\xF2";
    TDBStructure s;
    const Read r = ReadText(kWin1251Head + "CREATE TABLE \"" + tovary + "\" (ID INTEGER);\nCREATE EXCEPTION E '" +
                                message + "';\n",
                            s);
    ASSERT_TRUE(r.ok) << r.first;
    EXPECT_NE(s.Objs.FindTable("\xD0\xA2\xD0\xBE\xD0\xB2\xD0\xB0\xD1\x80\xD1\x8B"), nullptr);  // UTF-8 "Товары"
    // The server keeps an exception's message in the bytes its client sent.
    ASSERT_NE(s.Objs.FindException("E"), nullptr);
    EXPECT_EQ(s.Objs.FindException("E")->Message, message);

    // isql-fb -x without -ch writes names in UTF-8 under the same comment: they stay as they are.
    TDBStructure u;
    ASSERT_TRUE(ReadText(kWin1251Head + "CREATE TABLE \"\xD0\xA2\xD0\xBE\" (ID INTEGER);\n", u).ok);
    EXPECT_NE(u.Objs.FindTable("\xD0\xA2\xD0\xBE"), nullptr);

    // Without SET NAMES the client is NONE: the bytes are those of the database the script makes
    // (names in UTF-8, the only ones Firebird 3 takes from it); the message keeps its bytes.
    TDBStructure c;
    const Read none = ReadText("SET SQL DIALECT 3;\nCREATE DATABASE 'x.fdb' USER 'SYSDBA' PAGE_SIZE 8192\n"
                               "  DEFAULT CHARACTER SET WIN1251;\nCREATE TABLE \"\xD0\xA2\xD0\xBE\" (A VARCHAR(2) "
                               "DEFAULT '\xD2\xEE');\nCREATE EXCEPTION E '" + message + "';\n",
                               c);
    ASSERT_TRUE(none.ok) << none.first;
    ASSERT_NE(c.Objs.FindTable("\xD0\xA2\xD0\xBE"), nullptr);
    ASSERT_NE(c.Objs.FindTable("\xD0\xA2\xD0\xBE")->Fields.Find("A"), nullptr);
    EXPECT_EQ(c.Objs.FindTable("\xD0\xA2\xD0\xBE")->Fields.Find("A")->DefaultSource, "'\xD0\xA2\xD0\xBE'");
    ASSERT_NE(c.Objs.FindException("E"), nullptr);
    EXPECT_EQ(c.Objs.FindException("E")->Message, message);

    // SET NAMES wins over the comment, and the option over both.
    TDBStructure n, o;
    ASSERT_TRUE(ReadText("SET SQL DIALECT 3;\nSET NAMES WIN1251;\nCREATE TABLE \"\xD2\xEE\" (ID INTEGER);\n", n).ok);
    EXPECT_NE(n.Objs.FindTable("\xD0\xA2\xD0\xBE"), nullptr);
    ASSERT_TRUE(ReadText("SET SQL DIALECT 3;\nCREATE TABLE \"\xD2\xEE\" (ID INTEGER);\n", o, st_Firebird_30, "win1251").ok);
    EXPECT_NE(o.Objs.FindTable("\xD0\xA2\xD0\xBE"), nullptr);
}

TEST(ScriptMasterReading, RefusesWhatItWouldMisread) {
    const struct {
        const char* what;
        std::string text;
        const char* refusal;
    } kCases[] = {
        {"a byte WIN1251 lacks", "SET NAMES WIN1251;\nCREATE TABLE \"\x98\" (ID INTEGER);\n",
         "Script not read in its character set WIN1251: line 2"},
        {"no UTF-8", "SET NAMES UTF8;\n\nCREATE TABLE \"\xD2\xEE\" (ID INTEGER);\n",
         "Script not read in its character set UTF8: line 3"},
        {"a byte the database's WIN1251 lacks, from a NONE client",
         "CREATE DATABASE 'x.fdb' DEFAULT CHARACTER SET WIN1251;\nCREATE TABLE T (A CHAR(1) DEFAULT '\x98');\n",
         "Script not read in its character set WIN1251: line 2"},
        {"a character set not known", "SET NAMES KLINGON;\n", "Script not read in its character set KLINGON"},
        {"no set named and bytes not UTF-8", "SET SQL DIALECT 3;\nCREATE TABLE \"\xD2\xEE\" (ID INTEGER);\n",
         "Script not read in its character set NONE: line 2"},
        {"an ALTER TABLE form not known", "CREATE TABLE T (A INTEGER);\nALTER TABLE T ALTER A FROB;\n",
         "master.sql:2:23: error: Unknown ALTER TABLE <table-name> ALTER statement"},
        {"a column not there", "CREATE TABLE T (A INTEGER);\nALTER TABLE T ALTER B TO C;\n", "Column unknown: B"},
        {"an ALTER DOMAIN form not known", "CREATE DOMAIN D INTEGER;\nALTER DOMAIN D FROB;\n",
         "master.sql:2:16: error: Unknown ALTER DOMAIN statement"},
        {"a table defined twice", "CREATE TABLE T (A INTEGER);\nCREATE TABLE T (A INTEGER);\n",
         "Table defined twice: T"},
    };
    for (const auto& c : kCases) {
        TDBStructure s;
        const Read r = ReadText(c.text, s);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_NE(r.first.find(c.refusal), std::string::npos) << c.what << ": " << r.first;
    }
}

TEST(ScriptMasterReading, InTheServerVersionAskedFor) {
    // A window function is Firebird 3's: a script read as Firebird 2.5 refuses it.
    const std::string view = "CREATE TABLE T (A INTEGER);\nCREATE VIEW V AS SELECT ROW_NUMBER() OVER () R FROM T;\n";
    TDBStructure fb3, fb25;
    EXPECT_TRUE(ReadText(view, fb3).ok);
    const Read r = ReadText(view, fb25, st_Firebird_25);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.first.find("not supported by the server version"), std::string::npos) << r.first;
}

// Grants as isql-fb -x and people write them: lists, GRANTED BY, DDL privileges (one grant each,
// written back alike), and the server-wide CREATE DATABASE, which is no part of the schema.
TEST(ScriptMasterReading, GrantsInEveryForm) {
    TDBStructure s;
    const Read r = ReadText("SET SQL DIALECT 3;\nCREATE TABLE T (A INTEGER);\nCREATE ROLE R1;\nCREATE ROLE R2;\n"
                            "GRANT SELECT ON T TO USER ANN, ROLE R1 GRANTED BY BOB;\n"
                            "GRANT R1, R2 TO CAROL, USER DAVE;\n"
                            "GRANT ALTER ANY CHARACTER SET TO USER JOE WITH GRANT OPTION;\n"
                            "GRANT DROP ANY SEQUENCE TO ROLE R2;\n"
                            "GRANT CREATE DATABASE TO USER BOB;\n",
                            s);
    ASSERT_TRUE(r.ok) << r.first;
    std::set<std::string> ddl;
    for (const auto& [k, g] : s.Objs.Grants) ddl.insert(g->GetDDL());
    // The writer names no kind for a user or a role grantee.
    EXPECT_EQ(ddl, (std::set<std::string>{"GRANT SELECT ON T TO ANN GRANTED BY BOB",
                                          "GRANT SELECT ON T TO R1 GRANTED BY BOB", "GRANT R1 TO CAROL",
                                          "GRANT R1 TO DAVE", "GRANT R2 TO CAROL", "GRANT R2 TO DAVE",
                                          "GRANT ALTER ANY CHARACTER SET TO JOE WITH GRANT OPTION",
                                          "GRANT DROP ANY GENERATOR TO R2"}));
}

bool DependsOn(const TDbObj& obj, const std::string& name) {
    for (const auto& d : obj.DependsOn)
        if (d->RefObject && d->RefObject->Name == name) return true;
    return false;
}

// A domain's check that reads a table makes the domain depend on it, read from a database or a
// script alike, so that the table can be made first.
TEST(ScriptMasterReading, ADomainsCheckDependsOnWhatItReads) {
    const std::vector<std::string> ddl = {
        "CREATE DOMAIN D_COLOUR AS VARCHAR(10)",
        "CREATE TABLE COLOURS (NAME VARCHAR(10) NOT NULL PRIMARY KEY)",
        "ALTER DOMAIN D_COLOUR ADD CONSTRAINT CHECK (VALUE IS NULL OR EXISTS (SELECT 1 FROM COLOURS C WHERE C.NAME = VALUE))"};
    fbapi::TempDatabase db;
    std::string script = "SET SQL DIALECT 3;\n";
    for (const auto& s : ddl) {
        db.execute(s);
        script += s + ";\n";
    }
    TDBStructure fromDb, fromScript;
    testing::ReadDatabase(db, fromDb);
    ASSERT_TRUE(ReadText(script, fromScript).ok);
    for (TDBStructure* s : {&fromDb, &fromScript}) {
        const TDmnData* d = s->Objs.FindDomain("D_COLOUR");
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(DependsOn(*d, "COLOURS"));
    }
}

// 0x... numbers written by hand in defaults, checks, a length and a generator value, run by isql-fb:
// the server keeps the sources as written, and the database compares equal to its script.
TEST(ScriptMasterReading, HexadecimalNumbersAsTheServerKeepsThem) {
    const std::string script =
        "CREATE DOMAIN D AS INTEGER DEFAULT 0x1F CHECK (VALUE < 0xFF);\n"
        "CREATE DOMAIN D_BIG AS BIGINT DEFAULT 0XffffffffFFFFFFFF;\n"
        "CREATE TABLE T (A BIGINT DEFAULT 0x7FFFFFFFFFFFFFFF, B D DEFAULT 0X7FFFFFFF,\n"
        "  C BIGINT DEFAULT -0x1 CHECK (C <> 0x8000000000000000), S VARCHAR(0x10) DEFAULT 0x41, DB D_BIG,\n"
        "  CONSTRAINT CK_T CHECK (A > 0x0FFFFFFFF));\n"
        "CREATE GENERATOR G;\nSET GENERATOR G TO 0x10;\n";
    fbapi::TempDatabase db;
    const std::string file = db.path() + ".sql";
    testing::WriteFile(file, script);
    db.db().detach();
    const std::string out = testing::IsqlErrors(
        testing::RunCommand("/usr/bin/isql-fb -q -b -user SYSDBA -i '" + file + "' '" + db.path() + "' 2>&1 < /dev/null"));
    db.db() = db.attach();
    std::filesystem::remove(file);
    ASSERT_EQ(out, "");
    TDBStructure master, target;
    testing::ReadScript(script, master);
    testing::ReadDatabase(db, target);
    const testing::Result r = testing::Compare(master, target);
    EXPECT_EQ(testing::Body(r), "") << r.script;
}

}  // namespace
}  // namespace tarnwick::dbc

// A connected target below ODS 12 takes what its DDL cannot change through the system tables;
// Firebird 3 and script targets take DDL. No older server runs here: the target's ODS is set in
// a structure read from a Firebird 3 database (or a script), and the texts are checked.
#include <gtest/gtest.h>

#include "fbapi/testing/temp_database.h"
#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/db_reader.h"
#include "tarnwick/DBComparer/script_reader.h"

namespace tarnwick::dbc {
namespace {

const std::vector<std::string> kMaster = {
    "CREATE DOMAIN D_NN AS INTEGER NOT NULL",
    "CREATE DOMAIN D_COLL AS VARCHAR(10) CHARACTER SET UTF8 COLLATE UNICODE_CI",
    "CREATE DOMAIN D_CHECK AS INTEGER DEFAULT 2 CHECK (VALUE > 1)",
    "CREATE DOMAIN D_LEN AS VARCHAR(20)",
    "CREATE TABLE A (N INTEGER NOT NULL, S VARCHAR(10) CHARACTER SET UTF8 COLLATE UNICODE_CI,"
    " B BLOB SUB_TYPE 1 SEGMENT SIZE 100, ARR INTEGER [1:5], C VARCHAR(10) CHARACTER SET WIN1252,"
    " DF INTEGER DEFAULT 7, W VARCHAR(20))",
    "COMMENT ON TABLE A IS 'it''s A'",
    "COMMENT ON COLUMN A.N IS 'n'",
};
const std::vector<std::string> kTarget = {
    "CREATE DOMAIN D_NN AS INTEGER",
    "CREATE DOMAIN D_COLL AS VARCHAR(10) CHARACTER SET UTF8",
    "CREATE DOMAIN D_CHECK AS INTEGER DEFAULT 1 CHECK (VALUE > 0)",
    "CREATE DOMAIN D_LEN AS VARCHAR(10)",
    "CREATE TABLE A (N INTEGER, S VARCHAR(10) CHARACTER SET UTF8,"
    " B BLOB SUB_TYPE 0 SEGMENT SIZE 80, ARR INTEGER [1:4], C VARCHAR(10) CHARACTER SET UTF8,"
    " DF INTEGER, W VARCHAR(10))",
};

struct Script {
    std::string text;
    std::size_t errors = 0;
};

Script Compare(fbapi::TempDatabase& m, TDBStructure& target, int ods, bool describe = false) {
    TDBStructure master;
    TDBCConnection conn(m.params());
    TIBDBExtract reader;
    reader.DBCConnection = &conn;
    reader.DBStructure = &master;
    EXPECT_TRUE(reader.ExtractDatabase());
    target.Objs.IBServerOptions.DatabaseOptions.ODSMajor = ods;
    target.Objs.IBServerOptions.SetDBCharSet("WIN1252");  // the character set phase has work
    TIBSQLExec exec;
    TDBComparer cmp;
    Script r;
    cmp.DBStructureMaster = &master;
    cmp.DBStructureTarget = &target;
    cmp.SQLExec = &exec;
    cmp.Options.FldCharsetCompare = true;
    cmp.Options.DbCharsetCompare = true;
    cmp.IBServerOptions.IBCompareOptions.UpdateDescriptionMode =
        describe ? TUpdateDescriptionMode::udDescribe : TUpdateDescriptionMode::udSysTables;
    cmp.OnErrorMessage = [&](const std::string&) { ++r.errors; };
    cmp.Compare();
    r.text = exec.GetScriptText();
    return r;
}

void ReadDatabase(fbapi::TempDatabase& db, TDBStructure& s) {
    TDBCConnection conn(db.params());
    TIBDBExtract reader;
    reader.DBCConnection = &conn;
    reader.DBStructure = &s;
    ASSERT_TRUE(reader.ExtractDatabase());
}

// Every text of a row is in the script, none of its absent ones.
void Expect(const Script& s, const std::vector<std::string>& present, const std::vector<std::string>& absent) {
    for (const auto& p : present) EXPECT_NE(s.text.find(p), std::string::npos) << "missing: " << p << "\n" << s.text;
    for (const auto& a : absent) EXPECT_EQ(s.text.find(a), std::string::npos) << "unwanted: " << a << "\n" << s.text;
}

TEST(ComparerSysTables, FormsByTargetOds) {
    fbapi::TempDatabase m, t;
    for (const auto& s : kMaster) m.execute(s);
    for (const auto& s : kTarget) t.execute(s);
    // Texts every target below ODS 12 takes.
    const std::vector<std::string> below12 = {
        "UPDATE RDB$RELATION_FIELDS SET RDB$NULL_FLAG = 1 WHERE RDB$FIELD_NAME='N' AND RDB$RELATION_NAME='A';",
        "UPDATE RDB$RELATION_FIELDS SET RDB$Collation_ID =\n(Select C.Rdb$Collation_ID from Rdb$Collations C\n"
        "where C.Rdb$Collation_Name='UNICODE_CI'\n and C.Rdb$Character_Set_ID = (select Rdb$Character_Set_ID from "
        "Rdb$character_Sets where Rdb$character_set_name = 'UTF8'))\n  WHERE RDB$FIELD_NAME='S' AND "
        "RDB$RELATION_NAME='A';",
        "UPDATE RDB$FIELDS SET RDB$FIELD_SUB_TYPE = 1\n  WHERE RDB$FIELD_NAME=(SELECT RDB$FIELD_SOURCE FROM "
        "RDB$RELATION_FIELDS\n  WHERE RDB$FIELD_NAME='B' AND RDB$RELATION_NAME='A');",
        "UPDATE RDB$FIELDS SET RDB$SEGMENT_LENGTH = 100\n  WHERE RDB$FIELD_NAME=(SELECT RDB$FIELD_SOURCE",
        "update rdb$field_dimensions set rdb$lower_bound = 1, rdb$upper_bound = 5\nwhere rdb$field_name = (select "
        "rdb$field_source from rdb$relation_fields\nwhere rdb$relation_name = 'A' and rdb$field_name = 'ARR')\n"
        "and rdb$dimension = 0;",
        "UPDATE RDB$FIELDS SET RDB$Character_Set_ID =\n(Select C.Rdb$Character_Set_ID from Rdb$Character_Sets C\n"
        "where C.Rdb$Character_Set_Name='WIN1252')\n  WHERE RDB$FIELD_NAME=(SELECT RDB$FIELD_SOURCE FROM "
        "RDB$RELATION_FIELDS\n  WHERE RDB$FIELD_NAME='C' AND RDB$RELATION_NAME='A');",
        "Update Rdb$Fields set Rdb$Null_Flag = 1\nwhere Rdb$Field_Name='D_NN';",
        "Update Rdb$Fields set Rdb$Collation_ID =\n(Select C.Rdb$Collation_ID from Rdb$Collations C\n"
        "where C.Rdb$Collation_Name='UNICODE_CI')\nwhere Rdb$Field_Name='D_COLL';",
        "UPDATE RDB$RELATIONS SET RDB$DESCRIPTION = \n'it''s A'\nWHERE RDB$RELATION_NAME = 'A';",
        "UPDATE RDB$RELATION_FIELDS SET RDB$DESCRIPTION = \n'n'\nWHERE RDB$RELATION_NAME = 'A' AND "
        "RDB$FIELD_NAME = 'N';",
        "UPDATE RDB$DATABASE SET RDB$CHARACTER_SET_NAME = 'UTF8';",
    };
    const std::vector<std::string> ddl12 = {
        "ALTER TABLE A ALTER COLUMN N SET NOT NULL;", "ALTER DOMAIN D_NN SET NOT NULL;",
        "ALTER TABLE A ALTER COLUMN C TYPE VARCHAR(10) CHARACTER SET WIN1252;", "ALTER TABLE A ALTER COLUMN DF SET DEFAULT 7;",
        "ALTER DOMAIN D_CHECK DROP CONSTRAINT;", "ALTER DOMAIN D_CHECK ADD CHECK (VALUE > 1);",
        "ALTER DOMAIN D_CHECK SET DEFAULT 2;", "ALTER DOMAIN D_LEN TYPE VARCHAR(20);", "COMMENT ON TABLE A IS",
        "ALTER TABLE A ALTER COLUMN W TYPE VARCHAR(20);",
        "ALTER DATABASE SET DEFAULT CHARACTER SET UTF8;"};
    const std::vector<std::string> ibcxxx = {
        "CREATE DOMAIN IBCXXX AS INTEGER DEFAULT 7;",
        "UPDATE RDB$RELATION_FIELDS SET RDB$DEFAULT_SOURCE=\n(SELECT RDB$DEFAULT_SOURCE FROM RDB$FIELDS where "
        "RDB$FIELD_NAME='IBCXXX'),\nRDB$DEFAULT_VALUE=\n(SELECT RDB$DEFAULT_VALUE FROM RDB$FIELDS where "
        "RDB$FIELD_NAME='IBCXXX')\nWHERE RDB$FIELD_NAME='DF' AND RDB$RELATION_NAME='A';",
        "DROP DOMAIN IBCXXX;"};
    const std::vector<std::string> ibcTemp = {
        "CREATE DOMAIN IBC$TEMP AS INTEGER DEFAULT 2 CHECK (VALUE > 1);",
        "Update RDB$Fields set Rdb$Validation_Source =\n(Select Rdb$Validation_Source from Rdb$Fields where "
        "Rdb$Field_Name='IBC$TEMP'),\nRdb$Validation_BLR =\n(Select Rdb$Validation_BLR from Rdb$Fields where "
        "Rdb$Field_Name='IBC$TEMP')\nwhere RDB$FIELD_NAME='D_CHECK';",
        "Update RDB$Fields set Rdb$Default_Source =\n(Select Rdb$Default_Source from Rdb$Fields where "
        "Rdb$Field_Name='IBC$TEMP')",
        "DROP DOMAIN IBC$TEMP;",
        "UPDATE RDB$FIELDS SET RDB$FIELD_LENGTH=80, RDB$CHARACTER_LENGTH=20\n  WHERE RDB$FIELD_NAME='D_LEN';"};
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Row {
        int ods;
        std::vector<std::string> present, absent;
        std::size_t errors;  // what no form can change: none here but on ODS 12
    };
    const Row rows[] = {
        // Firebird 3: DDL, and what DDL cannot change is a comment and an error each.
        {12, with(ddl12, {"/* Column A.S: collation", "/* Domain D_COLL: collation", "/* Column A.B: BLOB",
                          "/* Column A.ARR: array bounds"}),
         with(with(below12, ibcxxx), ibcTemp), 4},
        // Firebird 2: its DDL for defaults, checks and types, the system tables for the rest.
        {11, with(below12, {"ALTER TABLE A ALTER COLUMN DF SET DEFAULT 7;", "ALTER DOMAIN D_CHECK ADD CHECK (VALUE > 1);",
                            "ALTER DOMAIN D_LEN TYPE VARCHAR(20);", "ALTER TABLE A ALTER COLUMN W TYPE VARCHAR(20);"}),
         with(with(ibcxxx, ibcTemp), {"SET NOT NULL", "ALTER DATABASE"}), 0},
        // Firebird 1.5: a column's default through a temporary domain.
        {10, with(below12, with(ibcxxx, {"ALTER TABLE A ALTER COLUMN W TYPE VARCHAR(20);"})),
         with(ibcTemp, {"ALTER TABLE A ALTER COLUMN DF SET DEFAULT"}), 0},
        // InterBase 5: a domain's check, default and length as well.
        {9, with(with(below12, ibcxxx), ibcTemp), {"ALTER DOMAIN D_CHECK", "ALTER DOMAIN D_LEN"}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("ODS " + std::to_string(row.ods));
        TDBStructure target;
        ReadDatabase(t, target);
        const Script s = Compare(m, target, row.ods);
        Expect(s, row.present, row.absent);
        EXPECT_EQ(s.errors, row.errors) << s.text;
    }
}

TEST(ComparerSysTables, ScriptTargetsAndDescribeModeTakeDdl) {
    fbapi::TempDatabase m;
    for (const auto& s : kMaster) m.execute(s);
    std::string script;
    for (const auto& s : kTarget) script += s + ";\n";
    TDBStructure target;
    TIBScriptExtract reader;
    reader.DBStructure = &target;
    ASSERT_TRUE(reader.ExtractTexts({{"target.sql", script}}));
    const Script s = Compare(m, target, 11);
    Expect(s, {"ALTER TABLE A ALTER COLUMN N SET NOT NULL;", "COMMENT ON TABLE A IS"}, {"RDB$"});

    // A connected ODS 11 target in describe mode: DESCRIBE, not the system tables.
    fbapi::TempDatabase t;
    for (const auto& st : kTarget) t.execute(st);
    TDBStructure connected;
    ReadDatabase(t, connected);
    Expect(Compare(m, connected, 11, true), {"DESCRIBE TABLE A"}, {"SET RDB$DESCRIPTION"});
}

}  // namespace
}  // namespace tarnwick::dbc

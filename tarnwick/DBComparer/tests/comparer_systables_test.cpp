// A connected target below ODS 12 takes what its DDL cannot change through the system tables;
// Firebird 3 and script targets take DDL. No older server runs here: the target's ODS is set in
// a structure read from a Firebird 3 database (or a script), and the texts are checked.
#include <gtest/gtest.h>

#include <algorithm>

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
    " B BLOB SUB_TYPE 0 SEGMENT SIZE 80, ARR INTEGER [1:4], C VARCHAR(10) CHARACTER SET WIN1251,"
    " DF INTEGER, W VARCHAR(10))",
};

struct Script {
    std::string text;
    std::size_t errors = 0;
    std::string conversions;  // the conversion log's notes
};

Script Compare(fbapi::TempDatabase& m, TDBStructure& target, int ods, bool describe = false, bool allow = false,
               int runs = 1) {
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
    cmp.IBServerOptions.IBCompareOptions.AllowDataTypeConversion = allow;
    cmp.OnErrorMessage = [&](const std::string&) { ++r.errors; };
    for (int i = 0; i < runs; ++i) cmp.Compare();
    r.text = exec.GetScriptText();
    r.conversions = cmp.ConversionLog.Text();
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
        // Other array bounds may lose data: refused unless the conversion is allowed.
        "/* WARNING:\nCannot perform safe conversion of A.ARR datatype from INTEGER [1:4] to INTEGER [1:5] */",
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
        std::size_t errors;  // what no form changes
    };
    const Row rows[] = {
        // Firebird 3: DDL, and what DDL cannot change is a comment and an error each.
        // A column's collation goes through a temporary domain; a domain's stays as it is.
        // The target's default (WIN1252 here) is not the master's: W, which names no set, is made UTF8.
        {12, with(ddl12, {"CREATE DOMAIN TMP$RECOLLATE AS VARCHAR(10) CHARACTER SET UTF8 COLLATE UNICODE_CI;",
                          "ALTER TABLE A ALTER COLUMN W TYPE VARCHAR(20) CHARACTER SET UTF8;",
                          "ALTER TABLE A ALTER COLUMN S TYPE TMP$RECOLLATE;", "/* Domain D_COLL: collation",
                          "/* Column A.B: BLOB", "/* Column A.ARR: array bounds"}),
         with(with(with(below12, ibcxxx), ibcTemp), {"/* Column A.S: collation"}), 3},
        // Firebird 2: its DDL for defaults, checks and types, the system tables for the rest.
        {11, with(below12, {"ALTER TABLE A ALTER COLUMN DF SET DEFAULT 7;", "ALTER DOMAIN D_CHECK ADD CHECK (VALUE > 1);",
                            "ALTER DOMAIN D_LEN TYPE VARCHAR(20);", "ALTER TABLE A ALTER COLUMN W TYPE VARCHAR(20);"}),
         with(with(ibcxxx, ibcTemp), {"SET NOT NULL", "ALTER DATABASE"}), 1},
        // Firebird 1.5: a column's default through a temporary domain.
        {10, with(below12, with(ibcxxx, {"ALTER TABLE A ALTER COLUMN W TYPE VARCHAR(20);"})),
         with(ibcTemp, {"ALTER TABLE A ALTER COLUMN DF SET DEFAULT"}), 1},
        // InterBase 5: a domain's check, default and length as well.
        {9, with(with(below12, ibcxxx), ibcTemp), {"ALTER DOMAIN D_CHECK", "ALTER DOMAIN D_LEN"}, 1},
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

// One target ODS, with or without AllowDataTypeConversion: the texts present and absent, the
// conversion log's notes and the errors of one comparison. Each is compared twice by one
// comparer: the log holds the last comparison only.
struct ConvRow {
    int ods;
    bool allow;
    std::vector<std::string> present, absent, notes;
    std::size_t errors;
};

void CheckConversions(fbapi::TempDatabase& m, fbapi::TempDatabase& t, const ConvRow& row) {
    SCOPED_TRACE("ODS " + std::to_string(row.ods) + (row.allow ? " allowed" : ""));
    TDBStructure target;
    ReadDatabase(t, target);
    const Script s = Compare(m, target, row.ods, false, row.allow, 2);
    Expect(s, row.present, row.absent);
    EXPECT_EQ(s.errors, row.errors * 2) << s.text;
    for (const auto& n : row.notes) {
        const std::size_t at = s.conversions.find(n + "\n");
        EXPECT_NE(at, std::string::npos) << "note: " << n << "\n" << s.conversions;
        EXPECT_EQ(s.conversions.find(n + "\n", at + 1), std::string::npos) << "twice: " << n;
    }
    // Firebird 3 notes each ALTER COLUMN ... TYPE it writes, and nothing else.
    if (row.ods == 12) {
        EXPECT_EQ(std::count(s.conversions.begin(), s.conversions.end(), '\n'), row.notes.size());
    }
}

// Type changes of a connected target's columns below ODS 12: safe ones by ALTER COLUMN ... TYPE
// where the server has it, by the system tables on InterBase 5; unsafe ones refused unless the
// conversion is allowed; each noted in the conversion log.
const std::vector<std::string> kConvMaster = {
    "CREATE DOMAIN D_INT AS INTEGER",
    "CREATE DOMAIN D_INT2 AS INTEGER",
    "CREATE TABLE T (V VARCHAR(10), I SMALLINT, S INTEGER, TS DOUBLE PRECISION, N NUMERIC(18,2),"
    " DM D_INT, PD INTEGER, SW D_INT, ARR INTEGER [1:5], NI INTEGER, CS VARCHAR(10))",
    "CREATE INDEX IX_S ON T (S)",
    // Only a collation changes here: the view over the table is re-created to take it.
    "CREATE TABLE T2 (K VARCHAR(10) CHARACTER SET WIN1252 COLLATE WIN_PTBR, L INTEGER)",
    "CREATE VIEW VS AS SELECT L FROM T2",
};
const std::vector<std::string> kConvTarget = {
    "CREATE DOMAIN D_INT AS INTEGER",
    "CREATE DOMAIN D_INT2 AS INTEGER",
    "CREATE TABLE T (V VARCHAR(20), I INTEGER, S SMALLINT, TS TIMESTAMP, N NUMERIC(15,2),"
    " DM INTEGER, PD D_INT, SW D_INT2, ARR INTEGER [1:4], NI NUMERIC(9,2), CS VARCHAR(10) CHARACTER SET WIN1252)",
    "CREATE INDEX IX_S ON T (S)",
    "CREATE TABLE T2 (K VARCHAR(10) CHARACTER SET WIN1252, L INTEGER)",
    "CREATE VIEW VS AS SELECT L FROM T2",
};

std::string Warning(const std::string& column, const std::string& from, const std::string& to) {
    return "/* WARNING:\nCannot perform safe conversion of T." + column + " datatype from " + from + " to " + to + " */";
}

std::string FieldSource(const std::string& column) {
    return "  WHERE RDB$FIELD_NAME=(SELECT RDB$FIELD_SOURCE FROM RDB$RELATION_FIELDS\n  WHERE RDB$FIELD_NAME='" + column +
           "' AND RDB$RELATION_NAME='T');";
}

TEST(ComparerSysTables, ColumnConversionsByTargetOds) {
    fbapi::TempDatabase m, t;
    for (const auto& s : kConvMaster) m.execute(s);
    for (const auto& s : kConvTarget) t.execute(s);
    const std::string warnV = Warning("V", "VARCHAR(20)", "VARCHAR(10)"), warnI = Warning("I", "INTEGER", "SMALLINT"),
                      warnArr = Warning("ARR", "INTEGER [1:4]", "INTEGER [1:5]");
    const std::string sysV = "UPDATE RDB$FIELDS SET\n RDB$FIELD_LENGTH=40, RDB$CHARACTER_LENGTH=10,\n RDB$FIELD_TYPE=37\n" +
                             FieldSource("V");
    const std::string sysI = "UPDATE RDB$FIELDS SET\n RDB$FIELD_LENGTH=2, RDB$FIELD_TYPE=7\n" + FieldSource("I");
    const std::string sysS = "/* Alter Field: T.S: (SMALLINT -> INTEGER) */\nUPDATE RDB$FIELDS SET\n"
                             " RDB$FIELD_LENGTH=4, RDB$FIELD_TYPE=8\n" + FieldSource("S");
    const std::string sysTS = "/* Alter Field: T.TS: (TIMESTAMP -> DOUBLE PRECISION) */\nUPDATE RDB$FIELDS SET\n"
                              " RDB$FIELD_LENGTH=8, RDB$FIELD_TYPE=27\n" + FieldSource("TS");
    // InterBase 5 has no 64-bit integers: NUMERIC(18,2) is stored as a double.
    const std::string sysN = "UPDATE RDB$FIELDS SET RDB$FIELD_LENGTH=8, RDB$FIELD_TYPE=27,\nRDB$CHARACTER_LENGTH=0, "
                             "RDB$FIELD_PRECISION=18, RDB$FIELD_SCALE=-2, RDB$FIELD_SUB_TYPE=1\n" + FieldSource("N");
    const std::string sysDM = "Update rdb$Relation_Fields set Rdb$Field_Source = 'D_INT'\n"
                              "WHERE RDB$FIELD_NAME='DM' AND RDB$RELATION_NAME='T';";
    const std::string sysPD = "Alter Table T ADD IBCTEMP INTEGER;";
    const std::string sysPD2 = "Update Rdb$Relation_Fields Set Rdb$Field_Source=\n(Select R.Rdb$Field_Source from "
                               "Rdb$Relation_Fields R\nwhere R.Rdb$Relation_Name = 'T' and R.Rdb$Field_Name='IBCTEMP')\n"
                               "WHERE RDB$FIELD_NAME='PD' AND RDB$RELATION_NAME='T';";
    const std::string sysSW =
        "UPDATE RDB$RELATION_FIELDS SET RDB$FIELD_SOURCE='D_INT' WHERE RDB$FIELD_NAME='SW' AND RDB$RELATION_NAME='T';";
    const std::string sysArr = "update rdb$field_dimensions set rdb$lower_bound = 1, rdb$upper_bound = 5\nwhere "
                               "rdb$field_name = (select rdb$field_source from rdb$relation_fields\nwhere "
                               "rdb$relation_name = 'T' and rdb$field_name = 'ARR')\nand rdb$dimension = 0;";
    // The old row of a NUMERIC turned INTEGER loses its scale, or it would still read as NUMERIC.
    const std::string sysNI = "UPDATE RDB$FIELDS SET\n RDB$FIELD_LENGTH=4, RDB$FIELD_TYPE=8\n" + FieldSource("NI");
    const std::string sysNI2 = "UPDATE RDB$FIELDS SET RDB$FIELD_SCALE = 0, RDB$FIELD_PRECISION = NULL, "
                              "RDB$FIELD_SUB_TYPE = 0\n  WHERE RDB$FIELD_NAME = (SELECT RDB$FIELD_SOURCE FROM "
                              "RDB$RELATION_FIELDS\n  WHERE RDB$FIELD_NAME = 'NI' AND RDB$RELATION_NAME = 'T');";
    const std::string collK = "where C.Rdb$Collation_Name='WIN_PTBR'\n and C.Rdb$Character_Set_ID = (select "
                              "Rdb$Character_Set_ID from Rdb$character_Sets where Rdb$character_set_name = 'WIN1252'))"
                              "\n  WHERE RDB$FIELD_NAME='K' AND RDB$RELATION_NAME='T2';";
    // No character set in the master is the database's (UTF8), not NONE.
    const std::string csCS = "where C.Rdb$Character_Set_Name='UTF8')\n" + FieldSource("CS");
    const std::vector<std::string> view = {"DROP VIEW VS;", "CREATE VIEW VS (L) AS\nSELECT L FROM T2\n;"};
    const std::string ddl = "ALTER TABLE T ALTER COLUMN ";
    const std::vector<std::string> ddlTypes = {ddl + "S TYPE INTEGER;", ddl + "N TYPE NUMERIC(18,2);",
                                               ddl + "DM TYPE D_INT;", ddl + "PD TYPE INTEGER;", ddl + "NI TYPE INTEGER;"};
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const ConvRow rows[] = {
        // Firebird 3 takes DDL whatever the option: what it cannot change is a comment.
        // A column's collation goes through a temporary domain.
        {12, false, {"ALTER TABLE T2 ALTER COLUMN K TYPE TMP$RECOLLATE;", ddl + "S TYPE INTEGER;"},
         {"RDB$", "DROP VIEW VS", "WARNING", "/* Column T2.K: collation"},
         {"DataType conversion: SMALLINT -> INTEGER /T(S)/", "DataType conversion: NUMERIC(15,2) -> NUMERIC(18,2) /T(N)/",
          "DataType conversion: INTEGER -> D_INT /T(DM)/", "DataType conversion: D_INT -> INTEGER /T(PD)/",
          "DataType conversion: D_INT2 -> D_INT /T(SW)/",
          "DataType conversion: VARCHAR(10) CHARACTER SET WIN1252 -> VARCHAR(10) /T(CS)/"}, 5},
        {12, true, {"ALTER TABLE T2 ALTER COLUMN K TYPE TMP$RECOLLATE;"},
         {"RDB$", "DROP VIEW VS", "WARNING", "/* Column T2.K: collation"},
         {"DataType conversion: SMALLINT -> INTEGER /T(S)/", "DataType conversion: NUMERIC(15,2) -> NUMERIC(18,2) /T(N)/",
          "DataType conversion: INTEGER -> D_INT /T(DM)/", "DataType conversion: D_INT -> INTEGER /T(PD)/",
          "DataType conversion: D_INT2 -> D_INT /T(SW)/",
          "DataType conversion: VARCHAR(10) CHARACTER SET WIN1252 -> VARCHAR(10) /T(CS)/"}, 5},
        // Firebird 2 and 1.5: ALTER COLUMN ... TYPE for what is safe, the system tables for what it cannot
        // change (a floating type against a timestamp, a collation, a character set); the rest refused.
        {11, false, with(with(ddlTypes, view), {warnV, warnI, warnArr, sysTS, collK, csCS, ddl + "SW TYPE D_INT;"}),
         {sysV, sysI, sysArr, sysSW, "IBCTEMP"},
         {"DataType conversion: SMALLINT -> INTEGER /T(S)/", "Alter Field: T.TS: (TIMESTAMP -> DOUBLE PRECISION)",
          "DataType conversion: INTEGER -> D_INT /T(DM)/", "DataType conversion: Collation difference (replace) /T2(K)/",
          "DataType conversion: Charset difference /T(CS)/"},
         3},
        {10, false, with(ddlTypes, {warnV, warnI, warnArr, sysTS, collK, csCS, view[0]}), {sysV, sysI, sysArr, sysSW}, {},
         3},
        // With the conversion allowed what would lose data goes through the system tables.
        {11, true, with(ddlTypes, {sysV, sysI, sysTS, sysSW, sysArr, collK, csCS, view[0]}), {"WARNING", ddl + "SW"},
         {"Alter Field: T.V: (VARCHAR(20) -> VARCHAR(10))", "DataType conversion: replace DOMAIN /T (SW)/",
          "Alter Field: T.ARR: (INTEGER [1:4] -> INTEGER [1:5])"},
         0},
        // InterBase 5: no ALTER COLUMN ... TYPE at all.
        {9, false, with(view, {warnV, warnI, warnArr, sysS, sysTS, sysN, sysDM, sysPD, sysPD2, "Alter Table T DROP IBCTEMP;",
                         sysSW, sysNI, sysNI2, collK, csCS, "DROP INDEX IX_S;", "CREATE INDEX IX_S ON T(S);"}),
         {ddl, sysV, sysI, sysArr},
         {"Alter Field: T.S: (SMALLINT -> INTEGER)", "SimpleType > Domain conversion", "Domain > SimpleType conversion"},
         3},
        {9, true, {sysV, sysI, sysArr, sysS}, {ddl, "WARNING"}, {}, 0},
    };
    for (const ConvRow& row : rows) CheckConversions(m, t, row);
}

// Domains swapped or set against plain types, character sets, collations, nullability and
// defaults of a connected target's columns below ODS 12.
TEST(ComparerSysTables, DomainsAndColumnOptionsByTargetOds) {
    fbapi::TempDatabase m, t;
    const std::vector<std::string> domains = {
        "CREATE DOMAIN D_S10 AS VARCHAR(10)", "CREATE DOMAIN D_S20 AS VARCHAR(20)", "CREATE DOMAIN D_SMALL AS SMALLINT",
        "CREATE DOMAIN D_BLOB AS BLOB SUB_TYPE 0", "CREATE DOMAIN D_A5 AS INTEGER [1:5]",
        "CREATE DOMAIN D_A4 AS INTEGER [1:4]"};
    for (const auto& s : domains) m.execute(s), t.execute(s);
    m.execute("CREATE TABLE T3 (DS D_S10, DN D_SMALL, BL D_BLOB, AR D_A5, NN INTEGER NOT NULL, DF INTEGER DEFAULT 3,"
              " DT TIME, CN VARCHAR(10) CHARACTER SET NONE, KC VARCHAR(10) CHARACTER SET WIN1252)");
    t.execute("CREATE TABLE T3 (DS D_S20, DN INTEGER, BL BLOB SUB_TYPE 1, AR D_A4, NN INTEGER, DF INTEGER,"
              " DT TIMESTAMP, CN VARCHAR(10) CHARACTER SET WIN1252,"
              " KC VARCHAR(10) CHARACTER SET WIN1252 COLLATE WIN_PTBR)");
    const std::string alter = "ALTER TABLE T3 ALTER COLUMN ";
    const std::string truncation = "/* String-length truncation not supported:\n" + alter + "DS TYPE D_S10 */";
    const std::string domainRefused = "/* DataType conversion not supported: \n" + alter + "DN TYPE D_SMALL */";
    const std::string blob = "/* BLOB-datatype conversion not supported:\n" + alter + "BL TYPE D_BLOB */";
    const std::string array = "/* Array conversion not supported:\n" + alter + "AR TYPE D_A5 */";
    const std::string swapDS =
        "UPDATE RDB$RELATION_FIELDS SET RDB$FIELD_SOURCE='D_S10' WHERE RDB$FIELD_NAME='DS' AND RDB$RELATION_NAME='T3';";
    const std::string sourceDN = "Update rdb$Relation_Fields set Rdb$Field_Source = 'D_SMALL'\n"
                                 "WHERE RDB$FIELD_NAME='DN' AND RDB$RELATION_NAME='T3';";
    const std::string nullFlag = "/* Alter Field (Null / Not Null)... */\nUPDATE RDB$RELATION_FIELDS SET RDB$NULL_FLAG = 1 "
                                 "WHERE RDB$FIELD_NAME='NN' AND RDB$RELATION_NAME='T3';";
    const std::string time = "UPDATE RDB$FIELDS\n SET RDB$FIELD_LENGTH=4,\n  RDB$FIELD_TYPE = 13\n  WHERE RDB$FIELD_NAME = "
                             "(SELECT RDB$FIELD_SOURCE FROM RDB$RELATION_FIELDS\n  WHERE RDB$FIELD_NAME = 'DT' AND "
                             "RDB$RELATION_NAME = 'T3');";
    const std::string none = "UPDATE RDB$FIELDS SET RDB$Character_Set_ID = NULL\n  WHERE RDB$FIELD_NAME=(SELECT "
                             "RDB$FIELD_SOURCE FROM RDB$RELATION_FIELDS\n  WHERE RDB$RELATION_NAME='T3' and "
                             "RDB$FIELD_NAME='CN');";
    const std::string clear = "UPDATE RDB$RELATION_FIELDS SET RDB$Collation_ID = Null\n  WHERE RDB$FIELD_NAME='KC' AND "
                              "RDB$RELATION_NAME='T3';";
    const std::string ibcxxx = "CREATE DOMAIN IBCXXX AS INTEGER DEFAULT 3;";
    const ConvRow rows[] = {
        // Firebird 3: a column's collation cleared through a temporary domain.
        {12, false, {alter + "NN SET NOT NULL;", alter + "KC TYPE TMP$RECOLLATE;"}, {"RDB$", "IBCXXX", "WARNING"},
         {"DataType conversion: VARCHAR(10) CHARACTER SET WIN1252 -> VARCHAR(10) CHARACTER SET NONE /T3(CN)/"}, 5},
        // Firebird 2: ALTER COLUMN ... TYPE to another domain where nothing is lost, its own SET DEFAULT.
        {11, false, {truncation, domainRefused, blob, array, nullFlag, none, clear, alter + "DT TYPE TIME;",
                     alter + "DF SET DEFAULT 3;"},
         {swapDS, sourceDN, ibcxxx},
         {"DataType conversion: D_S20 -> D_S10 /T3(DS)/", "DataType conversion: Nullable difference /T3(NN)/",
          "DataType conversion: Charset difference /T3(CN)/", "DataType conversion: Collation difference (clear) /T3(KC)/",
          "DataType conversion: TIMESTAMP -> TIME /T3(DT)/"},
         4},
        {11, true, {swapDS, sourceDN, blob, nullFlag, alter + "DF SET DEFAULT 3;"}, {truncation, domainRefused, array},
         {"DataType conversion: replace DOMAIN /T3 (DS)/", "SimpleType > Domain conversion"}, 1},
        // Firebird 1.5: a default through a temporary domain.
        {10, false, {truncation, domainRefused, ibcxxx}, {alter + "DF"}, {"DataType conversion: DEFAULT difference /T3(DF)/"},
         4},
        // InterBase 5: domains swapped and set by the system tables, a time by its row.
        {9, false, {swapDS, domainRefused, time, nullFlag, ibcxxx},
         {alter + "DS", alter + "DT", alter + "NN", alter + "DF", truncation, blob},
         {"DataType conversion: replace DOMAIN /T3 (DS)/", "Alter Field: T3.DT: (TIMESTAMP -> TIME)"}, 1},
    };
    for (const ConvRow& row : rows) CheckConversions(m, t, row);
}

// A changed computed column is headed by a comment below ODS 12, and column changes with a heading
// (computed, length, nullability) end with an empty line. A string domain made shorter takes its
// row's new lengths there when the conversion is allowed; else, and on Firebird 3, it is refused.
TEST(ComparerSysTables, ComputedHeadingsAndShorterDomains) {
    fbapi::TempDatabase m, t;
    m.execute("CREATE DOMAIN D_SH AS VARCHAR(10)");
    t.execute("CREATE DOMAIN D_SH AS VARCHAR(20)");
    m.execute("CREATE TABLE TC (X INTEGER, S D_SH, C COMPUTED BY (X + 1))");
    t.execute("CREATE TABLE TC (X INTEGER, S D_SH, C COMPUTED BY (X + 2))");
    for (auto* db : {&m, &t}) db->execute("CREATE VIEW VSH AS SELECT S FROM TC");
    const std::string computed = "/* Alter Field (Computed)... */\n/* Drop: C (TFldData) */\nALTER TABLE TC DROP C;";
    const std::string added = "ALTER TABLE TC ADD C BIGINT COMPUTED BY (X + 1);";
    const std::string length = "UPDATE RDB$FIELDS SET RDB$FIELD_LENGTH=40, RDB$CHARACTER_LENGTH=10\n"
                               "  WHERE RDB$FIELD_NAME='D_SH';";
    const std::string refused = "/* Domain D_SH: shorter string (VARCHAR(20) -> VARCHAR(10))";
    const ConvRow rows[] = {
        {12, true, {refused, computed, added}, {length, "DROP VIEW VSH"}, {}, 1},
        {11, false, {computed, added, refused}, {length, "DROP VIEW VSH"}, {}, 1},
        {11, true, {computed, added, length, "DROP VIEW VSH;"}, {refused}, {}, 0},
        {9, true, {computed, length}, {refused}, {}, 0},
    };
    for (const ConvRow& row : rows) CheckConversions(m, t, row);
    // The empty line follows the last column change, once each comparison.
    TDBStructure target;
    ReadDatabase(t, target);
    const Script s = Compare(m, target, 11);
    const std::size_t at = s.text.find(added);
    ASSERT_NE(at, std::string::npos) << s.text;
    EXPECT_EQ(s.text.substr(at + added.size(), 3), "\n\n\n") << s.text;
}

}  // namespace
}  // namespace tarnwick::dbc

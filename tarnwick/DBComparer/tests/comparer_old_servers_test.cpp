// The server a script is written for (ServerVersion) shapes its texts: below Firebird 3 what DDL
// cannot change goes into the system tables, InterBase 4 to 6 lack some DDL of later servers, and
// Firebird 3 (named, or a database of ODS 12 whatever is named) keeps its DDL. No older server runs
// here: two script masters are compared and the texts checked.
#include <algorithm>

#include "tarnwick/DBComparer/tests/round_trip.h"

namespace tarnwick::dbc {
namespace {

const std::string kMaster = R"(SET SQL DIALECT 3;
CREATE DOMAIN D_NUM AS NUMERIC(9,2);
CREATE DOMAIN D_CHK AS INTEGER CHECK (VALUE > 1);
CREATE DOMAIN D_DEF AS INTEGER DEFAULT 2;
CREATE DOMAIN D_NN AS INTEGER NOT NULL;
CREATE DOMAIN D_TS AS TIMESTAMP;
CREATE TABLE K (ID INTEGER NOT NULL);
CREATE TABLE "Q'T" ("A'B" INTEGER, C INTEGER);
CREATE TABLE F (S INTEGER, DF INTEGER DEFAULT 7);
COMMENT ON TABLE "Q'T" IS 'it''s';
)";

const std::string kTarget = R"(SET SQL DIALECT 3;
CREATE DOMAIN D_NUM AS NUMERIC(7,1);
CREATE DOMAIN D_CHK AS INTEGER CHECK (VALUE > 0);
CREATE DOMAIN D_DEF AS INTEGER DEFAULT 1;
CREATE DOMAIN D_NN AS INTEGER;
CREATE DOMAIN D_TS AS DATE;
CREATE TABLE K (ID INTEGER NOT NULL, PRIMARY KEY (ID));
CREATE TABLE "Q'T" (C INTEGER, "A'B" INTEGER);
CREATE TABLE F (S SMALLINT, DF INTEGER);
)";

struct Script {
    std::string text;
    std::string notes;  // the domain phases' system-table notes
};

using testing::ReadScript;

Script Compare(TDBStructure& master, TDBStructure& target, TIBSQLServerVersionType version) {
    target.Objs.IBServerOptions.SetDBCharSet("WIN1252");  // the master's has none: the character set phase has work
    const testing::Result r = testing::Compare(master, target, version, [](TDBComparer& cmp) {
        cmp.Options.DbCharsetCompare = true;
        cmp.IBServerOptions.IBCompareOptions.UpdateDescriptionMode = TUpdateDescriptionMode::udSysTables;
        cmp.OnErrorMessage = [](const std::string&) {};
    });
    return {r.script, r.notes};
}

// The texts of `inOrder` follow one another in the script; none of `absent` is in it.
void Expect(const std::string& text, const std::vector<std::string>& inOrder, const std::vector<std::string>& absent) {
    std::size_t at = 0;
    for (const auto& p : inOrder) {
        const std::size_t found = text.find(p, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << p << "\n" << text;
        if (found != std::string::npos) at = found + p.size();
    }
    for (const auto& a : absent) EXPECT_EQ(text.find(a), std::string::npos) << "unwanted: " << a << "\n" << text;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The texts every server below Firebird 3 takes, in script order.
const std::vector<std::string> kCharsetRow = {"UPDATE RDB$DATABASE SET RDB$CHARACTER_SET_NAME = Null;"};
const std::string kUnnamedKey =
    "Delete from Rdb$Relation_Constraints\nwhere Rdb$Relation_Name = 'K'\nand Rdb$Constraint_Type = 'PRIMARY KEY';";
const std::string kNullFlag = "Update Rdb$Fields set Rdb$Null_Flag = 1\nwhere Rdb$Field_Name='D_NN';";
const std::string kDescription = "UPDATE RDB$RELATIONS SET RDB$DESCRIPTION = \n'it''s'\nWHERE RDB$RELATION_NAME = 'Q''T';";
// The domain's check and default through a temporary domain (InterBase 4 to 6, the default to 5).
const std::vector<std::string> kTempCheck = {
    "/* Alter Domain: D_CHK - Check(...) */", "CREATE DOMAIN IBC$TEMP AS INTEGER CHECK (VALUE > 1);",
    "Update RDB$Fields set Rdb$Validation_Source =\n(Select Rdb$Validation_Source from Rdb$Fields where "
    "Rdb$Field_Name='IBC$TEMP'),\nRdb$Validation_BLR =\n(Select Rdb$Validation_BLR from Rdb$Fields where "
    "Rdb$Field_Name='IBC$TEMP')\nwhere RDB$FIELD_NAME='D_CHK';",
    "DROP DOMAIN IBC$TEMP;"};
const std::vector<std::string> kDdlCheck = {"/* Alter Domain: D_CHK - Check(...) */", "ALTER DOMAIN D_CHK DROP CONSTRAINT;",
                                            "ALTER DOMAIN D_CHK ADD CHECK (VALUE > 1);"};
const std::vector<std::string> kTempDefault = {
    "CREATE DOMAIN IBC$TEMP AS INTEGER DEFAULT 2;",
    "Update RDB$Fields set Rdb$Default_Source =\n(Select Rdb$Default_Source from Rdb$Fields where "
    "Rdb$Field_Name='IBC$TEMP'),\nRdb$Default_Value =\n(Select Rdb$Default_Value from Rdb$Fields where "
    "Rdb$Field_Name='IBC$TEMP')\nwhere RDB$FIELD_NAME='D_DEF';",
    "DROP DOMAIN IBC$TEMP;"};
// The column's default through a temporary domain (all but Firebird 2).
const std::vector<std::string> kColumnDefault = {
    "CREATE DOMAIN IBCXXX AS INTEGER DEFAULT 7;",
    "UPDATE RDB$RELATION_FIELDS SET RDB$DEFAULT_SOURCE=\n(SELECT RDB$DEFAULT_SOURCE FROM RDB$FIELDS where "
    "RDB$FIELD_NAME='IBCXXX'),\nRDB$DEFAULT_VALUE=\n(SELECT RDB$DEFAULT_VALUE FROM RDB$FIELDS where "
    "RDB$FIELD_NAME='IBCXXX')\nWHERE RDB$FIELD_NAME='DF' AND RDB$RELATION_NAME='F';",
    "DROP DOMAIN IBCXXX;"};
const std::vector<std::string> kPositionsDdl = {"ALTER TABLE \"Q'T\" ALTER COLUMN \"A'B\" POSITION 1;",
                                                "ALTER TABLE \"Q'T\" ALTER COLUMN C POSITION 2;"};

TEST(ComparerOldServers, ServerVersionShapesTheTexts) {
    const std::string ddlNum = "ALTER DOMAIN D_NUM TYPE NUMERIC(9,2);";
    const struct Row {
        TIBSQLServerVersionType version;
        std::vector<std::string> inOrder, absent, notes;
    } rows[] = {
        // InterBase 5: no ALTER ... TYPE, no POSITION, no SET DEFAULT: the system tables take them.
        {st_InterBase_5x,
         kCharsetRow + std::vector<std::string>{kUnnamedKey} + kTempCheck + kTempDefault +
             std::vector<std::string>{kNullFlag, "/* Alter Domain: D_NUM - scale conversion */",
                                      "UPDATE RDB$FIELDS SET RDB$FIELD_SCALE = -2\n  WHERE RDB$FIELD_NAME = 'D_NUM';",
                                      "/* Alter Domain: D_NUM - precision conversion */",
                                      "UPDATE RDB$FIELDS SET RDB$FIELD_PRECISION = 9\n  WHERE RDB$FIELD_NAME = 'D_NUM';",
                                      "UPDATE RDB$FIELDS SET RDB$FIELD_TYPE=35\n  WHERE RDB$FIELD_NAME = 'D_TS';",
                                      "/* Alter Field: F.S: (SMALLINT -> INTEGER) */\nUPDATE RDB$FIELDS SET\n"
                                      " RDB$FIELD_LENGTH=4, RDB$FIELD_TYPE=8\n  WHERE RDB$FIELD_NAME=(SELECT "
                                      "RDB$FIELD_SOURCE FROM RDB$RELATION_FIELDS\n  WHERE RDB$FIELD_NAME='S' AND "
                                      "RDB$RELATION_NAME='F');"} +
             kColumnDefault +
             std::vector<std::string>{kDescription,
                                      "UPDATE RDB$RELATION_FIELDS SET RDB$FIELD_POSITION = 1\n WHERE RDB$RELATION_NAME "
                                      "= 'Q''T' AND RDB$FIELD_NAME = 'A''B';",
                                      "UPDATE RDB$RELATION_FIELDS SET RDB$FIELD_POSITION = 2\n WHERE RDB$RELATION_NAME "
                                      "= 'Q''T' AND RDB$FIELD_NAME = 'C';"},
         {"ALTER DOMAIN", "ALTER COLUMN", "COMMENT ON", "ALTER DATABASE"},
         {"Domain D_NUM: Scale conversion", "Domain D_NUM: Precision conversion", "Domain D_CHK: check expression alter",
          "Domain D_DEF: Default-value alter", "Domain D_NN: Nullable difference",
          "Domain D_TS: Date/Time/TimeStamp conversion"}},
        // InterBase 6: ALTER DOMAIN ... TYPE, SET DEFAULT and POSITION; a check still through IBC$TEMP.
        {st_InterBase_6x,
         kCharsetRow + std::vector<std::string>{kUnnamedKey} + kTempCheck +
             std::vector<std::string>{"ALTER DOMAIN D_DEF SET DEFAULT 2;", kNullFlag, ddlNum,
                                      "ALTER TABLE F ALTER COLUMN S TYPE INTEGER;"} +
             kColumnDefault + std::vector<std::string>{kDescription} + kPositionsDdl,
         {"RDB$FIELD_POSITION", "RDB$FIELD_SCALE", "ALTER DOMAIN D_CHK DROP", "COMMENT ON"},
         {"Domain D_NUM: DataType conversion NUMERIC(7,1) -> NUMERIC(9,2)", "Domain D_CHK: check expression alter",
          "Domain D_NN: Nullable difference"}},
        // Firebird 1.5: a check by DDL; a column's default still through IBCXXX.
        {st_FireBird_15,
         kCharsetRow + std::vector<std::string>{kUnnamedKey} + kDdlCheck +
             std::vector<std::string>{"ALTER DOMAIN D_DEF SET DEFAULT 2;", kNullFlag, ddlNum} + kColumnDefault +
             std::vector<std::string>{kDescription} + kPositionsDdl,
         {"IBC$TEMP", "COMMENT ON"},
         {}},
        // Firebird 2.5: a column's default by ALTER COLUMN ... SET DEFAULT.
        {st_Firebird_25,
         kCharsetRow + std::vector<std::string>{kUnnamedKey} + kDdlCheck +
             std::vector<std::string>{"ALTER DOMAIN D_DEF SET DEFAULT 2;", kNullFlag, ddlNum,
                                      "ALTER TABLE F ALTER COLUMN S TYPE INTEGER;",
                                      "ALTER TABLE F ALTER COLUMN DF SET DEFAULT 7;", kDescription} +
             kPositionsDdl,
         {"IBC$TEMP", "IBCXXX", "COMMENT ON"},
         {}},
        // Firebird 3 refuses writes to its system tables: today's DDL, and a comment where none exists.
        {st_Firebird_30,
         {"ALTER DATABASE SET DEFAULT CHARACTER SET NONE;", "cannot be dropped", "ALTER DOMAIN D_CHK DROP CONSTRAINT;",
          "ALTER DOMAIN D_CHK ADD CHECK (VALUE > 1);", "ALTER DOMAIN D_DEF SET DEFAULT 2;",
          "ALTER DOMAIN D_NN SET NOT NULL;", "ALTER DOMAIN D_NUM TYPE NUMERIC(9,2);", "ALTER DOMAIN D_TS TYPE TIMESTAMP;",
          "ALTER TABLE F ALTER COLUMN S TYPE INTEGER;", "ALTER TABLE F ALTER COLUMN DF SET DEFAULT 7;",
          "COMMENT ON TABLE \"Q'T\" IS\n'it''s';"},
         {"RDB$", "Rdb$", "IBC"},
         {"Domain D_NUM: DataType conversion NUMERIC(7,1) -> NUMERIC(9,2)", "Domain D_TS: DataType conversion DATE -> TIMESTAMP"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("server version " + std::to_string(row.version));
        TDBStructure master, target;
        ReadScript(kMaster, master);
        ReadScript(kTarget, target);
        const Script s = Compare(master, target, row.version);
        Expect(s.text, row.inOrder, row.absent);
        // Firebird 3 writes no system table: only its ALTER DOMAIN ... TYPE changes are noted.
        if (row.version == st_Firebird_30) {
            EXPECT_EQ(std::count(s.notes.begin(), s.notes.end(), '\n'), row.notes.size()) << s.notes;
        }
        for (const auto& n : row.notes)
            EXPECT_NE(s.notes.find(n + "\n"), std::string::npos) << "note: " << n << "\n" << s.notes;
    }
}

// A database read at ODS 12 is Firebird 3 whatever ServerVersion names: it keeps its DDL.
TEST(ComparerOldServers, Ods12DatabaseKeepsDdlWhateverTheVersion) {
    fbapi::TempDatabase t;
    for (const char* s : {"CREATE DOMAIN D_NN AS INTEGER", "CREATE TABLE \"Q'T\" (C INTEGER, \"A'B\" INTEGER)"})
        t.execute(s);
    TDBStructure master, target;
    ReadScript("SET SQL DIALECT 3;\nCREATE DOMAIN D_NN AS INTEGER NOT NULL;\nCREATE TABLE \"Q'T\" (\"A'B\" INTEGER, C INTEGER);\n"
               "COMMENT ON TABLE \"Q'T\" IS 'it''s';\n",
               master);
    TDBCConnection conn(t.params());
    TIBDBExtract reader;
    reader.DBCConnection = &conn;
    reader.DBStructure = &target;
    ASSERT_TRUE(reader.ExtractDatabase());
    ASSERT_GE(target.Objs.IBServerOptions.DatabaseOptions.ODSMajor, 12);
    for (TIBSQLServerVersionType v : {st_InterBase_5x, st_Firebird_25}) {
        const Script s = Compare(master, target, v);
        Expect(s.text,
               {"ALTER DOMAIN D_NN SET NOT NULL;", "COMMENT ON TABLE \"Q'T\" IS\n'it''s';"},
               {"RDB$", "Rdb$", "ALTER DATABASE"});  // a script without a set takes the database's
    }
}

// A database read below ODS 12 with no older version named is the oldest server of its ODS line:
// ODS 9 InterBase 5 (a generator's row deleted, a trigger dropped and made anew, positions in
// the rows), ODS 10 Firebird 1.5 (DROP GENERATOR, ALTER TRIGGER, ALTER COLUMN ... POSITION).
TEST(ComparerOldServers, DatabaseBelowOds12IsItsServer) {
    fbapi::TempDatabase m, t;
    for (const char* s : {"CREATE TABLE T (B INTEGER, A INTEGER)", "CREATE GENERATOR G_OLD",
                          "CREATE TRIGGER TR FOR T ACTIVE BEFORE INSERT POSITION 0 AS BEGIN NEW.A = 2; END"})
        t.execute(s);
    for (const char* s : {"CREATE TABLE T (A INTEGER, B INTEGER)",
                          "CREATE TRIGGER TR FOR T ACTIVE BEFORE INSERT POSITION 0 AS BEGIN NEW.A = 1; END"})
        m.execute(s);
    auto read = [](fbapi::TempDatabase& db, TDBStructure& s) {
        TDBCConnection conn(db.params());
        TIBDBExtract reader;
        reader.DBCConnection = &conn;
        reader.DBStructure = &s;
        ASSERT_TRUE(reader.ExtractDatabase());
    };
    const struct {
        int ods;
        std::vector<std::string> inOrder, absent;
    } rows[] = {
        // Positions first: the trigger made again binds to the new order.
        {9,
         {"UPDATE RDB$RELATION_FIELDS SET RDB$FIELD_POSITION = 1\n WHERE RDB$RELATION_NAME = 'T' AND RDB$FIELD_NAME = 'A';",
          "DROP TRIGGER TR;", "CREATE TRIGGER TR FOR T ACTIVE BEFORE INSERT POSITION 0",
          "/* Drop generator: G_OLD */\nDELETE FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'G_OLD';"},
         {"ALTER TRIGGER", "DROP GENERATOR", "POSITION 1;"}},
        {10,
         {"ALTER TABLE T ALTER COLUMN A POSITION 1;", "ALTER TRIGGER TR\nAS BEGIN NEW.A = 1; END", "DROP GENERATOR G_OLD;"},
         {"RDB$GENERATORS", "CREATE OR ALTER", "RDB$FIELD_POSITION"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("ODS " + std::to_string(row.ods));
        TDBStructure master, target;
        read(m, master);
        read(t, target);
        target.Objs.IBServerOptions.DatabaseOptions.ODSMajor = row.ods;
        Expect(Compare(master, target, st_Firebird_30).text, row.inOrder, row.absent);
    }
}

}  // namespace
}  // namespace tarnwick::dbc

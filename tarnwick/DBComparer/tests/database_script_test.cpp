// The whole-database script of a container: its head by server kind, the sections in order, the
// SET TERM block, descriptions and owners; the database object's creation text; a real database's
// script replayed by isql-fb reads back alike.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>

#include "fbapi/testing/temp_database.h"
#include "kind_container.h"
#include "tarnwick/DBComparer/tests/run_command.h"
#include "tarnwick/DBComparer/database_script.h"
#include "tarnwick/DBComparer/db_reader.h"
#include "tarnwick/DBComparer/script_reader.h"

namespace tarnwick::dbc {
namespace {

using testing::KindContainer;

// Each entry gets a line end, the last one too, so expected texts end in a newline; an empty list
// gives an empty string.
std::string Joined(const std::vector<std::string>& lines) {
    std::string r;
    for (const auto& l : lines) r += l + "\n";
    return r;
}

// Checks on each call that ScriptLines is empty once the script is handed over. Several tests call
// this more than once on the same container, where lines left from one call could turn up in the
// next.
std::string Script(TObjs& objs) {
    std::vector<std::string> lines;
    objs.GetDatabaseScript(lines);
    EXPECT_TRUE(objs.ScriptLines.empty());
    return Joined(lines);
}

// The container is filled from script text, with no database involved. The input puts the key
// before the index and the view before the procedure, and the expected text has both pairs the
// other way round, so the order comes from the sections and not from the input.
TEST(DatabaseScript, FirebirdScriptMasterInSectionOrder) {
    TDBStructure s;
    TIBScriptExtract reader;
    reader.DBStructure = &s;
    ASSERT_TRUE(reader.ExtractTexts({{"master.sql",
                                      "SET SQL DIALECT 3;\n"
                                      "CREATE DOMAIN D_ID AS INTEGER NOT NULL;\n"
                                      "CREATE TABLE T (ID D_ID, NAME VARCHAR(10));\n"
                                      "COMMENT ON TABLE T IS 'Main';\n"
                                      "COMMENT ON COLUMN T.NAME IS 'It''s';\n"
                                      "ALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY (ID);\n"
                                      "CREATE INDEX I_NAME ON T (NAME);\n"
                                      "CREATE EXCEPTION E_BAD 'bad';\n"
                                      "CREATE GENERATOR G_T;\n"
                                      "CREATE VIEW V AS SELECT ID FROM T;\n"
                                      "SET TERM ^ ;\n"
                                      "CREATE PROCEDURE P RETURNS (R INTEGER) AS BEGIN R = 1; SUSPEND; END^\n"
                                      "CREATE TRIGGER T_BI FOR T BEFORE INSERT AS BEGIN NEW.ID = GEN_ID(G_T, 1); END^\n"
                                      "SET TERM ; ^\n"
                                      "CREATE ROLE R_READ;\n"
                                      "GRANT SELECT ON T TO R_READ;\n"}}))
        << (reader.Messages.Count() ? reader.Messages.Items()[0].Text : "");
    TObjs& o = s.Objs;
    // The input script says nothing about the database itself, so the values for the head are set
    // by hand. The lower-case name comes out as WIN1251, both in SET NAMES and in the default
    // character set.
    o.IBServerOptions.SetDBCharSet("win1251");
    o.IBServerOptions.DatabaseOptions.PageSize = 8192;
    // Only the major number is set; the expected "12.0" takes the minor one from its default.
    o.IBServerOptions.DatabaseOptions.ODSMajor = 12;
    o.IBServerOptions.DatabaseOptions.ServerVersion = "LI-V3.0.11";
    // The apostrophe must be doubled inside the SQL literal, giving '/db/it''s.fdb'.
    o.ConnectionOptions.DatabaseName = "/db/it's.fdb";
    // The password must never reach the script. It is written as eight asterisks although it has
    // six letters, so not even its length shows. No user name is set here, and SYSDBA is written.
    o.ConnectionOptions.Password = "secret";
    const std::string script = Script(o);
    // The whole text is compared, blank lines included, so any change of spacing or order in the
    // generator shows here. Defaults the input left out are spelled out: the trigger gets ACTIVE
    // and POSITION 0. The role comes before the grant that names it.
    EXPECT_EQ(script,
              "SET NAMES WIN1251;\n"
              "SET SQL DIALECT 3;\n"
              "CREATE DATABASE '/db/it''s.fdb'\n"
              " USER 'SYSDBA' PASSWORD '********'\n"
              "PAGE_SIZE 8192  DEFAULT CHARACTER SET WIN1251;\n"
              "/* Server Version: LI-V3.0.11.  ODS Version: 12.0. */\n"
              "\n"
              "\n"
              "\n"
              "CREATE DOMAIN D_ID AS INTEGER NOT NULL;\n"
              "\n"
              "CREATE TABLE T (\n"
              "    ID D_ID,\n"
              "    NAME VARCHAR(10));\n"
              "\n"
              "COMMENT ON TABLE T IS\n"
              "'Main';\n"
              "\n"
              "COMMENT ON COLUMN T.NAME IS\n"
              "'It''s';\n"
              "\n"
              "CREATE INDEX I_NAME ON T(NAME);\n"
              "/* PK_T */\n"
              "ALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY (ID);\n"
              "\n"
              "CREATE EXCEPTION E_BAD 'bad';\n"
              "\n"
              "\n"
              "CREATE GENERATOR G_T;\n"
              "\n"
              // A procedure is created empty before the views (they may select from it), its body after.
              "SET TERM ^ ;\n"
              "CREATE PROCEDURE P\n"
              "RETURNS (\n"
              "    R INTEGER)\n"
              "AS\n"
              "BEGIN\n"
              "  SUSPEND;\n"
              "END\n"
              "^\n"
              "\n"
              "SET TERM ; ^\n"
              "CREATE VIEW V AS\n"
              "SELECT ID FROM T;\n"
              "\n"
              "SET TERM ^ ;\n"
              "ALTER PROCEDURE P\n"
              "RETURNS (\n"
              "    R INTEGER)\n"
              "AS\n"
              "BEGIN R = 1; SUSPEND; END\n"
              "^\n"
              "\n"
              "SET TERM ; ^\n"
              "SET TERM ^ ;\n"
              "CREATE TRIGGER T_BI FOR T ACTIVE BEFORE INSERT POSITION 0\n"
              // The trigger's text from its AS on, as the script wrote it.
              "AS BEGIN NEW.ID = GEN_ID(G_T, 1); END\n"
              "^\n"
              "\n"
              "SET TERM ; ^\n"
              "\n"
              "CREATE ROLE R_READ;\n"
              "\n"
              "GRANT SELECT ON T TO R_READ;\n"
              "\n");
    // Without the head's options only the server line is left of it.
    o.ScriptOptions.Connect = o.ScriptOptions.DBCharSet = o.ScriptOptions.SQLDialect = false;
    // The first 60 characters are the 53 of the server line, its line end with three blank lines,
    // and "CRE" of the first CREATE DOMAIN. That leaves no room for SET NAMES, the dialect or
    // CREATE DATABASE.
    EXPECT_EQ(Script(o).substr(0, 60), "/* Server Version: LI-V3.0.11.  ODS Version: 12.0. */\n\n\n\nCRE");
}

TEST(DatabaseScript, SystemTableModeWritesDescriptionsTheServersWay) {
    TDBStructure s;
    TIBScriptExtract reader;
    reader.DBStructure = &s;
    ASSERT_TRUE(reader.ExtractTexts({{"m.sql", "CREATE TABLE T (A INTEGER);\nCOMMENT ON TABLE T IS 'x';\n"}}));
    TObjs& o = s.Objs;
    // Takes the dialect line out of the head; the test looks only for the description.
    o.ScriptOptions.SQLDialect = false;
    o.IBServerOptions.IBCompareOptions.UpdateDescriptionMode = TUpdateDescriptionMode::udSysTables;
    struct Case {
        TIBSQLServerVersionType version;
        const char* text;
    };
    // With the same mode the form depends on the server version: DESCRIBE for 1.5, COMMENT ON for
    // 2.5 and 3.0. One container serves all three, and only the version changes between the
    // rounds.
    for (const Case& c : {Case{st_FireBird_15, "DESCRIBE TABLE T\n'x';"}, Case{st_Firebird_25, "COMMENT ON TABLE T IS\n'x';"},
                          Case{st_Firebird_30, "COMMENT ON TABLE T IS\n'x';"}}) {
        o.IBServerOptions.SQLServerVersion = c.version;
        EXPECT_NE(Script(o).find(c.text), std::string::npos) << c.version;
        // Generating the script must leave the caller's mode as it was. If it were switched for
        // the run and not put back, the next round would start from a different setting.
        EXPECT_EQ(o.IBServerOptions.IBCompareOptions.UpdateDescriptionMode, TUpdateDescriptionMode::udSysTables);
    }
}

// The other kinds' heads, separators and their own sections, from containers made by hand.
TEST(DatabaseScript, OtherKindsHeads) {
    // head is the exact beginning expected for the kind. For kinds that write no connection lines
    // it is just the blank line.
    struct Case {
        TDatabaseType kind;
        const char* head;
    };
    const Case cases[] = {
        {TDatabaseType::dbMSSQL, "USE sales\ngo\nSET QUOTED_IDENTIFIER OFF\ngo\nSET ANSI_NULLS OFF\ngo\n\n"},
        {TDatabaseType::dbMySQL, "USE sales;\n\n"},
        {TDatabaseType::dbOracle, "-- CONNECT scott/*****@sales;\n\n"},
        {TDatabaseType::dbPostgreSQL, "/* Database: sales */\n\n"},
        {TDatabaseType::dbSybaseASA, "\n"},
        {TDatabaseType::dbDB2, "\n"},
    };
    for (const Case& c : cases) {
        KindContainer k(c.kind);
        k.objs.ConnectionOptions.DatabaseName = "sales";
        k.objs.ConnectionOptions.UserName = "scott";
        k.objs.ConnectionOptions.Password = "tiger";
        const std::string script = Script(k.objs);
        // Only as many characters as the expected head are compared, so what follows it is not
        // checked here. The Oracle row also shows that the password is masked in the connect line.
        EXPECT_EQ(script.substr(0, std::string(c.head).size()), c.head) << script;
    }
    KindContainer ase(TDatabaseType::dbSybaseASE);
    ase.objs.ConnectionOptions.DatabaseName = "sales";
    ase.objs.Other.Options.ASEServerText = "Adaptive Server 12.5";
    ase.objs.Other.Options.ASEOwner = "sa";
    // Two bits are set, 5 and 13, and the expected head has two sp_dboption lines for them,
    // followed by one checkpoint.
    ase.objs.Other.Options.ASEOptionBits = (1u << 5) | (1u << 13);
    // The order matters to the server: a database in use cannot be dropped, so the script moves to
    // master before the drop and back to sales only after the create.
    const std::string aseHead =
              "-- Adaptive Server 12.5\n-- Database: sales\n-- Owner   : sa\n\n"
              "use sales\ngo\nuse master\ngo\n"
              "if exists( select 1 from master.dbo.sysdatabases where name = 'sales')\n"
              "  drop database sales\ngo\ncreate database sales\ngo\nuse sales\ngo\n"
              "exec master.dbo.sp_dboption sales, 'ddl in tran', True\ngo\n"
              "exec master.dbo.sp_dboption sales, 'trunc log on chkpt', True\ngo\ncheckpoint\ngo\n\n";
    EXPECT_EQ(Script(ase.objs).substr(0, aseHead.size()), aseHead);
}

TEST(DatabaseScript, MSSQLSchemasConstraintsAndSettings) {
    KindContainer k(TDatabaseType::dbMSSQL);
    TObjs& o = k.objs;
    o.ScriptOptions.Connect = false;
    // Two schemas with the same owner, so the name alone decides that dbo is left out and sales is
    // created. Each object is moved into the container, which owns it from then on.
    for (const char* name : {"dbo", "sales"}) {
        auto sch = std::make_unique<TSchData>(&o);
        sch->Name = name;
        sch->SchemaOwner = "dbo";
        o.Other.Schemas.Schemas.push_back(std::move(sch));
    }
    TTblData* t = k.Table("T");
    // The table and its constraints all carry the same two settings. That is what lets the script
    // switch them once and not again before each constraint.
    t->QuotedIdentifier = t->AnsiNulls = true;
    k.Field(t, "A", 8);
    // Adds a constraint on column A of T. The calls below go check, default, key, while the script
    // must have default, key, check, so the result cannot come from the order of adding. After the
    // move c is empty and must not be used.
    auto ctr = [&](const char* name, TCtrData::Kind kind) {
        auto c = std::make_unique<TCtrData>(&o);
        c->Name = name;
        c->SetKind(kind);
        c->TableName = "T";
        c->Columns = {"A"};
        c->Source = kind == TCtrData::Check ? "A > 0" : "0";
        c->QuotedIdentifier = c->AnsiNulls = true;
        o.Constraints.Add(std::move(c));
    };
    ctr("CK_A", TCtrData::Check);
    ctr("DF_A", TCtrData::Default);
    ctr("PK_T", TCtrData::PrimaryKey);
    const std::string script = Script(o);
    // dbo's own schema is not created; defaults come first, then keys, then checks.
    EXPECT_EQ(script.find("CREATE SCHEMA [dbo]"), std::string::npos) << script;
    EXPECT_NE(script.find("CREATE SCHEMA sales AUTHORIZATION dbo\ngo\n"), std::string::npos) << script;
    // Each constraint is preceded by a comment holding its name, and the positions of these
    // comments give the order of the sections.
    const auto df = script.find("/* DF_A */"), pk = script.find("/* PK_T */"), ck = script.find("/* CK_A */");
    ASSERT_NE(df, std::string::npos) << script;
    EXPECT_LT(df, pk);
    EXPECT_LT(pk, ck);
    // The settings change once, before the table, and stay for the constraints.
    const auto on = script.find("SET QUOTED_IDENTIFIER ON\ngo\nSET ANSI_NULLS ON\ngo\nCREATE TABLE");
    EXPECT_NE(on, std::string::npos) << script;
    // The search starts one character past the first hit, so it finds only a second switch to ON,
    // which must not exist.
    EXPECT_EQ(script.find("SET QUOTED_IDENTIFIER ON", on + 1), std::string::npos);
}

TEST(DatabaseScript, PostgreSQLOwnersAndOraclePackages) {
    KindContainer pg(TDatabaseType::dbPostgreSQL);
    // Both schemas have the owner boss, yet public must get neither a CREATE nor an ALTER, while
    // acc gets both, with the owner set right after the creation.
    for (const char* name : {"public", "acc"}) {
        auto sch = std::make_unique<TSchData>(&pg.objs);
        sch->Name = name;
        sch->OwnerName = "boss";
        pg.objs.Other.Schemas.Schemas.push_back(std::move(sch));
    }
    TTblData* t = pg.Table("t");
    // A schema set on the table must show up as the prefix in acc.t, in the owner statement as
    // well.
    t->Schema = "acc";
    t->OwnerName = "boss";
    pg.Field(t, "a", 8);
    const std::string pgs = Script(pg.objs);
    EXPECT_EQ(pgs.find("CREATE SCHEMA public"), std::string::npos) << pgs;
    EXPECT_EQ(pgs.find("ALTER SCHEMA public"), std::string::npos) << pgs;
    EXPECT_NE(pgs.find("CREATE SCHEMA acc;\n\nALTER SCHEMA acc OWNER TO boss;\n\n"), std::string::npos) << pgs;
    EXPECT_NE(pgs.find("ALTER TABLE acc.t OWNER TO boss;\n\n"), std::string::npos) << pgs;

    KindContainer ora(TDatabaseType::dbOracle);
    auto pkg = std::make_unique<TPkgData>(&ora.objs);
    pkg->Name = "PK";
    // Declaration and Body begin at AS; the generator puts the CREATE OR REPLACE line with the
    // name in front of each. The declaration must come first, since a package body cannot compile
    // without it, and each part ends with its own "/".
    pkg->Declaration = "AS PROCEDURE X; END;";
    pkg->Body = "AS PROCEDURE X IS BEGIN NULL; END; END;";
    ora.objs.Other.Packages.push_back(std::move(pkg));
    auto proc = std::make_unique<TPrcData>(&ora.objs);
    proc->Name = "P";
    proc->Source = "AS BEGIN NULL; END;";
    ora.objs.Procedures.Add(std::move(proc));
    const std::string os = Script(ora.objs);
    EXPECT_NE(os.find("CREATE OR REPLACE PACKAGE PK\nAS PROCEDURE X; END;\n/\n\n"
                      "CREATE OR REPLACE PACKAGE BODY PK\nAS PROCEDURE X IS BEGIN NULL; END; END;\n/\n\n"),
              std::string::npos)
        << os;
    EXPECT_NE(os.find("END;\n/\n\n\n"), std::string::npos) << os;  // a procedure ends with "/"
}

TEST(DatabaseScript, DatabaseObjectCreationText) {
    TObjs objs;
    TDataBaseObj db(&objs);
    // Without a database name the object falls back to the plain word, and its text is only the
    // dialect line, with 3 as the default.
    EXPECT_EQ(db.GetDisplayName(), "Database");
    EXPECT_EQ(db.GetDDL(), "SET SQL DIALECT 3;\n");
    // Dialect 1 leaves no dialect line in the text expected below, unlike the default of 3.
    db.IBServerOptions.SQLDialect = 1;
    db.IBServerOptions.SetDBCharSet("utf8");
    db.ConnectionOptions.DatabaseName = "/db/o'k.fdb";
    db.ConnectionOptions.UserName = "SYSDBA";
    db.ConnectionOptions.Password = "masterkey";
    db.IBServerOptions.DatabaseOptions.PageSize = 16384;
    db.IBServerOptions.DatabaseOptions.ServerVersion = "LI-V3.0.11";
    db.IBServerOptions.DatabaseOptions.ODSMajor = 12;
    db.IBServerOptions.DatabaseOptions.ODSMinor = 0;
    db.IBServerOptions.DatabaseOptions.ForcedWrites = 1;
    EXPECT_EQ(db.GetDisplayName(), "/db/o'k.fdb");
    // The display name keeps the apostrophe as it is, while the SQL text doubles it. The text ends
    // without a line break, and the spacing before the closing mark differs with the setting: two
    // blanks after Enabled, one after Disabled.
    EXPECT_EQ(db.GetDDL(),
              "SET NAMES UTF8;\n"
              "CREATE DATABASE '/db/o''k.fdb'\n"
              "USER 'SYSDBA' PASSWORD '********'\n"
              "PAGE_SIZE 16384  DEFAULT CHARACTER SET UTF8;\n"
              "/* Server: LI-V3.0.11.  ODS: 12.0. Forced Writes: Enabled.  */");
    db.IBServerOptions.DatabaseOptions.ForcedWrites = 0;
    EXPECT_NE(db.GetDDL().find("ODS: 12.0. Forced Writes: Disabled. */"), std::string::npos);
    // The kind is set on the container, not on db, which consults the container it was built with.
    // For this kind there is no creation text.
    objs.DatabaseType = TDatabaseType::dbMSSQL;
    EXPECT_EQ(db.GetDDL(), "");
}

TEST(DatabaseScript, SaveInitialDDLKeepsTheTextsAsRead) {
    TDBStructure s;
    TIBScriptExtract reader;
    reader.DBStructure = &s;
    ASSERT_TRUE(reader.ExtractTexts({{"m.sql", "CREATE TABLE T (A INTEGER);\nCREATE VIEW V AS SELECT A FROM T;\n"}}));
    s.Objs.SaveInitialDDL();
    const TViwData* v = s.Objs.FindView("V");
    ASSERT_NE(v, nullptr);
    // Nothing has changed since the save, so the initial text, the last text and a freshly
    // generated one must all agree.
    EXPECT_EQ(v->InitialDDL, v->GetDDL());
    EXPECT_EQ(v->LastDDL, v->GetDDL());
}

using testing::RunCommand;

// isql-fb's extract of a database without its CREATE DATABASE line (the file names differ).
std::string Extract(const std::string& path) {
    // Error output is merged in, so a failing extract shows up in the compared text. The path
    // stands in single quotes for the shell and so must not contain one.
    std::string out = RunCommand("/usr/bin/isql-fb -x -user SYSDBA '" + path + "' 2>&1");
    std::string r;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t nl = out.find('\n', start);
        // A last line without a line end is taken up to the end of the text. For "a\nb" the second
        // round finds no break, takes "b", sets start to 4 and the loop ends; the result has a
        // line end after both.
        if (nl == std::string::npos) nl = out.size();
        const std::string line = out.substr(start, nl - start);
        if (line.find("CREATE DATABASE") == std::string::npos) r += line + "\n";
        start = nl + 1;
    }
    return r;
}

// A database's script, replayed by isql-fb into a new database, extracts as the original does.
TEST(DatabaseScript, FirebirdRoundTripThroughIsql) {
    fbapi::TempDatabase db;
    for (const char* sql : {
             "CREATE DOMAIN D_NAME AS VARCHAR(20) CHARACTER SET WIN1251 DEFAULT 'x' NOT NULL CHECK (VALUE <> '')",
             "CREATE TABLE DEPT (ID INTEGER NOT NULL, NAME D_NAME, CONSTRAINT PK_DEPT PRIMARY KEY (ID))",
             "CREATE TABLE EMP (ID INTEGER NOT NULL PRIMARY KEY, DEPT_ID INTEGER REFERENCES DEPT (ID) ON DELETE CASCADE, "
             "SALARY NUMERIC(10,2) DEFAULT 0, BONUS COMPUTED BY (SALARY / 10), CHECK (SALARY >= 0))",
             "CREATE UNIQUE DESC INDEX I_SALARY ON EMP (SALARY)",
             "CREATE EXCEPTION E_NEG 'negative ''salary'''",
             "CREATE GENERATOR G_EMP",
             // A view over a view named after it (isql-fb -x lists views in the order they were made).
             "CREATE VIEW Z_BASE AS SELECT ID, SALARY FROM EMP",
             "CREATE VIEW A_TOP AS SELECT ID FROM Z_BASE WHERE SALARY > 0",
             "CREATE VIEW V_EMP (ID, DEPT) AS SELECT e.ID, d.NAME FROM EMP e JOIN DEPT d ON d.ID = e.DEPT_ID",
             "CREATE PROCEDURE P_COUNT (D INTEGER) RETURNS (N INTEGER) AS BEGIN SELECT COUNT(*) FROM EMP WHERE "
             "DEPT_ID = :D INTO :N; SUSPEND; END",
             "CREATE TRIGGER EMP_BI FOR EMP BEFORE INSERT AS BEGIN IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(G_EMP, "
             "1); IF (NEW.SALARY < 0) THEN EXCEPTION E_NEG; END",
             "COMMENT ON TABLE EMP IS 'Staff'", "COMMENT ON COLUMN EMP.SALARY IS 'Per month'",
             "COMMENT ON PROCEDURE P_COUNT IS 'How many'", "CREATE ROLE R_READ", "GRANT SELECT ON V_EMP TO R_READ",
             // Firebird 3 routines: a view calls a function, whose body calls a procedure and a package.
             "CREATE PACKAGE PK_RATE AS BEGIN FUNCTION RATE (N INTEGER) RETURNS INTEGER; END",
             "CREATE PACKAGE BODY PK_RATE AS BEGIN FUNCTION RATE (N INTEGER) RETURNS INTEGER AS BEGIN RETURN N; END END",
             "CREATE FUNCTION F_BONUS (S TYPE OF COLUMN EMP.SALARY, D INTEGER) RETURNS NUMERIC(10,2) AS "
             "DECLARE N INTEGER; BEGIN SELECT N FROM P_COUNT(:D) INTO :N; RETURN S / 10 + PK_RATE.RATE(N); END",
             "CREATE VIEW V_PAY AS SELECT ID, F_BONUS(SALARY, DEPT_ID) AS BONUS FROM EMP",
             "COMMENT ON FUNCTION F_BONUS IS 'A tenth'", "COMMENT ON FUNCTION PARAMETER F_BONUS.D IS 'Its department'",
             "COMMENT ON PACKAGE PK_RATE IS 'Rates'",
             "GRANT EXECUTE ON PROCEDURE P_COUNT TO USER U1",
             // A view over a selectable procedure, and procedures that read a view or call a
             // procedure named after them.
             "CREATE VIEW W_COUNT AS SELECT N FROM P_COUNT(1)",
             "CREATE PROCEDURE A_CALL RETURNS (N INTEGER) AS BEGIN FOR SELECT N FROM P_COUNT(2) INTO :N DO SUSPEND; END",
             "CREATE PROCEDURE Z_TOP RETURNS (ID INTEGER) AS BEGIN FOR SELECT ID FROM A_TOP INTO :ID DO SUSPEND; END",
             "COMMENT ON PARAMETER Z_TOP.ID IS 'Paid'"})
        db.execute(sql);
    // Declared outside the block because it outlives the connection: the script is generated from
    // s alone after the reader and its connection are gone.
    TDBStructure s;
    {
        TDBCConnection conn(db.params());
        TIBDBExtract reader;
        reader.DBCConnection = &conn;
        reader.DBStructure = &s;
        ASSERT_TRUE(reader.ExtractDatabase());
    }
    const std::string copy = db.folder() + "/copy.fdb";
    // The name goes into the script's CREATE DATABASE, so the replay builds a new file beside the
    // original instead of aiming at the original itself.
    s.Objs.ConnectionOptions.DatabaseName = copy;
    const std::string path = db.folder() + "/script.sql";
    std::vector<std::string> lines;
    s.Objs.GetDatabaseScript(lines);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // isql-fb reads it. The final COMMIT makes the result independent of what isql-fb does with
    // open work at the end of its input.
    std::ofstream(path) << Joined(lines) << "COMMIT;\n";
    db.db().detach();  // one process at a time opens an embedded database
    const std::string out = RunCommand("/usr/bin/isql-fb -q -user SYSDBA -i '" + path + "' 2>&1");
    // With -q there is no banner, and error output is merged in, so any text at all means that a
    // statement failed.
    EXPECT_EQ(out, "") << Joined(lines);
    const std::string original = Extract(db.path());
    // Proves that the extract holds a real schema. Without it, two equal error messages would pass
    // the comparison below.
    EXPECT_NE(original.find("CREATE TRIGGER EMP_BI"), std::string::npos) << original;
    // The comparison is by text and so by order too: views are listed as they were made, which
    // means the script has to create Z_BASE before A_TOP despite their names.
    EXPECT_EQ(Extract(copy), original) << Joined(lines);
}

}  // namespace
}  // namespace tarnwick::dbc

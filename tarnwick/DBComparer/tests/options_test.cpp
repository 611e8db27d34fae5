// The comparer's vocabulary and options: resets, the head statements of a script, terminators,
// statement-kind names, the whole-integer test, the role/login/user lookups, and what a
// comparison aligns after reading an Oracle or MySQL side.
#include <gtest/gtest.h>

#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/other_roles.h"
#include "tarnwick/DBComparer/other_servers.h"
#include "tarnwick/DBComparer/tests/kind_container.h"
#include "tarnwick/DBComparer/tests/statement_texts.h"
#include "tarnwick/DBComparer/type_texts.h"

namespace tarnwick::dbc {
namespace {

using enum TDatabaseType;
using Lines = std::vector<std::string>;

// Every field is first moved away from its default, as a field that already held it would pass
// even if Reset skipped it. The fields then fall into two groups: those that return to their
// defaults and those that survive.
TEST(ComparerOptions, ResetGivesTheDefaultsAndKeepsTheRest) {
    TIBServerOptions o;
    o.SQLServerVersion = st_Firebird_25;
    o.SQLDialect = 1;
    o.SetDBCharSet("win1251");
    o.DatabaseOptions.ODSMajor = 11;
    o.DatabaseOptions.ServerVersion = "WI-V2.5";
    // A reference into o, not a copy, so the checks after Reset read the options that were reset.
    TIBCompareOptions& c = o.IBCompareOptions;
    c.UseRECONNECT = false;
    c.DbCharsetCompare = c.FldCharsetCompare = true;
    c.UpdateDescriptionMode = TUpdateDescriptionMode::udDescribe;
    c.UpdateFieldPosition = c.ExtractOnlyComparedObjects = c.IgnoreUVAObjects = false;
    // These three are set to true and must still be true after Reset. ScriptHead below counts on
    // this for GenerateCOMMIT.
    c.GenerateCOMMIT = c.AllowDataTypeConversion = c.ModifySystemTables = true;
    o.Reset();

    EXPECT_EQ(o.SQLServerVersion, st_Firebird_25);  // the version stays
    EXPECT_EQ(o.SQLDialect, 3);
    EXPECT_EQ(o.DBCharSet(), "");
    EXPECT_EQ(o.DatabaseOptions.ODSMajor, 0);
    EXPECT_EQ(o.DatabaseOptions.ServerVersion, "");
    EXPECT_TRUE(c.UseRECONNECT);
    EXPECT_FALSE(c.DbCharsetCompare);
    EXPECT_FALSE(c.FldCharsetCompare);
    EXPECT_EQ(c.UpdateDescriptionMode, TUpdateDescriptionMode::udSysTables);
    EXPECT_TRUE(c.UpdateFieldPosition);
    EXPECT_TRUE(c.ExtractOnlyComparedObjects);
    EXPECT_TRUE(c.IgnoreUVAObjects);
    // Left as they were.
    EXPECT_TRUE(c.GenerateCOMMIT);
    EXPECT_TRUE(c.AllowDataTypeConversion);
    EXPECT_TRUE(c.ModifySystemTables);
}

TEST(ComparerOptions, HeadStatements) {
    struct Case {
        std::string charSet;
        int dialect;
        std::string setNames, dialectText;
    };
    // The character set is written in capitals, and NONE in either letter case gives no SET NAMES
    // at all. Of the dialects tried, only 3 gets a statement; 1 and 2 give empty text.
    const Case cases[] = {
        {"win1251", 3, "SET NAMES WIN1251", "SET SQL DIALECT 3"},
        {"NONE", 1, "", ""},
        {"none", 2, "", ""},
        {"", 3, "", "SET SQL DIALECT 3"},
    };
    for (const Case& c : cases) {
        TIBServerOptions o;
        o.SetDBCharSet(c.charSet);
        o.SQLDialect = c.dialect;
        EXPECT_EQ(o.GetSetNamesStatement(), c.setNames) << c.charSet;
        EXPECT_EQ(o.GetDialectStatement(), c.dialectText) << c.dialect;
    }

    struct Connect {
        std::string db, user, password, role, text;
    };
    // Without a database name there is no statement, even with a user, password and role given.
    // Otherwise each empty part drops its clause, and a quote inside a value is doubled, so o'neil
    // becomes 'o''neil'. The six-letter password comes out as eight asterisks.
    const Connect connects[] = {
        {"", "SYSDBA", "secret", "R", ""},
        {"/db/o'brien.fdb", "", "", "", "CONNECT '/db/o''brien.fdb'"},
        {"host:/db/a.fdb", "ANN", "", "CLERK", "CONNECT 'host:/db/a.fdb' USER 'ANN' ROLE 'CLERK'"},
        // A password is never written in the clear.
        {"a.fdb", "o'neil", "secret", "", "CONNECT 'a.fdb' USER 'o''neil' PASSWORD '********'"},
    };
    for (const Connect& c : connects) {
        TConnectionOptions conn;
        conn.DatabaseName = c.db;
        conn.UserName = c.user;
        conn.Password = c.password;
        conn.RoleName = c.role;
        // Default server options are enough here, since the expected text is made up of the
        // connection's own fields.
        EXPECT_EQ(TIBServerOptions().GetConnectStatement(conn), c.text) << c.db;
    }
}

TEST(ComparerOptions, TerminatorsAndStatementKindNames) {
    // The two Sybase kinds and MS SQL need the batch word on a line of its own, hence the line
    // break in front of it. The case differs: go for Sybase, GO for MS SQL.
    const std::pair<TDatabaseType, std::string> terminators[] = {
        {dbSybaseASA, "\ngo\n"}, {dbSybaseASE, "\ngo\n"}, {dbMSSQL, "\nGO\n"},
        {dbInterBase, ";\n"},    {dbOracle, ";\n"},       {dbMySQL, ";\n"}};
    for (const auto& [kind, text] : terminators) {
        EXPECT_EQ(StatementTerminator(kind), text);
        // The collector ends a script's statements with it.
        TIBSQLExec exec;
        exec.DatabaseType = kind;
        exec.AddStatement({"DROP TABLE T", StmtKind::Statement, {}, {}, act::Drop, ot::Table, "T"});
        // The collector adds one more line break after the terminator, which leaves a blank line
        // between statements: "DROP TABLE T;\n\n" for Oracle, "DROP TABLE T\nGO\n\n" for MS SQL.
        EXPECT_EQ(exec.GetScriptText(), "DROP TABLE T" + text + "\n") << static_cast<int>(kind);
    }
    const std::pair<StmtKind, std::string_view> names[] = {
        {StmtKind::Connect, "Connect"},     {StmtKind::ReConnect, "ReConnect"}, {StmtKind::SetNames, "SetNames"},
        {StmtKind::SqlDialect, "SqlDialect"}, {StmtKind::Description, "Description"}, {StmtKind::Package, "Package"}};
    for (const auto& [kind, name] : names) EXPECT_EQ(StatementKindName(kind), name);
    // The cast reaches a kind by number, and the answer for this one is empty text.
    EXPECT_EQ(StatementKindName(static_cast<StmtKind>(19)), "");
}

TEST(ComparerOptions, IsWholeInteger) {
    struct Case {
        std::string text;
        bool whole;
        long long value;
    };
    // One sign at most and then digits up to the end: blanks, a decimal point, a hex prefix and a
    // second sign are all refused. The largest 64-bit value is accepted, while twenty nines
    // overflow and must be refused rather than clipped.
    const Case cases[] = {
        {"0", true, 0},           {"42", true, 42},         {"-7", true, -7},   {"+7", true, 7},
        {"", false, 0},           {" 1", false, 0},         {"1 ", false, 0},   {"1.0", false, 0},
        {"12a", false, 0},        {"-", false, 0},          {"+-1", false, 0},  {"0x10", false, 0},
        {"9223372036854775807", true, 9223372036854775807LL}, {"99999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        long long v = 0;
        EXPECT_EQ(IsWholeInteger(c.text, v), c.whole) << c.text;
        // The value is checked only on success, so what v holds after a refusal is left open.
        if (c.whole) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    // A cache of 0 is none, however it is written.
    TOracleSequence s;
    s.SetCache("00");
    EXPECT_TRUE(s.NoCache);
    // The same sequence is used again, so this also shows that a real cache size clears the
    // NoCache flag set by "00".
    s.SetCache("20");
    EXPECT_FALSE(s.NoCache);
}

// Adds an entry to objs.Roles, where kind 0 is found by FindRole, 1 by FindLogin and 2 by
// FindUser. The container takes ownership, so the returned pointer is only for looking and lasts
// no longer than objs.
TRolData* AddRole(TObjs& objs, const std::string& name, std::uint8_t kind, const std::string& login = {}) {
    auto r = std::make_unique<TRolData>(&objs);
    r->Name = name;
    r->RoleKind = kind;
    r->LoginName = login;
    return objs.Roles.Add(std::move(r));
}

// The three kinds share one container, so entries whose names are equal or differ only in case
// must not answer for one another. The checks compare pointers, which shows which entry was found
// and not just that one was.
TEST(ComparerOptions, RoleLoginAndUserLookups) {
    TObjs o;
    o.DatabaseType = dbMSSQL;
    const TRolData* role = AddRole(o, "Ann", 0);
    const TRolData* login = AddRole(o, "ann", 1);
    const TRolData* user = AddRole(o, "ann", 2);
    EXPECT_EQ(o.FindRole("Ann"), role);
    EXPECT_EQ(o.FindLogin("ann"), login);
    EXPECT_EQ(o.FindUser("ann"), user);
    // Letter case counts, and each lookup sees its own kind only.
    EXPECT_EQ(o.FindRole("ann"), nullptr);
    EXPECT_EQ(o.FindLogin("ANN"), nullptr);
    EXPECT_EQ(o.FindUser("Ann"), nullptr);
}

// An MS SQL user whose login either side lists does not add that login again (sp_addlogin
// would fail on it); a user whose login is listed nowhere adds it.
TEST(ComparerOptions, AUsersLoginIsAddedOnce) {
    TObjs m, t;
    m.DatabaseType = t.DatabaseType = dbMSSQL;
    // The two sides are linked both ways, because the login of a master user may be listed only on
    // the target. Without the link bob's login would look missing.
    m.OtherObjs = &t;
    t.OtherObjs = &m;
    AddRole(m, "ann", 1);
    // The login of ann_db is listed in the master itself, where it is created in the logins block,
    // so the users block only grants access.
    AddRole(m, "ann_db", 2, "ann");
    AddRole(m, "bob_db", 2, "bob");
    AddRole(t, "bob", 1);
    // No login name is given, so the user's own name serves as the login. Neither side lists cy,
    // so sp_addlogin comes first, and the grant needs no @name_in_db.
    AddRole(m, "cy", 2);
    TIBSQLExec exec;
    // Only the master's roles are scripted. The target's bob serves as a lookup and gets no
    // statement of its own.
    CreateOtherRoles(exec, m.Roles);
    EXPECT_EQ(testing::Texts(exec),
              (Lines{"/* Creating logins */", "exec sp_addlogin @loginame = N'ann'", "\n", "/* Creating users */",
                     "exec sp_grantdbaccess @loginame = N'ann', @name_in_db = N'ann_db'",
                     "exec sp_grantdbaccess @loginame = N'bob', @name_in_db = N'bob_db'",
                     "exec sp_addlogin @loginame = N'cy'", "exec sp_grantdbaccess @loginame = N'cy'", "\n"}));
}

// The head of a Firebird script, from the target's options; a reset leaves GenerateCOMMIT as it
// was and switches the character set phase off.
TEST(ComparerOptions, ScriptHead) {
    struct Case {
        int dialect;
        std::string charSet, db, role;
        bool resetWithCommit;
        Lines head;
    };
    // Each case drops different lines. An empty database name removes CONNECT, an empty role
    // removes ROLE, and dialect 1 has no SET SQL DIALECT. In the last case GenerateCOMMIT is on
    // and SET AUTODDL ON is gone. SET NAMES is UTF8 throughout, whatever the target's own set is.
    const Case cases[] = {
        {3, "WIN1251", "/db/t.fdb", "CLERK", false,
         {"SET NAMES UTF8", "SET SQL DIALECT 3", "CONNECT '/db/t.fdb' USER 'SYSDBA' ROLE 'CLERK'", "SET AUTODDL ON"}},
        {1, "NONE", "", "", false, {"SET NAMES UTF8", "SET AUTODDL ON"}},
        {3, "UTF8", "o'k.fdb", "", true, {"SET NAMES UTF8", "SET SQL DIALECT 3", "CONNECT 'o''k.fdb' USER 'SYSDBA'"}},
    };
    for (const Case& c : cases) {
        TDBStructure master, target;
        // Picks a master set that differs from the target's in every case, WIN1252 against UTF8
        // and UTF8 against the others, so the "Not compared" note below is always due.
        master.Objs.IBServerOptions.SetDBCharSet(c.charSet == "UTF8" ? "WIN1252" : "UTF8");
        target.Objs.IBServerOptions.SQLDialect = c.dialect;
        target.Objs.IBServerOptions.SetDBCharSet(c.charSet);
        target.Objs.ConnectionOptions.DatabaseName = c.db;
        target.Objs.ConnectionOptions.RoleName = c.role;
        // A password is set, yet the expected CONNECT lines have no PASSWORD clause, so one
        // turning up would fail the test.
        target.Objs.ConnectionOptions.Password = "secret";
        TIBSQLExec exec;
        TDBComparer cmp;
        cmp.DBStructureMaster = &master;
        cmp.DBStructureTarget = &target;
        cmp.SQLExec = &exec;
        if (c.resetWithCommit) {
            // Both flags go on before the reset, to tell them apart: GenerateCOMMIT has to come
            // through it and DbCharsetCompare has to be cleared. Otherwise the differing sets
            // would be compared and the note would no longer hold.
            cmp.Options.GenerateCOMMIT = true;
            cmp.Options.DbCharsetCompare = true;
            cmp.IBServerOptions.Reset();
        }
        // Both structures hold no objects, so the script is the note and the head with nothing
        // after them.
        cmp.Compare();
        // The two default sets differ and are left alone: the head says so first.
        std::string script = "/* Not compared:\ndefault character set (master " +
                             master.Objs.IBServerOptions.DBCharSet() + ", target " + c.charSet + ")\n*/\n";
        for (const std::string& line : c.head) script += line + ";\n\n";
        EXPECT_EQ(exec.GetScriptText(), script) << c.db;
    }
}

// Both sides read through the comparer's own extraction, each side made by hand.
struct Extracted {
    // The comparer keeps pointers to these members and to exec, so an Extracted must stay where it
    // was built; a copy's comparer would still point into the first one.
    TDBStructure master, target;
    TDBComparer cmp;
    TIBSQLExec exec;
    Extracted(const std::function<void(TObjs&)>& fillMaster, const std::function<void(TObjs&)>& fillTarget) {
        cmp.DBStructureMaster = &master;
        cmp.DBStructureTarget = &target;
        cmp.SQLExec = &exec;
        // The comma runs the fill function, which returns nothing, and then reports success. The
        // function is captured by value because the comparer stores this closure, and the
        // constructor's argument may be a temporary.
        cmp.ExtractMaster = [fillMaster](TDBStructure& s, TMsgManager&) { return fillMaster(s.Objs), true; };
        cmp.ExtractTarget = [fillTarget](TDBStructure& s, TMsgManager&) { return fillTarget(s.Objs), true; };
        // Extraction runs here, so a test starts with both sides already aligned. EXPECT is used
        // because the ASSERT macros return from the function, which a constructor does not allow.
        EXPECT_TRUE(cmp.ExtractStructures());
    }
    // The key is the bare name for a table without a schema and SCHEMA.NAME for one with it, as in
    // "T" and "PROD.T1".
    TTblData* Table(TObjs& o, const std::string& key) { return o.Tables.Find(key); }
};

TTblData* AddTable(TObjs& o, const std::string& schema, const std::string& name) {
    auto t = std::make_unique<TTblData>(&o);
    t->Name = name;
    t->Schema = schema;
    // The pointer comes from Add because t is empty once moved. Each table gets the same single ID
    // column, so columns never add a difference of their own.
    TTblData* r = o.Tables.Add(std::move(t));
    testing::AddTypedField(r->Fields, r, "ID", dt::Integer);
    return r;
}

TEST(ComparerOptions, MySQLTablesTakeWhatTheOtherSideStates) {
    Extracted x(
        [](TObjs& o) {
            o.DatabaseType = dbMySQL;
            // The four values are the engine, PACK_KEYS, the default character set and the
            // remaining options, in that order.
            AddTable(o, "", "T")->MySQLOptions = {"InnoDB", "1", "", ""};
            AddTable(o, "", "MONLY")->MySQLOptions.Engine = "MyISAM";
        },
        [](TObjs& o) {
            o.DatabaseType = dbMySQL;
            AddTable(o, "", "T")->MySQLOptions = {"", "", "utf8", "ROW_FORMAT=DYNAMIC"};
        });
    const TMySQLTableOptions& m = x.Table(x.master.Objs, "T")->MySQLOptions;
    const TMySQLTableOptions& t = x.Table(x.target.Objs, "T")->MySQLOptions;
    // Filling runs both ways: the target takes InnoDB from the master, and the master takes utf8
    // and ROW_FORMAT=DYNAMIC from the target.
    for (const TMySQLTableOptions* o : {&m, &t}) {
        EXPECT_EQ(o->Engine, "InnoDB");
        EXPECT_EQ(o->DefaultCharset, "utf8");
        EXPECT_EQ(o->Other, "ROW_FORMAT=DYNAMIC");
    }
    // PACK_KEYS is the table's own.
    EXPECT_EQ(m.PackKeys, "1");
    EXPECT_EQ(t.PackKeys, "");
    // MONLY has no table of that name on the other side, so there is nothing to take and its
    // character set stays empty.
    EXPECT_EQ(x.Table(x.master.Objs, "MONLY")->MySQLOptions.DefaultCharset, "");
}

// An Oracle master read from another schema is compared in the target's: its objects are
// matched there and its new objects are created there; physical attributes one side states are
// no difference, a tablespace only one side names is left out on both.
TEST(ComparerOptions, OracleMasterTakesTheTargetsSchema) {
    // Makes a fill function for a given host name. The inner closure copies host, since it is
    // called after this outer call has returned.
    const auto target = [](const std::string& host) {
        return [host](TObjs& o) {
            o.DatabaseType = dbOracle;
            // This name is the schema the master's objects move to, but only while it differs from
            // the host name, as the last part of the test shows.
            o.ConnectionOptions.DatabaseName = "PROD";
            o.Other.Options.HostName = host;
            TTblData* t = AddTable(o, "PROD", "T1");
            t->TableSpace.PctUsed = 40;
            t->TableSpace.Storage = "(initial 64K)";
            AddTable(o, "PROD", "T2")->TableSpaceName = "DATA";
        };
    };
    const auto master = [](TObjs& o) {
        o.DatabaseType = dbOracle;
        TTblData* t = AddTable(o, "DEV", "T1");
        t->TableSpace.PctFree = 10;
        t->TableSpaceName = "USERS";
        AddTable(o, "DEV", "T2")->TableSpaceName = "DATA2";
        // A sequence that only the master has, so the later Compare must create it and thereby
        // show which schema new objects get.
        auto g = std::make_unique<TGnrData>(&o);
        g->Name = "S1";
        g->Schema = "DEV";
        o.Generators.Add(std::move(g));
    };

    Extracted x(master, target("orahost"));
    TTblData* m1 = x.Table(x.master.Objs, "PROD.T1");
    TTblData* t1 = x.Table(x.target.Objs, "PROD.T1");
    // The pointer is read through below, so a missing table has to stop the test here.
    ASSERT_NE(m1, nullptr);
    ASSERT_NE(x.master.Objs.Generators.Find("PROD.S1"), nullptr);
    EXPECT_EQ(m1->Counterpart, t1);
    // Free space 10 comes from the master, used space 40 and the storage clause from the target,
    // and the zeros are what neither side states. Both tables must end up with this same value.
    const TTableSpace merged{10, 40, 0, 0, "(initial 64K)"};
    EXPECT_EQ(m1->TableSpace, merged);
    EXPECT_EQ(t1->TableSpace, merged);
    // Only the master names a tablespace for T1, so USERS is cleared there instead of showing as a
    // difference.
    EXPECT_EQ(m1->TableSpaceName, "");
    EXPECT_EQ(t1->TableSpaceName, "");
    // Both name one: kept as each names it.
    EXPECT_EQ(x.Table(x.master.Objs, "PROD.T2")->TableSpaceName, "DATA2");
    EXPECT_EQ(x.Table(x.target.Objs, "PROD.T2")->TableSpaceName, "DATA");

    x.cmp.Compare();
    const Lines texts = testing::Texts(x.exec);
    // Looks for a piece of text in any statement, so the checks below do not depend on the order
    // or full wording of the script.
    const auto has = [&](const std::string& part) {
        for (const std::string& s : texts)
            if (s.find(part) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("CREATE SEQUENCE PROD.S1")) << ::testing::PrintToString(texts);
    // T1 and T2 have to be matched across DEV and PROD. Had the schema not been taken over, they
    // would show up as new tables to create and old ones to drop.
    EXPECT_FALSE(has("CREATE TABLE")) << ::testing::PrintToString(texts);
    EXPECT_FALSE(has("DROP TABLE")) << ::testing::PrintToString(texts);

    // The target's database is its host: the master keeps its own schema.
    Extracted same(master, target("PROD"));
    EXPECT_NE(same.Table(same.master.Objs, "DEV.T1"), nullptr);
    // DEV.T1 finds no partner under PROD.T1, so nothing is merged and the tablespace keeps its
    // name.
    EXPECT_EQ(same.Table(same.master.Objs, "DEV.T1")->TableSpaceName, "USERS");
}

// One name in two master schemas: the second keeps its own schema rather than merge into the first.
TEST(ComparerOptions, OracleSchemasNeverMergeTwoMasterObjects) {
    Extracted x(
        [](TObjs& o) {
            o.DatabaseType = dbOracle;
            AddTable(o, "A", "T");
            AddTable(o, "B", "T");
        },
        [](TObjs& o) {
            o.DatabaseType = dbOracle;
            o.ConnectionOptions.DatabaseName = "PROD";
        });
    // A.T moves to PROD.T first, and B.T would then need the same key. Two tables must remain,
    // since a merge would lose one of them without notice. The target has no tables here; its
    // database name alone sets the schema.
    EXPECT_EQ(x.master.Objs.Tables.Count(), 2u);
    EXPECT_NE(x.Table(x.master.Objs, "PROD.T"), nullptr);
    EXPECT_NE(x.Table(x.master.Objs, "B.T"), nullptr);
}

}  // namespace
}  // namespace tarnwick::dbc

// Roles, logins, users and grants of MS SQL, Sybase ASE and Oracle.
#include <gtest/gtest.h>

#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/objs.h"
#include "tarnwick/DBComparer/other_roles.h"
#include "tarnwick/DBComparer/tests/statement_texts.h"

namespace tarnwick::dbc {
namespace {

using enum TDatabaseType;
using Lines = std::vector<std::string>;

// Builds one entry, hands it to objs.Roles and returns a plain pointer that the list owns.
// RoleKind picks the object: 0 is a role, 1 a login, 2 a database user. Name and kind are set
// before Add because a lookup key such as "User: kept" holds both. An empty login leaves the user
// without a separate login name.
TRolData* AddRole(TObjs& objs, const std::string& name, std::uint8_t kind, const std::string& login = {},
                  bool app = false) {
    auto r = std::make_unique<TRolData>(&objs);
    r->Name = name;
    r->RoleKind = kind;
    r->LoginName = login;
    r->AppRole = app;
    return objs.Roles.Add(std::move(r));
}

// Each case puts a single role into a fresh TObjs, so no other object can affect its texts.
// Creation can take several statements and is compared as a list; dropping is one text, and an
// empty one means that nothing is written.
TEST(ComparerOtherRoles, RoleTexts) {
    struct Case {
        TDatabaseType kind;
        std::string name;
        std::uint8_t roleKind;
        std::string login;
        bool app;
        Lines create;
        std::string drop;
    };
    // A user without a login name uses its own name for both: "ann" gives sp_addlogin and
    // sp_grantdbaccess with N'ann' alone. With the login "ann", the user "ann_db" logs in as ann
    // and adds @name_in_db. Quotes inside a name are doubled, so o'neil becomes N'o''neil'. The
    // expected drop text is empty for the logins, for MS SQL's guest and for the ASE user.
    const Case cases[] = {
        {dbMSSQL, "clerk", 0, "", false, {"exec sp_addrole N'clerk'"}, "exec sp_droprole @rolename = N'clerk'"},
        {dbMSSQL, "app", 0, "", true, {"exec sp_addapprole N'app'"}, "exec sp_dropapprole @rolename = N'app'"},
        {dbMSSQL, "o'neil", 1, "", false, {"exec sp_addlogin @loginame = N'o''neil'"}, ""},
        {dbMSSQL, "ann", 2, "", false,
         {"exec sp_addlogin @loginame = N'ann'", "exec sp_grantdbaccess @loginame = N'ann'"},
         "exec sp_revokedbaccess @name_in_db = N'ann'"},
        {dbMSSQL, "ann_db", 2, "ann", false,
         {"exec sp_addlogin @loginame = N'ann'", "exec sp_grantdbaccess @loginame = N'ann', @name_in_db = N'ann_db'"},
         "exec sp_revokedbaccess @name_in_db = N'ann_db'"},
        {dbMSSQL, "guest", 2, "", false,
         {"exec sp_addlogin @loginame = N'guest'", "exec sp_grantdbaccess @loginame = N'guest'"}, ""},
        {dbSybaseASE, "bob", 1, "", false,
         {"if (not exists(select name from master.dbo.syslogins where name = 'bob'))\r\nbegin\r\n"
          "    use master\r\n    exec sp_addlogin 'bob'\r\nend"},
         ""},
        {dbSybaseASE, "bob_db", 2, "bob", false, {"  exec sp_adduser 'bob', 'bob_db'"}, ""},
        {dbSybaseASE, "clerk", 0, "", false,
         {"if (not exists(select name from master.dbo.syssrvroles where name = 'clerk'))\r\nbegin\r\n"
          "    create role clerk\r\nend"},
         "DROP ROLE clerk"},
        {dbOracle, "CLERK", 0, "", false, {"CREATE ROLE CLERK"}, "DROP ROLE CLERK"},
    };
    for (const Case& c : cases) {
        TObjs objs;
        objs.DatabaseType = c.kind;
        objs.Other.Options.MSSQLServerVersion = "15.0";
        const TRolData* r = AddRole(objs, c.name, c.roleKind, c.login, c.app);
        EXPECT_EQ(OtherRoleCreateTexts(*r), c.create) << c.name;
        EXPECT_EQ(OtherRoleDropText(*r), c.drop) << c.name;
    }
}

// An empty object with kind -1 is a grant of statement privileges and gets no ON clause; kind 13
// grants the named role itself, and kind 0 is a table. The option's wording follows the same
// split: WITH ADMIN OPTION without an object, WITH GRANT OPTION on a table.
TEST(ComparerOtherRoles, GrantTexts) {
    struct Case {
        TDatabaseType kind;
        std::string object;
        int objectKind, privileges;
        std::vector<std::string> named;
        bool option;
        std::string text;
    };
    const Case cases[] = {
        {dbOracle, "", -1, 0, {"CREATE TABLE", "CREATE VIEW"}, true, "GRANT CREATE TABLE, CREATE VIEW TO \"scott\" WITH ADMIN OPTION"},
        {dbMSSQL, "", -1, 0, {"CREATE TABLE", "BACKUP DATABASE"}, false, "GRANT CREATE TABLE, BACKUP DATABASE TO scott"},
        {dbSybaseASE, "clerk", 13, 0, {}, false, "GRANT ROLE clerk TO scott"},
        {dbSybaseASE, "emp", 0, priv::All, {}, false, "GRANT INSERT, UPDATE, DELETE, SELECT, REFERENCES ON emp TO scott"},
        {dbMSSQL, "emp", 0, priv::All, {}, false, "GRANT ALL ON emp TO scott"},
        // Named privileges on an object follow the bits' words (ASE lists ALL).
        {dbMSSQL, "emp", 0, priv::Select, {"TRUNCATE TABLE"}, false, "GRANT SELECT, TRUNCATE TABLE ON emp TO scott"},
        {dbSybaseASE, "emp", 0, priv::All, {"TRUNCATE TABLE", "UPDATE STATISTICS"}, true,
         "GRANT INSERT, UPDATE, DELETE, SELECT, REFERENCES, TRUNCATE TABLE, UPDATE STATISTICS ON emp TO scott WITH GRANT OPTION"},
        {dbOracle, "EMP", 0, 0, {"ALTER"}, false, "GRANT ALTER ON EMP TO \"scott\""},
    };
    for (const Case& c : cases) {
        TObjs objs;
        objs.DatabaseType = c.kind;
        // The grant is never added to objs.Grants. It finds the dialect through the container
        // passed to its constructor, so DatabaseType has to be set there before GetDDL is called.
        TGntData g(&objs);
        g.GrantObject = c.object;
        g.GrantObjectKind = c.objectKind;
        g.Privileges = c.privileges;
        g.NamedPrivileges = c.named;
        g.GrantOption = c.option;
        g.Grantee = "scott";
        EXPECT_EQ(g.GetDDL(), c.text) << c.text;
    }
}

// Calls the create and drop steps directly, without a comparer. "ann" and "clerk" exist in the
// master alone and "old" and "oldrole" in the target alone, while "kept" is on both sides and must
// yield no text.
TEST(ComparerOtherRoles, Phases) {
    TObjs m, t;
    m.DatabaseType = t.DatabaseType = dbMSSQL;
    AddRole(m, "clerk", 0);
    AddRole(m, "ann", 2);
    AddRole(m, "kept", 2);
    AddRole(t, "kept", 2);
    AddRole(t, "old", 2);
    AddRole(t, "oldrole", 0);
    // No comparison has paired the objects, so the test links them by hand, and in both
    // directions: creation looks at the master's entries and dropping at the target's. With one
    // link missing, "kept" would be created or dropped.
    m.Roles.Find("User: kept")->Counterpart = t.Roles.Find("User: kept");
    t.Roles.Find("User: kept")->Counterpart = m.Roles.Find("User: kept");
    TIBSQLExec exec;
    // Both calls append to the same exec, so the expected list follows this order. Each group that
    // has something to write opens with a heading comment and ends with a "\n" entry. Roles come
    // before users; "oldrole" adds no text.
    CreateOtherRoles(exec, m.Roles);
    DropOtherRoles(exec, t.Roles);
    Lines texts;
    for (const auto& st : exec.Statements()) texts.push_back(st->Text);
    EXPECT_EQ(texts, (Lines{"/* Creating roles */", "exec sp_addrole N'clerk'", "\n", "/* Creating users */",
                            "exec sp_addlogin @loginame = N'ann'", "exec sp_grantdbaccess @loginame = N'ann'", "\n",
                            "/* Dropping users */", "exec sp_revokedbaccess @name_in_db = N'old'", "\n"}));
}

// MS SQL has no TRUNCATE TABLE, UPDATE STATISTICS or DELETE STATISTICS permission
// (they come with ALTER): such a grant keeps its other privileges, the rest is noted.
TEST(ComparerOtherRoles, PrivilegesMSSQLCannotGrant) {
    // One grant is split into two answers: grantable is the statement that can still be run, and
    // the notes name what was taken out of it. Either part may be empty, as in the second case,
    // where both privileges are refused and no GRANT remains.
    struct Case {
        std::string object;
        int privileges;
        std::vector<std::string> named;
        std::string grantable, grantNote, revokeNote;
    };
    const Case cases[] = {
        {"emp", priv::Select | priv::Insert, {"TRUNCATE TABLE"}, "GRANT SELECT, INSERT ON emp TO scott",
         "Grant of TRUNCATE TABLE on emp to scott", "Revoke of TRUNCATE TABLE on emp from scott"},
        {"emp", 0, {"UPDATE STATISTICS", "DELETE STATISTICS"}, "",
         "Grant of UPDATE STATISTICS, DELETE STATISTICS on emp to scott",
         "Revoke of UPDATE STATISTICS, DELETE STATISTICS on emp from scott"},
        {"", 0, {"CREATE TABLE", "TRUNCATE TABLE"}, "GRANT CREATE TABLE TO scott", "Grant of TRUNCATE TABLE to scott",
         "Revoke of TRUNCATE TABLE from scott"},
        {"emp", priv::Select, {}, "GRANT SELECT ON emp TO scott", "", ""},
    };
    for (const Case& c : cases) {
        TObjs objs;
        objs.DatabaseType = dbMSSQL;
        TGntData g(&objs);
        g.GrantObject = c.object;
        g.GrantObjectKind = c.object.empty() ? -1 : 0;
        g.Privileges = c.privileges;
        g.NamedPrivileges = c.named;
        g.Grantee = "scott";
        EXPECT_EQ(GrantableText(g), c.grantable) << c.grantable;
        // The flag picks the wording: false gives "Grant of ... to scott", true gives "Revoke of
        // ... from scott". The privileges named are the same in both.
        EXPECT_EQ(UngrantableNote(g, false), c.grantNote);
        EXPECT_EQ(UngrantableNote(g, true), c.revokeNote);
    }
    // ASE grants them.
    TObjs ase;
    ase.DatabaseType = dbSybaseASE;
    TGntData g(&ase);
    g.GrantObject = "emp";
    g.GrantObjectKind = 0;
    // No privilege bits are set here, so the text consists of the named privilege alone and the
    // note has nothing to report.
    g.NamedPrivileges = {"TRUNCATE TABLE"};
    g.Grantee = "scott";
    EXPECT_EQ(GrantableText(g), "GRANT TRUNCATE TABLE ON emp TO scott");
    EXPECT_EQ(UngrantableNote(g, false), "");
}

// Holds everything one run needs. cmp is declared last and therefore destroyed first, before the
// structures and the exec it points to. It also outlives Compare(), which lets a test read
// MessageLog afterwards.
struct CompareRun {
    TDBStructure master, target;
    TIBSQLExec exec;
    TDBComparer cmp;
    explicit CompareRun(TDatabaseType kind) {
        master.Objs.DatabaseType = target.Objs.DatabaseType = kind;
        master.Objs.Other.Options.MSSQLServerVersion = target.Objs.Other.Options.MSSQLServerVersion = "15.0";
    }
    Lines Compare() {
        cmp.DBStructureMaster = &master;
        cmp.DBStructureTarget = &target;
        cmp.SQLExec = &exec;
        cmp.Compare();
        return testing::Texts(exec);
    }
};

// Object and grantee are fixed, so grants added to the two sides differ in their privileges alone.
TGntData* AddGrant(TObjs& objs, int privileges, std::vector<std::string> named) {
    auto g = std::make_unique<TGntData>(&objs);
    g->GrantObject = "emp";
    g->GrantObjectKind = 0;
    g->Privileges = privileges;
    g->NamedPrivileges = std::move(named);
    g->Grantee = "scott";
    return objs.Grants.Add(std::move(g));
}

// The target's grant consists of a privilege that cannot be revoked, so it leaves a comment and no
// REVOKE. The master's is divided: TRUNCATE TABLE becomes a comment and SELECT a real GRANT. The
// two comments account for the two logged messages.
TEST(ComparerOtherRoles, RunWritesWhatMSSQLCanGrant) {
    CompareRun r(dbMSSQL);
    AddGrant(r.master.Objs, priv::Select, {"TRUNCATE TABLE"});
    AddGrant(r.target.Objs, 0, {"UPDATE STATISTICS"});
    const std::string note = ": not supported by DDL, left as it is";
    EXPECT_EQ(r.Compare(), (Lines{"/* Revoke of UPDATE STATISTICS on emp from scott" + note + " */",
                                  "/* Grant of TRUNCATE TABLE on emp to scott" + note + " */",
                                  "GRANT SELECT ON emp TO scott"}));
    EXPECT_EQ(r.cmp.MessageLog.Items().size(), 2u);
}

// A login, a user and a role of one name are three objects, each compared with its own counterpart.
TEST(ComparerOtherRoles, LoginUserAndRoleOfOneName) {
    {
        CompareRun r(dbMSSQL);
        // Three entries named X must survive side by side, which the count of 3 confirms. The
        // target has kinds 0 and 2, so the login is the one object left to create.
        for (std::uint8_t kind : {0, 1, 2}) AddRole(r.master.Objs, "X", kind);
        AddRole(r.target.Objs, "X", 0);
        AddRole(r.target.Objs, "X", 2);
        EXPECT_EQ(r.master.Objs.Roles.Count(), 3u);
        EXPECT_EQ(r.Compare(), (Lines{"/* Creating logins */", "exec sp_addlogin @loginame = N'X'", "\n"}));
    }
    {
        // The target's user X has no counterpart though a role and a login X are in the master.
        CompareRun r(dbMSSQL);
        AddRole(r.master.Objs, "X", 0);
        AddRole(r.master.Objs, "X", 1);
        for (std::uint8_t kind : {0, 1, 2}) AddRole(r.target.Objs, "X", kind);
        EXPECT_EQ(r.Compare(), (Lines{"/* Dropping users */", "exec sp_revokedbaccess @name_in_db = N'X'", "\n"}));
    }
    {
        CompareRun r(dbSybaseASE);
        AddRole(r.master.Objs, "X", 1);
        // The user's login name equals its own name, so sp_adduser gets one argument, unlike
        // 'bob', 'bob_db' in RoleTexts. The target's role X must not be taken for the login or the
        // user.
        AddRole(r.master.Objs, "X", 2, "X");
        AddRole(r.target.Objs, "X", 0);
        const Lines texts = r.Compare();
        // Two groups of heading, statement and "\n" make six texts, which puts sp_adduser at index
        // 4. The assertion ends the test before the indexing below could run past a shorter list.
        // The login is searched for as a part, since on ASE it sits inside an "if not exists"
        // block.
        ASSERT_EQ(texts.size(), 6u);
        EXPECT_EQ(texts[0], "/* Creating logins */");
        EXPECT_NE(texts[1].find("exec sp_addlogin 'X'"), std::string::npos);
        EXPECT_EQ(texts[4], "  exec sp_adduser 'X'");
    }
}

}  // namespace
}  // namespace tarnwick::dbc

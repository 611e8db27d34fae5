// Roles, logins, users and grants of MS SQL, Sybase ASE and Oracle.
#include <gtest/gtest.h>

#include "tarnwick/DBComparer/objs.h"
#include "tarnwick/DBComparer/other_roles.h"

namespace tarnwick::dbc {
namespace {

using enum TDatabaseType;
using Lines = std::vector<std::string>;

TRolData* AddRole(TObjs& objs, const std::string& name, std::uint8_t kind, const std::string& login = {},
                  bool app = false) {
    auto r = std::make_unique<TRolData>(&objs);
    r->Name = name;
    r->RoleKind = kind;
    r->LoginName = login;
    r->AppRole = app;
    return objs.Roles.Add(std::move(r));
}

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
    };
    for (const Case& c : cases) {
        TObjs objs;
        objs.DatabaseType = c.kind;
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

TEST(ComparerOtherRoles, Phases) {
    TObjs m, t;
    m.DatabaseType = t.DatabaseType = dbMSSQL;
    AddRole(m, "clerk", 0);
    AddRole(m, "ann", 2);
    AddRole(m, "kept", 2);
    AddRole(t, "kept", 2);
    AddRole(t, "old", 2);
    AddRole(t, "oldrole", 0);
    m.Roles.Find("kept")->Counterpart = t.Roles.Find("kept");
    t.Roles.Find("kept")->Counterpart = m.Roles.Find("kept");
    TIBSQLExec exec;
    CreateOtherRoles(exec, m.Roles);
    DropOtherRoles(exec, t.Roles);
    Lines texts;
    for (const auto& st : exec.Statements()) texts.push_back(st->Text);
    EXPECT_EQ(texts, (Lines{"/* Creating roles */", "exec sp_addrole N'clerk'", "\n", "/* Creating users */",
                            "exec sp_addlogin @loginame = N'ann'", "exec sp_grantdbaccess @loginame = N'ann'", "\n",
                            "/* Dropping users */", "exec sp_revokedbaccess @name_in_db = N'old'", "\n"}));
}

}  // namespace
}  // namespace tarnwick::dbc

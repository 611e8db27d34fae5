#include "tarnwick/DBComparer/other_roles.h"

#include "tarnwick/DBComparer/objs.h"
#include "tarnwick/DBComparer/reserved_words.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

using enum TDatabaseType;

namespace {

// The text of an N'...' literal after its N.
std::string Lit(const std::string& s) { return QuoteLiteral(s, dbMSSQL); }

const std::string& LoginOf(const TRolData& r) { return r.LoginName.empty() ? r.Name : r.LoginName; }

// A login either side lists is there when the user comes: the target has it, or the logins
// go before the users. Adding it again would fail.
bool LoginListed(const TRolData& r) {
    const TObjs* o = r.Objs;
    return o && (o->FindLogin(LoginOf(r)) || (o->OtherObjs && o->OtherObjs->FindLogin(LoginOf(r))));
}

// An ASE statement run only when the name is not yet in the system table.
std::string Guarded(const std::string& table, const std::string& name, const std::string& body) {
    return "if (not exists(select name from " + table + " where name = " + QuoteLiteral(name, dbSybaseASE) +
           "))\r\nbegin\r\n" + body + "end";
}

}  // namespace

bool HasLogins(TDatabaseType kind) { return kind == dbMSSQL || kind == dbSybaseASE; }

std::vector<std::string> OtherRoleCreateTexts(const TRolData& r) {
    const TDatabaseType kind = r.GetDatabaseType();
    if (kind == dbMSSQL) {
        switch (r.RoleKind) {
            // A login is added without a password: none is ever written into a script.
            case 1: return {"exec sp_addlogin @loginame = N" + Lit(r.Name)};
            case 2: {
                std::string access = "exec sp_grantdbaccess @loginame = N" + Lit(LoginOf(r));
                if (LoginOf(r) != r.Name) access += ", @name_in_db = N" + Lit(r.Name);
                if (LoginListed(r)) return {access};
                return {"exec sp_addlogin @loginame = N" + Lit(LoginOf(r)), access};
            }
            default: return {(r.AppRole ? "exec sp_addapprole N" : "exec sp_addrole N") + Lit(r.Name)};
        }
    }
    if (kind == dbSybaseASE) {
        const std::string lit = QuoteLiteral(r.Name, kind);
        switch (r.RoleKind) {
            case 1:
                return {Guarded("master.dbo.syslogins", r.Name, "    use master\r\n    exec sp_addlogin " + lit + "\r\n")};
            case 2: {
                std::string add = "  exec sp_adduser " + QuoteLiteral(LoginOf(r), kind);
                if (LoginOf(r) != r.Name) add += ", " + lit;
                return {add};
            }
            default: return {Guarded("master.dbo.syssrvroles", r.Name, "    create role " + r.GetQuotedName() + "\r\n")};
        }
    }
    return {r.GetDDL()};
}

std::string OtherRoleDropText(const TRolData& r) {
    // ASE's logins and users stay; every other kind drops each of the three as a role.
    if (r.GetDatabaseType() != dbMSSQL)
        return r.RoleKind == 0 || r.GetDatabaseType() != dbSybaseASE ? "DROP ROLE " + r.GetQuotedName() : std::string();
    switch (r.RoleKind) {
        case 2: {
            // The built-in users stay.
            const std::string up = UpperCase(r.Name);
            const bool builtIn = up == "SYS" || up == "GUEST" || up == "INFORMATION_SCHEMA";
            if (builtIn && r.Objs && !r.Objs->Other.Options.MSSQLServerVersion.empty()) return {};
            return "exec sp_revokedbaccess @name_in_db = N" + Lit(r.Name);
        }
        case 0:
            return (r.AppRole ? "exec sp_dropapprole @rolename = N" : "exec sp_droprole @rolename = N") + Lit(r.Name);
        default: return {};
    }
}

namespace {

// MS SQL has no such permission to grant or revoke: truncating a table and
// updating or deleting its statistics come with ALTER on it.
bool Ungrantable(TDatabaseType kind, const std::string& privilege) {
    return kind == dbMSSQL &&
           (privilege == "TRUNCATE TABLE" || privilege == "UPDATE STATISTICS" || privilege == "DELETE STATISTICS");
}

std::string GranteeText(const TGntData& g) { return g.Grantee == "PUBLIC" ? g.Grantee : g.QuoteName(g.Grantee); }

// The words of the privilege bits; ASE lists every privilege rather than writing ALL.
std::string BitWords(const TGntData& g) {
    if (g.GetDatabaseType() == dbSybaseASE && (g.Privileges & priv::All) == priv::All && !(g.Privileges & priv::Execute))
        return "INSERT, UPDATE, DELETE, SELECT, REFERENCES";
    return g.PrivilegeText();
}

// A grant of named privileges (after the bits' words on an object), those the
// kind cannot grant left out when asked; empty when none is left.
std::string NamedGrantText(const TGntData& g, bool grantableOnly) {
    const TDatabaseType kind = g.GetDatabaseType();
    std::string words = g.GrantObject.empty() ? "" : BitWords(g);
    for (const std::string& p : g.NamedPrivileges)
        if (!grantableOnly || !Ungrantable(kind, p)) words += (words.empty() ? "" : ", ") + p;
    if (words.empty()) return {};
    if (!g.GrantObject.empty()) return g.GetFirebirdDDL().replace(6, g.PrivilegeText().size(), words);
    const std::string r = "GRANT " + words + " TO " + GranteeText(g);
    return g.GrantOption ? r + (kind == dbOracle ? " WITH ADMIN OPTION" : " WITH GRANT OPTION") : r;
}

}  // namespace

std::string OtherGrantText(const TGntData& g) {
    const TDatabaseType kind = g.GetDatabaseType();
    if (kind != dbMSSQL && kind != dbSybaseASE && kind != dbOracle) return {};
    if (kind == dbSybaseASE && g.GrantObjectKind == 13) return "GRANT ROLE " + g.QuoteName(g.GrantObject) + " TO " + GranteeText(g);
    if (!g.NamedPrivileges.empty()) return NamedGrantText(g, false);
    if (BitWords(g) != g.PrivilegeText()) return g.GetFirebirdDDL().replace(6, g.PrivilegeText().size(), BitWords(g));
    return {};
}

std::string GrantableText(const TGntData& g) {
    for (const std::string& p : g.NamedPrivileges)
        if (Ungrantable(g.GetDatabaseType(), p)) return NamedGrantText(g, true);
    return g.GetDDL();
}

std::string UngrantableNote(const TGntData& g, bool revoke) {
    std::string words;
    for (const std::string& p : g.NamedPrivileges)
        if (Ungrantable(g.GetDatabaseType(), p)) words += (words.empty() ? "" : ", ") + p;
    if (words.empty()) return {};
    std::string r = (revoke ? "Revoke of " : "Grant of ") + words;
    if (!g.GrantObject.empty()) r += " on " + g.QuoteName(g.GrantObject);
    return r + (revoke ? " from " : " to ") + GranteeText(g);
}

void CreateOtherRoles(TIBSQLExec& exec, const TObjList<TRolData>& master) {
    static const char* const kComments[] = {"/* Creating roles */", "/* Creating logins */", "/* Creating users */"};
    for (std::uint8_t kind = 0; kind < 3; ++kind) {
        bool any = false;
        for (const auto& [k, r] : master) {
            if (r->RoleKind != kind || (r->Counterpart && r->Counterpart->Exists)) continue;
            if (!any) exec.AddComment(kComments[kind]);
            any = true;
            for (const std::string& text : OtherRoleCreateTexts(*r))
                exec.AddStatement({text, StmtKind::Statement, {}, {}, act::Create, ot::Role, r->Name});
        }
        if (any) exec.AddComment("\n");
    }
}

void DropOtherRoles(TIBSQLExec& exec, const TObjList<TRolData>& target) {
    bool any = false;
    for (const auto& [k, r] : target) {
        if (r->RoleKind != 2 || r->Counterpart || !r->Exists) continue;
        const std::string text = OtherRoleDropText(*r);
        if (text.empty()) continue;
        if (!any) exec.AddComment("/* Dropping users */");
        any = true;
        exec.AddStatement({text, StmtKind::Statement, {}, {}, act::Drop, ot::Role, r->Name});
    }
    if (any) exec.AddComment("\n");
}

void DropUsersAndLogins(TIBSQLExec& exec, const TObjList<TRolData>& target) {
    static constexpr std::pair<std::uint8_t, const char*> kPasses[] = {{2, "/* Dropping users */"},
                                                                       {1, "/* Dropping logins */"}};
    for (const auto& [kind, comment] : kPasses) {
        bool any = false;
        for (const auto& [k, r] : target) {
            if (r->RoleKind != kind || r->Counterpart || !r->Exists) continue;
            if (!any) exec.AddComment(comment);
            any = true;
            exec.AddStatement({OtherRoleDropText(*r), StmtKind::Statement, {}, {}, act::Drop, ot::Role, r->Name});
        }
        if (any) exec.AddComment("\n");
    }
}

}  // namespace tarnwick::dbc

#include "tarnwick/DBComparer/other_roles.h"

#include "tarnwick/DBComparer/objs.h"
#include "tarnwick/DBComparer/reserved_words.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

using enum TDatabaseType;

namespace {

std::string NLit(const std::string& s) { return "N" + QuoteLiteral(s, dbMSSQL); }

const std::string& LoginOf(const TRolData& r) { return r.LoginName.empty() ? r.Name : r.LoginName; }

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
            case 1: return {"exec sp_addlogin @loginame = " + NLit(r.Name)};
            case 2: {
                std::string access = "exec sp_grantdbaccess @loginame = " + NLit(LoginOf(r));
                if (LoginOf(r) != r.Name) access += ", @name_in_db = " + NLit(r.Name);
                return {"exec sp_addlogin @loginame = " + NLit(LoginOf(r)), access};
            }
            default: return {(r.AppRole ? "exec sp_addapprole " : "exec sp_addrole ") + NLit(r.Name)};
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
    if (r.GetDatabaseType() != dbMSSQL) return r.RoleKind == 0 ? "DROP ROLE " + r.GetQuotedName() : std::string();
    switch (r.RoleKind) {
        case 2: {
            // The built-in users stay.
            const std::string up = UpperCase(r.Name);
            const bool builtIn = up == "SYS" || up == "GUEST" || up == "INFORMATION_SCHEMA";
            if (builtIn && r.Objs && !r.Objs->Other.Options.MSSQLServerVersion.empty()) return {};
            return "exec sp_revokedbaccess @name_in_db = " + NLit(r.Name);
        }
        case 0: return (r.AppRole ? "exec sp_dropapprole @rolename = " : "exec sp_droprole @rolename = ") + NLit(r.Name);
        default: return {};
    }
}

std::string OtherGrantText(const TGntData& g) {
    const TDatabaseType kind = g.GetDatabaseType();
    if (kind != dbMSSQL && kind != dbSybaseASE && kind != dbOracle) return {};
    const std::string grantee = g.Grantee == "PUBLIC" ? g.Grantee : g.QuoteName(g.Grantee);
    if (kind == dbSybaseASE && g.GrantObjectKind == 13) return "GRANT ROLE " + g.QuoteName(g.GrantObject) + " TO " + grantee;
    if (!g.NamedPrivileges.empty() && g.GrantObject.empty()) {
        std::string r = "GRANT ";
        for (std::size_t i = 0; i < g.NamedPrivileges.size(); ++i) r += (i ? ", " : "") + g.NamedPrivileges[i];
        r += " TO " + grantee;
        return g.GrantOption ? r + (kind == dbOracle ? " WITH ADMIN OPTION" : " WITH GRANT OPTION") : r;
    }
    if (kind == dbSybaseASE && (g.Privileges & priv::All) == priv::All && !(g.Privileges & priv::Execute)) {
        // ASE lists the privileges rather than writing ALL.
        std::string r = g.GetFirebirdDDL();
        return r.replace(6, 3, "INSERT, UPDATE, DELETE, SELECT, REFERENCES");
    }
    return {};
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

}  // namespace tarnwick::dbc

// Roles and grants: roles are created late and dropped last; a grant that went with a dropped
// object is not revoked again.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/other_roles.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

namespace {
// The compared kind of an object a grant names; coDescription for none.
TCmpObjType GrantedKind(const TDbObj& o) {
    switch (o.ObjectKind) {
        case ok::Table: return coTable;
        case ok::View: return coView;
        case ok::Procedure: return coProcedure;
        case ok::Trigger: return coTrigger;
        case ok::Generator: return coGenerator;
        case ok::Exception: return coException;
        case ok::Role: return coRole;
        default: return coDescription;
    }
}

// PSQL functions and packages are not linked to their grants: found by name, as the object granted
// on and as the grantee, each with the kind that compares it.
std::vector<std::pair<const TDbObj*, TCmpObjType>> NamedRoutines(const TGntData& g) {
    std::vector<std::pair<const TDbObj*, TCmpObjType>> out;
    for (const auto& [kind, name] :
         {std::pair{g.GrantObjectKind, &g.GrantObject}, std::pair{g.GranteeKind, &g.Grantee}}) {
        if (kind == gk::Function)
            if (const TDbObj* f = g.Objs->FindPsqlFunction(*name)) out.emplace_back(f, coFunction);
        if (kind == gk::Package)
            if (const TDbObj* p = g.Objs->FindPackage(*name)) out.emplace_back(p, coPackage);
    }
    return out;
}
}  // namespace

void TDBComparer::CreateRoles() {
    if (HasLogins(T().DatabaseType)) return CreateOtherRoles(*SQLExec, M().Roles);
    Banner banner(*this, "/* Creating roles */");
    for (const auto& [k, r] : M().Roles)
        if (!r->Counterpart && r->RoleKind == 0) {
            banner();
            if (!r->Owner.empty()) Comment("/* Role: " + r->Name + ", Owner: " + r->Owner + " */");
            Add(r->GetDDL(), ot::Role, act::Create, r->Name);
            Describe(r.get());
        }
}

void TDBComparer::DropRoles() {
    if (HasLogins(T().DatabaseType)) return DropOtherRoles(*SQLExec, T().Roles);
    DropUsersAndLogins(*SQLExec, T().Roles);
    // Every kind says it, as it says the users and logins before.
    bool said = false;
    for (const auto& [k, r] : T().Roles)
        if (!r->Counterpart && r->RoleKind == 0) {
            if (!said) Comment("/* Dropping roles */");
            said = true;
            Add(DropLine(*r, act::Drop) + "DROP ROLE " + r->GetQuotedName(), ot::Role, act::Drop, r->Name);
        }
    if (said) Comment("");
}

void TDBComparer::Grants() {
    // A grant on or to an object the script drops went with it.
    auto goneWith = [this](const TGntData& g) {
        for (const auto& d : g.DependsOn)
            if (Gone(d->RefObject) || Rebuilt(d->RefObject)) return true;
        // A package made again has lost what was granted to it.
        for (const auto& [routine, kind] : NamedRoutines(g))
            if (Gone(routine) || Rebuilt(routine)) return true;
        return false;
    };
    // A column the script drops takes its privileges with it (and one dropped and added again comes
    // back without them): the columns of a column grant that the script drops.
    auto droppedColumns = [this](const TGntData& g) {
        std::vector<std::string> dropped;
        const TTblData* t = g.Columns.empty() ? nullptr : g.Objs->FindTable(g.GrantObject);
        if (t)
            for (const std::string& c : g.Columns)
                if (const TFldData* f = t->Fields.Find(c); f && dropField_.count(f)) dropped.push_back(c);
        return dropped;
    };
    const bool compared = Has(coGrant) || Has(coRoleGrant) || Has(coUserGrant);
    auto wanted = [this, compared](const TGntData& g) {
        // The category is the compare set's member: an undetermined grant (coGrant) always goes.
        return compared && (g.Category == coGrant || Has(static_cast<TCmpObjType>(g.Category)));
    };
    // Firebird names a grantor other than the user the script runs as: a GRANT without it is that
    // user's, and a REVOKE without it takes only that user's grants.
    const std::string user = UpperCase(ConnectionOptions.UserName.empty() ? "SYSDBA" : ConnectionOptions.UserName);
    auto grantedBy = [&](const TGntData& g) {
        const std::string by = g.EffectiveGrantor();
        return UpperCase(by) == user ? std::string() : by;
    };
    // A grant on or to an object of a kind left out that only its side has: the target's stays as
    // it is, the master's is not written (its object is not made).
    auto unmatched = [this](const TGntData& g) {
        auto leftOut = [this](const TDbObj* r, TCmpObjType kind) {
            return kind != coDescription && !Has(kind) && !r->Counterpart && !Prerequisite(r) &&
                   !remadeTargets_.count(r);
        };
        for (const auto& d : g.DependsOn)
            if (leftOut(d->RefObject, GrantedKind(*d->RefObject))) return true;
        for (const auto& [routine, kind] : NamedRoutines(g))
            if (leftOut(routine, kind)) return true;
        return false;
    };
    // Firebird takes a user's grants of a privilege on an object away with that privilege (or its
    // grant option): the revoked, whose own grants there are written again.
    std::vector<const TGntData*> revoked;
    for (const auto& [k, g] : T().Grants) {
        if (g->Counterpart || goneWith(*g) || !wanted(*g) || !Compared(*g) || unmatched(*g)) continue;
        // Only the columns that stay are revoked.
        std::unique_ptr<TGntData> standing;
        if (const std::vector<std::string> dropped = droppedColumns(*g); !dropped.empty()) {
            std::vector<std::string> stay;
            for (const std::string& c : g->Columns)
                if (std::find(dropped.begin(), dropped.end(), c) == dropped.end()) stay.push_back(c);
            if (stay.empty()) continue;
            standing = g->ColumnGrant(g->Privileges, std::move(stay));
        }
        const TGntData& r = standing ? *standing : *g;
        if (const std::string note = UngrantableNote(r, true); !note.empty()) NotSupported(note);
        const std::string text = Firebird() ? r.FirebirdText({}) : GrantableText(r);
        if (text.empty()) continue;
        const std::size_t to = text.rfind(" TO ");
        std::string grantee = text.substr(to + 4);
        for (const std::string opt : {" WITH GRANT OPTION", " WITH ADMIN OPTION"})
            if (grantee.ends_with(opt)) grantee.resize(grantee.size() - opt.size());
        std::string head = text.substr(6, to - 6);
        // Firebird takes REVOKE ALL on a table only: a view's privileges are revoked by name.
        if (Firebird() && head.starts_with("ALL ON ") &&
            (g->GrantObjectKind == 1 || T().Views.Find(g->GrantObject)))
            head.replace(0, 3, "DELETE, INSERT, SELECT, UPDATE, REFERENCES");
        if (Firebird()) Comment("/* DROP: -- " + r.GetDDL() + " */");
        const std::string by = Firebird() ? grantedBy(r) : std::string();
        Add("REVOKE " + head + " FROM " + grantee + (by.empty() ? "" : " GRANTED BY " + g->QuoteName(by)), ot::Grant,
            act::Drop, g->GrantObject);
        if (g->GranteeKind == gk::User) revoked.push_back(g.get());
    }
    auto grantorRevoked = [&](const TGntData& g) {
        for (const TGntData* r : revoked)
            if (r->GrantObject == g.GrantObject && r->GrantObjectKind == g.GrantObjectKind &&
                (r->Privileges & g.Privileges) != 0 && UpperCase(r->Grantee) == UpperCase(g.EffectiveGrantor()))
                return true;
        return false;
    };
    Banner banner(*this, "/* Create(Add) Crant */");
    // Grants left out of the comparison: those on (or to) what the script drops and makes again
    // are given back as the target had them.
    // A target-only object of a kind left out made again as the target had it gets its grants back too.
    auto remade = [this](const TGntData& g) {
        for (const auto& d : g.DependsOn)
            if ((Gone(d->RefObject) || Rebuilt(d->RefObject)) && !d->RefObject->Counterpart &&
                !remadeTargets_.count(d->RefObject))
                return false;
        return true;
    };
    auto onRemadeTarget = [this](const TGntData& g) {
        for (const auto& d : g.DependsOn)
            if (remadeTargets_.count(d->RefObject)) return true;
        return false;
    };
    for (const auto& [k, g] : T().Grants)
        if ((!wanted(*g) || onRemadeTarget(*g)) && Compared(*g) && goneWith(*g) && remade(*g))
            if (const std::string text = Firebird() ? g->FirebirdText(grantedBy(*g)) : GrantableText(*g); !text.empty()) {
                banner();
                Add(text, ot::Grant, act::Create, g->GrantObject);
            }
    for (const auto& [k, g] : M().Grants) {
        const auto* t = static_cast<const TGntData*>(g->Counterpart);
        if ((t && !goneWith(*t) && droppedColumns(*t).empty() && !grantorRevoked(*g)) || !wanted(*g) ||
            !Compared(*g) || unmatched(*g))
            continue;
        if (const std::string note = UngrantableNote(*g, false); !note.empty()) NotSupported(note);
        if (const std::string text = Firebird() ? g->FirebirdText(grantedBy(*g)) : GrantableText(*g); !text.empty()) {
            banner();
            Add(text, ot::Grant, act::Create, g->GrantObject);
        }
    }
}

}  // namespace tarnwick::dbc

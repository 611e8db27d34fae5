/*
 * Empties a container of database objects, filters it, merges grants and looks objects up.
 * Dependency records run between objects of different lists, so Clear and RemoveUVAObjects are
 * ordered around them. The lookups return null when nothing matches, and the pointers they hand
 * out stay owned by the lists.
 */
#include "tarnwick/DBComparer/objs.h"

namespace tarnwick::dbc {

// Side, OtherObjs and DatabaseType are not reset here.
void TObjs::Clear() {
    // The records go first: objects are then freed in any order.
    ForEachObject([](TDbObj* o) {
        o->DependsOn.clear();
        o->UsedBy.clear();
    });
    Other.Clear();
    Packages.Clear();
    PsqlFunctions.Clear();
    Grants.Clear();
    Constraints.Clear();
    Indices.Clear();
    Triggers.Clear();
    Procedures.Clear();
    Views.Clear();
    Tables.Clear();
    Functions.Clear();
    Domains.Clear();
    Exceptions.Clear();
    Generators.Clear();
    Roles.Clear();
    Collations.Clear();
    CharsetDefaultCollations.clear();
    NotCompared.Clear();
    ScriptLines.clear();
    StatementSeparator = ";";
    SourceKind = 0;
    DatabaseOwner.clear();
    IBServerOptions.ResetDatabaseOptions();
}

namespace {
// rfind with position 0 tests the start alone: UVA$LOG matches, MY_UVA$LOG does not.
bool IsUVA(const std::string& name) { return name.rfind("UVA$", 0) == 0; }

template <class T, class Pred>
void RemoveIf(TObjList<T>& list, Pred pred) {
    // Remove erases from the map being walked, so matches are collected first and removed after
    // the loop.
    std::vector<const T*> gone;
    for (const auto& [k, o] : list)
        if (pred(*o)) gone.push_back(o.get());
    for (const T* o : gone) list.Remove(o);
}
}  // namespace

void TObjs::RemoveUVAObjects() {
    // Dependents first, so no record points at a freed table.
    RemoveIf(Grants, [](const TGntData& g) { return IsUVA(g.GrantObject); });
    RemoveIf(Constraints, [](const TCtrData& c) { return IsUVA(c.Name) || IsUVA(c.TableName); });
    RemoveIf(Indices, [](const TIdxData& i) { return IsUVA(i.Name) || IsUVA(i.TableName); });
    RemoveIf(Triggers, [](const TTrgData& t) { return IsUVA(t.Name) || IsUVA(t.TableName); });
    RemoveIf(Procedures, [](const TPrcData& p) { return IsUVA(p.Name); });
    RemoveIf(Views, [](const TViwData& v) { return IsUVA(v.Name); });
    RemoveIf(Tables, [](const TTblData& t) { return IsUVA(t.Name); });
    RemoveIf(Generators, [](const TGnrData& g) { return IsUVA(g.Name); });
}

TFldData* TObjs::FindTableField(const std::string& table, const std::string& field) const {
    const TTblData* t = FindTable(table);
    return t ? t->Fields.Find(field) : nullptr;
}

TFldData* TObjs::FindViewField(const std::string& view, const std::string& field) const {
    const TViwData* v = FindView(view);
    return v ? v->Fields.Find(field) : nullptr;
}

TFldData* TObjs::FindProcedureParameter(const std::string& proc, const std::string& param) const {
    const TPrcData* p = FindProcedure(proc);
    return p ? p->FieldByName(param) : nullptr;
}

TRolData* TObjs::FindRoleKind(const std::string& n, std::uint8_t kind) const {
    for (const auto& [k, r] : Roles)
        if (r->Name == n && r->RoleKind == kind) return r.get();
    return nullptr;
}

// A table wins over a view of the same name.
TDbObj* TObjs::FindRelation(const std::string& n) const {
    if (TDbObj* t = FindTable(n)) return t;
    return FindView(n);
}

TGntData* TObjs::AddGrant(std::unique_ptr<TGntData> grant) {
    for (const auto& [k, g] : Grants)
        if (g->SameTarget(*grant)) {
            // Rekey moves ownership out of the map nodes, which leaves g empty, so the address is
            // taken first. Returning right after it matters too, because the loop's iterators no
            // longer belong to the list.
            TGntData* held = g.get();
            // Granting SELECT and later INSERT on one target leaves a single grant with both bits.
            held->Privileges |= grant->Privileges;
            Grants.Rekey();
            return held;
        }
    return Grants.Add(std::move(grant));
}

int TObjs::GetTargetODSMajor() const {
    // Side 2 may be this container or its partner; 0 means neither is.
    if (Side == 2) return IBServerOptions.DatabaseOptions.ODSMajor;
    if (OtherObjs && OtherObjs->Side == 2) return OtherObjs->IBServerOptions.DatabaseOptions.ODSMajor;
    return 0;
}

}  // namespace tarnwick::dbc

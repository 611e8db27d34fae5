#include "tarnwick/DBComparer/links.h"

namespace tarnwick::dbc {

namespace {

// A constraint's own index: same name, table and columns.
bool SameIndex(const TIdxData& idx, const TCtrData& ctr) {
    return ctr.CtrKind() != TCtrData::Check && !ctr.Name.empty() && ctr.Name == idx.Name &&
           ctr.TableName == idx.TableName && ctr.Columns == idx.Columns;
}

void LinkToColumns(TDbObj* obj, TDbObj* relation, const std::vector<std::string>& columns) {
    if (!relation) return;
    AddDependency(obj, relation, {});
    for (const std::string& c : columns)
        if (relation->FieldByName(c)) AddDependency(obj, relation, c);
}

// A foreign key written without its referenced columns (REFERENCES PARENT) takes the parent's
// primary key, as the server does; it is filed again under the key that now shows them.
void FillReferencedColumns(TObjs& o) {
    bool filled = false;
    for (const auto& [k, c] : o.Constraints) {
        if (c->CtrKind() != TCtrData::ForeignKey || !c->RefColumns.empty()) continue;
        for (const auto& [k2, key] : o.Constraints)
            if (key->CtrKind() == TCtrData::PrimaryKey && key->TableName == c->RefTable && !key->Columns.empty()) {
                c->RefColumns = key->Columns;
                filled = true;
                break;
            }
    }
    if (filled) o.Constraints.Rekey();
}

}  // namespace

void LinkStructure(TObjs& o, const std::function<void(const std::string&)>& log) {
    // 1. Grant categories.
    for (const auto& [k, g] : o.Grants) {
        if (g->Category != 10) continue;
        if (o.FindRole(g->Grantee)) {
            g->Category = 11;
            g->GranteeKind = 13;
        } else if (o.FindRelation(g->Grantee) || o.FindProcedure(g->Grantee) || o.FindTrigger(g->Grantee) ||
                   g->GranteeKind == gk::Function || g->GranteeKind == gk::Package) {
            g->Category = 13;
        } else {
            g->Category = 12;
        }
    }
    FillReferencedColumns(o);
    // 2. Indices that a constraint makes itself.
    std::vector<const TIdxData*> surplus;
    for (const auto& [k, idx] : o.Indices)
        for (const auto& [ck, ctr] : o.Constraints)
            if (SameIndex(*idx, *ctr)) {
                if (log) log("Remove index: " + idx->GetDDL() + "\nfor constraint: " + ctr->GetDDL());
                surplus.push_back(idx.get());
                break;
            }
    for (const TIdxData* idx : surplus) o.Indices.Remove(idx);
    // 3. Grants under their creation text.
    o.Grants.Rekey();
    // 4. Indices to tables and columns.
    for (const auto& [k, idx] : o.Indices) LinkToColumns(idx.get(), o.FindTable(idx->TableName), idx->Columns);
    // 5. Constraints to tables and columns; 6. foreign keys to the keys they reference.
    for (const auto& [k, c] : o.Constraints) {
        LinkToColumns(c.get(), o.FindTable(c->TableName), c->Columns);
        if (c->CtrKind() != TCtrData::ForeignKey) continue;
        LinkToColumns(c.get(), o.FindTable(c->RefTable), c->RefColumns);
        for (const auto& [k2, key] : o.Constraints)
            if ((key->CtrKind() == TCtrData::PrimaryKey || key->CtrKind() == TCtrData::Unique) &&
                key->TableName == c->RefTable && key->Columns == c->RefColumns)
                AddDependency(c.get(), key.get(), {});
    }
    // 7. Grants to their object and grantee.
    auto byKind = [&o](int kind, const std::string& name) -> TDbObj* {
        switch (kind) {
            case gk::Table: return o.FindTable(name);
            case gk::View: return o.FindView(name);
            case gk::Trigger: return o.FindTrigger(name);
            case gk::Procedure: return o.FindProcedure(name);
            case gk::Role: return o.FindRole(name);
            case gk::Exception: return o.FindException(name);
            case gk::Generator: return o.FindGenerator(name);
            case gk::Function: return o.FindExternalFunction(name);
            default: return nullptr;
        }
    };
    for (const auto& [k, g] : o.Grants) {
        AddDependency(g.get(), byKind(g->GrantObjectKind, g->GrantObject), {});
        AddDependency(g.get(), byKind(g->GranteeKind, g->Grantee), {});
    }
    // A trigger uses its table or view.
    for (const auto& [k, t] : o.Triggers) AddDependency(t.get(), o.FindRelation(t->TableName), {});
    // 9. Columns to their domains.
    for (const auto& [k, t] : o.Tables)
        for (const auto& f : t->Fields.Items())
            if (f->DataType == dt::Domain && f->TypeOfTable.empty())
                AddDependency(f.get(), o.FindDomain(f->DomainName), {});
    // Parameters (and a function's result) to their domains and TYPE OF COLUMN columns: a retyped
    // one changes the header.
    auto typeSource = [&o](TFldData* f) {
        if (f->DataType != dt::Domain) return;
        if (f->TypeOfTable.empty()) AddDependency(f, o.FindDomain(f->DomainName), {});
        else AddDependency(f, o.FindRelation(f->TypeOfTable), f->DomainName);
    };
    for (const auto& [k, p] : o.Procedures)
        for (const TFieldList* params : {&p->InputParams, &p->OutputParams})
            for (const auto& f : params->Items()) typeSource(f.get());
    for (const auto& [k, fn] : o.PsqlFunctions) {
        for (const auto& f : fn->InputParams.Items()) typeSource(f.get());
        typeSource(fn->ReturnValue.get());
    }
    LinkCollations(o);
}

}  // namespace tarnwick::dbc

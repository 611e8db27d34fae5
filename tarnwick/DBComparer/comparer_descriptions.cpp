// Descriptions: each written in its object's phase where one is; the rest at the end.
#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/database_script.h"

namespace tarnwick::dbc {

bool TDBComparer::Describe(const TDbObj* m) {
    if (!Has(coDescription) || !described_.insert(m).second) return false;
    const TDbObj* t = m->Counterpart;
    const bool recreated = !t || Gone(t) || Rebuilt(t);
    if (recreated ? m->Description.empty() : m->Description == t->Description) return false;
    SQLExec->AddDescription(*m);
    return true;
}

void TDBComparer::DescribeKeptFields(const TFieldList& fields, bool addedToo) {
    if (!Has(coDescription)) return;
    for (const auto& f : fields.Items()) {
        const TDbObj* t = f->Counterpart;
        if (t ? dropField_.count(t) || f->Description == t->Description : !addedToo || f->Description.empty())
            continue;
        if (described_.insert(f.get()).second) SQLExec->AddDescription(*f);
    }
}

void TDBComparer::DescribeNewFields(const TFieldList& fields) {
    for (const auto& f : fields.Items()) DescribeNewField(*f);
}

void TDBComparer::DescribeKeptViews() {
    for (const auto& [k, v] : M().Views) {
        if (!Kept(v.get())) continue;
        if (Describe(v.get()) && Firebird()) Comment("");
        DescribeKeptFields(v->Fields, false);
    }
}

void TDBComparer::DescribeDatabase() {
    if (!Firebird() || M().DatabaseDescription == T().DatabaseDescription) return;
    TDataBaseObj db(&M());
    db.Description = M().DatabaseDescription;
    SQLExec->AddDescription(db);
}

void TDBComparer::Descriptions() {
    DescribeDatabase();
    auto one = [this](const TDbObj* m) {
        if (described_.count(m)) return;
        const TDbObj* t = m->Counterpart;
        const bool recreated = !t || Gone(t) || Rebuilt(t);
        if (recreated ? m->Description.empty() : m->Description == t->Description) return;
        SQLExec->AddDescription(*m);
    };
    auto fields = [&](const TFieldList& l, const TDbObj* parent) {
        for (const auto& f : l.Items()) {
            if (described_.count(f.get())) continue;
            if (!f->Counterpart || Gone(parent->Counterpart) || Rebuilt(parent->Counterpart) ||
                dropField_.count(f->Counterpart)) {
                if (!f->Description.empty()) SQLExec->AddDescription(*f);
            } else if (f->Description != f->Counterpart->Description) {
                SQLExec->AddDescription(*f);
            }
        }
    };
    TObjs& m = M();
    if (Has(coDomain))
        for (const auto& [k, o] : m.Domains) one(o.get());
    if (Has(coTable))
        for (const auto& [k, o] : m.Tables) {
            one(o.get());
            fields(o->Fields, o.get());
        }
    if (Has(coView))
        for (const auto& [k, o] : m.Views) {
            one(o.get());
            fields(o->Fields, o.get());
        }
    if (Has(coProcedure))
        for (const auto& [k, o] : m.Procedures) {
            one(o.get());
            fields(o->InputParams, o.get());
            fields(o->OutputParams, o.get());
        }
    if (Has(coTrigger))
        for (const auto& [k, o] : m.Triggers) one(o.get());
    if (Has(coException))
        for (const auto& [k, o] : m.Exceptions) one(o.get());
    if (Has(coGenerator))
        for (const auto& [k, o] : m.Generators) one(o.get());
    if (Has(coIndex))
        for (const auto& [k, o] : m.Indices) one(o.get());
    if (Has(coFunction))
        for (const auto& [k, o] : m.Functions) one(o.get());
    if (Has(coRole))
        for (const auto& [k, o] : m.Roles)
            if (o->RoleKind == 0) one(o.get());
}

}  // namespace tarnwick::dbc

// A kind left out of the comparison keeps the target's own objects: what the plan drops or empties
// of it for another change (a view over a column dropped and added again) comes back as the target
// had it, not as the master has it, and a target-only one comes back too, where what it reads still
// stands once the script ran.
#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/other_run_texts.h"

namespace tarnwick::dbc {

namespace {
// The compared kind of an object its phase makes again; coDescription for none.
TCmpObjType RemadeKind(const TDbObj& o) {
    switch (o.ObjectKind) {
        case ok::View: return coView;
        case ok::Procedure: return coProcedure;
        case ok::Trigger: return coTrigger;
        case ok::Index: return coIndex;
        default: return coDescription;
    }
}
}  // namespace

bool TDBComparer::StandsAfterScript(const TDbObj& r, int depth) const {
    if (r.ObjectKind == ok::Field) {
        const auto& f = static_cast<const TFldData&>(r);
        if ((!Gone(&f) && !dropField_.count(&f)) || f.Counterpart) return true;
        // A column of a view made again as the target had it.
        return f.Parent && f.Parent->ObjectKind == ok::View && !f.Parent->Counterpart &&
               StandsAfterScript(*f.Parent, depth);
    }
    if (!Gone(&r) || r.Counterpart) return true;
    const TCmpObjType k = RemadeKind(r);
    return k != coDescription && !Has(k) && depth < 32 && TargetVersionStands(r, depth + 1);
}

bool TDBComparer::TargetVersionStands(const TDbObj& t, int depth) const {
    for (const auto& d : t.DependsOn) {
        const TDbObj* r = d->RefObject;
        if (!r || r == &t || r->Objs != &DBStructureTarget->Objs) continue;
        if (r->ObjectKind == ok::Field && static_cast<const TFldData*>(r)->Parent == &t) continue;
        if (!StandsAfterScript(*r, depth)) return false;
    }
    return true;
}

bool TDBComparer::RemadeAsTarget(const TDbObj* t) const {
    const TCmpObjType k = RemadeKind(*t);
    if (t->Objs != &DBStructureTarget->Objs || t->Counterpart || k == coDescription || Has(k)) return false;
    const bool taken = k == coProcedure ? Emptied(t) && !Gone(t) : Gone(t);
    return taken && TargetVersionStands(*t);
}

const TDbObj& TDBComparer::RemakeSource(const TDbObj& m) const {
    const TDbObj* t = m.Counterpart;
    const TCmpObjType k = RemadeKind(m);
    if (!t || k == coDescription || Has(k) || !(Gone(t) || (k == coProcedure && Emptied(t))) ||
        !TargetVersionStands(*t))
        return m;
    return *t;
}

void TDBComparer::DescribeTargetOwn(const TDbObj& t) {
    if (t.Description.empty()) return;
    DescriptionsOn on(T());
    SQLExec->AddDescription(t);
}

void TDBComparer::ReportNotRemade() {
    // What a kind left out loses for good is said, never left silent.
    auto check = [this](const TDbObj& t) {
        const TCmpObjType k = RemadeKind(t);
        if (t.Counterpart || k == coDescription || Has(k)) return;
        const bool taken = k == coProcedure ? Emptied(&t) && !Gone(&t) : Gone(&t);
        if (t.ObjectKind == ok::Trigger || t.ObjectKind == ok::Index) {
            // One on a table or view that goes goes with it.
            const std::string& on = t.ObjectKind == ok::Trigger ? static_cast<const TTrgData&>(t).TableName
                                                                : static_cast<const TIdxData&>(t).TableName;
            const TDbObj* table = T().FindTable(on);
            if (!table) table = T().FindView(on);
            if (table && Gone(table) && !table->Counterpart) return;
        }
        if (taken && !remadeTargets_.count(&t))
            Error(t.GetCaption() + ": reads what the script drops, not made again" +
                  (k == coProcedure ? std::string(" (its body left empty)") : std::string()));
    };
    for (const auto& [k, o] : T().Views) check(*o);
    for (const auto& [k, o] : T().Procedures) check(*o);
    for (const auto& [k, o] : T().Triggers) check(*o);
    for (const auto& [k, o] : T().Indices) check(*o);
}

}  // namespace tarnwick::dbc

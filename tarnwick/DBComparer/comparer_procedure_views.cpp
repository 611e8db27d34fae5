// Procedures under views over views. Firebird 3 re-creates the domains of a procedure's output
// parameters on ALTER PROCEDURE, and refuses that while a view's column stands on a column of a
// view over the procedure ("cannot delete DOMAIN RDB$n"). Such views are dropped before the
// procedure changes and created again only once its real body is written; new views over views
// on a new or changed procedure are made once its real body is written too.
#include <algorithm>

#include "tarnwick/DBComparer/comparer.h"

namespace tarnwick::dbc {

// The views that use o directly: the object itself or one of its columns or parameters.
std::vector<TDbObj*> ViewUsers(const TDbObj& o) {
    std::vector<TDbObj*> views;
    auto add = [&views](const TDbObj& used) {
        for (const auto& d : used.UsedBy) {
            TDbObj* u = d->RefObject;
            if (u && u->ObjectKind == ok::Field) u = static_cast<TFldData*>(u)->Parent;
            if (u && u->ObjectKind == ok::View && std::find(views.begin(), views.end(), u) == views.end())
                views.push_back(u);
        }
    };
    add(o);
    if (o.ObjectKind == ok::Procedure) {
        const auto& p = static_cast<const TPrcData&>(o);
        for (const TFieldList* l : {&p.InputParams, &p.OutputParams})
            for (const auto& f : l->Items()) add(*f);
    } else if (o.ObjectKind == ok::View) {
        for (const auto& f : static_cast<const TViwData&>(o).Fields.Items()) add(*f);
    }
    return views;
}


void TDBComparer::PlanProceduresUnderViews() {
    if (!Has(coProcedure) || !Has(coView) || T().DatabaseType != TDatabaseType::dbInterBase) return;
    for (const auto& [k, p] : M().Procedures) {
        TDbObj* tp = p->Counterpart;
        if (!tp || Gone(tp) || (Same(p.get()) && !newHeader_.count(tp) && !Emptied(tp) && !Retyped(*p))) continue;
        for (TDbObj* v : ViewUsers(*tp))
            if (!ViewUsers(*v).empty()) {
                underViews_.insert(tp);
                Drop(v);
            }
    }
    // A procedure that goes is emptied once the views over views on it are gone.
    for (const auto& [k, tp] : T().Procedures)
        if (Gone(tp.get()) && Emptied(tp.get()))
            for (TDbObj* v : ViewUsers(*tp))
                if (!ViewUsers(*v).empty()) underViews_.insert(tp.get());
}

void TDBComparer::PlanBodiesFirst() {
    // Views left out may still be made for what reads them.
    if (!Acts(coView) || T().DatabaseType != TDatabaseType::dbInterBase) return;
    // A new or changed procedure that new views over views will stand on gets its real body before
    // they are made: once they stand, Firebird refuses the ALTER PROCEDURE. Procedures left out:
    // those made for what reads them.
    for (const auto& [k, p] : M().Procedures) {
        if (!Writes(p.get(), coProcedure)) continue;
        const TDbObj* tp = p->Counterpart;
        if (tp && !Gone(tp) && ((Same(p.get()) && !newHeader_.count(tp) && !Emptied(tp) && !Retyped(*p)) || underViews_.count(tp)))
            continue;
        // A new view over a view over it, whether that view is new or stays.
        for (TDbObj* v : ViewUsers(*p)) {
            const std::vector<TDbObj*> over = ViewUsers(*v);
            if ((Makes(v, coView) && !over.empty()) ||
                std::any_of(over.begin(), over.end(), [&](TDbObj* w) { return Makes(w, coView); }))
                bodyFirst_.insert(p.get());
        }
    }
}

bool TDBComparer::AfterProcedures(const TDbObj* masterView) const {
    if (underViews_.empty() && bodyFirst_.empty()) return false;
    const auto waits = [&](const TDbObj* p) {
        return p && p->ObjectKind == ok::Procedure &&
               ((p->Counterpart && underViews_.count(p->Counterpart)) || bodyFirst_.count(p));
    };
    // A view such a body reads stands before it: only a view over it stops the ALTER PROCEDURE.
    bool readByBody = false;
    for (const auto& d : masterView->UsedBy) readByBody = readByBody || waits(d->RefObject);
    std::set<const TDbObj*> seen;
    std::function<bool(const TDbObj*)> under = [&](const TDbObj* v) {
        if (!seen.insert(v).second) return false;
        std::vector<const TDbObj*> used;
        for (const auto& d : v->DependsOn) used.push_back(d->RefObject);
        for (const auto& f : static_cast<const TViwData*>(v)->Fields.Items())
            for (const auto& d : f->DependsOn) used.push_back(d->RefObject);
        for (const TDbObj* r : used) {
            if (r && r->ObjectKind == ok::Field) r = static_cast<const TFldData*>(r)->Parent;
            if (!r) continue;
            if (waits(r) && !(v == masterView && readByBody)) return true;
            if (r->ObjectKind == ok::View && under(r)) return true;
        }
        return false;
    };
    return under(masterView);
}

}  // namespace tarnwick::dbc

// The plan, made before anything is written: what the script drops, empties or gives a new
// header, and the order the views go in. A target object that goes takes its users with it
// (views and triggers dropped, procedures emptied, computed columns dropped and added again).
#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/dump.h"
#include "tarnwick/DBComparer/other_modules.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

void TDBComparer::Drop(TDbObj* t) {
    if (!t || !dropped_.insert(t).second) return;
    if (t->ObjectKind == ok::Procedure) emptied_.insert(t);
    if (auto* tbl = dynamic_cast<TTblData*>(t)) {
        for (const auto& f : tbl->Fields.Items()) {
            dropped_.insert(f.get());
            DropDependents(f.get());
        }
    } else if (auto* v = dynamic_cast<TViwData*>(t)) {
        for (const auto& f : v->Fields.Items()) {
            dropped_.insert(f.get());
            DropDependents(f.get());
        }
    }
    DropDependents(t);
}

void TDBComparer::DropDependents(TDbObj* t) {
    std::vector<TDbObj*> users;
    for (const auto& d : t->UsedBy) users.push_back(d->RefObject);
    for (TDbObj* r : users) DropUser(r);
}

void TDBComparer::DropUser(TDbObj* r) {
    switch (r->ObjectKind) {
        case ok::Procedure: case ok::PsqlFunction: Empty(r); break;
        case ok::Grant: break;
        case ok::Domain:
            // Only its check reads what goes or changes: the check goes first, the domain stays.
            if (Firebird() && !SysTableForms()) checksFirst_.insert(r);
            else Drop(r);
            break;
        case ok::Field: {
            auto* f = static_cast<TFldData*>(r);
            if (f->Parent && f->Parent->ObjectKind == ok::View) Drop(f->Parent);
            else if (f->Parent && f->Parent->ObjectKind == ok::Table && f->IsComputed() && dropField_.insert(f).second)
                DropDependents(f);
            else if (f->Parent && (f->Parent->ObjectKind == ok::Procedure || f->Parent->ObjectKind == ok::PsqlFunction) &&
                     !Emptied(f->Parent)) {
                // A parameter retyped through its domain or column: the header changes for
                // the callers as well.
                Empty(f->Parent);
                DropDependents(f->Parent);
            }
            break;
        }
        default: Drop(r); break;
    }
}

void TDBComparer::Empty(TDbObj* proc) {
    const bool reads = droppingColumn_ && proc->DependsOnObj(droppingColumn_, {});
    if (emptied_.insert(proc).second) {
        // A function is emptied in its own phase, before any drop.
        if (reads && Firebird() && proc->ObjectKind == ok::Procedure) emptyForColumn_[proc] = droppingColumn_;
    } else if (!droppingColumn_) {
        // Emptied for something dropped or changed before the columns: in its own phase.
        emptyForColumn_.erase(proc);
    }
}

namespace {

// The option that lets a constraint's kind in; defaults and NOT NULL constraints go with the checks.
TCmpObjType Gate(const TCtrData& c) {
    switch (c.CtrKind()) {
        case TCtrData::PrimaryKey: return coPrimaryKey;
        case TCtrData::Unique: return coUnique;
        case TCtrData::ForeignKey:
        case TCtrData::References: return coForeignKey;
        default: return coCheck;
    }
}

}  // namespace

void TDBComparer::Plan() {
    TObjs& m = M();
    TObjs& t = T();
    // Kinds left out of the comparison are neither dropped nor rebuilt by their own phases, but
    // the walks may still need to take dependents away: those are then created again as well.
    auto missing = [](const auto& list, auto fn) {
        for (const auto& [k, o] : list)
            if (!o->Counterpart) fn(o.get());
    };
    if (Has(coTable)) missing(t.Tables, [this](TDbObj* o) { Drop(o); });
    if (Has(coView)) missing(t.Views, [this](TDbObj* o) { Drop(o); });
    if (Has(coProcedure)) missing(t.Procedures, [this](TDbObj* o) { Drop(o); });
    if (Has(coTrigger)) missing(t.Triggers, [this](TDbObj* o) { Drop(o); });
    if (Has(coIndex)) missing(t.Indices, [this](TDbObj* o) { Drop(o); });
    if (Has(coException)) missing(t.Exceptions, [this](TDbObj* o) { Drop(o); });
    if (Has(coGenerator)) missing(t.Generators, [this](TDbObj* o) { Drop(o); });
    if (Has(coFunction)) missing(t.Functions, [this](TDbObj* o) { Drop(o); });
    for (const auto& [k, c] : t.Constraints)
        if (Has(Gate(*c)) && !c->Counterpart) Drop(c.get());
    // Changed objects that are dropped and created again.
    for (const auto& [k, v] : m.Views)
        if (Has(coView) && v->Counterpart &&
            (!SameView(*v, *static_cast<TViwData*>(v->Counterpart)) ||
             OtherViewOptionsChanged(*v, *static_cast<TViwData*>(v->Counterpart))))
            Drop(v->Counterpart);
    for (const auto& [k, i] : m.Indices) {
        auto* ti = static_cast<TIdxData*>(i->Counterpart);
        if (!Has(coIndex) || !ti) continue;
        if (ti->Active != i->Active) {
            // Activity alone is ALTER INDEX: compare the rest.
            const bool a = ti->Active;
            ti->Active = i->Active;
            const bool same = Same(i.get());
            ti->Active = a;
            if (!same) Drop(ti);
        } else if (!Same(i.get())) {
            Drop(ti);
        }
    }
    for (const auto& [k, c] : m.Constraints)
        if (Has(Gate(*c)) && c->Counterpart && !Same(c.get())) Drop(c->Counterpart);
    for (const auto& [k, tr] : m.Triggers) {
        auto* tt = static_cast<TTrgData*>(tr->Counterpart);
        if (Has(coTrigger) && tt && tt->TableName != tr->TableName) Drop(tt);
    }
    for (const auto& [k, f] : m.Functions)
        if (Has(coFunction) && f->Counterpart && !Same(f.get())) PlanFunctionAlter(f->Counterpart);
    for (const auto& [k, p] : m.Procedures) {
        auto* tp = static_cast<TPrcData*>(p->Counterpart);
        if (!Has(coProcedure) || !tp) continue;
        const std::string mt = NormalizeSpace(p->GetDDL()), tt = NormalizeSpace(tp->GetDDL());
        const std::string mhead = mt.substr(0, mt.size() - NormalizeSpace(p->Source).size());
        const std::string thead = tt.substr(0, tt.size() - NormalizeSpace(tp->Source).size());
        if (mhead != thead || OtherProcedureKindChanged(*p, *tp) || OtherProcedureOptionsChanged(*p, *tp)) {
            newHeader_.insert(tp);
            DropDependents(tp);
        }
    }
    PlanRoutines();
    if (Has(coDomain)) PlanColumns();  // domains first: their columns' dependents
    if (Has(coTable)) {
        PlanTables();
        PlanPositionReaders();
    }
    // A procedure whose body changes: the procedures calling it are emptied and restored around it.
    for (const auto& [k, p] : m.Procedures) {
        TDbObj* tp = p->Counterpart;
        if (!Has(coProcedure) || !Firebird() || !tp || Gone(tp) || newHeader_.count(tp) || Same(p.get())) continue;
        for (const auto& d : tp->UsedBy)
            if (d->RefObject->ObjectKind == ok::Procedure && d->RefObject != tp && !Emptied(d->RefObject)) {
                Empty(d->RefObject);
                clearedFor_[d->RefObject] = p->Name;
            }
    }
    PlanProceduresUnderViews();
    PlanPackagesUnderViews();
    for (const TDbObj* p : underViews_) emptyForColumn_.erase(p);
    // Views go in the order that drops users before what they use.
    std::set<const TDbObj*> seen;
    std::function<void(const TDbObj*)> visit = [&](const TDbObj* v) {
        if (!seen.insert(v).second) return;
        std::function<void(const TDbObj*)> users = [&](const TDbObj* o) {
            for (const auto& d : o->UsedBy)
                if (d->RefObject->ObjectKind == ok::View && Gone(d->RefObject)) visit(d->RefObject);
                else if (d->RefObject->ObjectKind == ok::Field) {
                    const auto* f = static_cast<const TFldData*>(d->RefObject);
                    if (f->Parent && f->Parent->ObjectKind == ok::View && Gone(f->Parent)) visit(f->Parent);
                    // A computed column over this view: the views reading that column go first.
                    else if (dropField_.count(f) && f->IsComputed()) users(f);
                }
                // A procedure reading this view that waits for the views over it before it is
                // emptied: those views go first, then its body, then this view.
                else if (d->RefObject->ObjectKind == ok::Procedure && underViews_.count(d->RefObject) &&
                         Emptied(d->RefObject))
                    for (const TDbObj* u : ViewUsers(*d->RefObject))
                        if (Gone(u)) visit(u);
        };
        users(v);
        for (const auto& f : static_cast<const TViwData*>(v)->Fields.Items()) users(f.get());
        viewDropOrder_.push_back(v);
    };
    for (const auto& [k, v] : t.Views)
        if (Gone(v.get())) visit(v.get());
    PlanFunctionEmptying();
    PlanPrerequisites();
    PlanBodiesFirst();
    PlanRemade();
}

namespace {
// The master's primary or unique key a foreign key references.
const TCtrData* ReferencedKey(const TCtrData& fk) {
    if (fk.CtrKind() != TCtrData::ForeignKey && fk.CtrKind() != TCtrData::References) return nullptr;
    for (const auto& [k, c] : fk.Objs->Constraints) {
        if (c->TableName != fk.RefTable) continue;
        if (c->CtrKind() == TCtrData::PrimaryKey && (fk.RefColumns.empty() || c->Columns == fk.RefColumns)) return c.get();
        if (c->CtrKind() == TCtrData::Unique && c->Columns == fk.RefColumns) return c.get();
    }
    return nullptr;
}

// The compared kind of a master object a prerequisite may be; coDescription for none.
TCmpObjType PrerequisiteKind(const TDbObj& o) {
    if (const auto* c = dynamic_cast<const TCtrData*>(&o)) return Gate(*c);
    switch (o.ObjectKind) {
        case ok::Table: return coTable;
        case ok::View: return coView;
        case ok::Procedure: return coProcedure;
        case ok::Generator: return coGenerator;
        case ok::Exception: return coException;
        case ok::Domain: return coDomain;
        case ok::PsqlFunction: case ok::Function: return coFunction;
        case ok::Package: return coPackage;
        default: return coDescription;
    }
}
}  // namespace

void TDBComparer::PlanPrerequisites() {
    std::function<void(const TDbObj&)> walk = [&](const TDbObj& o) {
        std::vector<const TDbObj*> used;
        for (const auto& d : o.DependsOn) used.push_back(d->RefObject);
        auto fieldsOf = [&](const TFieldList& l) {
            for (const auto& f : l.Items())
                for (const auto& d : f->DependsOn) used.push_back(d->RefObject);
        };
        if (const auto* t = dynamic_cast<const TTblData*>(&o)) fieldsOf(t->Fields);
        if (const auto* c = dynamic_cast<const TCtrData*>(&o)) {
            if (const TCtrData* key = ReferencedKey(*c)) used.push_back(key);
        }
        if (const auto* p = dynamic_cast<const TPrcData*>(&o)) {
            fieldsOf(p->InputParams);
            fieldsOf(p->OutputParams);
        }
        for (const TDbObj* r : used) {
            if (const auto* f = r->ObjectKind == ok::Field ? static_cast<const TFldData*>(r) : nullptr; f && f->Parent) {
                // A new column of a table both sides hold, tables left out: added alone.
                if (f->Objs == &M() && !Has(coTable) && f->Parent->ObjectKind == ok::Table && !f->Counterpart &&
                    f->Parent->Counterpart && !Gone(f->Parent->Counterpart)) {
                    if (prerequisites_.insert(f).second) {
                        remade_.insert(coTable);
                        walk(*f);
                    }
                    continue;
                }
                r = f->Parent;
            }
            const TCmpObjType k = PrerequisiteKind(*r);
            if (r->Objs != &M() || k == coDescription || Has(k) || r->Counterpart || !prerequisites_.insert(r).second)
                continue;
            remade_.insert(k);
            walk(*r);
        }
    };
    // What the script writes of the kinds compared: new objects, and changed ones that are made or
    // altered again.
    auto from = [&](const auto& list, TCmpObjType k) {
        if (!Has(k)) return;
        for (const auto& [key, o] : list)
            if (!o->Counterpart || Gone(o->Counterpart) || !Same(o.get())) walk(*o);
    };
    TObjs& m = M();
    from(m.Tables, coTable);
    from(m.Views, coView);
    from(m.Procedures, coProcedure);
    from(m.Triggers, coTrigger);
    from(m.Domains, coDomain);
    from(m.PsqlFunctions, coFunction);
    from(m.Packages, coPackage);
    from(m.Indices, coIndex);  // an expression index may call a function of a kind left out
    // A constraint reads what it references only on a table the target is to hold; a table of a
    // kind left out holds that once a new object reads it.
    std::set<const TDbObj*> walked;
    for (bool more = HasConstraints(); more;) {
        more = false;
        for (const auto& [k, c] : m.Constraints) {
            if ((c->Counterpart && Same(c.get())) || walked.count(c.get())) continue;
            if (!Writes(c.get(), Gate(*c))) continue;
            if (TableNotMade(c->TableName)) continue;
            walked.insert(c.get());
            const std::size_t before = prerequisites_.size();
            walk(*c);
            more = more || prerequisites_.size() != before;
        }
    }
    if (Has(coTable))
        for (const auto& [k, t] : m.Tables)
            for (const auto& f : t->Fields.Items())
                if (!f->Counterpart) walk(*f);
}

void TDBComparer::PlanRemade() {
    TObjs& t = T();
    auto mark = [this](const auto& list, TCmpObjType k, bool emptiedToo) {
        for (const auto& [key, o] : list)
            if (Gone(o.get()) || (emptiedToo && Emptied(o.get()))) remade_.insert(k);
    };
    mark(t.Views, coView, false);
    mark(t.Procedures, coProcedure, true);
    mark(t.Triggers, coTrigger, false);
    mark(t.Indices, coIndex, false);
    for (const auto& [k, c] : t.Constraints)
        if (Gone(c.get())) remade_.insert(Gate(*c));
}

}  // namespace tarnwick::dbc

// Views: changed ones are dropped and created again; a view is created after the views it reads
// and, when its PLAN names one, after the index the script makes.
#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/other_modules.h"
#include "tarnwick/DBComparer/other_run_texts.h"

#include <set>

namespace tarnwick::dbc {

namespace {

// Whether o's body reads the view or one of its columns.
bool Reads(const TDbObj& o, const TDbObj& view) {
    for (const auto& d : o.DependsOn) {
        const TDbObj* r = d->RefObject;
        if (r && r->ObjectKind == ok::Field) r = static_cast<const TFldData*>(r)->Parent;
        if (r == &view) return true;
    }
    return false;
}

// A changed view that a new view (else a new procedure) of the master reads is made again for it:
// "W for view: V" ("W for procedure: P"); empty for any other view.
std::string AlterViewFor(const TObjs& master, const TDbObj& targetView) {
    const auto* w = static_cast<const TViwData*>(targetView.Counterpart);
    if (!w || SameView(*w, static_cast<const TViwData&>(targetView))) return {};
    auto reads = [w](const TDbObj& o) { return Reads(o, *w); };
    for (const auto& [k, v] : master.Views) {
        if (v->Counterpart) continue;
        bool uses = reads(*v);
        for (const auto& f : v->Fields.Items()) uses = uses || reads(*f);
        if (uses) return w->Name + " for view: " + v->Name;
    }
    for (const auto& [k, p] : master.Procedures)
        if (!p->Counterpart && reads(*p)) return w->Name + " for procedure: " + p->Name;
    return {};
}

}  // namespace

void TDBComparer::DropViews() {
    Banner banner(*this, "/* Drop View... */");
    Banner altered(*this, "/* Alter View (Drop, Create)... */");
    std::set<const TDbObj*> emptied;
    const auto empty = [&](const TPrcData& p) {
        emptied.insert(&p);
        AddKindText(EmptyProcedureText(p, false), p, ot::Procedure, act::EmptyBody, StmtKind::Procedure);
    };
    for (const TDbObj* v : viewDropOrder_) {
        if (!v->Counterpart) {
            banner();
        } else if (Firebird()) {
            altered();
            if (const std::string f = AlterViewFor(M(), *v); !f.empty()) {
                Comment("/* Alter view (drop/create): " + f + " */");
                Comment("/* Alter view (drop): " + f + " */");
            } else {
                Comment("/* Drop altered view: " + v->Name + " */");
            }
        }
        if (const std::string why = ViewDropForFunction(v); !why.empty()) Comment("/* " + why + " */");
        DropComputedUsers(v);
        // Such a procedure whose body reads this view is emptied now: the views over it are gone.
        for (const auto& [k, p] : T().Procedures)
            if (Emptied(p.get()) && underViews_.count(p.get()) && !emptied.count(p.get()) && Reads(*p, *v)) empty(*p);
        AddKindText(RunDropText(*v), *v, ot::View, act::Drop);
        viewsDropWritten_.insert(v);
    }
    // A procedure under views over views is emptied only once they are gone: Firebird refuses it before.
    for (const auto& [k, p] : T().Procedures)
        if (Emptied(p.get()) && underViews_.count(p.get()) && !emptied.count(p.get())) empty(*p);
}

bool TDBComparer::AfterIndices(const TDbObj* masterView) const {
    std::set<const TDbObj*> seen;
    std::function<bool(const TDbObj*)> plan = [&](const TDbObj* v) {
        if (!seen.insert(v).second) return false;
        for (const auto& d : v->DependsOn) {
            const TDbObj* r = d->RefObject;
            if (r->ObjectKind == ok::Index && ToCreate(r)) return true;
            if (r->ObjectKind == ok::Field) r = static_cast<const TFldData*>(r)->Parent;
            if (r && r->ObjectKind == ok::View && ToCreate(r) && plan(r)) return true;
        }
        return false;
    };
    return plan(masterView);
}

void TDBComparer::CreateViews(bool afterProcedures, bool afterIndices) {
    Banner banner(*this, "/* Create Views... */");
    std::function<void(const TViwData*)> create, remake;
    // A text of the target's (a kind left out) reads target views: those made again come first.
    const auto targetReads = [&](const TDbObj& source) {
        for (const auto& d : source.DependsOn) {
            const TDbObj* r = d->RefObject;
            if (r->ObjectKind == ok::Field) r = static_cast<const TFldData*>(r)->Parent;
            if (!r || r == &source || r->ObjectKind != ok::View || !Gone(r)) continue;
            if (r->Counterpart && Makes(r->Counterpart, coView)) create(static_cast<const TViwData*>(r->Counterpart));
            else if (!r->Counterpart && RemadeAsTarget(r)) remake(static_cast<const TViwData*>(r));
        }
    };
    create = [&](const TViwData* v) {
        if (!viewsCreated_.insert(v).second) return;
        banner();
        if (v->Counterpart && Firebird()) {
            const std::string f = AlterViewFor(M(), *v->Counterpart);
            Comment(f.empty() ? "/* Create altered view: " + v->Name + " */" : "/* Alter view (create): " + f + " */");
        }
        const TDbObj& source = RemakeSource(*v);
        if (&source != v) targetReads(source);
        else
            for (const auto& d : v->DependsOn) {
                const TDbObj* r = d->RefObject;
                if (r->ObjectKind == ok::Field) r = static_cast<const TFldData*>(r)->Parent;
                if (r && r->ObjectKind == ok::View && Makes(r, coView) && !viewsCreated_.count(r)) {
                    // A changed one says it is made again for the new view, in its own comment.
                    if (Firebird() && (!r->Counterpart || AlterViewFor(M(), *r->Counterpart).empty()))
                        Comment("/* Create view: " + r->Name + " for view: " + v->Name + " */");
                    create(static_cast<const TViwData*>(r));
                }
            }
        CreateUsedGenerators(*v);
        if (Firebird()) Comment("/* Create view: " + v->Name + " (ViwData.CreateDependDef) */");
        // DB2 resolves the names of the view's SELECT in the current schema.
        if (const std::string set = ViewSchemaSwitchText(*v, M().CurrentSchema); !set.empty())
            Add(set, ot::None, act::Set, v->Schema, StmtKind::Statement);
        AddKindText(RunCreateText(source), *v, ot::View, act::Create);
        CreateViewTriggersEmpty(*v);
        Describe(v);
        DescribeNewFields(v->Fields);
    };
    // A target-only view of a kind left out, as the target had it.
    remake = [&](const TViwData* v) {
        if (!viewsCreated_.insert(v).second) return;
        remadeTargets_.insert(v);
        targetReads(*v);
        banner();
        if (Firebird()) Comment("/* Create view: " + v->Name + " (as the target had it) */");
        AddKindText(RunCreateText(*v), *v, ot::View, act::Create);
        DescribeTargetOwn(*v);
        for (const auto& f : v->Fields.Items()) DescribeTargetOwn(*f);
    };
    // Each pass makes what it may: the view phase after the indices also what the first left, the
    // one after the procedure bodies all that is left; none makes a view before what it reads.
    for (const auto& [k, v] : M().Views) {
        if (!Makes(v.get(), coView) || viewsCreated_.count(v.get())) continue;
        const bool now = afterProcedures ? true
                         : afterIndices  ? !AfterProcedures(v.get())
                                         : !AfterProcedures(v.get()) && !AfterIndices(v.get());
        std::set<const TDbObj*> seen;
        if (now && !ViewWaits(*v, seen)) create(v.get());
    }
    if (Has(coView)) return;
    // Target-only ones once the master's views they read are there.
    std::function<bool(const TDbObj*, int)> ready = [&](const TDbObj* v, int depth) {
        for (const auto& d : v->DependsOn) {
            const TDbObj* r = d->RefObject;
            if (r->ObjectKind == ok::Field) r = static_cast<const TFldData*>(r)->Parent;
            if (!r || r == v || r->ObjectKind != ok::View || !Gone(r) || viewsCreated_.count(r)) continue;
            if (r->Counterpart ? !viewsCreated_.count(r->Counterpart) : depth > 32 || !ready(r, depth + 1)) return false;
        }
        return true;
    };
    for (const auto& [k, v] : T().Views)
        if (RemadeAsTarget(v.get()) && !viewsCreated_.count(v.get()) && ready(v.get(), 0)) remake(v.get());
}

}  // namespace tarnwick::dbc

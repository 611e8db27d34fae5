// Views: changed ones are dropped and created again; a view is created after the views it reads
// and, when its PLAN names one, after the index the script makes.
#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/other_modules.h"
#include "tarnwick/DBComparer/other_run_texts.h"

namespace tarnwick::dbc {

void TDBComparer::DropViews() {
    Banner banner(*this, "/* Drop View... */");
    Banner altered(*this, "/* Alter View (Drop, Create)... */");
    for (const TDbObj* v : viewDropOrder_) {
        if (!v->Counterpart) {
            banner();
        } else if (Firebird()) {
            altered();
            Comment("/* Drop altered view: " + v->Name + " */");
        }
        if (const std::string why = ViewDropForFunction(v); !why.empty()) Comment("/* " + why + " */");
        DropComputedUsers(v);
        AddKindText(RunDropText(*v), *v, ot::View, act::Drop);
    }
    // A procedure under views over views is emptied only once they are gone: Firebird refuses it before.
    for (const auto& [k, p] : T().Procedures)
        if (Emptied(p.get()) && underViews_.count(p.get()))
            AddKindText(EmptyProcedureText(*p, false), *p, ot::Procedure, act::EmptyBody, StmtKind::Procedure);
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
    std::function<void(const TViwData*)> create = [&](const TViwData* v) {
        if (!viewsCreated_.insert(v).second) return;
        banner();
        if (v->Counterpart && Firebird()) Comment("/* Create altered view: " + v->Name + " */");
        for (const auto& d : v->DependsOn) {
            const TDbObj* r = d->RefObject;
            if (r->ObjectKind == ok::Field) r = static_cast<const TFldData*>(r)->Parent;
            if (r && r->ObjectKind == ok::View && ToCreate(r) && !viewsCreated_.count(r)) {
                if (Firebird()) Comment("/* Create view: " + r->Name + " for view: " + v->Name + " */");
                create(static_cast<const TViwData*>(r));
            }
        }
        CreateUsedGenerators(*v);
        if (Firebird()) Comment("/* Create view: " + v->Name + " (ViwData.CreateDependDef) */");
        // DB2 resolves the names of the view's SELECT in the current schema.
        if (const std::string set = ViewSchemaSwitchText(*v, M().CurrentSchema); !set.empty())
            Add(set, ot::None, act::Set, v->Schema, StmtKind::Statement);
        AddKindText(RunCreateText(*v), *v, ot::View, act::Create);
        CreateViewTriggersEmpty(*v);
        Describe(v);
        DescribeNewFields(v->Fields);
    };
    for (const auto& [k, v] : M().Views)
        if (ToCreate(v.get()) && (afterProcedures ? AfterProcedures(v.get())
                                                  : !AfterProcedures(v.get()) && AfterIndices(v.get()) == afterIndices))
            create(v.get());
}

}  // namespace tarnwick::dbc

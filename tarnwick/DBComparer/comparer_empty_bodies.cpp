// Bodies emptied for a while. An external function cannot be dropped while a procedure, trigger,
// view or computed column uses it: procedures and triggers keep their place with a no-op body
// (written in the function's phase, restored by the procedure and trigger phases), views and
// computed columns go and are made again after it. A target-only trigger on a view is emptied
// before it is dropped, so nothing it calls holds up the drops before its own.
#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/other_run_texts.h"
#include "tarnwick/DBComparer/procedure.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

namespace {

constexpr const char* kEmptyTriggerBody = " AS Declare variable I integer;\nBEGIN I = 0; END";

bool SourceIsEmptyBody(const TDbObj& t) { return Trim(t.Source) == Trim(kEmptyTriggerBody); }

}  // namespace

std::string TDBComparer::EmptyTriggerText(const TTrgData& t) const {
    return "ALTER TRIGGER " + t.GetQuotedName() + "\n" + kEmptyTriggerBody;
}

void TDBComparer::PlanFunctionAlter(TDbObj* tf) {
    if (!dropped_.insert(tf).second) return;
    std::vector<TDbObj*> users;
    for (const auto& d : tf->UsedBy) users.push_back(d->RefObject);
    for (TDbObj* r : users) {
        if (r->ObjectKind != ok::Trigger || !Firebird()) DropUser(r);
        else if (!Gone(r) && !SourceIsEmptyBody(*r)) emptiedTriggers_.insert(r);
    }
}

void TDBComparer::PlanFunctionEmptying() {
    for (auto it = emptiedTriggers_.begin(); it != emptiedTriggers_.end();)
        it = Gone(*it) ? emptiedTriggers_.erase(it) : std::next(it);
    // A procedure waits for the function's phase unless something dropped before it (an index in
    // a PLAN, a view, a procedure) needs the procedure emptied first.
    for (const auto& [k, p] : T().Procedures) {
        if (!Emptied(p.get()) || Gone(p.get()) || underViews_.count(p.get())) continue;
        bool function = false, earlier = false;
        for (const auto& d : p->DependsOn) {
            const TDbObj* r = d->RefObject;
            if (r->ObjectKind == ok::Function && r->Counterpart && Gone(r)) function = true;
            if (r->ObjectKind == ok::Field) r = static_cast<const TFldData*>(r)->Parent;
            if (r && Gone(r) &&
                (r->ObjectKind == ok::Index || r->ObjectKind == ok::View || r->ObjectKind == ok::Procedure ||
                 r->ObjectKind == ok::Trigger))
                earlier = true;
        }
        if (function && !earlier) atFunction_.insert(p.get());
    }
}

void TDBComparer::EmptyFunctionUsers(const TDbObj* tf) {
    std::vector<TDbObj*> users;
    for (const auto& d : tf->UsedBy) users.push_back(d->RefObject);
    for (TDbObj* r : users) {
        switch (r->ObjectKind) {
            case ok::Procedure:
                if (!atFunction_.erase(r)) break;
                Comment("/* Empty dependent procedure body before Function Alter (Drop/Create) */");
                DropComputedUsers(r);
                AddKindText(EmptyProcedureText(static_cast<const TPrcData&>(*r), false), *r, ot::Procedure,
                            act::EmptyBody, StmtKind::Procedure);
                break;
            case ok::Trigger:
                if (!emptiedTriggers_.count(r) || !triggersEmptied_.insert(r).second) break;
                Comment("/* Empty dependent trigger body before Function Alter (Drop/Create) */");
                Add(EmptyTriggerText(static_cast<const TTrgData&>(*r)), ot::Trigger, act::Alter, r->Name,
                    StmtKind::Trigger);
                break;
            case ok::Field: {
                // Read from a database, the use is the server's record of the table's column.
                const char* comment = T().SourceKind == 1 ? "/* Drop Computed field before Function Alter (Drop/Create) */"
                                                          : "drop calc-field for UDF alter";
                DropComputedField(static_cast<const TFldData*>(r), comment);
                break;
            }
            default: break;
        }
    }
}

void TDBComparer::EmptyTriggersBeforeDrop() {
    if (!Firebird()) return;
    for (const auto& [k, tr] : T().Triggers) {
        if (tr->Counterpart || !tr->Table || tr->Table->ObjectKind != ok::View || SourceIsEmptyBody(*tr)) continue;
        Comment("/* Empty trigger body before drop... */");
        Add(EmptyTriggerText(*tr), ot::Trigger, act::EmptyBeforeDrop, tr->Name, StmtKind::Trigger);
    }
}

std::string TDBComparer::ViewDropForFunction(const TDbObj* view) const {
    auto altered = [this](const TDbObj* r) { return r->ObjectKind == ok::Function && r->Counterpart && Gone(r); };
    for (const auto& d : view->DependsOn)
        if (altered(d->RefObject)) return "drop view for UDF alter";
    for (const auto& f : static_cast<const TViwData*>(view)->Fields.Items())
        for (const auto& d : f->DependsOn)
            if (altered(d->RefObject)) return "drop view (field) for UDF alter";
    return {};
}

void TDBComparer::CreateViewTriggersEmpty(const TViwData& v) {
    if (!Firebird() || !Acts(coTrigger)) return;
    for (const auto& [k, tr] : M().Triggers) {
        if (tr->TableName != v.Name || !Makes(tr.get(), coTrigger) || !createdEmpty_.insert(tr.get()).second) continue;
        const std::string ddl = tr->GetDDL();
        std::string head = ddl.substr(0, ddl.size() - tr->Source.size());
        if (!StartsWithAs(tr->Source) && head.ends_with("AS\n")) head.resize(head.size() - 3);
        Add(TrimRight(head) + "\n" + kEmptyTriggerBody, ot::Trigger, act::CreateEmpty, tr->Name, StmtKind::Trigger);
    }
}

void TDBComparer::AlterCreatedTrigger(const TTrgData& tr) {
    // A trigger the target had on a view made again is an existing one to the reader.
    Comment(tr.Counterpart ? "/* Alter exist trigger... */" : "/* Alter created trigger... */");
    std::string text = RunAlterTriggerText(tr);
    // No CREATE OR ALTER before Firebird 2.
    if (!IsFirebird2x(IBServerOptions.SQLServerVersion))
        text = RunAlterTriggerBodyText(tr);
    Add(text, ot::Trigger, act::Alter, tr.Name, StmtKind::Trigger);
    Describe(&tr);
}

}  // namespace tarnwick::dbc

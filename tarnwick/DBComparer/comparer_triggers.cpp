// Triggers: target-only ones (and those moving to another table) are dropped early, new and
// changed ones written after the procedures they may call.
#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/other_run_texts.h"
#include "tarnwick/DBComparer/target_server.h"

namespace tarnwick::dbc {

namespace {
// A database or DDL trigger fires on the script's own statements and commits.
bool FiresOnEvents(const TTrgData& tr) { return !tr.DBEvent.empty() || !tr.DdlEvent.empty(); }
}  // namespace

void TDBComparer::DropEventTriggers() {
    Banner banner(*this, "/* Drop Trigger... */");
    // Before any body is emptied or dropped: a going DDL trigger that calls a routine would fire
    // on every later drop and fail it ("unimplemented package").
    for (const auto& [k, tr] : T().Triggers)
        if (Gone(tr.get()) && FiresOnEvents(*tr)) {
            banner();
            AddKindText(RunDropText(*tr), *tr, ot::Trigger, act::Drop);
        }
    // A DDL trigger fires on its own drop: the routines and views it ran stay in use in this
    // attachment ("object ... is in use" at their drop) until it ends.
    if (banner.Written() && Firebird()) SQLExec->AddConnect();
}

void TDBComparer::DropTriggers() {
    Banner banner(*this, "/* Drop Trigger... */");
    for (const auto& [k, tr] : T().Triggers)
        // Also when its table goes: the trigger may hold what is dropped before the table.
        if (Gone(tr.get()) && !FiresOnEvents(*tr)) {
            banner();
            AddKindText(RunDropText(*tr), *tr, ot::Trigger, act::Drop);
        }
}

void TDBComparer::CreateTriggers() {
    Banner banner(*this, "/* Create trigger... */");
    for (const auto& [k, tr] : M().Triggers)
        if (Makes(tr.get(), coTrigger) && !createdEmpty_.count(tr.get())) {
            banner();
            AddKindText(RunCreateText(RemakeSource(*tr)), *tr, ot::Trigger, act::Create, StmtKind::Trigger);
            Describe(tr.get());
        }
    // Target-only triggers of a kind left out, as the target had them.
    for (const auto& [k, tr] : T().Triggers)
        if (RemadeAsTarget(tr.get()) && remadeTargets_.insert(tr.get()).second) {
            banner();
            AddKindText(RunCreateText(*tr), *tr, ot::Trigger, act::Create, StmtKind::Trigger);
            DescribeTargetOwn(*tr);
        }
}

void TDBComparer::AlterTriggers() {
    for (const auto& [k, tr] : M().Triggers) {
        if (createdEmpty_.count(tr.get())) {
            AlterCreatedTrigger(*tr);
            continue;
        }
        // A trigger emptied in this script gets its body again, changed or not.
        const bool emptied = !ToCreate(tr.get()) && emptiedTriggers_.count(tr->Counterpart);
        const bool changed = Has(coTrigger) && !ToCreate(tr.get()) &&
                             (!Same(tr.get()) ||
                              OtherTriggerOptionsChanged(*tr, static_cast<const TTrgData&>(*tr->Counterpart)));
        if (changed || emptied) {
            if (Firebird() && changed) Comment("/* Alter exist trigger... */");
            std::string text = RunAlterTriggerText(*tr);
            const auto& target = static_cast<const TTrgData&>(*tr->Counterpart);
            const bool database = !tr->DBEvent.empty() || !tr->DdlEvent.empty() || !target.DBEvent.empty() ||
                                  !target.DdlEvent.empty();
            if (Firebird() && changed && database && tr->EventText() != target.EventText()) {
                // Firebird refuses a new event of a database or DDL trigger ("Database trigger type
                // can't be changed"): it is made anew.
                text.clear();
            } else if (Firebird() && !IsFirebird2x(TargetServer(T()))) {
                // No CREATE OR ALTER before Firebird 2: ALTER TRIGGER takes a new body from InterBase 6 on,
                // a new header is a trigger made anew.
                const std::string m = tr->GetDDL(), t = tr->Counterpart->GetDDL();
                const bool sameHeader = m.substr(0, m.size() - tr->Source.size()) ==
                                        t.substr(0, t.size() - tr->Counterpart->Source.size());
                text = sameHeader && TargetServer(T()) >= st_InterBase_6x
                           ? "ALTER TRIGGER " + tr->GetQuotedName() + "\n" +
                                 (StartsWithAs(tr->Source) ? "" : "AS\n") + tr->Source
                           : std::string();
            }
            if (text.empty()) {
                // No one-statement form on the kind: dropped and created again.
                AddKindText(RunDropText(*tr->Counterpart), *tr, ot::Trigger, act::Drop);
                AddKindText(RunCreateText(*tr), *tr, ot::Trigger, act::Create, StmtKind::Trigger);
            } else {
                Add(text, ot::Trigger, act::Alter, tr->Name, StmtKind::Trigger);
            }
        }
        if (Has(coTrigger) && Kept(tr.get())) Describe(tr.get());
    }
}

}  // namespace tarnwick::dbc

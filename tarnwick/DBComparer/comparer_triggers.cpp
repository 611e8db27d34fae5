// Triggers: target-only ones (and those moving to another table) are dropped early, new and
// changed ones written after the procedures they may call.
#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/other_run_texts.h"
#include "tarnwick/DBComparer/target_server.h"

namespace tarnwick::dbc {

namespace {
// A database or DDL trigger fires on the script's own statements and commits.
bool FiresOnEvents(const TTrgData& tr) { return !tr.DBEvent.empty() || !tr.DdlEvent.empty(); }

// Calls are followed in the target and in the master both: a kept routine takes its master body
// during the run.
bool Reaches(const TDbObj& o, const std::set<const TDbObj*>& going, std::set<const TDbObj*>& seen) {
    if (!seen.insert(&o).second) return false;
    if (o.Counterpart && Reaches(*o.Counterpart, going, seen)) return true;
    for (const auto& d : o.DependsOn) {
        const TDbObj* r = d->RefObject;
        if (r && r->ObjectKind == ok::Field) r = static_cast<const TFldData*>(r)->Parent;
        if (!r || r == &o) continue;
        if (going.count(r)) return true;
        if ((r->ObjectKind == ok::Procedure || r->ObjectKind == ok::PsqlFunction || r->ObjectKind == ok::Package ||
             r->ObjectKind == ok::View) &&
            Reaches(*r, going, seen))
            return true;
    }
    return false;
}
}  // namespace

bool TDBComparer::EmptyEventTriggers() {
    // Such a trigger fires on the script's own statements and connections, and fails them once a
    // package it calls has no body ("Cannot execute procedure ... of the unimplemented package").
    if (!Firebird()) return false;
    // Packages without a body for a while: dropped, given a new header or none, or new (the header
    // comes before the body).
    std::set<const TDbObj*> going;
    for (const auto& [k, p] : T().Packages) {
        const auto* m = static_cast<const TFbPkgData*>(p->Counterpart);
        if (Gone(p.get()) || newHeader_.count(p.get()) ||
            (m && m->Source.empty() && !p->Source.empty() && Writes(m, coPackage))) {
            going.insert(p.get());
            if (m) going.insert(m);
        }
    }
    for (const auto& [k, p] : M().Packages)
        if (ToCreate(p.get()) && !p->Source.empty() && Writes(p.get(), coPackage)) going.insert(p.get());
    if (going.empty()) return false;
    for (const auto& [k, tr] : T().Triggers) {
        std::set<const TDbObj*> seen;
        if (Gone(tr.get()) || !FiresOnEvents(*tr) || !tr->Active || !Reaches(*tr, going, seen)) continue;
        eventOff_.insert(tr.get());
        emptiedTriggers_.insert(tr.get());
        triggersEmptied_.insert(tr.get());
        Comment("/* Empty trigger body while a package it calls has no body */");
        Add(EmptyTriggerText(*tr), ot::Trigger, act::Alter, tr->Name, StmtKind::Trigger);
    }
    return !eventOff_.empty();
}

void TDBComparer::RestoreEventTriggers() {
    // Where triggers are compared, the triggers' phase gives them the master's bodies.
    if (Has(coTrigger)) return;
    for (const TDbObj* o : eventOff_) {
        const auto& tr = static_cast<const TTrgData&>(*o);
        std::string text = RunAlterTriggerText(tr);
        if (!IsFirebird2x(TargetServer(T())))
            text = RunAlterTriggerBodyText(tr);
        Add(text, ot::Trigger, act::Alter, tr.Name, StmtKind::Trigger);
    }
}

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
    const bool emptied = EmptyEventTriggers();
    if ((banner.Written() || emptied) && Firebird()) SQLExec->AddConnect();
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
        const bool emptied = !ToCreate(tr.get()) && emptiedTriggers_.count(tr->Counterpart) &&
                             (Has(coTrigger) || !eventOff_.count(tr->Counterpart));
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
                           ? RunAlterTriggerBodyText(*tr)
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

// Procedures: bodies that hold up a drop are emptied first, new procedures are created with an
// empty body (others may call them before their own bodies can be written) and every body is
// restored or written once what it uses exists.
#include <algorithm>
#include <map>
#include <set>

#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/psql_function.h"
#include "tarnwick/DBComparer/dump.h"
#include "tarnwick/DBComparer/other_modules.h"
#include "tarnwick/DBComparer/other_servers.h"
#include "tarnwick/DBComparer/other_run_texts.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

namespace {
bool CalledByProcedures(const TDbObj& p) {
    for (const auto& d : p.UsedBy)
        if (d->RefObject->ObjectKind == ok::Procedure) return true;
    return false;
}

bool UsesNothing(const TDbObj& p) {
    for (const auto& d : p.DependsOn)
        if (d->RefObject != &p) return false;
    return true;
}
}  // namespace

std::string TDBComparer::EmptyProcedureText(const TPrcData& p, bool create) {
    if (create || p.Objs != &T()) return RunEmptyProcedureText(p, create, p.EmptyBodyDDL(create));
    const TParamTypeText loose = [this](const TFldData& f) { return LooseTypeText(f); };
    return RunEmptyProcedureText(p, create, p.EmptyBodyDDL(create, loose));
}

bool TDBComparer::TypedByGoingView(const TPrcData& p) {
    for (const TFieldList* l : {&p.InputParams, &p.OutputParams})
        for (const auto& f : l->Items())
            if (LooseTypeText(*f) != f->TypeText()) return true;
    const auto* fn = p.ObjectKind == ok::PsqlFunction ? static_cast<const TFncData*>(&p) : nullptr;
    return fn && fn->ReturnValue && LooseTypeText(*fn->ReturnValue) != fn->ReturnValue->TypeText();
}

std::string TDBComparer::LooseTypeText(const TFldData& f) {
    const TViwData* v = f.TypeOfTable.empty() ? nullptr : T().FindView(f.TypeOfTable);
    if (!v || !Gone(v)) return f.TypeText();
    // The column's own type, else (a script's view) that of the column it selects.
    const TFldData* c = v->Fields.Find(f.DomainName);
    for (int hops = 0; c && hops < 64; ++hops) {
        if (c->DataType == dt::Domain && c->TypeOfTable.empty()) return Underlying(*c, T()).TypeText();
        if (c->DataType != dt::None && c->DataType != dt::Domain) return c->TypeText();
        const TFldData* next = nullptr;
        for (const auto& d : c->DependsOn)
            if (d->RefObject->ObjectKind == ok::Field) next = static_cast<const TFldData*>(d->RefObject);
        c = next;
    }
    return f.TypeText();
}

void TDBComparer::EmptyProcedures() {
    Banner banner(*this, "/* Alter Procedure (Before Drop)... */");
    for (const auto& [k, p] : T().Procedures)
        if (Emptied(p.get()) && !underViews_.count(p.get()) && !atFunction_.count(p.get()) &&
            !emptyForColumn_.count(p.get())) {
            // The heading is for target-only procedures; one that uses nothing is simply dropped.
            if (Gone(p.get()) && Firebird() && UsesNothing(*p) && !TypedByGoingView(*p)) continue;
            if (Gone(p.get())) banner();
            DropComputedUsers(p.get());
            if (const auto c = clearedFor_.find(p.get()); c != clearedFor_.end()) {
                Comment("/* empty dependent procedure body */");
                Comment("/* Clear: " + p->Name + " for: " + c->second + " */");
            }
            // A caller of a procedure whose parameters change.
            for (const auto& d : p->DependsOn)
                if (Firebird() && d->RefObject->ObjectKind == ok::Procedure && newHeader_.count(d->RefObject)) {
                    Comment("/*  Empty " + p->Name + " for " + d->RefObject->Name + "(param list change)  */");
                    break;
                }
            AddKindText(EmptyProcedureText(*p, false), *p, ot::Procedure, act::EmptyBody, StmtKind::Procedure);
        }
}

void TDBComparer::EmptyForColumnDrop(const TTblData& table, const TFldData& column) {
    for (const auto& u : column.UsedBy) {
        const auto it = emptyForColumn_.find(u->RefObject);
        if (it == emptyForColumn_.end() || it->second != &column) continue;
        const auto& p = static_cast<const TPrcData&>(*u->RefObject);
        emptyForColumn_.erase(it);
        Comment("/* Empty " + p.Name + " for drop " + table.Name + "(" + column.Name + ") */");
        DropComputedUsers(&p);
        AddKindText(EmptyProcedureText(p, false), p, ot::Procedure, act::EmptyBody, StmtKind::Procedure);
    }
}

void TDBComparer::DropProcedures() {
    Banner banner(*this, "/* Drop Procedure... */");
    for (const auto& [k, p] : T().Procedures)
        if (Gone(p.get())) {
            banner();
            DropComputedUsers(p.get());
            AddKindText(RunDropText(*p), *p, ot::Procedure, act::Drop);
        }
}

bool TDBComparer::CreatedWhole(const TPrcData& p) const {
    // New, or made anew since it was no table function before.
    const auto* t = static_cast<const TPrcData*>(p.Counterpart);
    return RunCreatesWhole(p) && (!t || OtherProcedureKindChanged(p, *t));
}

void TDBComparer::CreateProcedures() {
    Banner banner(*this, "/* Create Procedure... */");
    for (const auto& [k, p] : M().Procedures) {
        if (!Writes(p.get(), coProcedure)) continue;
        if (CreatedWhole(*p)) {
            // The table it returns is its header: no empty body stands for it.
            if (p->Counterpart) AddKindText(RunDropText(*p->Counterpart), *p, ot::Procedure, act::Drop);
            Comment(MakeComment(*p, "Create Procedure (returns table)..."));
            AddKindText(RunCreateText(*p), *p, ot::Procedure, act::Create, StmtKind::Procedure);
            continue;
        }
        if (!p->Counterpart || newHeader_.count(p->Counterpart)) banner();
        // Typed by a view the script makes (again): its header waits for that view.
        if ((!p->Counterpart || (newHeader_.count(p->Counterpart) && Firebird() &&
                                 !OtherProcedureKindChanged(*p, static_cast<const TPrcData&>(*p->Counterpart)))) &&
            TypedByView(*p)) {
            afterViews_.insert(p.get());
            continue;
        }
        if (!p->Counterpart) WriteProcedureHeader(*p);
        else if (newHeader_.count(p->Counterpart) &&
                 (T().DatabaseType == TDatabaseType::dbPostgreSQL ||
                  OtherProcedureKindChanged(*p, static_cast<const TPrcData&>(*p->Counterpart)))) {
            // PostgreSQL tells functions apart by their parameters: a new header is a new function.
            // No server alters a procedure into a function or back.
            AddKindText(RunDropText(*p->Counterpart), *p, ot::Procedure, act::Drop);
            AddKindText(EmptyProcedureText(*p, true), *p, ot::Procedure, act::CreateEmpty, StmtKind::Procedure);
        } else if (newHeader_.count(p->Counterpart)) {
            if (Firebird() && CalledByProcedures(*p->Counterpart))
                Comment("/* Alter empty procedure " + p->Name + " with new param-list */");
            WriteProcedureHeader(*p);
        }
    }
}

void TDBComparer::WriteProcedureHeader(const TPrcData& p) {
    if (p.Counterpart) {
        AddKindText(EmptyProcedureText(p, false), p, ot::Procedure, act::Alter, StmtKind::Procedure);
        return;
    }
    AddKindText(EmptyProcedureText(p, true), p, ot::Procedure, act::CreateEmpty, StmtKind::Procedure);
    Describe(&p);
    DescribeNewFields(p.InputParams);
    DescribeNewFields(p.OutputParams);
}

void TDBComparer::ConnectForTypedRoutine(const TDbObj& typed) {
    if (!Firebird()) return;
    const std::set<const TDbObj*> under = ProceduresUnderTypingViews(typed);
    if (std::none_of(under.begin(), under.end(), [&](const TDbObj* q) { return restoredSinceConnect_.count(q) > 0; }))
        return;
    SQLExec->AddConnect();
    restoredSinceConnect_.clear();
}

void TDBComparer::AlterProcedures() {
    // Procedures under views over views first, then those views, then the others (that may use them).
    Banner banner(*this, "/* Alter Procedure... */");
    for (const bool underViews : {true, false}) {
        std::vector<const TPrcData*> todo;
        for (const auto& [k, p] : M().Procedures) {
            const TDbObj* t = p->Counterpart;
            if (((t && underViews_.count(t)) || bodyFirst_.count(p.get())) != underViews) continue;
            if (t && !Emptied(t) && !newHeader_.count(t) && Same(p.get()) && !Retyped(*p)) continue;
            // Left out but for what was emptied and what new objects read.
            if (!Has(coProcedure) && !(t && Emptied(t)) && !Prerequisite(p.get())) continue;
            if (CreatedWhole(*p)) continue;
            todo.push_back(p.get());
        }
        // A procedure typed by a view column over another's output takes the type that one's real head
        // gives: it follows, from a new attachment, since Firebird keeps the view's columns as the
        // attachment first read them (a check or body may have read it before).
        std::map<const TPrcData*, std::set<const TDbObj*>> firsts;
        for (const TPrcData* p : todo) {
            std::set<const TDbObj*> under = ProceduresUnderTypingViews(*p);
            if (!under.empty()) firsts.emplace(p, std::move(under));
        }
        for (std::size_t i = 0, moves = 0; i < todo.size() && moves <= todo.size() * todo.size(); ++i) {
            const auto f = firsts.find(todo[i]);
            if (f == firsts.end()) continue;
            const auto later = std::find_if(todo.begin() + static_cast<std::ptrdiff_t>(i) + 1, todo.end(),
                                            [&](const TPrcData* q) { return f->second.count(q) > 0; });
            if (later == todo.end()) continue;
            std::rotate(todo.begin() + static_cast<std::ptrdiff_t>(i), todo.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                        later + 1);
            --i;
            ++moves;
        }
        for (const TPrcData* p : todo) {
            const TDbObj* t = p->Counterpart;
            banner();
            if (firsts.count(p)) ConnectForTypedRoutine(*p);
            restoredSinceConnect_.insert(p);
            // A caller under views over views keeps its body past the new parameters of what it
            // calls (its views wait for it): it is emptied before its own text is written.
            if (Firebird() && t && underViews_.count(t))
                for (const auto& d : t->DependsOn)
                    if (d->RefObject != t && d->RefObject->ObjectKind == ok::Procedure &&
                        newHeader_.count(d->RefObject)) {
                        Comment("/* Params list changed into " + d->RefObject->GetQuotedName() + "...  */");
                        Comment("/* Empty: " + t->Name + " */");
                        AddKindText(EmptyProcedureText(static_cast<const TPrcData&>(*t), false), *t, ot::Procedure,
                                    act::EmptyBody, StmtKind::Procedure);
                        break;
                    }
            // A body that only changed is altered; one emptied or new is restored.
            if (Firebird())
                Comment(t && !Emptied(t) && !newHeader_.count(t) ? "/* Alter (" + p->Name + ") */"
                                                                 : "/* Restore proc. body: " + p->Name + " */");
            std::string text = RemakeSource(*p).GetDDL();
            text.replace(0, 6, "ALTER");
            if (T().DatabaseType != TDatabaseType::dbInterBase) text = RunAlterProcedureText(*p);
            AddKindText(text, *p, ot::Procedure, act::RestoreBody, StmtKind::Procedure);
        }
        // The views over those bodies, then what waits for them (routines typed by their columns).
        if (underViews && (!underViews_.empty() || !bodyFirst_.empty())) CreateAfterViews(true, true);
    }
    // Target-only procedures of a kind left out get their own bodies back.
    for (const auto& [k, t] : T().Procedures)
        if (Firebird() && RemadeAsTarget(t.get()) && remadeTargets_.insert(t.get()).second) {
            banner();
            Comment("/* Restore proc. body: " + t->Name + " (as the target had it) */");
            std::string text = t->GetDDL();
            text.replace(0, 6, "ALTER");
            AddKindText(text, *t, ot::Procedure, act::RestoreBody, StmtKind::Procedure);
        }
    // Descriptions of the procedures that stay, and of their parameters, changed or not.
    for (const auto& [k, p] : M().Procedures)
        if (Kept(p.get())) {
            Describe(p.get());
            DescribeKeptFields(p->InputParams, true);
            DescribeKeptFields(p->OutputParams, true);
        }
}

}  // namespace tarnwick::dbc

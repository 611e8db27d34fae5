// Indices: a changed index is dropped and created again; its activity alone is ALTER INDEX.
#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/dump.h"
#include "tarnwick/DBComparer/other_run_texts.h"

namespace tarnwick::dbc {

namespace {

bool IsPsqlRoutine(const TDbObj* o) {
    return o && (o->ObjectKind == ok::PsqlFunction || o->ObjectKind == ok::Procedure || o->ObjectKind == ok::Package);
}

}  // namespace

void TDBComparer::DropIndices() {
    Banner banner(*this, "/* Drop Index... */");
    for (const auto& [k, i] : T().Indices)
        // One over a routine that goes is dropped before the routine, even with its table.
        if (Gone(i.get()) && (!Gone(T().FindTable(i->TableName)) || CallsRoutine(*i))) {
            banner();
            // The drop runs on a fresh attachment: the old one may still hold the index in use.
            if (Firebird()) SQLExec->AddConnect();
            AddKindText(RunDropText(*i), *i, ot::Index, act::Drop);
        }
}

void TDBComparer::CreateIndex(const TIdxData& i) {
    Add(i.GetDDL(), ot::Index, act::Create, i.Name);
    // A created index is active: one the master keeps inactive is switched off at once.
    if (!i.Active) AddKindText(RunIndexActivityText(i, false), i, ot::Index, act::Alter);
    Describe(&i);
}

void TDBComparer::CreateIndices() {
    Banner banner(*this, "/* Create index... */");
    for (const auto& [k, i] : M().Indices)
        if (Has(coIndex) && !i->Counterpart && !InMySQLTableText(i->TableName, true) && !CallsRoutine(*i) &&
            !TableNotMade(i->TableName)) {
            banner();
            CreateIndex(*i);
        }
}

void TDBComparer::AlterIndices() {
    // Changed indices, dropped earlier, are made again here.
    Banner banner(*this, "/* Alter index (Drop, Create)... */");
    for (const auto& [k, i] : M().Indices)
        if (i->Counterpart && Gone(i->Counterpart) && !InMySQLTableText(i->TableName, true) && !CallsRoutine(*i)) {
            banner();
            CreateIndex(static_cast<const TIdxData&>(RemakeSource(*i)));
        }
    // Target-only ones of a kind left out, as the target had them.
    for (const auto& [k, i] : T().Indices)
        if (RemadeAsTarget(i.get()) && !CallsRoutine(*i) && remadeTargets_.insert(i.get()).second) {
            banner();
            Add(i->GetDDL(), ot::Index, act::Create, i->Name);
            if (!i->Active) AddKindText(RunIndexActivityText(*i, false), *i, ot::Index, act::Alter);
            DescribeTargetOwn(*i);
        }
    for (const auto& [k, i] : M().Indices) {
        const auto* t = static_cast<const TIdxData*>(i->Counterpart);
        const bool made = InMySQLTableText(i->TableName, true) && ToCreate(i.get());
        if (Has(coIndex) && (made ? !i->Active : t && !Gone(t) && t->Active != i->Active)) {
            if (t) banner();
            AddKindText(RunIndexActivityText(*i, i->Active), *i, ot::Index, act::Alter);
        }
    }
    if (Has(coIndex)) DescribeKept(M().Indices);
}

bool TDBComparer::CallsRoutine(const TDbObj& index) {
    if (!Firebird()) return false;
    for (const auto& d : index.DependsOn)
        if (IsPsqlRoutine(d->RefObject)) return true;
    return false;
}

bool TDBComparer::RoutineBodyChanges(const TDbObj& index) {
    for (const auto& d : index.DependsOn) {
        const TDbObj* m = d->RefObject;
        if (!IsPsqlRoutine(m)) continue;
        const TDbObj* t = m->Counterpart;
        // The tests the body writers take: a package by its body, a function or procedure by its text.
        const bool same = m->ObjectKind == ok::Package ? NormalizeSpace(t ? t->Source : "") == NormalizeSpace(m->Source)
                                                       : Same(m);
        if (!t || Gone(t) || !same) return true;
    }
    return false;
}

void TDBComparer::IndicesOnRoutines() {
    // Built over a routine's empty stub, or over its old body, an index holds the wrong results.
    Banner banner(*this, "/* Create index on routines... */");
    for (const auto& [k, i] : M().Indices) {
        if (!CallsRoutine(*i)) continue;
        if (Makes(i.get(), coIndex) && !TableNotMade(i->TableName)) {
            banner();
            CreateIndex(*i);
        } else if (Has(coIndex) && !ToCreate(i.get()) && i->Active && RoutineBodyChanges(*i)) {
            banner();
            AddKindText(RunIndexActivityText(*i, false), *i, ot::Index, act::Alter);
            AddKindText(RunIndexActivityText(*i, true), *i, ot::Index, act::Alter);
        }
    }
}

}  // namespace tarnwick::dbc

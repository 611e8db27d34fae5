// Firebird 3 PSQL functions and packages, handled as procedures are: what goes is emptied where
// another body calls it and then dropped; new functions are created with an empty body and new
// packages with their header (views and computed columns may call them), and every body is
// written once what it uses exists. DDL triggers are triggers (comparer_triggers.cpp).
#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/dump.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

namespace {

constexpr const char* kEmptyFunctionBody = "BEGIN END";

std::string DropComment(const TDbObj& o, const char* kind) { return "/* Drop: " + o.Name + " (" + kind + ") */\n"; }

}  // namespace

std::string TDBComparer::FunctionText(const TFncData& f, bool create, bool empty) {
    // An emptied target function lets go of the views that go while it is empty.
    const TParamTypeText loose = [this](const TFldData& p) { return LooseTypeText(p); };
    const bool emptied = empty && !create && f.Objs == &T();
    std::string text = f.Header(emptied ? loose : TParamTypeText()) + (empty ? std::string(kEmptyFunctionBody) : f.Source);
    if (!create) text.replace(0, 6, "ALTER");
    return text;
}

void TDBComparer::WriteFunctionHeader(const TFncData& f) {
    if (!ToCreate(&f)) {
        Add(FunctionText(f, false, true), ot::Function, act::Alter, f.Name, StmtKind::Procedure);
        return;
    }
    Add(FunctionText(f, true, true), ot::Function, act::CreateEmpty, f.Name, StmtKind::Procedure);
    Describe(&f);
    DescribeNewFields(f.InputParams);
}

void TDBComparer::WritePackageHeader(const TFbPkgData& p) {
    const bool create = ToCreate(&p);
    std::string text = p.HeaderDDL();
    if (!create) text.replace(0, 6, "ALTER");
    Add(text, ot::Package, create ? act::Create : act::Alter, p.Name, StmtKind::Package);
    if (create) Describe(&p);
}

void TDBComparer::PlanRoutines() {
    if (Has(coFunction))
        for (const auto& [k, f] : T().PsqlFunctions) {
            auto* mf = static_cast<TFncData*>(f->Counterpart);
            if (!mf) {
                Drop(f.get());
            } else if (NormalizeSpace(mf->Header()) != NormalizeSpace(f->Header())) {
                // Its callers and readers go or are emptied while the parameters change.
                newHeader_.insert(f.get());
                DropDependents(f.get());
            }
        }
    if (Has(coPackage))
        for (const auto& [k, p] : T().Packages) {
            auto* mp = static_cast<TFbPkgData*>(p->Counterpart);
            if (!mp) {
                Drop(p.get());
            } else if (NormalizeSpace(mp->Header) != NormalizeSpace(p->Header)) {
                newHeader_.insert(p.get());
                DropDependents(p.get());
            }
        }
}

void TDBComparer::EmptyRoutines() {
    if (!Firebird()) return;
    Banner banner(*this, "/* Alter Function (Before Drop)... */");
    for (const auto& [k, f] : T().PsqlFunctions)
        if (Emptied(f.get()) && !Gone(f.get())) {
            banner();
            DropComputedUsers(f.get());
            Add(FunctionText(*f, false, true), ot::Function, act::EmptyBody, f->Name, StmtKind::Procedure);
        }
    // A routine that goes lets go of what it uses before anything goes: the procedures and views
    // it reads are dropped before the routines are.
    auto usesGoing = [this](const TDbObj& o) {
        for (const auto& d : o.DependsOn)
            if (d->RefObject && d->RefObject != &o && Gone(d->RefObject)) return true;
        return false;
    };
    for (const auto& [k, f] : T().PsqlFunctions)
        if (Gone(f.get()) && (usesGoing(*f) || TypedByGoingView(*f))) {
            banner();
            Add(FunctionText(*f, false, true), ot::Function, act::EmptyBeforeDrop, f->Name, StmtKind::Procedure);
        }
    for (const auto& [k, p] : T().Packages)
        if (Gone(p.get()) && usesGoing(*p) && !p->Source.empty()) {
            banner();
            Add("DROP PACKAGE BODY " + p->GetQuotedName(), ot::Package, act::EmptyBeforeDrop, p->Name);
        }
}

void TDBComparer::DropRoutines() {
    if (!Firebird()) return;
    auto gone = [this](const auto& list) {
        std::vector<const TDbObj*> r;
        for (const auto& [k, o] : list)
            if (Gone(o.get())) r.push_back(o.get());
        return r;
    };
    const auto functions = gone(T().PsqlFunctions), packages = gone(T().Packages);
    Banner banner(*this, "/* Drop Function / Package... */");
    // What used another routine that goes was emptied before, so the drops may come in any order.
    for (const TDbObj* o : packages) {
        banner();
        DropComputedUsers(o);
        Add(DropComment(*o, "PACKAGE") + "DROP PACKAGE " + o->GetQuotedName(), ot::Package, act::Drop, o->Name);
    }
    for (const TDbObj* o : functions) {
        banner();
        DropComputedUsers(o);
        Add(DropComment(*o, "FUNCTION") + "DROP FUNCTION " + o->GetQuotedName(), ot::Function, act::Drop, o->Name);
    }
}

void TDBComparer::CreateRoutines() {
    if (!Firebird()) return;
    if (Acts(coFunction)) {
        Banner banner(*this, "/* Create Function... */");
        for (const auto& [k, f] : M().PsqlFunctions) {
            // Functions left out: only those a new object calls.
            if (!Writes(f.get(), coFunction)) continue;
            if ((ToCreate(f.get()) || newHeader_.count(f->Counterpart)) && TypedByView(*f)) {
                afterViews_.insert(f.get());
            } else if (ToCreate(f.get()) || newHeader_.count(f->Counterpart)) {
                banner();
                WriteFunctionHeader(*f);
            }
        }
    }
    if (Acts(coPackage)) {
        PlanBodiesForViews();
        Banner banner(*this, "/* Create Package... */");
        for (const auto& [k, p] : M().Packages) {
            if (!Writes(p.get(), coPackage)) continue;
            const bool create = ToCreate(p.get());
            if (!create && !newHeader_.count(p->Counterpart)) continue;
            if (TypedByView(*p)) {
                afterViews_.insert(p.get());
                for (const TDbObj* b : BodiesUnderTypingViews(*p)) bodiesForViews_.insert(b);
                continue;
            }
            banner();
            WritePackageHeader(*p);
        }
    }
}

void TDBComparer::AlterRoutines() {
    if (!Firebird()) return;
    if (Acts(coFunction)) {
        Banner banner(*this, "/* Alter Function... */");
        for (const auto& [k, f] : M().PsqlFunctions) {
            if (!Writes(f.get(), coFunction)) continue;
            const TDbObj* t = ToCreate(f.get()) ? nullptr : f->Counterpart;
            if (t && !Emptied(t) && !newHeader_.count(t) && Same(f.get()) && !Retyped(*f)) continue;
            banner();
            ConnectForTypedRoutine(*f);
            Comment(t && !Emptied(t) && !newHeader_.count(t) ? "/* Alter (" + f->Name + ") */"
                                                             : "/* Restore function body: " + f->Name + " */");
            Add(FunctionText(*f, false, false), ot::Function, act::RestoreBody, f->Name, StmtKind::Procedure);
        }
        // Descriptions of the functions that stay, and of their parameters, changed or not.
        for (const auto& [k, f] : M().PsqlFunctions)
            if (Has(coFunction) && Kept(f.get())) {
                Describe(f.get());
                DescribeKeptFields(f->InputParams, true);
            }
    }
    if (Acts(coPackage)) {
        Banner banner(*this, "/* Create Package Body... */");
        for (const auto& [k, p] : M().Packages) {
            // A new header takes the body away.
            if (!Writes(p.get(), coPackage)) continue;
            if (bodiesMade_.count(p.get()) || !PackageBodyChanges(*p)) continue;
            const auto* t = ToCreate(p.get()) ? nullptr : static_cast<const TFbPkgData*>(p->Counterpart);
            if (p->Source.empty()) {
                if (!t || newHeader_.count(t)) continue;
                banner();
                Add("DROP PACKAGE BODY " + p->GetQuotedName(), ot::Package, act::Drop, p->Name);
                continue;
            }
            banner();
            WritePackageBody(*p);
        }
        if (Has(coPackage)) DescribeKept(M().Packages);
    }
}

}  // namespace tarnwick::dbc

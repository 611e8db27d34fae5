// Routines typed by view columns. A new procedure, function or package header with a parameter
// TYPE OF COLUMN of a view cannot be made before the view: its stub is written once the views are.
#include <string_view>

#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/dump.h"
#include "tarnwick/DBComparer/package.h"
#include "tarnwick/DBComparer/procedure.h"
#include "tarnwick/DBComparer/psql_function.h"
#include "tarnwick/engine/firebird_lexis.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

namespace {

const TDbObj* ViewOf(const TDbObj* r) {
    if (r && r->ObjectKind == ok::Field) r = static_cast<const TFldData*>(r)->Parent;
    return r && r->ObjectKind == ok::View ? r : nullptr;
}

void AddTypingViews(const TFieldList& l, std::vector<const TDbObj*>& views) {
    for (const auto& f : l.Items())
        for (const auto& d : f->DependsOn)
            if (const TDbObj* v = ViewOf(d->RefObject)) views.push_back(v);
}

// The relations a package header names in TYPE OF COLUMN (quoted names as written), read past
// comments and literals.
std::vector<std::string> TypeOfRelations(std::string_view text) {
    const std::vector<THeaderToken> tokens = HeaderTokens(text);
    auto word = [&tokens](std::size_t i, const char* w) { return tokens[i].bare && tokens[i].text == w; };
    std::vector<std::string> names;
    for (std::size_t i = 2; i + 1 < tokens.size(); ++i)
        if (word(i - 2, "TYPE") && word(i - 1, "OF") && word(i, "COLUMN") && !tokens[i + 1].text.empty())
            names.push_back(tokens[i + 1].text);
    return names;
}

// Whether a SELECT names one of the package's procedures (PK.Q, "PK"."Q"): Firebird refuses the
// body under a view over one of its procedures, not under one that calls its functions. Names in
// comments and literals are no reading.
bool ReadsPackageProcedure(const std::string& select, const TFbPkgData& p) {
    const std::set<TPkgRoutineKey> declared = DeclaredRoutines(p.Header);
    const std::vector<THeaderToken> t = HeaderTokens(select);
    for (std::size_t i = 0; i + 2 < t.size(); ++i)
        if (!t[i].text.empty() && t[i].text == p.Name && t[i + 1].symbol == '.' && !t[i + 2].text.empty() &&
            declared.count({false, t[i + 2].text, {}}))
            return true;
    return false;
}

}  // namespace

std::vector<const TDbObj*> TDBComparer::TypingViews(const TDbObj& o) {
    std::vector<const TDbObj*> views;
    switch (o.ObjectKind) {
        case ok::Procedure: {
            const auto& p = static_cast<const TPrcData&>(o);
            AddTypingViews(p.InputParams, views);
            AddTypingViews(p.OutputParams, views);
            break;
        }
        case ok::PsqlFunction: {
            const auto& f = static_cast<const TFncData&>(o);
            AddTypingViews(f.InputParams, views);
            if (f.ReturnValue)
                for (const auto& d : f.ReturnValue->DependsOn)
                    if (const TDbObj* v = ViewOf(d->RefObject)) views.push_back(v);
            break;
        }
        case ok::Package:
            for (const std::string& n : TypeOfRelations(static_cast<const TFbPkgData&>(o).Header))
                if (const TDbObj* v = ViewOf(M().FindRelation(n))) views.push_back(v);
            break;
        default: break;
    }
    return views;
}

std::set<const TDbObj*> TDBComparer::ProceduresUnderTypingViews(const TDbObj& o) {
    std::set<const TDbObj*> procedures, seen;
    std::vector<const TDbObj*> views = TypingViews(o);
    while (!views.empty()) {
        const TDbObj* v = views.back();
        views.pop_back();
        if (!seen.insert(v).second) continue;
        std::vector<const TDbObj*> used;
        for (const auto& d : v->DependsOn) used.push_back(d->RefObject);
        for (const auto& f : static_cast<const TViwData&>(*v).Fields.Items())
            for (const auto& d : f->DependsOn) used.push_back(d->RefObject);
        for (const TDbObj* r : used) {
            if (r && r->ObjectKind == ok::Field) r = static_cast<const TFldData*>(r)->Parent;
            if (!r || r == &o) continue;
            if (r->ObjectKind == ok::Procedure || r->ObjectKind == ok::Package) procedures.insert(r);
            else if (r->ObjectKind == ok::View) views.push_back(r);
        }
    }
    return procedures;
}

bool TDBComparer::TypedByView(const TDbObj& o) {
    // A view that stays types it already: it is made with the other new routines. Views left out
    // are made all the same where a new object reads them.
    for (const TDbObj* v : TypingViews(o))
        if (Makes(v, coView)) return true;
    return !BodiesUnderTypingViews(o).empty();
}

std::set<const TDbObj*> TDBComparer::BodiesUnderTypingViews(const TDbObj& o) {
    // Writing a package body makes its procedures' outputs anew: a routine typed by a view over one
    // of them that stands by then keeps the old output's domain, which no longer exists. Such a
    // routine waits for the body (written in the view phase).
    std::set<const TDbObj*> bodies;
    if (!Firebird() || !Has(coPackage) || !Acts(coView)) return bodies;
    for (const TDbObj* r : ProceduresUnderTypingViews(o))
        if (r->ObjectKind == ok::Package && !r->Source.empty() && Writes(r, coPackage) &&
            PackageBodyChanges(static_cast<const TFbPkgData&>(*r)))
            bodies.insert(r);
    return bodies;
}

bool TDBComparer::Retyped(const TDbObj& m) {
    const TDbObj* t = m.Counterpart;
    if (!t || ToCreate(&m) || Gone(t)) return false;
    const TCmpObjType kind = m.ObjectKind == ok::Procedure ? coProcedure : coFunction;
    if ((m.ObjectKind != ok::Procedure && m.ObjectKind != ok::PsqlFunction) || !Has(kind)) return false;
    if (!BodiesUnderTypingViews(m).empty()) return true;
    // ALTER PROCEDURE makes a procedure's outputs anew too: one under its typing views that the run
    // writes again.
    if (!Firebird() || !Has(coProcedure)) return false;
    for (const TDbObj* r : ProceduresUnderTypingViews(m)) {
        const TDbObj* tr = r->Counterpart;
        if (r->ObjectKind == ok::Procedure && r != &m && tr && !ToCreate(r) && !Gone(tr) &&
            (Emptied(tr) || newHeader_.count(tr) || !Same(r)))
            return true;
    }
    return false;
}

bool TDBComparer::TypingViewsStand(const TDbObj& o) {
    for (const TDbObj* v : TypingViews(o))
        if (Makes(v, coView) && !viewsCreated_.count(v)) return false;
    return true;
}

bool TDBComparer::NotMadeYet(const TDbObj* r) const {
    if (r && r->ObjectKind == ok::Field) {
        const auto* f = static_cast<const TFldData*>(r);
        if (f->Parent && f->Parent->ObjectKind == ok::Table)
            return ComputedToAdd(*f) && !computedAdded_.count(f);
        r = f->Parent;
    }
    if (!r) return false;
    if (afterViews_.count(r)) return !afterViewsMade_.count(r);
    if (bodiesForViews_.count(r)) return !bodiesMade_.count(r);
    return r->ObjectKind == ok::View && ToCreate(r) && !viewsCreated_.count(r);
}

bool TDBComparer::ViewWaits(const TViwData& v, std::set<const TDbObj*>& seen) const {
    if (!seen.insert(&v).second) return false;
    if (const auto b = viewsAfterBodies_.find(&v); b != viewsAfterBodies_.end())
        for (const TDbObj* p : b->second)
            if (bodiesForViews_.count(p) && !bodiesMade_.count(p)) return true;  // not given up on
    std::vector<const TDbObj*> used;
    for (const auto& d : v.DependsOn) used.push_back(d->RefObject);
    for (const auto& f : v.Fields.Items())
        for (const auto& d : f->DependsOn) used.push_back(d->RefObject);
    for (const TDbObj* r : used) {
        if (!NotMadeYet(r)) continue;
        const TDbObj* view = ViewOf(r);
        // A view it reads is made first, when that one waits for nothing.
        if (!view || ViewWaits(static_cast<const TViwData&>(*view), seen)) return true;
    }
    return false;
}

bool TDBComparer::CreateRoutinesAfterViews() {
    std::size_t made = 0;
    auto ready = [&](const TDbObj& o) {
        if (!afterViews_.count(&o) || afterViewsMade_.count(&o) || !TypingViewsStand(o)) return false;
        for (const TDbObj* b : BodiesUnderTypingViews(o))
            if (bodiesForViews_.count(b) && !bodiesMade_.count(b)) return false;  // not given up on
        ConnectForTypedRoutine(o);
        if (afterViewsMade_.empty()) Comment("/* Create routines typed by view columns... */");
        afterViewsMade_.insert(&o);
        ++made;
        return true;
    };
    // New routines are made; those that stay take their new headers.
    for (const auto& [k, p] : M().Procedures)
        if (ready(*p)) WriteProcedureHeader(*p);
    for (const auto& [k, f] : M().PsqlFunctions)
        if (ready(*f)) WriteFunctionHeader(*f);
    for (const auto& [k, p] : M().Packages)
        if (ready(*p)) WritePackageHeader(*p);
    return made != 0;
}

void TDBComparer::PlanPackagesUnderViews() {
    // RECREATE PACKAGE BODY makes its procedures' output domains anew, which Firebird refuses while a
    // view stands on a view over one of them: those views go, and come back with the body written in
    // the view phase (PlanBodiesForViews) before them.
    if (!Has(coPackage) || !Has(coView) || !Firebird()) return;
    for (const auto& [k, p] : M().Packages) {
        TDbObj* tp = p->Counterpart;
        if (!tp || Gone(tp) || newHeader_.count(tp) || p->Source.empty() || !PackageBodyChanges(*p)) continue;
        for (TDbObj* v : ViewUsers(*tp))
            if (!ViewUsers(*v).empty() && ReadsPackageProcedure(v->Source, static_cast<const TFbPkgData&>(*tp)))
                Drop(v);
    }
}

void TDBComparer::PlanBodiesForViews() {
    // The bodies that routines typed by views over them wait for.
    for (const TDbObj* o : afterViews_)
        for (const TDbObj* b : BodiesUnderTypingViews(*o)) bodiesForViews_.insert(b);
    for (const auto& [k, p] : M().Procedures)
        if (Retyped(*p))
            for (const TDbObj* b : BodiesUnderTypingViews(*p)) bodiesForViews_.insert(b);
    for (const auto& [k, f] : M().PsqlFunctions)
        if (Retyped(*f))
            for (const TDbObj* b : BodiesUnderTypingViews(*f)) bodiesForViews_.insert(b);
    if (!Has(coPackage) || !Acts(coView)) return;
    for (const auto& entry : M().Packages) {
        const auto& p = entry.second;  // clang before 16 captures no structured binding
        if (p->Source.empty() || !PackageBodyChanges(*p)) continue;
        const auto direct = [&](const TDbObj& v) {
            bool reads = false;
            for (const auto& d : v.DependsOn) reads = reads || d->RefObject == p.get();
            return reads && ReadsPackageProcedure(v.Source, *p);
        };
        // A new view over a view over one of its procedures: Firebird refuses the body once it stands.
        std::set<const TDbObj*> seen;
        std::function<bool(const TDbObj&)> overViewOver = [&](const TDbObj& v) {
            if (!seen.insert(&v).second) return false;
            for (const auto& d : v.DependsOn) {
                const TDbObj* r = d->RefObject;
                if (r && r->ObjectKind == ok::Field) r = static_cast<const TFldData*>(r)->Parent;
                if (r && r != &v && r->ObjectKind == ok::View && (direct(*r) || overViewOver(*r))) return true;
            }
            return false;
        };
        for (const auto& [kv, v] : M().Views) {
            if (!ToCreate(v.get())) continue;
            seen.clear();
            const bool over = !direct(*v) && overViewOver(*v);
            if (over) viewsAfterBodies_[v.get()].insert(p.get());
            if (direct(*v) || over) bodiesForViews_.insert(p.get());
        }
    }
}

bool TDBComparer::PackageBodyChanges(const TFbPkgData& m) const {
    const auto* t = ToCreate(&m) ? nullptr : static_cast<const TFbPkgData*>(m.Counterpart);
    return !t || newHeader_.count(t) || NormalizeSpace(t->Source) != NormalizeSpace(m.Source);
}

void TDBComparer::WritePackageBody(const TFbPkgData& m) {
    const bool create = ToCreate(&m);
    Add((create ? "" : "RE") + m.BodyDDL(), ot::Package, create ? act::Create : act::Alter, m.Name, StmtKind::Package);
    bodiesMade_.insert(&m);
    restoredSinceConnect_.insert(&m);
}

bool TDBComparer::CreateBodiesForViews() {
    bool made = false;
    for (const auto& [k, p] : M().Packages) {
        if (!bodiesForViews_.count(p.get()) || bodiesMade_.count(p.get())) continue;
        if (afterViews_.count(p.get()) && !afterViewsMade_.count(p.get())) continue;  // its header is not there yet
        bool ready = true;
        for (const auto& d : p->DependsOn)
            if (d->RefObject != p.get() && NotMadeYet(d->RefObject)) ready = false;
        if (!ready) continue;
        // The generators and exceptions it reads come later in the script.
        CreateUsedGenerators(*p);
        CreateUsedExceptions(*p);
        Comment("/* Create package body: " + p->Name + " before the views that read it */");
        WritePackageBody(*p);
        made = true;
    }
    return made;
}

void TDBComparer::CreateAfterViews(bool afterIndices, bool afterProcedures) {
    // Each step may let the others on: a routine typed by a view just made, the computed columns and
    // views that read it, the routines typed by those views ...
    for (bool more = true; more;) {
        const std::size_t before = viewsCreated_.size() + computedAdded_.size();
        more = CreateRoutinesAfterViews();
        more = CreateBodiesForViews() || more;
        if (Acts(coTable)) {
            AddComputed(true);
            // Before the views that read such a table by position are made.
            if (Options.UpdateFieldPosition) FieldPositions(false, true);
        }
        CreateViews(afterProcedures, afterIndices);
        more = more || viewsCreated_.size() + computedAdded_.size() != before;
        // A body that still waits reads a view that waits for it (only a script master can say so:
        // Firebird refuses such a body): the views go first, the body with the other bodies.
        if (!more && afterIndices) {
            for (auto it = bodiesForViews_.begin(); it != bodiesForViews_.end();) {
                if (!bodiesMade_.count(*it)) {
                    it = bodiesForViews_.erase(it);
                    more = true;
                } else {
                    ++it;
                }
            }
        }
    }
}

void TDBComparer::ReportNotMade() {
    for (const auto& [k, v] : M().Views)
        if (Makes(v.get(), coView) && !viewsCreated_.count(v.get()))
            Error("View " + v->Name + " is not created: what it reads is not made before it");
    for (const TDmnData* d : checksLater_)
        if (!constraintsMade_.count(d))
            Error("Check of domain " + d->Name + " is not created: what it reads is not made before it");
    for (const TDbObj* c : checksWaited_)
        if (!constraintsMade_.count(c))
            Error("Check " + (c->Name.empty() ? NormalizeSpace(c->GetDDL()) : c->Name) +
                  " is not created: what it reads is not made before it");
    for (const TDbObj* o : afterViews_)
        if (!afterViewsMade_.count(o))
            Error(std::string(o->KindName()) + " " + o->Name + " is not created: a view it is typed by is not made");
}

}  // namespace tarnwick::dbc

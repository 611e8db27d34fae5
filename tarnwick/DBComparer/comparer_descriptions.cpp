// Descriptions: each written in its object's phase where one is; the rest at the end.
#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/database_script.h"

namespace tarnwick::dbc {

// Returns true only when it went on to write a description. DescribeKeptViews uses that to decide
// on its empty comment, while CreateCollations ignores the result.
bool TDBComparer::Describe(const TDbObj* m) {
    // The target's own object made again as it was takes back its own description.
    if (m->Objs == &T()) {
        // An empty description returns before the insert, so the object is not marked in
        // described_.
        if (m->Description.empty() || !described_.insert(m).second) return false;
        DescribeTargetOwn(*m);
        return true;
    }
    // The mark is set before the texts are compared, so an object found equal here counts as
    // settled too and Descriptions() passes over it. With coDescription off nothing is marked.
    if (!Has(coDescription) || !described_.insert(m).second) return false;
    const TDbObj* t = m->Counterpart;
    const bool recreated = !t || Gone(t) || Rebuilt(t);
    // An object made anew starts without a description, so only a non-empty text needs writing. A
    // kept one is compared with the target's: master "" against target "x" is written and clears
    // it, while the same "" on a recreated object writes nothing.
    if (recreated ? m->Description.empty() : m->Description == t->Description) return false;
    SQLExec->AddDescription(*m);
    return true;
}

// Columns of a parent that stays. With addedToo false, a column without a counterpart is passed
// over.
void TDBComparer::DescribeKeptFields(const TFieldList& fields, bool addedToo) {
    if (!Has(coDescription)) return;
    for (const auto& f : fields.Items()) {
        const TDbObj* t = f->Counterpart;
        // A column whose counterpart is in dropField_ is skipped unmarked, because equal texts
        // prove nothing once the old column goes. Descriptions() then writes its text if it has
        // one.
        if (t ? dropField_.count(t) || f->Description == t->Description : !addedToo || f->Description.empty())
            continue;
        if (described_.insert(f.get()).second) SQLExec->AddDescription(*f);
    }
}

void TDBComparer::DescribeNewFields(const TFieldList& fields) {
    for (const auto& f : fields.Items()) DescribeNewField(*f);
}

void TDBComparer::DescribeKeptViews() {
    for (const auto& [k, v] : M().Views) {
        if (!Kept(v.get())) continue;
        // Describe must stay the left operand: it does the writing, and on other servers only the
        // empty comment is left out.
        if (Describe(v.get()) && Firebird()) Comment("");
        DescribeKeptFields(v->Fields, false);
    }
}

void TDBComparer::RestoreDescriptions() {
    // Made again from the master: the target's own description, if any, is written back (the
    // statement texts are written for a compare set that holds descriptions).
    DescriptionsOn on(M());
    auto one = [this](const TDbObj& t) {
        if (!Gone(&t) || !t.Counterpart || t.Description.empty()) return;
        TDbObj& m = *t.Counterpart;
        // AddDescription takes its text from the object it is given, so the master's object
        // carries the target's text for the one call and gets its own back straight after. Leaving
        // it changed would falsify later comparisons.
        const std::string own = m.Description;
        m.Description = t.Description;
        SQLExec->AddDescription(m);
        m.Description = own;
    };
    auto fields = [&](const TFieldList& l) {
        for (const auto& f : l.Items())
            if (f->Counterpart && !f->Description.empty() && (Gone(f.get()) || dropField_.count(f.get()))) {
                TDbObj& m = *f->Counterpart;
                const std::string own = m.Description;
                m.Description = f->Description;
                SQLExec->AddDescription(m);
                m.Description = own;
            }
    };
    TObjs& t = T();
    for (const auto& [k, o] : t.Views)
        if (Gone(o.get()) && o->Counterpart) {
            one(*o);
            fields(o->Fields);
        }
    // In a table that stays, only columns that were themselves dropped and made again pass the
    // test in fields.
    for (const auto& [k, o] : t.Tables)
        if (!Gone(o.get())) fields(o->Fields);
    for (const auto& [k, o] : t.Triggers) one(*o);
    for (const auto& [k, o] : t.Indices) one(*o);
}

void TDBComparer::DescribeDatabase() {
    if (!Firebird() || M().DatabaseDescription == T().DatabaseDescription) return;
    // A temporary object stands for the whole database and lives only until this method returns.
    // An empty master text is passed on as well, which clears the target's.
    TDataBaseObj db(&M());
    db.Description = M().DatabaseDescription;
    SQLExec->AddDescription(db);
}

// Final pass for what the phases left over. It reads described_ but adds nothing to it, so it has
// to run after them, and a second call would write the same statements again. Unlike Describe it
// does not test coDescription, which leaves that choice to the caller.
void TDBComparer::Descriptions() {
    DescribeDatabase();
    auto one = [this](const TDbObj* m) {
        if (described_.count(m)) return;
        const TDbObj* t = m->Counterpart;
        const bool recreated = !t || Gone(t) || Rebuilt(t);
        if (recreated ? m->Description.empty() : m->Description == t->Description) return;
        SQLExec->AddDescription(*m);
    };
    auto fields = [&](const TFieldList& l, const TDbObj* parent) {
        for (const auto& f : l.Items()) {
            if (described_.count(f.get())) continue;
            // The column's own counterpart is tested first, so the parent's is looked at only for
            // a matched column. A column made anew by any of these routes is written only when it
            // has text.
            if (!f->Counterpart || Gone(parent->Counterpart) || Rebuilt(parent->Counterpart) ||
                dropField_.count(f->Counterpart)) {
                if (!f->Description.empty()) SQLExec->AddDescription(*f);
            } else if (f->Description != f->Counterpart->Description) {
                SQLExec->AddDescription(*f);
            }
        }
    };
    TObjs& m = M();
    if (Has(coDomain))
        for (const auto& [k, o] : m.Domains) one(o.get());
    if (Has(coTable))
        for (const auto& [k, o] : m.Tables) {
            one(o.get());
            fields(o->Fields, o.get());
        }
    if (Has(coView))
        for (const auto& [k, o] : m.Views) {
            one(o.get());
            fields(o->Fields, o.get());
            // With no columns in Fields the loop above does nothing, so the texts held by name are
            // used instead.
            if (o->Fields.Count() == 0) DescribeListlessView(*o);
        }
    if (Has(coProcedure))
        for (const auto& [k, o] : m.Procedures) {
            one(o.get());
            fields(o->InputParams, o.get());
            fields(o->OutputParams, o.get());
        }
    if (Has(coTrigger))
        for (const auto& [k, o] : m.Triggers) one(o.get());
    if (Has(coException))
        for (const auto& [k, o] : m.Exceptions) one(o.get());
    if (Has(coGenerator))
        for (const auto& [k, o] : m.Generators) one(o.get());
    if (Has(coIndex))
        for (const auto& [k, o] : m.Indices)
            if (o->Counterpart || !TableNotMade(o->TableName)) one(o.get());  // else never made
    if (Has(coFunction))
        for (const auto& [k, o] : m.Functions) one(o.get());
    if (Has(coRole))
        for (const auto& [k, o] : m.Roles)
            if (o->RoleKind == 0) one(o.get());
    // Only the routines' descriptions are handled for a package; its own Description is not looked
    // at here.
    if (Has(coPackage))
        for (const auto& [k, o] : m.Packages) DescribePackageRoutines(*o);
}

// A script's view that names no columns has their descriptions by name: compared with the target
// view's columns.
void TDBComparer::DescribeListlessView(TViwData& m) {
    const auto* t = static_cast<const TViwData*>(m.Counterpart);
    const bool recreated = !t || Gone(t) || Rebuilt(t);
    auto add = [&](const std::string& column, const std::string& text) {
        // A throwaway column, given just enough to name itself and its view, lets AddDescription
        // serve a column the master has no object for.
        TFldData f(&M());
        f.Name = column;
        f.Parent = &m;
        f.ParentName = m.Name;
        f.Description = text;
        SQLExec->AddDescription(f);
    };
    for (const auto& [column, text] : m.ColumnDescriptions) {
        // In a kept view a name the target's view lacks is skipped. In a recreated one there is
        // nothing to look up, and t may be null.
        const TFldData* tf = recreated ? nullptr : t->Fields.Find(column);
        if (recreated || (tf && tf->Description != text)) add(column, text);
    }
    if (recreated) return;
    // Clears what the master no longer describes: with A "x" in the master and A "x", B "y" in the
    // target, A is left alone and B gets an empty text.
    for (const auto& f : t->Fields.Items())
        if (!f->Description.empty() && !m.ColumnDescriptions.contains(f->Name)) add(f->Name, {});
}

// Works like DescribeListlessView, but keyed by routine, and the statement text comes from the
// package itself and goes through Add instead of AddDescription.
void TDBComparer::DescribePackageRoutines(const TFbPkgData& m) {
    const auto* t = static_cast<const TFbPkgData*>(m.Counterpart);
    const bool recreated = !t || Gone(t) || Rebuilt(t);
    auto add = [&](const TPkgRoutineKey& key, const std::string& text) {
        Add(m.RoutineCommentText(key, text), ot::Package, act::Describe, m.Name, StmtKind::Description);
    };
    for (const auto& [key, text] : m.RoutineDescriptions) {
        if (recreated) {
            add(key, text);
            continue;
        }
        const auto it = t->RoutineDescriptions.find(key);
        if (it == t->RoutineDescriptions.end() || it->second != text) add(key, text);
    }
    // This return also protects the loop below, since t is null when the target has no such
    // package.
    if (recreated) return;
    // A description the master lacks is taken away where the master's header still has its routine.
    const std::set<TPkgRoutineKey> declared = DeclaredRoutines(m.Header);
    for (const auto& [key, text] : t->RoutineDescriptions)
        if (!m.RoutineDescriptions.contains(key) && declared.contains(key)) add(key, {});
}

}  // namespace tarnwick::dbc

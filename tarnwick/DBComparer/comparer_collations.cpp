// User collations and the default collations of character sets. New collations and changed
// defaults come before the domains, so every column, parameter and body finds them; a target-only
// collation goes at the end, once what collates by it is gone. Firebird cannot alter a collation:
// one whose definition changes is dropped and created again only while nothing uses it.
#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/systables_texts.h"
#include "tarnwick/DBComparer/target_server.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

namespace {

// The collation a character set sorts by unless told otherwise (its own name when unchanged).
std::string DefaultOf(const TObjs& objs, const std::string& set) {
    const auto it = objs.CharsetDefaultCollations.find(set);
    return it == objs.CharsetDefaultCollations.end() ? set : it->second;
}

bool IsDefaultCollation(const TObjs& objs, const std::string& name) {
    for (const auto& [set, c] : objs.CharsetDefaultCollations)
        if (UpperCase(c) == UpperCase(name)) return true;
    return false;
}

// The users of a collation the filter keeps, by name ("T.C" for a column).
template <class Keep>
std::string Users(const TDbObj& c, Keep keep) {
    std::string r;
    for (const auto& d : c.UsedBy) {
        const TDbObj* u = d->RefObject;
        if (!keep(u)) continue;
        std::string name = u->Name;
        if (u->ObjectKind == ok::Field) name = static_cast<const TFldData*>(u)->ParentName + "." + name;
        r += (r.empty() ? "" : ", ") + name;
    }
    return r;
}

// CREATE COLLATION came with Firebird 2.1, ALTER CHARACTER SET with 2.5.
bool HasCollations(TIBSQLServerVersionType v) {
    return v == st_Firebird_21 || v == st_Firebird_25 || v == st_Firebird_30;
}
bool HasCharsetDefaults(TIBSQLServerVersionType v) { return v == st_Firebird_25 || v == st_Firebird_30; }

}  // namespace

bool TDBComparer::CollationsCompared() {
    // Collations are what domains and columns collate by: compared with either kind.
    return Firebird() && (Has(coDomain) || Has(coTable));
}

std::string TDBComparer::CollationAfterDefaults(const TFldData& t) {
    if (!CollationsCompared() || !HasCharsetDefaults(TargetServer(T())) || !IsTextField(t) || t.IsComputed())
        return t.Collation;
    const std::string set = UpperCase(t.CharSet.empty() ? T().IBServerOptions.DBCharSet() : t.CharSet);
    if (set.empty()) return t.Collation;
    // Text made without COLLATE took the default of its day, which the reader and isql-fb -x
    // show only while it stays the default (or is the set's own collation).
    const std::string now = t.Collation.empty() ? DefaultOf(T(), set) : t.Collation;
    return SameText(now, set) || SameText(now, DefaultOf(M(), set)) ? std::string() : now;
}

bool TDBComparer::Recollated(const TFldData& m, const TFldData& t) {
    // Below Firebird 3 the system tables carry collations; ALTER TYPE keeps a column's own.
    return m.Collation.empty() && t.Collation.empty() && IsTextField(m) && !m.IsComputed() && !SysTableForms() &&
           !CollationAfterDefaults(t).empty();
}

void TDBComparer::RecollateColumn(const TTblData& table, const TFldData& m) {
    // ALTER TABLE ... TYPE keeps a column's collation and character set; a change to a domain and
    // back to the type makes the column's own domain anew, under its set's current default.
    std::string temp = "TMP$RECOLLATE";
    for (int i = 1; M().FindDomain(temp) || T().FindDomain(temp); ++i) temp = "TMP$RECOLLATE" + std::to_string(i);
    const std::string head = ColumnRef(table, m);
    // A type without CHARACTER SET takes the target's default, which need not be the master's.
    std::string type = m.TypeText();
    if (m.CharSet.empty() && m.DataType != dt::Domain && (!M().IBServerOptions.DBCharSet().empty() || M().SourceKind != 2))
        type += " CHARACTER SET " + CharsetOrNone(M().IBServerOptions.DBCharSet());
    // The domain's collation (or none) is what the column keeps once it is typed back.
    Add("CREATE DOMAIN " + temp + " AS " + type +
            (m.Collation.empty() ? std::string() : " COLLATE " + m.QuoteName(m.Collation)),
        ot::Domain, act::Create, temp);
    Add(head + " TYPE " + temp, ot::Field, act::Alter, m.Name);
    Add(head + " TYPE " + type, ot::Field, act::Alter, m.Name);
    Add("DROP DOMAIN " + temp, ot::Domain, act::Drop, temp);
}

void TDBComparer::NameDefaultCharsets() {
    // A script that sets the target's default to the master's leaves a type without a set meaning it.
    if (Options.DbCharsetCompare || M().DatabaseType != TDatabaseType::dbInterBase ||
        T().DatabaseType != TDatabaseType::dbInterBase)
        return;
    const std::string& ms = M().IBServerOptions.DBCharSet();
    const std::string& ts = T().IBServerOptions.DBCharSet();
    // A script that names no set says nothing of it.
    if (SameText(CharsetOrNone(ms), CharsetOrNone(ts)) || (ms.empty() && M().SourceKind == 2)) return;
    // Text that names no set would take the target's default when written: the master's is named.
    // The target's is named too, so that the two compare by the set each holds.
    for (TObjs* o : {&M(), &T()}) {
        const std::string set = CharsetOrNone(o->IBServerOptions.DBCharSet());
        o->ForEachObject([&set](TDbObj* d) {
            if (!d || d->ObjectKind != ok::Field) return;
            auto* f = static_cast<TFldData*>(d);
            if (f->CharSet.empty() && IsTextField(*f)) f->CharSet = set;
        });
    }
}

bool TDBComparer::UserStays(const TDbObj* u) const {
    if (Gone(u) || recollated_.count(u)) return false;
    switch (u->ObjectKind) {
        case ok::Domain: return !(Has(coDomain) && !u->Counterpart);
        case ok::Field: {
            const auto* f = static_cast<const TFldData*>(u);
            const TDbObj* p = f->Parent;
            if (!p) return true;
            if (Gone(p) || dropField_.count(f)) return false;
            // A parameter goes with its procedure's header.
            if (p->ObjectKind == ok::Procedure) return !(Has(coProcedure) && newHeader_.count(p));
            return true;
        }
        // A body written again from the master, which has no such collation.
        case ok::Procedure: return !(Has(coProcedure) && u->Counterpart && !Same(u->Counterpart));
        case ok::Trigger: return !(Has(coTrigger) && u->Counterpart && !Same(u->Counterpart));
        default: return true;
    }
}

void TDBComparer::CreateCollations() {
    if (!CollationsCompared()) return;
    const TIBSQLServerVersionType server = TargetServer(T());
    {
        Banner banner(*this, "/* Create Collations... */");
        for (const auto& [k, c] : M().Collations) {
            auto* tc = static_cast<TCllData*>(c->Counterpart);
            const std::string q = c->GetQuotedName();
            if (tc && tc->SameDefinition(*c)) {
                Describe(c.get());
                continue;
            }
            if (!HasCollations(server)) {
                NotSupported("Collation " + q + " before Firebird 2.1");
                continue;
            }
            if (tc) {
                // The server keeps a collation as made: only an unused one can be made anew.
                if (!tc->UsedBy.empty() || IsDefaultCollation(T(), tc->Name)) {
                    NotSupported("Collation " + q + ": " + tc->GetDDL() + " -> " + c->GetDDL() + " (used by " +
                                 (tc->UsedBy.empty() ? std::string("a character set as its default")
                                                     : Users(*tc, [](const TDbObj*) { return true; })) +
                                 ")");
                    continue;
                }
                banner();
                AddKindText("DROP COLLATION " + tc->GetQuotedName(), *tc, ot::Collation, act::Drop);
            }
            banner();
            Add(c->GetDDL(), ot::Collation, act::Create, c->Name);
            Describe(c.get());
        }
    }
    // A character set's default collation, once that collation exists.
    std::set<std::string> sets;
    for (const TObjs* o : {&M(), &T()})
        for (const auto& [set, c] : o->CharsetDefaultCollations) sets.insert(set);
    Banner banner(*this, "/* Alter Character Set... */");
    for (const std::string& set : sets) {
        const std::string want = DefaultOf(M(), set);
        if (UpperCase(want) == UpperCase(DefaultOf(T(), set))) continue;
        if (!HasCharsetDefaults(server)) {
            NotSupported("Character set " + set + ": default collation " + want + " before Firebird 2.5");
            continue;
        }
        const TCllData* user = M().FindCollation(want);
        banner();
        Add(CharsetDefaultDDL(set, user ? user->GetQuotedName() : want), ot::CharSet, act::Alter, set);
    }
}

void TDBComparer::DropCollations() {
    if (!CollationsCompared()) return;
    Banner banner(*this, "/* Drop Collations... */");
    for (const auto& [k, c] : T().Collations) {
        if (c->Counterpart) continue;
        if (const std::string users = Users(*c, [this](const TDbObj* u) { return UserStays(u); }); !users.empty()) {
            NotSupported("Drop collation " + c->GetQuotedName() + " (used by " + users + ")");
            continue;
        }
        banner();
        AddKindText("DROP COLLATION " + c->GetQuotedName(), *c, ot::Collation, act::Drop);
    }
}

}  // namespace tarnwick::dbc

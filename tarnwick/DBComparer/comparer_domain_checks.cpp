// Domain checks that read tables: Firebird refuses a check over a table it does not know yet, and a
// table (or column) a check reads cannot go. A check that reads what the script makes is added by
// ALTER DOMAIN once that exists (a new domain is made without it first, so the columns and
// parameters of the domain, even those of the table the check reads, can be made); a check that
// reads what the script drops or changes goes before that, and comes back at the same late point.
#include "tarnwick/DBComparer/comparer.h"

namespace tarnwick::dbc {

bool TDBComparer::CheckWaits(const TDmnData& m) {
    if (m.CheckSource.empty() || !Firebird()) return false;
    for (const auto& d : m.DependsOn) {
        const TDbObj* r = d->RefObject;
        // Another new domain (a CAST) may come later in the domain phase.
        if (r->ObjectKind != ok::Field) {
            if (ToCreate(r)) return true;
            continue;
        }
        // A column: of a new relation, or one the script adds to a table that stays.
        const auto* f = static_cast<const TFldData*>(r);
        const TDbObj* p = f->Parent;
        if (p && (p->ObjectKind == ok::Table || p->ObjectKind == ok::View) &&
            (ToCreate(p) || !f->Counterpart || dropField_.count(f->Counterpart)))
            return true;
    }
    return false;
}

void TDBComparer::DropChecksFirst() {
    for (const auto& [k, td] : T().Domains)
        if (checksFirst_.count(td.get()) && !td->CheckSource.empty()) {
            const std::string q = td->GetQuotedName();
            Comment("/* Alter Domain: " + q + " - Check(...) */");
            Add("ALTER DOMAIN " + q + " DROP CONSTRAINT", ot::Domain, act::Alter, td->Name);
            checksFirstWritten_.insert(td.get());
        }
}

void TDBComparer::AddWaitingChecks() {
    StoredTexts stored(M());
    for (const TDmnData* d : checksLater_) {
        // One over a view made after the procedure bodies waits for the checks' late turn.
        bool waits = false;
        for (const auto& dep : d->DependsOn) waits = waits || NotMadeYet(dep->RefObject);
        if (waits || !constraintsMade_.insert(d).second) continue;
        const std::string q = d->GetQuotedName();
        Comment("/* Alter Domain: " + q + " - Check(...) */");
        Add("ALTER DOMAIN " + q + " ADD" + d->CheckClause(), ot::Domain, act::Alter, d->Name);
    }
}

}  // namespace tarnwick::dbc

// Column positions. Firebird binds SELECT * and an INSERT without a column list when the view or
// routine is compiled: the positions are written right after the columns change, before anything
// that reads the table is made again, and what read the table by position is made again after.
#include <regex>

#include "tarnwick/DBComparer/column_alter_other.h"
#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/dump.h"
#include "tarnwick/DBComparer/target_server.h"

namespace tarnwick::dbc {

namespace {

// A body that reads a table's columns by their order: "*" as a select list, "T.*", or an INSERT
// without a column list. Taken loosely: a needless match only compiles the object again.
bool ReadsByPosition(const std::string& body) {
    static const std::regex star(R"((\bSELECT|\bDISTINCT|\bALL|,|\.)\s*\*)", std::regex::icase);
    static const std::regex insert(R"(\bINSERT\s+INTO\s+("[^"]+"|[\w$]+)\s*(VALUES|SELECT|WITH|DEFAULT|\())",
                                   std::regex::icase);
    if (std::regex_search(body, star)) return true;
    for (std::sregex_iterator i(body.begin(), body.end(), insert), e; i != e; ++i)
        if ((*i)[2].str() != "(") return true;
    return false;
}

}  // namespace

bool TDBComparer::PositionsChange(const TTblData& mt) const {
    if (ToCreate(&mt)) return false;
    std::vector<std::string> wanted;
    for (const auto& mf : mt.Fields.Items()) wanted.push_back(mf->Name);
    std::vector<std::string> kept, keptWanted;
    // Only the order of the columns kept matters to what stands: new ones are read by nothing yet.
    const auto* tt = static_cast<const TTblData*>(mt.Counterpart);
    for (const auto& tf : tt->Fields.Items())
        if (tf->Counterpart && !dropField_.count(tf.get())) kept.push_back(tf->Name);
    for (const auto& mf : mt.Fields.Items())
        if (mf->Counterpart && !dropField_.count(mf->Counterpart)) keptWanted.push_back(mf->Name);
    // An added column among kept ones moves them too.
    return kept != keptWanted || OrderAfterAlter(mt) != wanted;
}

void TDBComparer::PlanPositionReaders() {
    if (!Firebird() || !Options.UpdateFieldPosition) return;
    for (const auto& [k, mt] : M().Tables) {
        auto* tt = static_cast<TTblData*>(mt->Counterpart);
        if (!tt || Gone(tt) || !PositionsChange(*mt)) continue;
        std::vector<TDbObj*> users;
        for (const auto& d : tt->UsedBy) users.push_back(d->RefObject);
        for (const auto& f : tt->Fields.Items())
            for (const auto& d : f->UsedBy) users.push_back(d->RefObject);
        for (TDbObj* u : users) {
            TDbObj* owner = u;
            if (u->ObjectKind == ok::Field) {
                owner = static_cast<TFldData*>(u)->Parent;
                if (!owner || owner->ObjectKind != ok::View) continue;
            }
            switch (owner->ObjectKind) {
                case ok::View: case ok::Procedure: case ok::PsqlFunction: case ok::Trigger: break;
                default: continue;
            }
            if (!Gone(owner) && !Emptied(owner) && ReadsByPosition(owner->Source)) DropUser(owner);
        }
    }
}

void TDBComparer::FieldPositions(bool early, bool complete) {
    if (T().DatabaseType != TDatabaseType::dbInterBase) {
        if (early || complete) return;
        // Only MySQL moves a column in place; the others have no POSITION.
        TColumnAlterHost host{*SQLExec, T().DatabaseType};
        if (T().DatabaseType == TDatabaseType::dbMySQL)
            for (const auto& [k, mt] : M().Tables)
                if (!ToCreate(mt.get())) ReorderColumnsMySQL(host, *mt, *static_cast<const TTblData*>(mt->Counterpart));
        return;
    }
    for (const auto& [k, mt] : M().Tables) {
        // Tables left out: only those made whole for what reads them.
        if (!Writes(mt.get(), coTable)) continue;
        // The late turn is for tables with columns added after the views only.
        if (!early && !positionsLate_.count(mt.get())) continue;
        if (complete) {
            bool waiting = false;
            for (const auto& mf : mt->Fields.Items())
                waiting = waiting || (!typeNotHeld_.count(mf.get()) && ComputedToAdd(*mf) && !computedAdded_.count(mf.get()));
            if (waiting) continue;
        }
        if (!early) positionsLate_.erase(mt.get());  // written once
        std::vector<std::string> wanted;
        std::vector<const TFldData*> fields;  // those the target has or gets
        bool pending = false;
        for (const auto& mf : mt->Fields.Items()) {
            if (typeNotHeld_.count(mf.get())) continue;
            if (early && ComputedToAdd(*mf) && !computedAdded_.count(mf.get())) {
                pending = true;  // added once what it reads is made
                continue;
            }
            wanted.push_back(mf->Name);
            fields.push_back(mf.get());
        }
        if (pending) positionsLate_.insert(mt.get());
        if (early) {
            // Computed columns come in the order they read each other, after the others.
            bool reordered = false;
            for (std::size_t i = 0; i + 1 < fields.size(); ++i) reordered = reordered || ComputedToAdd(*fields[i]);
            std::vector<std::string> now;
            for (const std::string& n : OrderAfterAlter(*mt))
                if (std::find(wanted.begin(), wanted.end(), n) != wanted.end()) now.push_back(n);
            if (!reordered && now == wanted) continue;
        }
        // InterBase 4 and 5 have no ALTER COLUMN ... POSITION: the column's row takes it.
        const bool rows = BeforeInterBase6(TargetServer(T()));
        for (std::size_t i = 0; i < wanted.size(); ++i)
            Add(rows ? "UPDATE RDB$RELATION_FIELDS SET RDB$FIELD_POSITION = " + std::to_string(i + 1) +
                           "\n WHERE RDB$RELATION_NAME = " + QuoteLiteral(mt->Name) +
                           " AND RDB$FIELD_NAME = " + QuoteLiteral(wanted[i])
                     : ColumnRef(*mt, *fields[i]) + " POSITION " + std::to_string(i + 1),
                ot::Field, act::Alter, wanted[i]);
    }
}

}  // namespace tarnwick::dbc

/*
 * Evens out differences between two loaded databases that come from where or how they were read.
 * AlignOracleSchemas renames the master's objects into the target's schema and may change their
 * keys, so it belongs before the final matching; AlignMatchedTables follows the Counterpart links
 * and needs that matching done.
 */
#include "tarnwick/DBComparer/other_align.h"

#include <set>

namespace tarnwick::dbc {

using enum TDatabaseType;

namespace {

// Gives every object of the list the schema, unless its new key is taken; true when one changed.
template <class T>
bool TakeSchema(TObjList<T>& list, const std::string& schema) {
    // Holds the keys as they stand after each move. With A.T and B.T in the list and schema C, the
    // first becomes C.T; the second finds C.T taken and keeps schema B.
    std::set<std::string> keys;
    for (const auto& [k, o] : list) keys.insert(k);
    bool changed = false;
    for (const auto& [k, o] : list) {
        const std::string before = o->Schema;
        o->SetSchema(schema);
        const std::string key = o->GetKey();
        if (key == k) continue;
        if (keys.contains(key)) {
            o->Schema = before;
            continue;
        }
        keys.erase(k);
        keys.insert(key);
        changed = true;
    }
    // Rekeying waits for the end of the loop, which still walks the list by its old keys.
    if (changed) list.Rekey();
    return changed;
}

// A side whose value is empty takes the other's.
void FillIn(std::string& a, std::string& b) {
    if (a.empty()) a = b;
    else if (b.empty()) b = a;
}

}  // namespace

bool AlignOracleSchemas(TObjs& master, const TObjs& target) {
    if (target.DatabaseType != dbOracle) return false;
    const std::string& db = target.ConnectionOptions.DatabaseName;
    if (db.empty() || db == target.Other.Options.HostName) return false;
    bool changed = TakeSchema(master.Generators, db);
    // The call stands left of the "or", since a true value there would skip it and leave that list
    // in the old schema.
    changed = TakeSchema(master.Tables, db) || changed;
    changed = TakeSchema(master.Views, db) || changed;
    changed = TakeSchema(master.Constraints, db) || changed;
    changed = TakeSchema(master.Indices, db) || changed;
    return TakeSchema(master.Triggers, db) || changed;
}

void AlignMatchedTables(TObjs& master) {
    // The target's kind decides; the master's own is used only when no other side is set.
    const TDatabaseType kind = master.OtherObjs ? master.OtherObjs->DatabaseType : master.DatabaseType;
    if (kind != dbMySQL && kind != dbOracle) return;
    for (const auto& [k, m] : master.Tables) {
        auto* t = dynamic_cast<TTblData*>(m->Counterpart);
        if (!t) continue;
        if (kind == dbMySQL) {
            FillIn(m->MySQLOptions.Engine, t->MySQLOptions.Engine);
            FillIn(m->MySQLOptions.DefaultCharset, t->MySQLOptions.DefaultCharset);
            FillIn(m->MySQLOptions.Other, t->MySQLOptions.Other);
            continue;
        }
        m->TableSpace.Merge(t->TableSpace);
        // Two different names both stay and remain a difference; one name against an empty one
        // clears both.
        if (m->TableSpaceName.empty() || t->TableSpaceName.empty()) {
            m->TableSpaceName.clear();
            t->TableSpaceName.clear();
        }
    }
}

}  // namespace tarnwick::dbc

/*
 * Writes table attributes as the clause texts of three places in a CREATE TABLE: before the column
 * list, right after it, and at the end. The head and tail texts depend on the table's server kind
 * and are empty where it has none, while the query text is written for any kind. Each brings its
 * own leading line break or blank, so the texts can be appended one after another.
 */
#include "tarnwick/DBComparer/table_attributes.h"

#include "tarnwick/DBComparer/table.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

using enum TDatabaseType;

std::string TTableSpace::Text() const {
    std::string r;
    // PctFree 10 and MaxTrans 5 with the rest 0 give "pctfree 10", a line break and "   maxtrans
    // 5": the final Trim takes the first line's indent and the last line break, the inner indents
    // stay.
    for (const auto& [word, n] : {std::pair<const char*, int>{"   pctfree ", PctFree}, {"   pctused ", PctUsed},
                                  {"   initrans ", IniTrans}, {"   maxtrans ", MaxTrans}})
        if (n != 0) r += word + std::to_string(n) + "\n";
    if (!Storage.empty()) r += "   storage\n" + Storage;
    return Trim(r);
}

// Writes to both sides, so that a value only one of them states no longer counts as a difference
// in operator==: 10 and 0 become 10 and 10, while 10 and 20 stay as they are.
void TTableSpace::Merge(TTableSpace& other) {
    for (auto [a, b] : {std::pair<int*, int*>{&PctFree, &other.PctFree}, {&PctUsed, &other.PctUsed},
                        {&IniTrans, &other.IniTrans}, {&MaxTrans, &other.MaxTrans}}) {
        if (*a == 0) *a = *b;
        else if (*b == 0) *b = *a;
    }
    if (Storage.empty()) Storage = other.Storage;
    else if (other.Storage.empty()) other.Storage = Storage;
}

std::string GetTableOptionsText(const TMySQLTableOptions& o) {
    std::string r;
    if (!o.Engine.empty()) r += "\nENGINE=" + o.Engine;
    if (!o.PackKeys.empty()) r += "\nPACK_KEYS=" + o.PackKeys;
    if (!o.DefaultCharset.empty()) r += "\nDEFAULT CHARSET=" + o.DefaultCharset;
    return r;
}

std::string TableHeadClauses(const TTblData& t) {
    if (t.GetDatabaseType() != dbOracle) return {};
    std::string r;
    if (!t.OfType.empty()) r += " OF " + t.OfType;
    if (!t.NestedTable.empty()) r += "\nNESTED TABLE " + t.NestedTable;
    return r;
}

std::string TableQueryClauses(const TTblData& t) {
    std::string r;
    if (!t.AsQuery.empty()) r += "\nAS " + t.AsQuery;
    if (t.WithOids) r += " WITH OIDS";
    return r;
}

std::string TableTailClauses(const TTblData& t) {
    const TDatabaseType k = t.GetDatabaseType();
    if (k == dbMySQL) return GetTableOptionsText(t.MySQLOptions);
    if (k != dbOracle) return {};
    std::string r;
    const auto line = [&](const std::string& text) { r += "\n" + text; };
    if (const std::string space = t.TableSpace.Text(); !space.empty()) line(space);
    if (!t.TableSpaceName.empty()) line("TABLESPACE " + t.TableSpaceName);
    if (t.Compress) line("COMPRESS");
    if (t.NoLogging) line("NOLOGGING");
    // Storage, and below it ClusterColumns and LobClause, follow with no blank put between, so any
    // blank wanted there must be in the stored text.
    if (!t.Storage.empty()) line("STORAGE" + t.Storage);
    if (!t.ClusterName.empty()) line("CLUSTER " + t.ClusterName + t.ClusterColumns);
    if (!t.LobClause.empty()) line("LOB" + t.LobClause);
    if (!t.StoreAs.empty()) line("STORE AS " + t.StoreAs);
    if (!t.ExtraClause.empty()) line(t.ExtraClause);
    if (!t.PartitionColumns.empty()) line("PARTITION BY RANGE " + t.PartitionColumns + " " + t.Partitions);
    return r;
}

std::string EngineAlterText(const TTblData& m, const TTblData& t) {
    const std::string& me = m.MySQLOptions.Engine;
    const std::string& te = t.MySQLOptions.Engine;
    if (t.GetDatabaseType() != dbMySQL || me.empty() || te.empty() || SameText(me, te)) return {};
    return "ALTER TABLE " + m.GetQuotedName() + " ENGINE=" + me;
}

}  // namespace tarnwick::dbc

#pragma once
// The table attributes only the other server kinds have: MySQL's table options, Oracle's
// physical attributes, object type, nested table, cluster, LOB, tablespace and partitions,
// PostgreSQL's WITH OIDS, and the clauses they are written as.
#include <string>

namespace tarnwick::dbc {

class TTblData;

// Oracle physical attributes; a number of 0 is not written.
struct TTableSpace {
    int PctFree = 0, PctUsed = 0, IniTrans = 0, MaxTrans = 0;
    std::string Storage;
    // "pctfree 10" ... one a line, then "storage" and the storage text; empty when nothing is set.
    std::string Text() const;
    // Each value one side lacks (0 or empty) is taken from the other side, in both directions.
    void Merge(TTableSpace& other);
    bool operator==(const TTableSpace&) const = default;
};

struct TMySQLTableOptions {
    std::string Engine, PackKeys, DefaultCharset;
    std::string Other;  // carried over as it is, never written
};

// "\nENGINE=..." "\nPACK_KEYS=..." "\nDEFAULT CHARSET=...", each only when set.
std::string GetTableOptionsText(const TMySQLTableOptions& options);

// Oracle: " OF type" and the NESTED TABLE line, which stand before the column list.
std::string TableHeadClauses(const TTblData& table);
// "AS query", WITH OIDS: right after the column list.
std::string TableQueryClauses(const TTblData& table);
// Oracle's lines after ON COMMIT, MySQL's table options.
std::string TableTailClauses(const TTblData& table);

// MySQL: "ALTER TABLE t ENGINE=..." when both tables state an engine and the two differ; else empty.
std::string EngineAlterText(const TTblData& master, const TTblData& target);

}  // namespace tarnwick::dbc

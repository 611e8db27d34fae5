#pragma once
// The catalogue facts the table comparer needs about one table: whether it exists, its
// primary key columns, its stored columns with type, character set and collation, and the
// character set of the connection that reads it. Every query binds its names as parameters.
#include <optional>
#include <string>
#include <vector>

namespace fbapi {
class Database;
}

namespace tarnwick::extract {

struct TableColumn {
    std::string name;           // trimmed, as stored
    int fieldType = 0;          // RDB$FIELD_TYPE (261 BLOB, 37 VARCHAR, 14 CHAR ...)
    int scale = 0;
    bool computed = false;
    int dimensions = 0;         // arrays: above 0
    int charsetId = 0;          // 0 NONE, 1 OCTETS, 3 UNICODE_FSS, 4 UTF8 ...
    int collationId = 0;        // 0: the character set's default
    std::string collationName;  // e.g. UNICODE_CI; empty for non-text types
    int bytesPerCharacter = 1;
    int fieldLength = 0;        // bytes

    bool IsText() const { return fieldType == 14 || fieldType == 37; }
    bool IsBlob() const { return fieldType == 261; }
};

constexpr int kUtf8Charset = 4;

// Names given and returned are UTF-8, whatever character set the connection reads in (FindTable
// also takes a name in the connection's own bytes).
// The name as stored when a table of that name exists, else the upper-cased name when that
// exists, else nothing.
std::optional<std::string> FindTable(fbapi::Database& db, const std::string& name);
// The primary key columns in key order; empty when the table has none.
std::vector<std::string> PrimaryKeyColumns(fbapi::Database& db, const std::string& table);
// Every column in position order.
std::vector<TableColumn> TableColumns(fbapi::Database& db, const std::string& table);
// The column of that name (exactly, else without regard to case), or nullptr.
const TableColumn* FindColumn(const std::vector<TableColumn>& columns, const std::string& name);
// The character set id the connection receives texts in (0 NONE).
// The connection's character set id (0 for NONE and no lc_ctype).
int ConnectionCharsetId(fbapi::Database& db);

}  // namespace tarnwick::extract

/*
 * Reads table names, primary keys and column descriptions from Firebird's system tables. FindTable
 * turns a given name into the stored spelling, which PrimaryKeyColumns and TableColumns then need,
 * as they match it exactly. Each of the three opens its own read transaction, recodes names to the
 * connection's character set when binding and back to UTF-8 in its results. FindColumn works on
 * the resulting list without touching the database.
 */
#include "tarnwick/extract/table_columns.h"

#include "fbapi/database.h"
#include "fbapi/statement.h"
#include "fbapi/transaction.h"
#include "tarnwick/engine/connection_charset.h"
#include "tarnwick/engine/text_routines.h"
#include "tarnwick/extract/text_recoder.h"

namespace tarnwick::extract {

namespace {

// rec_version returns the last committed version of a row that another transaction is changing.
constexpr const char* kCatalogueTpb = "read, read_committed, rec_version, nowait";

// Names are UTF-8 here; a connection of another lc_ctype (WIN1251) binds and reads them in its own set.
struct CatalogueNames {
    explicit CatalogueNames(fbapi::Database& db)
        : set(ConnectionCharsetId(db)), toConnection(kUtf8Charset, set), fromConnection(set, kUtf8Charset) {}
    // Must stay declared before the recoders: members are initialised in declaration order and
    // both recoders take this value.
    int set;
    TextRecoder toConnection;
    TextRecoder fromConnection;
};

}  // namespace

std::optional<std::string> FindTable(fbapi::Database& db, const std::string& name) {
    const CatalogueNames names(db);
    fbapi::Transaction tr(db, kCatalogueTpb);
    fbapi::Statement q(tr, "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?", false);
    // A name that is no UTF-8 came in the connection's own bytes (a block written in its set).
    const std::string inConnection = IsUtf8(name) ? names.toConnection.Recode(name) : name;
    // The name as given is tried before its upper case, so with "orders" a table created under
    // that quoted name wins over ORDERS.
    for (const std::string& candidate : {inConnection, UpperCase(inConnection)}) {
        q.setText(0, candidate);
        q.execute(tr);
        const bool found = q.fetch();
        q.close();
        if (found) return names.fromConnection.Recode(candidate);
    }
    return std::nullopt;
}

// Columns come in key order, not table order: a key declared (B, A) gives B, A. The result is
// empty when the table has no primary key.
std::vector<std::string> PrimaryKeyColumns(fbapi::Database& db, const std::string& table) {
    fbapi::Transaction tr(db, kCatalogueTpb);
    fbapi::Statement q(tr,
                       "SELECT I.RDB$FIELD_NAME FROM RDB$RELATION_CONSTRAINTS RC, RDB$INDEX_SEGMENTS I "
                       "WHERE I.RDB$INDEX_NAME = RC.RDB$INDEX_NAME AND RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                       "AND RC.RDB$RELATION_NAME = ? ORDER BY I.RDB$FIELD_POSITION",
                       false);
    const CatalogueNames names(db);
    q.setText(0, names.toConnection.Recode(table));
    q.execute(tr);
    std::vector<std::string> keys;
    while (q.fetch()) keys.push_back(names.fromConnection.Recode(TrimRight(q.getText(0))));
    return keys;
}

std::vector<TableColumn> TableColumns(fbapi::Database& db, const std::string& table) {
    fbapi::Transaction tr(db, kCatalogueTpb);
    // Left joins keep numeric and date columns, which have no character set or collation. A
    // collation set on the column itself goes before its domain's, and 0 stands when neither has
    // one.
    fbapi::Statement q(
        tr,
        "SELECT RF.RDB$FIELD_NAME, F.RDB$FIELD_TYPE, COALESCE(F.RDB$FIELD_SCALE, 0), "
        "IIF(F.RDB$COMPUTED_SOURCE IS NULL, 0, 1), COALESCE(F.RDB$DIMENSIONS, 0), "
        "COALESCE(F.RDB$CHARACTER_SET_ID, 0), COALESCE(RF.RDB$COLLATION_ID, F.RDB$COLLATION_ID, 0), "
        "CO.RDB$COLLATION_NAME, COALESCE(CS.RDB$BYTES_PER_CHARACTER, 1), COALESCE(F.RDB$FIELD_LENGTH, 0) "
        "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
        "LEFT JOIN RDB$CHARACTER_SETS CS ON CS.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID "
        "LEFT JOIN RDB$COLLATIONS CO ON CO.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID "
        "AND CO.RDB$COLLATION_ID = COALESCE(RF.RDB$COLLATION_ID, F.RDB$COLLATION_ID, 0) "
        "WHERE RF.RDB$RELATION_NAME = ? ORDER BY RF.RDB$FIELD_POSITION",
        false);
    const CatalogueNames names(db);
    q.setText(0, names.toConnection.Recode(table));
    q.execute(tr);
    std::vector<TableColumn> columns;
    while (q.fetch()) {
        TableColumn c;
        c.name = names.fromConnection.Recode(TrimRight(q.getText(0)));
        c.fieldType = static_cast<int>(q.getInt64(1));
        // Firebird stores a negative scale: NUMERIC(9,2) gives -2.
        c.scale = static_cast<int>(q.getInt64(2));
        c.computed = q.getInt64(3) != 0;
        c.dimensions = static_cast<int>(q.getInt64(4));
        c.charsetId = static_cast<int>(q.getInt64(5));
        c.collationId = static_cast<int>(q.getInt64(6));
        c.collationName = q.isNull(7) ? std::string() : TrimRight(q.getText(7));
        c.bytesPerCharacter = static_cast<int>(q.getInt64(8));
        c.fieldLength = static_cast<int>(q.getInt64(9));
        columns.push_back(std::move(c));
    }
    return columns;
}

// The second pass runs only when no name matches exactly, so an earlier SameText match cannot hide
// the exact one. The pointer refers into the given vector and lasts only while its elements stay
// in place.
const TableColumn* FindColumn(const std::vector<TableColumn>& columns, const std::string& name) {
    for (const TableColumn& c : columns)
        if (c.name == name) return &c;
    for (const TableColumn& c : columns)
        if (SameText(c.name, name)) return &c;
    return nullptr;
}

int ConnectionCharsetId(fbapi::Database& db) { return ConnectionCharset::Of(db).Id(); }

}  // namespace tarnwick::extract

// The catalogue helpers of block connections: whether a table exists, its columns, and a table
// made from a query's result columns. Names travel as parameters, never spliced into the text.
#include "tarnwick/block/data/block_connection.h"

#include "tarnwick/block/data/mem_table.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/engine/engine_database.h"
#include "tarnwick/engine/format_identifier.h"
#include "tarnwick/engine/keyword_list.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::block::data {

namespace {

// Both sets use nowait, so a lock conflict fails at once instead of blocking the block; the
// methods below turn that into false or an empty list.
constexpr const char* kReadParams = "read, read_committed, rec_version, nowait";
constexpr const char* kWriteParams = "write, read_committed, rec_version, nowait";

// Firebird column type for a field that came over ODBC, where the query has no type text of its
// own.
std::string OdbcColumnType(const FieldDef& f) {
    switch (f.kind) {
    // A driver may report size 0, and VARCHAR(0) is not valid SQL, so the least length is 1.
    case FieldKind::String: return "VARCHAR(" + std::to_string(f.size > 0 ? f.size : 1) + ")";
    case FieldKind::Integer: return "INTEGER";
    case FieldKind::Boolean: return "SMALLINT";
    case FieldKind::Float: return "DOUBLE PRECISION";
    // The ODBC field definition carries no precision or scale, so decimals all get this one shape.
    case FieldKind::Bcd: return "NUMERIC(15,4)";
    case FieldKind::Date: return "DATE";
    case FieldKind::Time: return "TIME";
    case FieldKind::DateTime: return "TIMESTAMP";
    case FieldKind::Blob: return "BLOB SUB_TYPE 0";
    case FieldKind::Memo: return "BLOB SUB_TYPE 1";
    // Without a type the CREATE TABLE could not run at all.
    case FieldKind::LargeInt: return "BIGINT";
    default: return {};
    }
}

}  // namespace

std::string BlockConnection::FormatName(const std::string& name) const {
    // Built on the first call and shared by all connections afterwards.
    static const KeywordList keywords(ScriptReservedWords());
    return FormatIdentifier(name, db_ && db_->Connected() ? db_->ConnectionDialect() : 0, &keywords);
}

// An empty set when there is no open Firebird connection. A set name that is not known raises
// here, while FirebirdQuery falls back to the empty set.
ConnectionCharset BlockConnection::Charset() const {
    if (!IsFirebird() || !db_ || !db_->Connected()) return ConnectionCharset();
    return ConnectionCharset(db_->Handle().params().lcCtype);
}

bool BlockConnection::TableExists(const std::string& name) const {
    if (!IsFirebird() || !db_ || !db_->Connected()) return false;
    try {
        // Declared before the query, which keeps a reference to it and so has to be destroyed
        // first.
        ScriptTransaction tr(kReadParams);
        tr.SetDatabase(db_);
        auto q = NewFirebirdQuery(kind_, *db_, tr);
        q->SetSql("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?");
        q->Prepare();
        q->SetParamValue(0, Value::text(name));
        q->Open();
        // The catalogue pads names with blanks, so they are trimmed before comparing. Case counts:
        // "customers" does not find CUSTOMERS.
        const bool found = !q->Eof() && Trim(toText(q->FieldValue(0))) == name;
        q->Close();
        tr.Commit();
        return found;
    } catch (const std::exception&) {
        return false;  // a catalogue that cannot be read has no such table for the caller
    }
}

// Lists the columns in table order with name, catalogue type code and character set. An unknown
// table gives an empty list, just as a failure does.
std::vector<BlockConnection::TableField> BlockConnection::GetTableFields(const std::string& table, bool skipComputed,
                                                                          bool quoteNames) const {
    std::vector<TableField> fields;
    if (!IsFirebird() || !db_ || !db_->Connected()) return fields;
    try {
        ScriptTransaction tr(kReadParams);
        tr.SetDatabase(db_);
        auto q = NewFirebirdQuery(kind_, *db_, tr);
        // Type 261 is a blob. One that is not text is given set 1, OCTETS, so that its bytes are
        // not taken for characters.
        std::string sql =
            "SELECT RF.RDB$FIELD_NAME, F.RDB$FIELD_TYPE, "
            "CASE WHEN F.RDB$FIELD_TYPE = 261 AND F.RDB$FIELD_SUB_TYPE <> 1 THEN 1 ELSE F.RDB$CHARACTER_SET_ID END\r\n"
            "FROM RDB$RELATION_FIELDS RF, RDB$FIELDS F\r\n"
            "WHERE (RF.RDB$RELATION_NAME = ?) AND (F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE)";
        // Has to be added before the ORDER BY, while the WHERE clause is still open.
        if (skipComputed) sql += " AND (F.RDB$COMPUTED_BLR IS NULL)";
        q->SetSql(sql + "\r\nORDER BY RF.RDB$FIELD_POSITION");
        q->Prepare();
        q->SetParamValue(0, Value::text(table));
        // Open already stands on the first row, so the body runs before the first Next.
        for (q->Open(); !q->Eof(); q->Next()) {
            const std::string name = Trim(toText(q->FieldValue(0)));
            const Value charset = q->FieldValue(2);
            // Columns without a character set, such as integers, get -1.
            fields.push_back({quoteNames ? QuoteIdentifier(name) : UpperCase(name), toInt32(q->FieldValue(1)),
                              charset.isNull() ? -1 : toInt32(charset)});
        }
        q->Close();
        tr.Commit();
    } catch (const std::exception&) {
        // Rows read before the failure go too, so a partial list is never returned.
        fields.clear();  // as designed: the caller sees an empty list
    }
    return fields;
}

// Creates the structure only and copies no rows. The query must be prepared or open, since a
// Firebird query without a statement has no fields and the CREATE TABLE would have no columns.
bool BlockConnection::CreateTableFromQuery(const std::string& table, ConnectionQuery& query,
                                           bool upperCaseNames) const {
    if (!IsFirebird() || !db_ || !db_->Connected()) return false;
    try {
        const int dialect = db_->ConnectionDialect();
        // Dialect 1 has no quoted identifiers, so names go in upper case there. In dialect 3 a
        // column Total becomes "Total" when quoted and TOTAL when upperCaseNames is set.
        const bool upper = upperCaseNames || dialect == 1;
        std::string sql = "CREATE TABLE " + FormatName(table) + " (\r\n";
        for (int i = 0, n = query.FieldCount(); i < n; ++i) {
            if (i > 0) sql += ",\r\n";
            const std::string name = query.FieldName(i);
            const std::string type =
                query.Kind() == ctODBC ? OdbcColumnType(query.FieldDefinition(i)) : query.ColumnTypeText(i);
            sql += "    " + (upper ? UpperCase(name) : QuoteIdentifier(name)) + " " + type;
        }
        sql += ")";
        ScriptTransaction tr(kWriteParams);
        tr.SetDatabase(db_);
        tr.Start();
        // Field names come from the query in UTF-8, so the finished text is converted to the
        // connection's set before it is sent.
        tr.ExecuteImmediate(Charset().SqlFromUtf8(sql));
        // Firebird carries out the table's creation at commit, so true is returned only after this
        // has succeeded.
        tr.Commit();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace tarnwick::block::data

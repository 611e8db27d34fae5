#pragma once
// One query over a block connection, whichever layer the connection uses: Firebird through
// fbapi (kinds 1 and 2) or ODBC (kind 0). Statements, cursors and dataset fills of the block go
// through it. Parameters are set by 0-based index; a select stands on its first row after
// Open when GoToFirstRecord is on (the default).
#include "tarnwick/block/data/mem_table.h"
#include "tarnwick/block/runtime/value.h"
#include "tarnwick/engine/connection_charset.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tarnwick {
class ScriptDatabase;
class ScriptTransaction;
}  // namespace tarnwick

namespace fbapi {
class Statement;
struct Column;
}  // namespace fbapi

namespace tarnwick::block::data {

class OdbcConnection;

enum ConnectionKind : int { ctODBC = 0, ctInterBase = 1, ctFirebird = 2 };

class ConnectionQuery {
public:
    virtual ~ConnectionQuery() = default;
    virtual int Kind() const = 0;

    void SetSql(std::string sql) {
        Close();
        sql_ = std::move(sql);
    }
    const std::string& Sql() const noexcept { return sql_; }
    // Whether :NAME parameters of the text are recognised (ParamName gives each one's name).
    void SetParamCheck(bool on) noexcept { paramCheck_ = on; }
    void SetGoToFirstRecord(bool on) noexcept { goToFirst_ = on; }

    // Prepares the text (starting the Firebird transaction when it is not active).
    virtual void Prepare() = 0;
    // Executes; prepares first when needed.
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual bool Active() const = 0;
    virtual void Next() = 0;
    virtual bool Eof() const = 0;
    bool IsEmpty() const { return RecordCount() == 0; }
    // Records fetched so far.
    virtual int RecordCount() const = 0;
    virtual std::int64_t RowsAffected() const = 0;

    virtual int FieldCount() const = 0;
    virtual std::string FieldName(int i) const = 0;
    // Without regard to case; -1 when none.
    int FieldIndex(std::string_view name) const;
    virtual bool IsNull(int i) = 0;
    // NULL for NULL; a text blob as its text; exact numbers exact. Texts are UTF-8, taken from the
    // connection's set (over one without a set, from the column's own); a NONE or OCTETS column's
    // bytes pass as they are (ValueCharset).
    virtual Value FieldValue(int i) = 0;
    // Raises when no field has that name.
    Value FieldValueByName(std::string_view name);

    virtual int ParamCount() const = 0;
    virtual std::string ParamName(int i) const = 0;
    // A UTF-8 text goes in the connection's set (the parameter's own over one without a set); a
    // character that set lacks is an error naming it. The statement text goes the same way, and
    // field and parameter names come back in UTF-8.
    virtual void SetParamValue(int i, const Value& v) = 0;

    // The dataset field a column fills, and the SQL type text of the column ("" when the layer has none).
    virtual FieldDef FieldDefinition(int i) const = 0;
    virtual std::string ColumnTypeText(int i) const = 0;
    // The Firebird statement standing on the current row, for readers that take its values
    // without the block's value type; null for other layers and when no row is current.
    virtual const fbapi::Statement* CurrentRow() const { return nullptr; }
    // Whether the result column is NOT NULL; false where the layer does not say.
    virtual bool FieldRequired(int) const { return false; }
    // The character set the connection hands texts in (its lc_ctype), for readers of CurrentRow;
    // "" when the layer has none.
    virtual std::string TextCharset() const { return {}; }
    // The Firebird set a text column's values come in, as the server describes it (OCTETS for
    // columns of no text); -1 where the layer does not say (the connection's set decides,
    // tarnwick/engine/connection_charset.h).
    virtual int FieldCharset(int) const { return -1; }
    // The set FieldValue's texts are in: UTF-8 (-1), or the column's when that is NONE or OCTETS,
    // whose bytes pass unchanged.
    int ValueCharset(int i) const {
        const int c = FieldCharset(i);
        return c == kCharsetNone || c == kCharsetOctets ? c : -1;
    }

protected:
    std::string sql_;
    bool paramCheck_ = true;
    bool goToFirst_ = true;
};

// A query on a Firebird connection's database and transaction (neither owned: the query must not
// outlive the connection; the block frees its cursors before their connection).
std::unique_ptr<ConnectionQuery> NewFirebirdQuery(int kind, ScriptDatabase& database, ScriptTransaction& transaction);
// A query on an ODBC connection (kept alive by it; its statement ends when the connection closes). Forward-only unless bidirectional; cursorType is ODBC's.
std::unique_ptr<ConnectionQuery> NewOdbcQuery(std::shared_ptr<OdbcConnection> connection, bool bidirectional,
                                              int cursorType);


// The dataset field of a Firebird result column, and its SQL type text.
FieldDef FieldDefOf(const fbapi::Column& column);
std::string ColumnTypeTextOf(const fbapi::Column& column, int dialect);
// A Firebird column of the current row as a block value (a text blob read as text).
Value ColumnValueOf(const fbapi::Statement& statement, int column);

}  // namespace tarnwick::block::data

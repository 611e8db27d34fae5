#pragma once
// A prepared statement: prepare, describe, execute, fetch, close.
//
// Parameters are set by index (0-based, one per "?") or by name (":NAME" and
// "?NAME" in the text, see named_params.h; one name may stand at several
// places). Typed setters write straight into the client's buffers and typed
// getters read straight out of them, so a loop of execute/fetch allocates
// nothing per row; set()/value() work with fbapi::Value beside them.
// A value of another type than the parameter's is sent as text and converted
// by the server (e.g. "2024-01-31" into a DATE).
// Client calls take the attachment's lock; one Statement object itself is used
// by one thread at a time.
#include "fbapi/client.h"
#include "fbapi/value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fbapi {

class Database;
class Transaction;
namespace detail {
struct Attachment;
}

enum class StatementType {
    Unknown,
    Select,
    SelectForUpdate,
    SelectableBlock,  // EXECUTE BLOCK with SUSPEND: fetched like a select
    Insert,
    Update,
    Delete,
    Ddl,
    ExecProcedure,    // EXECUTE PROCEDURE or EXECUTE BLOCK without SUSPEND; outputs, if any, as one row
    StartTransaction,
    Commit,
    Rollback,
    SetGenerator,
    Savepoint,
    GetSegment,
    PutSegment,
};

const char* statementTypeName(StatementType type);

enum class FieldType { Char, Varchar, SmallInt, Integer, BigInt, Float, Double, Date, Time, Timestamp, Blob, Array, Boolean, Null };

// A result column or a parameter as the server describes it.
struct Column {
    std::string name;      // field name (empty for expressions)
    std::string alias;     // the name the select list gives it
    std::string relation;  // table or view of the column (empty for expressions)
    std::string owner;
    FieldType type = FieldType::Null;
    short sqlType = 0;     // SQL_* of ibase.h without the null flag
    short subType = 0;     // blob sub type (1 = text); for CHAR/VARCHAR the character set id
    short scale = 0;       // <= 0 for NUMERIC/DECIMAL
    short size = 0;        // bytes in the client buffer (VARCHAR without the length word)
    int charset = 0;       // character set id of text as the connection receives it (0 NONE, 1 OCTETS, 4 UTF8, 52 WIN1251 ...)
    bool nullable = true;

    std::string origin() const;  // "TABLE.COLUMN", or "" for an expression
    bool isText() const;         // CHAR/VARCHAR (not OCTETS) or a text blob
};

// Name of a Firebird 3 character set id ("UTF8", "WIN1251"); "" when unknown.
const char* charsetName(int id);

class Statement {
public:
    explicit Statement(const Database& db);  // allocated, not prepared
    // Prepares sql in tr; rewrites named parameters unless told not to.
    Statement(const Transaction& tr, std::string_view sql, bool namedParams = true);
    ~Statement();
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void prepare(const Transaction& tr, std::string_view sql, bool namedParams = true);
    bool prepared() const;
    const std::string& sql() const;  // as given
    const std::string& preparedSql() const;  // as sent to the server
    StatementType type() const;
    std::string plan() const;

    // Description
    const std::vector<Column>& columns() const;
    const std::vector<Column>& params() const;
    const std::vector<std::string>& paramNames() const;  // per "?" ("" for unnamed)
    int columnIndex(std::string_view aliasOrName) const; // case-insensitive; -1 when absent
    int paramIndex(std::string_view name) const;         // first position of the name; -1 when absent

    // Parameters by index
    void setNull(int i);
    void setBool(int i, bool v);
    void setInt64(int i, std::int64_t v, int scale = 0);  // exact: rescaled to the parameter's scale
    void setDecimal(int i, Decimal v) { setInt64(i, v.value, v.scale); }
    void setDouble(int i, double v);
    void setText(int i, std::string_view v);
    void setBytes(int i, std::string_view v);   // blob content; for an array column its slice bytes
    void setDate(int i, const Date& v);
    void setTime(int i, const Time& v);
    void setTimestamp(int i, const Timestamp& v);
    void set(int i, const Value& v);
    // Parameters by name (every position with that name); unknown name raises.
    void set(std::string_view name, const Value& v);
    void clearParams();  // all NULL

    // Runs the statement in tr. A select opens a cursor; an EXECUTE
    // PROCEDURE with outputs keeps its one row for fetch().
    void execute(const Transaction& tr);
    bool fetch();       // next row; false at the end (the cursor is then closed)
    void close();       // closes an open cursor; harmless when none is open
    bool cursorOpen() const;
    std::int64_t rowsAffected() const;  // inserted+updated+deleted of the last execute

    // Columns of the current row by index
    bool isNull(int c) const;
    bool getBool(int c) const;
    std::int64_t getInt64(int c) const;  // scaled values rounded half away from zero
    Decimal getDecimal(int c) const;
    double getDouble(int c) const;
    std::string_view getTextView(int c) const;  // CHAR/VARCHAR only, valid until the next fetch
    std::string getText(int c) const;           // any type as text, blobs read whole
    std::string getBytes(int c) const;          // blob or text bytes as stored
    Date getDate(int c) const;
    Time getTime(int c) const;
    Timestamp getTimestamp(int c) const;
    Value value(int c) const;                   // any type; blobs read whole, arrays read whole
    // An array column's elements as the bytes of its whole slice (isc_array_get_slice under the
    // column's descriptor); setBytes of an array parameter writes such bytes back. "" for NULL.
    std::string getArraySlice(int c) const;

    std::shared_ptr<detail::Attachment> attachment() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace fbapi

/*
 * Runs SQL for the block through either a Firebird statement in a transaction handed in or an ODBC
 * statement, and turns columns and values into the block's own fields and values. The path is
 * SetSql, Prepare, SetParamValue, Open, then reads and Next until Eof; Open and SetParamValue
 * prepare by themselves when no fitting statement stands. Both query classes track the cursor in
 * open_, eof_ and fetched_, but Firebird values are read from the live statement while ODBC rows
 * are copied first. The free functions at the end map Firebird column descriptions and values.
 */
#include "tarnwick/block/data/connection_query.h"

#include "fbapi/error.h"
#include "fbapi/named_params.h"
#include "fbapi/statement.h"
#include "tarnwick/block/data/odbc.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/utf8.h"
#include "tarnwick/block/runtime/value_firebird.h"
#include "tarnwick/engine/db_helpers.h"
#include "tarnwick/engine/engine_database.h"
#include "tarnwick/engine/text_routines.h"

#include <optional>
#include <vector>

namespace tarnwick::block::data {

// Searches from the left, so of two columns with the same name the first one wins.
int ConnectionQuery::FieldIndex(std::string_view name) const {
    for (int i = 0, n = FieldCount(); i < n; ++i)
        if (utf8::equalNoCase(FieldName(i), name)) return i;
    return -1;
}

Value ConnectionQuery::FieldValueByName(std::string_view name) {
    const int i = FieldIndex(name);
    if (i < 0) throw BlockError(BlockError::Kind::Argument, "Field not found: " + std::string(name));
    return FieldValue(i);
}

namespace {

// The server's texts of an error (a name in "Table unknown") come in the connection's set; the
// block's are UTF-8.
template <class F>
decltype(auto) InBlockTexts(const ConnectionCharset& set, F&& f) {
    try {
        return f();
    } catch (const fbapi::Error& e) {
        // With no set, or with UTF-8, there is nothing to convert and the same exception goes on
        // untouched.
        if (!set.HasSet() || set.IsUtf8()) throw;
        std::vector<std::string> lines;
        for (const std::string& line : e.lines()) lines.push_back(set.ToUtf8OrAsIs(line));
        // Only the texts change: the codes and the SQLSTATE are copied, so a caller that tests
        // them sees the same error.
        throw fbapi::Error(set.ToUtf8OrAsIs(e.what()), e.sqlcode(), e.gdscode(), std::move(lines), e.sqlstate());
    }
}

// Divisor that turns a column's size in bytes into characters; a set not listed here counts one
// byte per character.
int bytesPerChar(int charset) {
    switch (charset) {
    case 3: return 3;  // UNICODE_FSS
    case 4: return 4;  // UTF8
    default: return 1;
    }
}

// The Firebird side. statement_ exists from Prepare until Close, and the column and parameter
// methods depend on it: without it the counts are 0 and a field index raises. The transaction is
// started here when needed but never committed or rolled back, which stays with its owner.
class FirebirdQuery final : public ConnectionQuery {
public:
    FirebirdQuery(int kind, ScriptDatabase& db, ScriptTransaction& tr) : kind_(kind), db_(db), tr_(tr) {}
    int Kind() const override { return kind_; }

    void Prepare() override {
        // Must come before the prepare, which runs in this transaction.
        if (!tr_.Active()) tr_.Start();
        statement_.emplace(db_.Handle());
        std::string sent;
        try {
            sent = Charset().SqlFromUtf8(sql_, db_.Handle().sqlDialect());
        } catch (const CharsetError& e) {
            throw BlockError(BlockError::Kind::Conversion, std::string("The statement's text: ") + e.what());
        }
        InBlockTexts(Charset(), [&] { statement_->prepare(tr_.Handle(), sent, paramCheck_); });
        prepared_ = sql_;
    }
    void Open() override {
        // SetSql closes the query and Close drops the statement, so a new text or an earlier Close
        // both lead to a fresh prepare.
        if (!statement_ || prepared_ != sql_) Prepare();
        // The transaction may have ended since Prepare, for instance by a commit between the two
        // calls.
        if (!tr_.Active()) tr_.Start();
        // A second Open of the same text keeps the prepared statement, so its earlier cursor is
        // closed before it runs again.
        statement_->close();
        InBlockTexts(Charset(), [&] { statement_->execute(tr_.Handle()); });
        open_ = true;
        fetched_ = 0;
        // A statement without result columns, such as an UPDATE, stands at the end at once and is
        // never fetched from.
        const bool rows = !statement_->columns().empty();
        eof_ = !rows;
        // With GoToFirstRecord on, RecordCount is 1 after Open when there are rows and 0 when
        // there are none. With it off the count stays 0 until the first Next, so IsEmpty says
        // nothing about the result before then.
        if (rows && goToFirst_) Next();
    }
    // Drops the whole statement, so FieldCount, ParamCount and RowsAffected fall to 0; read them
    // before closing. RecordCount keeps its last value until the next Open.
    void Close() override {
        if (statement_) statement_->close();
        statement_.reset();  // a later Open prepares again
        open_ = false;
        eof_ = true;
    }
    bool Active() const override { return open_; }
    // Does nothing on a closed query or past the end. Over three rows the count goes 1, 2, 3, and
    // one more call sets eof_ and leaves it at 3.
    void Next() override {
        if (!open_ || eof_) return;
        if (InBlockTexts(Charset(), [&] { return statement_->fetch(); }))
            ++fetched_;
        else
            eof_ = true;
    }
    bool Eof() const override { return eof_; }
    int RecordCount() const override { return fetched_; }
    std::int64_t RowsAffected() const override { return statement_ ? statement_->rowsAffected() : 0; }
    int FieldCount() const override { return statement_ ? static_cast<int>(statement_->columns().size()) : 0; }
    std::string FieldName(int i) const override {
        const fbapi::Column& c = column(i);
        return Charset().ToUtf8OrAsIs(c.alias.empty() ? c.name : c.alias);
    }
    bool IsNull(int i) override {
        // Called only for its check: it raises on a bad index or a missing statement before
        // statement_ is used below.
        column(i);
        return eof_ || statement_->isNull(i);
    }
    Value FieldValue(int i) override {
        const fbapi::Column& c = column(i);
        // The result was empty, so there is no row to read and each valid field is NULL.
        if (eof_ && fetched_ == 0) return Value();
        Value v = ColumnValueOf(*statement_, i);
        // Numbers and dates, and the bytes of NONE or OCTETS columns, leave here unchanged; other
        // column texts go on to be recoded to UTF-8.
        if (v.type() != ValueType::Text || !c.isText() || ValueCharset(i) >= 0) return v;
        return Value::text(Recode(v.asText(), c.charset, kCharsetUtf8, FieldName(i)));
    }
    int ParamCount() const override { return statement_ ? static_cast<int>(statement_->params().size()) : 0; }
    std::string ParamName(int i) const override {
        if (!statement_ || i < 0 || i >= ParamCount()) return {};
        return Charset().ToUtf8OrAsIs(statement_->paramNames()[i]);
    }
    void SetParamValue(int i, const Value& v) override {
        // Testing for the statement is enough here, since SetSql has already dropped the one of an
        // older text.
        if (!statement_) Prepare();
        // The index is checked only for the lookup of the parameter's set; one out of range skips
        // the recoding and goes to the statement as it is.
        if (v.type() == ValueType::Text && i >= 0 && static_cast<std::size_t>(i) < statement_->params().size()) {
            const fbapi::Column& p = statement_->params()[static_cast<std::size_t>(i)];
            // Bytes that are no UTF-8 are no text of the block's (a NONE column's bytes): they go
            // as they stand, and so into a NONE or OCTETS parameter.
            if (p.isText() && p.charset != kCharsetNone && p.charset != kCharsetOctets && IsUtf8(v.asText())) {
                statement_->set(i, ToFirebird(Value::text(Recode(v.asText(), kCharsetUtf8, p.charset, ParamName(i)))));
                return;
            }
        }
        statement_->set(i, ToFirebird(v));
    }
    FieldDef FieldDefinition(int i) const override { return FieldDefOf(column(i)); }
    std::string ColumnTypeText(int i) const override { return ColumnTypeTextOf(column(i), db_.Handle().sqlDialect()); }
    const fbapi::Statement* CurrentRow() const override { return open_ && !eof_ && statement_ ? &*statement_ : nullptr; }
    bool FieldRequired(int i) const override { return !column(i).nullable; }
    std::string TextCharset() const override { return db_.Handle().params().lcCtype; }
    int FieldCharset(int i) const override { return column(i).isText() ? column(i).charset : kCharsetOctets; }

private:
    // Built on first use and kept for the life of the query, hence mutable: const methods such as
    // FieldName need it too.
    const ConnectionCharset& Charset() const {
        if (!set_) {
            try {
                set_ = ConnectionCharset(TextCharset());
            } catch (const CharsetError&) {
                set_ = ConnectionCharset();  // a set we do not know: its texts pass unchanged
            }
        }
        return *set_;
    }
    // A text between UTF-8 (kCharsetUtf8) and a column of the connection, through the connection's rule.
    std::string Recode(const std::string& text, int from, int to, const std::string& name) const {
        // Only the column's side goes through SetOf; the UTF-8 side is fixed. When both come out
        // as the same set the text is returned without a conversion. A failure is reported under
        // the field's or parameter's name.
        try {
            const int a = from == kCharsetUtf8 ? from : Charset().SetOf(from);
            const int b = to == kCharsetUtf8 ? to : Charset().SetOf(to);
            return a == b ? text : RecodeCharset(text, a, b);
        } catch (const CharsetError& e) {
            throw BlockError(BlockError::Kind::Conversion, (name.empty() ? std::string("A value") : name) + ": " + e.what());
        }
    }

    // The common index check of the field methods; callers may use statement_ freely once it has
    // returned.
    const fbapi::Column& column(int i) const {
        if (!statement_ || i < 0 || i >= FieldCount())
            throw BlockError(BlockError::Kind::Argument, "Field index out of range: " + std::to_string(i));
        return statement_->columns()[i];
    }

    int kind_;
    ScriptDatabase& db_;
    ScriptTransaction& tr_;
    std::optional<fbapi::Statement> statement_;
    std::string prepared_;  // the block's text of the prepared statement, before it went to the connection's set
    mutable std::optional<ConnectionCharset> set_;
    // These starting values make Next a no-op and Eof true before the first Open.
    bool open_ = false;
    bool eof_ = true;
    int fetched_ = 0;
};

// The ODBC side. It shares ownership of the connection, and unlike the Firebird class it keeps its
// statement over Close, so the same text can be opened again without a prepare and the columns
// stay known.
class OdbcQuery final : public ConnectionQuery {
public:
    OdbcQuery(std::shared_ptr<OdbcConnection> connection, bool bidirectional, int cursorType)
        : connection_(std::move(connection)), bidirectional_(bidirectional), cursorType_(cursorType) {}
    int Kind() const override { return ctODBC; }

    void Prepare() override {
        statement_.emplace(connection_);
        if (bidirectional_ && cursorType_ > 0) {
            static constexpr SQLULEN kTypes[] = {SQL_CURSOR_FORWARD_ONLY, SQL_CURSOR_STATIC, SQL_CURSOR_KEYSET_DRIVEN,
                                                 SQL_CURSOR_DYNAMIC};
            // Has to precede the prepare, as ODBC refuses a new cursor type on a prepared
            // statement. The mask keeps the index within the four entries: 2 picks keyset-driven,
            // and 5 wraps to 1, static.
            statement_->setCursorType(kTypes[cursorType_ & 3]);
        }
        // :NAME parameters become "?" marks that remember their names, as on Firebird; the
        // driver never sees a name it may not know.
        names_.clear();
        if (paramCheck_) {
            // For "A = :ID AND B = ?" the names are "ID" and "", one for each mark, so ParamName
            // and setParam share the same index.
            fbapi::RewrittenSql rewritten = fbapi::rewriteNamedParams(sql_);
            statement_->prepare(rewritten.sql);
            names_ = std::move(rewritten.names);
        } else {
            // Here names_ stays empty and ParamName gives "" for each index.
            statement_->prepare(sql_);
        }
        prepared_ = sql_;
    }
    void Open() override {
        if (!statement_ || prepared_ != sql_) Prepare();
        statement_->execute();
        open_ = true;
        fetched_ = 0;
        eof_ = statement_->columns().empty();
        if (!eof_ && goToFirst_) Next();
    }
    void Close() override {
        if (statement_) statement_->closeCursor();
        open_ = false;
        eof_ = true;
    }
    bool Active() const override { return open_; }
    void Next() override {
        if (!open_ || eof_) return;
        // Cleared before the fetch, so that once the end is reached FieldValue finds no copy and
        // gives NULL.
        row_.clear();
        if (statement_->fetch()) {
            ++fetched_;
            // Columns are read once per row, so a field can be read again and in any order.
            for (int i = 0, n = FieldCount(); i < n; ++i) row_.push_back(statement_->value(i));
        } else {
            eof_ = true;
        }
    }
    bool Eof() const override { return eof_; }
    int RecordCount() const override { return fetched_; }
    // The statement outlives Close, so open_ is tested to give 0 on a closed query, as on
    // Firebird.
    std::int64_t RowsAffected() const override { return statement_ && open_ ? statement_->rowsAffected() : 0; }
    int FieldCount() const override { return statement_ ? static_cast<int>(statement_->columns().size()) : 0; }
    std::string FieldName(int i) const override { return column(i).name; }
    bool IsNull(int i) override { return FieldValue(i).isNull(); }
    Value FieldValue(int i) override {
        // Raises on a bad index, which would otherwise pass for NULL in the next line.
        column(i);
        return static_cast<std::size_t>(i) < row_.size() ? row_[i] : Value();
    }
    int ParamCount() const override { return statement_ ? statement_->paramCount() : 0; }
    std::string ParamName(int i) const override {
        return i >= 0 && static_cast<std::size_t>(i) < names_.size() ? names_[static_cast<std::size_t>(i)] : std::string();
    }
    void SetParamValue(int i, const Value& v) override {
        // The text is compared too, because Close leaves the old statement standing. Preparing now
        // also means that Open finds a matching text and does not replace the statement that holds
        // the values.
        if (!statement_ || prepared_ != sql_) Prepare();
        statement_->setParam(i, v);
    }
    // Size is filled only for strings; the other kinds leave it 0.
    FieldDef FieldDefinition(int i) const override {
        const OdbcColumn& c = column(i);
        FieldDef f{c.name, FieldKind::String, 0, {}};
        switch (c.sqlType) {
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER: f.kind = FieldKind::Integer; break;
        case SQL_BIGINT: f.kind = FieldKind::LargeInt; break;
        case SQL_BIT: f.kind = FieldKind::Boolean; break;
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE: f.kind = FieldKind::Float; break;
        case SQL_DECIMAL:
        case SQL_NUMERIC: f.kind = FieldKind::Bcd; break;
        case SQL_TYPE_DATE: f.kind = FieldKind::Date; break;
        case SQL_TYPE_TIME: f.kind = FieldKind::Time; break;
        case SQL_TYPE_TIMESTAMP: f.kind = FieldKind::DateTime; break;
        case SQL_LONGVARCHAR:
        case SQL_WLONGVARCHAR: f.kind = FieldKind::Memo; break;
        case SQL_LONGVARBINARY:
        case SQL_VARBINARY:
        case SQL_BINARY: f.kind = FieldKind::Blob; break;
        // Character types, and any type not listed above, become strings of the size the driver
        // gave.
        default: f.size = static_cast<int>(c.size); break;
        }
        return f;
    }
    // Left empty, so CreateTableFromQuery takes the type from FieldDefinition for this layer.
    std::string ColumnTypeText(int) const override { return {}; }

private:
    const OdbcColumn& column(int i) const {
        if (!statement_ || i < 0 || i >= FieldCount())
            throw BlockError(BlockError::Kind::Argument, "Field index out of range: " + std::to_string(i));
        return statement_->columns()[i];
    }

    std::shared_ptr<OdbcConnection> connection_;
    bool bidirectional_;
    int cursorType_;
    std::optional<OdbcStatement> statement_;
    std::string prepared_;
    std::vector<std::string> names_;  // per "?" mark; "" for a plain one
    // Values of the current row by column index; empty before the first fetch.
    std::vector<Value> row_;
    bool open_ = false;
    bool eof_ = true;
    int fetched_ = 0;
};

}  // namespace

std::unique_ptr<ConnectionQuery> NewFirebirdQuery(int kind, ScriptDatabase& database, ScriptTransaction& transaction) {
    return std::make_unique<FirebirdQuery>(kind, database, transaction);
}

std::unique_ptr<ConnectionQuery> NewOdbcQuery(std::shared_ptr<OdbcConnection> connection, bool bidirectional,
                                              int cursorType) {
    return std::make_unique<OdbcQuery>(std::move(connection), bidirectional, cursorType);
}

FieldDef FieldDefOf(const fbapi::Column& c) {
    // The alias wins over the column's own name. A type the switch does not list stays Unknown,
    // with size 0.
    FieldDef f{c.alias.empty() ? c.name : c.alias, FieldKind::Unknown, 0, {}};
    using fbapi::FieldType;
    switch (c.type) {
    case FieldType::Char:
    case FieldType::Varchar:
        f.kind = FieldKind::String;
        // The server gives bytes, the dataset wants characters: VARCHAR(10) in UTF8 comes as 40,
        // and 40 / 4 = 10.
        f.size = c.size / bytesPerChar(c.charset);
        break;
    case FieldType::SmallInt:
    // A negative scale marks a decimal stored as a scaled integer: NUMERIC(9,2) is an Integer with
    // scale -2, so it becomes Bcd.
    case FieldType::Integer: f.kind = c.scale < 0 ? FieldKind::Bcd : FieldKind::Integer; break;
    // A 64-bit integer keeps every digit: a float field would round values past 2^53.
    case FieldType::BigInt: f.kind = c.scale < 0 ? FieldKind::Bcd : FieldKind::LargeInt; break;
    case FieldType::Float:
    // Dialect 1 stores a wide NUMERIC as a double with a negative scale, so the scale decides here
    // as well.
    case FieldType::Double: f.kind = c.scale < 0 ? FieldKind::Bcd : FieldKind::Float; break;
    case FieldType::Time: f.kind = FieldKind::Time; break;
    case FieldType::Date: f.kind = FieldKind::Date; break;
    case FieldType::Timestamp: f.kind = FieldKind::DateTime; break;
    case FieldType::Blob: f.kind = c.subType == 1 ? FieldKind::Memo : FieldKind::Blob; break;
    case FieldType::Boolean: f.kind = FieldKind::Boolean; break;
    default: break;
    }
    return f;
}


std::string ColumnTypeTextOf(const fbapi::Column& c, int dialect) {
    const int fieldType = SQLTypeToFieldType(c.sqlType);
    const bool text = c.type == fbapi::FieldType::Char || c.type == fbapi::FieldType::Varchar;
    // Passed along with the byte size, since the two differ in multi-byte sets; 0 for a column
    // that is no text.
    const int charLength = text ? c.size / bytesPerChar(c.charset) : 0;
    return GetFieldTypeText(fieldType, c.type == fbapi::FieldType::Blob ? c.subType : 0, c.size, true, dialect, 0,
                            charLength, 0, c.scale);
}

// Needs a statement standing on a row and a valid index, neither of which is checked here. Texts
// come in the set the connection delivers; FirebirdQuery::FieldValue does the recoding afterwards.
Value ColumnValueOf(const fbapi::Statement& statement, int column) {
    if (statement.isNull(column)) return Value();
    const fbapi::Column& c = statement.columns()[column];
    // Applies to binary blobs too: their bytes travel in a Text value.
    if (c.type == fbapi::FieldType::Blob) return Value::text(statement.getText(column));
    return FromFirebird(statement.value(column));
}

}  // namespace tarnwick::block::data

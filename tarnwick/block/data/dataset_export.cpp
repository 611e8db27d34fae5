/*
 * Feeds rows to the export writer from either an open query or a block's in-memory table. Both
 * sources describe their columns through ExportFieldOf; the writer then pulls rows with next(),
 * which moves the source by advance() and converts the row by fill(). A query that offers a
 * Firebird statement is read straight from it where the column's type allows, and other values
 * pass through the block's Value. The sources hold references, so the query or dataset must
 * outlive the run.
 */
#include "tarnwick/block/data/dataset_export.h"
#include "tarnwick/block/data/connection_query.h"
#include "tarnwick/block/data/dataset.h"

#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/runtime/datetime.h"
#include "tarnwick/block/runtime/value_firebird.h"
#include "tarnwick/export/export_error.h"
#include "tarnwick/export/export_file.h"
#include "tarnwick/export/prefetch_rows.h"

#include "fbapi/statement.h"

#include <cstdlib>

namespace tarnwick::block::data {

namespace {

namespace ex = tarnwick::exporting;

// Takes the kind from the field definition and refines it by the SQL type text. Without a text, as
// for a dataset filled over ODBC, an integer stays Integer and a Bcd field keeps the default
// precision and scale. The required flag and the charset are left to the callers.
ex::ExportField ExportFieldOf(const FieldDef& d, const std::string& typeText) {
    ex::ExportField f;
    f.name = d.name;
    f.displayLabel = d.displayLabel;
    f.size = d.size;
    f.sqlType = typeText;
    switch (d.kind) {
        case FieldKind::String: f.kind = ex::FieldKind::String; break;
        case FieldKind::Integer:
            // rfind from position 0 can match only at the start of the text, so this is a prefix
            // test.
            f.kind = typeText.rfind("SMALLINT", 0) == 0 ? ex::FieldKind::SmallInt : ex::FieldKind::Integer;
            break;
        case FieldKind::LargeInt: f.kind = ex::FieldKind::LargeInt; break;
        case FieldKind::Boolean: f.kind = ex::FieldKind::Boolean; break;
        case FieldKind::Float: f.kind = ex::FieldKind::Float; break;
        case FieldKind::Bcd: f.kind = ex::FieldKind::Bcd; break;
        case FieldKind::Date: f.kind = ex::FieldKind::Date; break;
        case FieldKind::Time: f.kind = ex::FieldKind::Time; break;
        case FieldKind::DateTime: f.kind = ex::FieldKind::DateTime; break;
        case FieldKind::Blob: f.kind = ex::FieldKind::Blob; break;
        case FieldKind::Memo: f.kind = ex::FieldKind::Memo; break;
        default: f.kind = ex::FieldKind::String; break;
    }
    // NUMERIC(18,4): the precision is the number after the bracket, the scale the one after the comma.
    if (const auto comma = typeText.find(','); comma != std::string::npos && f.kind == ex::FieldKind::Bcd) {
        // In NUMERIC(18,4) the comma is at index 10; atoi starts at the 4 and stops at the closing
        // bracket, giving 4.
        f.scale = std::atoi(typeText.c_str() + comma + 1);
        // A missing bracket gives npos, the largest value, so the test fails and the precision
        // keeps its default.
        if (const auto open = typeText.find('('); open < comma) f.precision = std::atoi(typeText.c_str() + open + 1);
    }
    return f;
}

void FillDateTime(ex::ExportValue& e, double dateTime) {
    const datetime::Date d = datetime::decodeDate(dateTime);
    const datetime::Time t = datetime::decodeTime(dateTime);
    e.kind = ex::ExportValue::Kind::DateTime;
    e.date = {d.year, d.month, d.day};
    // The fourth part counts ten-thousandths of a second: 250 ms become 2500.
    e.time = {t.hour, t.minute, t.second, t.millisecond * 10};
}

// Fills e in place: a text keeps the buffer of the row before.
void FillExportValue(ex::ExportValue& e, const Value& v) {
    using K = ex::ExportValue::Kind;
    // Each case sets the kind and only the members that kind uses. The others still hold what an
    // earlier row left, so a reader must look at the kind first.
    switch (v.type()) {
        case ValueType::Null: e.kind = K::Null; return;
        case ValueType::Boolean: e.kind = K::Boolean; e.boolean = v.asBoolean(); return;
        case ValueType::Int32: e.kind = K::Integer; e.integer = v.asInt32(); return;
        case ValueType::Int64: e.kind = K::Integer; e.integer = v.asInt64(); return;
        case ValueType::Decimal:
            e.kind = K::Exact;
            e.integer = v.asDecimal().units;
            e.scale = v.asDecimal().scale;
            return;
        case ValueType::Double: e.kind = K::Real; e.real = v.asDouble(); return;
        case ValueType::Text: e.kind = K::Text; e.text.assign(v.asText()); return;
        case ValueType::DateTime: FillDateTime(e, v.asDateTime()); return;
        default: e.kind = K::Text; e.text = toText(v); return;
    }
}

// Fills e from a Firebird column of the current row without the block value between: the kinds
// whose block value holds them unchanged, and times by the block's own arithmetic (a double of
// days, then whole milliseconds). False for the rest (FLOAT, blobs, arrays), which take the
// block's conversion so their values stay as the block gives them.
bool FillFromFirebird(ex::ExportValue& e, const fbapi::Statement& st, int c, fbapi::FieldType type) {
    using K = ex::ExportValue::Kind;
    using T = fbapi::FieldType;
    // The type is judged before the null test, so a column of another type returns false with e
    // untouched, even when it is null.
    switch (type) {
        case T::Char:
        case T::Varchar:
        case T::SmallInt:
        case T::Integer:
        case T::BigInt:
        case T::Double:
        case T::Date:
        case T::Time:
        case T::Timestamp:
        case T::Boolean: break;
        default: return false;
    }
    if (st.isNull(c)) {
        e.kind = K::Null;
        return true;
    }
    switch (type) {
        case T::Char:
        case T::Varchar: e.kind = K::Text; e.text.assign(st.getTextView(c)); break;
        case T::SmallInt:
        case T::Integer:
        case T::BigInt: {
            const fbapi::Decimal d = st.getDecimal(c);
            e.kind = d.scale == 0 ? K::Integer : K::Exact;
            e.integer = d.value;
            // The sign of the scale is turned: value 1234 with scale -2 becomes integer 1234 with
            // scale 2, that is 12.34.
            e.scale = -d.scale;
            break;
        }
        case T::Double: e.kind = K::Real; e.real = st.getDouble(c); break;
        case T::Date:
            e.kind = K::DateTime;
            e.date = st.getDate(c);
            // A DATE has no time part; without this, e would keep whatever time it held before.
            e.time = {0, 0, 0, 0};
            break;
        case T::Time: FillDateTime(e, datetime::checked(DateTimeOf(st.getTime(c)))); break;
        case T::Timestamp: FillDateTime(e, datetime::checked(DateTimeOf(st.getTimestamp(c)))); break;
        // Only Boolean gets here, because the first switch has already returned for types it does
        // not list. A type added there needs its own case here, or it would be read as a Boolean.
        default: e.kind = K::Boolean; e.boolean = st.getBool(c); break;
    }
    return true;
}

// Rows of a block source read once, forward: `advance` moves to the first row, then to the next,
// and says whether a row is there.
class BlockRows : public ex::RowSource {
public:
    const std::vector<ex::ExportField>& fields() const override { return fields_; }
    // started_ is set only once a row was found, so on an empty source a further call asks for the
    // first row again. A false return leaves row and the record number as they were.
    bool next(std::vector<ex::ExportValue>& row) override {
        if (!advance(!started_)) return false;
        started_ = true;
        // Elements already there survive the resize, so texts can reuse their buffers when the
        // caller passes the same vector again.
        row.resize(fields_.size());
        fill(row);
        ++recNo_;
        return true;
    }
    // 0 before the first row, then the 1-based number of the row last delivered.
    std::int64_t recNo() const override { return recNo_; }

protected:
    virtual bool advance(bool first) = 0;
    virtual Value valueAt(int field) = 0;
    virtual void fill(std::vector<ex::ExportValue>& row) {
        for (std::size_t i = 0; i < fields_.size(); ++i) FillExportValue(row[i], valueAt(static_cast<int>(i)));
    }
    std::vector<ex::ExportField> fields_;

private:
    bool started_ = false;
    std::int64_t recNo_ = 0;
};

// An open query already stands on its first row.
class QueryRows final : public BlockRows {
public:
    explicit QueryRows(ConnectionQuery& q) : q_(q) {
        for (int i = 0; i < q.FieldCount(); ++i) fields_.push_back(ExportFieldOf(q.FieldDefinition(i), q.ColumnTypeText(i)));
        // ExportFieldOf does not set these two, so they are taken from the query here.
        for (int i = 0; i < q.FieldCount(); ++i) {
            fields_[static_cast<std::size_t>(i)].required = q.FieldRequired(i);
            fields_[static_cast<std::size_t>(i)].charset = q.FieldCharset(i);
        }
    }

private:
    bool advance(bool first) override {
        if (!first) q_.Next();
        return !q_.Eof();
    }
    Value valueAt(int field) override { return q_.FieldValue(field); }
    void fill(std::vector<ex::ExportValue>& row) override {
        const fbapi::Statement* st = q_.CurrentRow();
        // The qualified call runs the base version, which goes through valueAt; a plain fill(row)
        // would call this override again without end.
        if (!st) return BlockRows::fill(row);
        const auto& columns = st->columns();
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            const int c = static_cast<int>(i);
            // One index serves both lists, so the statement's columns must stand in the same order
            // as the query's fields.
            if (!FillFromFirebird(row[i], *st, c, columns[i].type)) FillExportValue(row[i], ColumnValueOf(*st, c));
        }
    }
    ConnectionQuery& q_;
};

// Walks the table with the table's own cursor: first() posts a pending edit or insert, and a full
// read leaves the cursor on the last row with eof set.
class TableRows final : public BlockRows {
public:
    explicit TableRows(BlockDataset& d) : t_(d.Table) {
        for (int i = 0; i < t_.fieldCount(); ++i) {
            const auto u = static_cast<std::size_t>(i);
            // The per-column lists can be shorter than the field list, as ColumnTypes is after an
            // ODBC fill. A missing entry means no type text, not required, and UTF-8.
            fields_.push_back(ExportFieldOf(t_.field(i), u < d.ColumnTypes.size() ? d.ColumnTypes[u] : std::string()));
            fields_.back().required = u < d.ColumnRequired.size() && d.ColumnRequired[u];
            fields_.back().charset = u < d.ColumnCharsets.size() && d.ColumnCharsets[u] >= 0 ? d.ColumnCharsets[u] : kCharsetUtf8;
        }
    }

private:
    bool advance(bool first) override {
        if (first) t_.first();
        else t_.next();
        return !t_.eof();
    }
    Value valueAt(int field) override { return t_.value(field); }
    MemTable& t_;
};

// An ExportError becomes a BlockError with the same text; other exceptions pass unchanged.
void Run(ex::RowSource& rows, const std::string& fileName, const std::string& type, const std::string& options,
         const std::string& charset) {
    try {
        ex::ExportDatasetToFile(rows, fileName, type, options, charset);
    } catch (const ex::ExportError& e) {
        throw BlockError(BlockError::Kind::Operation, e.what());
    }
}

}  // namespace

void ExportQueryToFile(ConnectionQuery& query, const std::string& fileName, const std::string& type,
                       const std::string& options) {
    // Declared before the prefetcher that reads from it, so it is destroyed after it.
    QueryRows rows(query);
    // The query's next rows are fetched while the file takes those before.
    ex::PrefetchRows ahead(rows);
    Run(ahead, fileName, type, options, query.TextCharset());
}

void ExportDatasetToFile(BlockDataset& dataset, const std::string& fileName, const std::string& type,
                         const std::string& options) {
    // Raised before the writer is called. An open table without rows passes, and its first next()
    // returns false.
    if (!dataset.Table.active()) throw BlockError(BlockError::Kind::Operation, "Dataset not active!");
    TableRows rows(dataset);
    // Its texts are UTF-8 and its NONE and OCTETS columns' bytes pass: the rule of a connection
    // without a set whose columns are UTF-8.
    Run(rows, fileName, type, options, "NONE");
}

}  // namespace tarnwick::block::data

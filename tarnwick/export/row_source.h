#pragma once
// What an export reads: the fields of a result (name, kind, SQL type, scale) and its rows of
// values, one pass from the first row to the last. Texts are UTF-8.
#include "fbapi/value.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick::exporting {

enum class FieldKind {
    String,
    SmallInt,
    Integer,
    LargeInt,  // 64-bit integer, kept exact
    Float,
    Bcd,  // exact decimal (NUMERIC, DECIMAL)
    Date,
    Time,
    DateTime,
    Boolean,
    Memo,  // text blob
    Blob,  // binary blob
};

struct ExportField {
    std::string name;
    FieldKind kind = FieldKind::String;
    int size = 0;         // characters of a string field
    int scale = 0;        // decimal places of an exact decimal (positive)
    int precision = 0;    // digits of an exact decimal; 0 when the source does not say
    std::string sqlType;  // "VARCHAR(40)"; empty when the source has none
    std::string displayLabel;
    bool visible = true;
    bool required = false;  // the column is NOT NULL
    int charset = -1;       // Firebird set its texts come in, as the server describes the column; -1: the connection's

    const std::string& displayName() const { return displayLabel.empty() ? name : displayLabel; }
    bool isNumber() const {
        return kind == FieldKind::SmallInt || kind == FieldKind::Integer || kind == FieldKind::LargeInt ||
               kind == FieldKind::Float || kind == FieldKind::Bcd;
    }
    bool isDateTime() const { return kind == FieldKind::Date || kind == FieldKind::Time || kind == FieldKind::DateTime; }
};

struct ExportValue {
    enum class Kind { Null, Boolean, Integer, Exact, Real, Text, DateTime };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::int64_t integer = 0;  // Integer; Exact: units of 10^-scale
    int scale = 0;
    double real = 0;
    std::string text;  // Text (also the bytes of a blob)
    fbapi::Date date;
    fbapi::Time time;

    bool isNull() const { return kind == Kind::Null; }
    static ExportValue null() { return {}; }
    static ExportValue ofBool(bool v) { ExportValue e; e.kind = Kind::Boolean; e.boolean = v; return e; }
    static ExportValue ofInt(std::int64_t v) { ExportValue e; e.kind = Kind::Integer; e.integer = v; return e; }
    static ExportValue ofExact(std::int64_t units, int scale) {
        ExportValue e;
        e.kind = Kind::Exact;
        e.integer = units;
        e.scale = scale;
        return e;
    }
    static ExportValue ofReal(double v) { ExportValue e; e.kind = Kind::Real; e.real = v; return e; }
    static ExportValue ofText(std::string v) { ExportValue e; e.kind = Kind::Text; e.text = std::move(v); return e; }
    static ExportValue ofDateTime(fbapi::Date d, fbapi::Time t) {
        ExportValue e;
        e.kind = Kind::DateTime;
        e.date = d;
        e.time = t;
        return e;
    }
};

// A forward-only source of rows. `next` fills the row (one value per field) and returns false
// after the last row; `recNo` is the 1-based number of the row last read.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual const std::vector<ExportField>& fields() const = 0;
    virtual bool next(std::vector<ExportValue>& row) = 0;
    virtual std::int64_t recNo() const = 0;
};

// Rows held in memory (tests, small tables).
class VectorRowSource final : public RowSource {
public:
    VectorRowSource(std::vector<ExportField> fields, std::vector<std::vector<ExportValue>> rows)
        : fields_(std::move(fields)), rows_(std::move(rows)) {}
    const std::vector<ExportField>& fields() const override { return fields_; }
    bool next(std::vector<ExportValue>& row) override {
        if (pos_ >= rows_.size()) return false;
        row = rows_[pos_++];
        return true;
    }
    std::int64_t recNo() const override { return static_cast<std::int64_t>(pos_); }

private:
    std::vector<ExportField> fields_;
    std::vector<std::vector<ExportValue>> rows_;
    std::size_t pos_ = 0;
};

}  // namespace tarnwick::exporting

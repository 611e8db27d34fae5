#pragma once
// The SQL text of one data value in a generated INSERT: exact and replayable.
// Scaled integers digit for digit, floating values as the shortest text that reads
// back the same, times with the ten-thousandths Firebird keeps, binary texts as X'..'.
#include "fbapi/value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fbapi {
class Statement;
}

namespace tarnwick {

// How a data column's values are written (the kind numbers are the extractor's own).
enum class DataValueKind : std::uint8_t {
    Integer = 0,    // SMALLINT, INTEGER, BIGINT without scale
    Floating = 1,   // FLOAT, DOUBLE PRECISION
    Text = 2,       // CHAR, VARCHAR
    Date = 3,
    Time = 4,
    Timestamp = 5,
    Scaled = 6,     // NUMERIC / DECIMAL
    Blob = 7,       // blobs and arrays: a side-file reference
    Boolean = 8,
};

// The kind of a column by RDB$FIELD_TYPE, its scale and dimensions; nullopt for
// types that are not extracted.
std::optional<DataValueKind> DataValueKindOf(int fieldType, int scale, int dimensions);

struct ValueTextOptions {
    std::string dateFormat;       // DATE values by this mask when not empty
    std::string dateTimeFormat;   // TIMESTAMP values by this mask when not empty
    bool trimTrailing = false;    // trailing blanks of texts cut
};

// Exact text forms (no quotes): 12.50, 1.7976931348623157e+308, 5-MAR-2008, 07:08:09.1234.
std::string ExactFloatText(double v, bool singlePrecision);
std::string SqlDateText(const fbapi::Date& d);                 // 5-MAR-2008 (four year digits)
std::string SqlTimeText(const fbapi::Time& t);                 // 07:08:09.1234
std::string SqlTimestampText(const fbapi::Timestamp& ts);      // 5-MAR-2008 07:08:09.1234
std::string OctetsLiteral(std::string_view bytes);             // X'00FF'

// The value of column c of the current row as it stands in an INSERT ("NULL" for NULL).
// Blob and array columns are not handled here (they go to a blob side file).
std::string SqlValueText(const fbapi::Statement& q, int c, const ValueTextOptions& options = {});

// The same for a value held apart from its statement; binary values are written as X'..'.
// singlePrecision: the value came from a FLOAT column.
std::string SqlValueText(const fbapi::Value& v, const ValueTextOptions& options = {},
                         bool singlePrecision = false);

}  // namespace tarnwick

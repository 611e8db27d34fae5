// Value texts of generated INSERT statements.
#include "tarnwick/extract/value_text.h"

#include "tarnwick/engine/date_format.h"
#include "tarnwick/engine/format_identifier.h"

#include "fbapi/statement.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tarnwick {

namespace {

std::string Two(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

std::optional<DataValueKind> DataValueKindOf(int fieldType, int scale, int dimensions) {
    // Dimensions come first: an array column carries the field type of its elements, so an INTEGER
    // array would otherwise be taken for a plain number.
    if (dimensions > 0) return DataValueKind::Blob;
    switch (fieldType) {
        // A negative scale marks a decimal stored as an integer: 1250 with scale -2 is 12.50 and
        // becomes Scaled. The floating types below ignore the scale.
        case 7: return scale < 0 ? DataValueKind::Scaled : DataValueKind::Integer;
        case 8:
        case 16: return scale < 0 ? DataValueKind::Scaled : DataValueKind::Integer;
        case 10:
        case 11:
        case 27: return DataValueKind::Floating;
        case 14:
        case 37: return DataValueKind::Text;
        case 12: return DataValueKind::Date;
        case 13: return DataValueKind::Time;
        case 35: return DataValueKind::Timestamp;
        case 261: return DataValueKind::Blob;
        case 23: return DataValueKind::Boolean;
        default: return std::nullopt;
    }
}

std::string ExactFloatText(double v, bool singlePrecision) {
    if (v != 0 && std::fabs(v) < 1e-280 && std::isfinite(v)) {
        // The server's literal reader fails below about 1e-300 (less with many digits): the exact value as an
        // integer times a power of two, both of which it computes without rounding.
        int exponent = 0;
        const double mantissa = std::frexp(v, &exponent);
        // frexp leaves a mantissa of 0.5 up to 1 in size, so 53 more bits make it a whole number
        // without loss; the sign stays in m.
        auto m = static_cast<long long>(std::ldexp(mantissa, 53));
        exponent -= 53;
        // POWER must not be asked for less than 2 to the -1074, the smallest double, or it would
        // yield 0. That smallest value starts as 2^52 and -1126; 52 halvings give (1 * POWER(2e0,
        // -1074)).
        while (exponent < -1074 && m % 2 == 0) {
            m /= 2;
            ++exponent;
        }
        std::string text(1, '(');
        text += std::to_string(m);
        text += " * POWER(2e0, ";
        text += std::to_string(exponent);
        text += "))";
        return text;
    }
    char b[64];
    // The cast back to float gives the shortest digits for a float: 0.1 from a FLOAT column prints
    // as 0.1, while its double value would print as 0.10000000149011612.
    auto r = singlePrecision ? std::to_chars(b, b + sizeof b, static_cast<float>(v))
                             : std::to_chars(b, b + sizeof b, v);
    std::string text(b, r.ptr);
    // The server reads "1e+20" as a number, but "inf" and "nan" are no literals.
    if (text.find_first_of("in") != std::string::npos) return "NULL";
    return text;
}

std::string SqlDateText(const fbapi::Date& d) {
    static const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                   "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    char year[16];
    // Four digits at least: a short year would pass through the server's century window.
    std::snprintf(year, sizeof year, "%04d", d.year);
    // A month outside 1 to 12 takes index 0, which keeps the lookup inside the table.
    const int m = d.month >= 1 && d.month <= 12 ? d.month - 1 : 0;
    return std::to_string(d.day) + "-" + months[m] + "-" + year;
}

std::string SqlTimeText(const fbapi::Time& t) {
    char f[8];
    // The fraction counts ten-thousandths, so its leading zeros matter: 5 is .0005, not .5.
    std::snprintf(f, sizeof f, ".%04d", t.fraction);
    return Two(t.hour) + ":" + Two(t.minute) + ":" + Two(t.second) + f;
}

std::string SqlTimestampText(const fbapi::Timestamp& ts) { return SqlDateText(ts.date) + " " + SqlTimeText(ts.time); }

std::string OctetsLiteral(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string r = "X'";
    r.reserve(bytes.size() * 2 + 3);
    // The byte must be unsigned: where char is signed, one from 80 hex up would shift to a
    // negative index. FF gives digits[15] twice, and no bytes give X''.
    for (unsigned char c : bytes) {
        r += digits[c >> 4];
        r += digits[c & 15];
    }
    return r + "'";
}

std::string SqlValueText(const fbapi::Value& v, const ValueTextOptions& options, bool singlePrecision) {
    using K = fbapi::Value::Kind;
    switch (v.kind()) {
        case K::Null: return "NULL";
        case K::Bool: return v.asBool() ? "TRUE" : "FALSE";
        case K::Int: return v.asDecimal().toString();
        case K::Double: return ExactFloatText(v.asDouble(), singlePrecision);
        case K::Text: return SqlStringLiteral(v.bytesRef(), false, options.trimTrailing);
        case K::Bytes: return OctetsLiteral(v.bytesRef());
        case K::Date:
            // A DATE has no time of day, so the mask gets a default one.
            if (!options.dateFormat.empty()) return Quoted(FormatDateTime(options.dateFormat, v.asDate(), {}));
            return Quoted(SqlDateText(v.asDate()));
        case K::Time: return Quoted(SqlTimeText(v.asTime()));
        case K::Timestamp: {
            const auto ts = v.asTimestamp();
            if (!options.dateTimeFormat.empty()) return Quoted(FormatDateTime(options.dateTimeFormat, ts.date, ts.time));
            return Quoted(SqlTimestampText(ts));
        }
        case K::Array: return "NULL";
    }
    return "NULL";
}

std::string SqlValueText(const fbapi::Statement& q, int c, const ValueTextOptions& options) {
    if (q.isNull(c)) return "NULL";
    const auto& col = q.columns()[static_cast<std::size_t>(c)];
    switch (col.type) {
        // A Value holds both floating types as Double, so the column type is asked here; otherwise
        // a FLOAT would be written with the digits of a double.
        case fbapi::FieldType::Float: return ExactFloatText(q.getDouble(c), true);
        case fbapi::FieldType::Double: return ExactFloatText(q.getDouble(c), false);
        case fbapi::FieldType::Char:
        case fbapi::FieldType::Varchar:
            // Texts of charset 1 are written byte for byte in hex, so trimTrailing does not touch
            // them.
            if (col.charset == 1) return OctetsLiteral(q.getTextView(c));
            return SqlStringLiteral(q.getTextView(c), false, options.trimTrailing);
        default: return SqlValueText(q.value(c), options, false);
    }
}

}  // namespace tarnwick

#include "tarnwick/block/runtime/convert.h"

#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/datetime.h"
#include "tarnwick/block/runtime/number_text.h"
#include "tarnwick/block/utf8.h"

#include <cmath>
#include <limits>

namespace tarnwick::block {

// A text is quoted in the message; other values are named by type only, which also works for NULL
// and arrays, as they have no text form.
void throwConversion(const Value& v, const char* target) {
    if (v.type() == ValueType::Text) {
        throw BlockError(BlockError::Kind::Conversion,
                         "'" + v.asText() + "' is not a valid " + target + " value");
    }
    throw BlockError(BlockError::Kind::Conversion, std::string("Could not convert variant of type (") +
                                                       typeName(v.type()) + ") into type (" + target + ")");
}

namespace {

[[noreturn]] void throwOverflow(const std::string& what, const char* target) {
    throw BlockError(BlockError::Kind::Overflow, "Arithmetic overflow: " + what + " does not fit " + target);
}

std::int64_t roundToInt64(double d, const Value& v) {
    // NaN has to go first: it passes both range comparisons below, and casting it to an integer is
    // undefined.
    if (std::isnan(d)) throwConversion(v, "Integer");
    const double r = std::round(d);  // half away from zero
    // The bounds differ because -2^63 fits an int64 while 2^63 does not, and the largest int64 has
    // no exact double: it would round up to 2^63.
    if (r < -9223372036854775808.0 || r >= 9223372036854775808.0) throwOverflow(numtext::general(d), "BIGINT");
    return static_cast<std::int64_t>(r);
}

}  // namespace

Value numberFromText(const std::string& text) {
    // Integer first, so "12" stays a whole number and only texts such as "12.5" become a Double.
    if (auto i = numtext::parseInteger(text)) return Value::integer(*i);
    if (auto d = numtext::parseDouble(text)) return Value::real(*d);
    throwConversion(Value::text(text), "number");
}

std::string toText(const Value& v) {
    switch (v.type()) {
    case ValueType::Boolean: return v.asBoolean() ? "True" : "False";
    case ValueType::Int32: return std::to_string(v.asInt32());
    case ValueType::Int64: return std::to_string(v.asInt64());
    case ValueType::Decimal: return v.asDecimal().toText();
    case ValueType::Double: return numtext::general(v.asDouble());
    case ValueType::Text: return v.asText();
    case ValueType::DateTime: return datetime::formatDateTime(v.asDateTime());
    case ValueType::Null:
    case ValueType::Array: break;
    }
    throwConversion(v, "String");
}

std::int64_t toInt64(const Value& v) {
    switch (v.type()) {
    case ValueType::Boolean: return v.asBoolean() ? 1 : 0;
    case ValueType::Int32: return v.asInt32();
    case ValueType::Int64: return v.asInt64();
    case ValueType::Decimal: return v.asDecimal().rounded();
    case ValueType::Double: return roundToInt64(v.asDouble(), v);
    case ValueType::DateTime: return roundToInt64(v.asDateTime(), v);
    case ValueType::Text: {
        // Trying the integer first keeps every digit: 9007199254740993 would turn into
        // 9007199254740992 as a double. A fraction takes the second path, so "2.5" gives 3.
        if (auto i = numtext::parseInteger(v.asText())) return *i;
        if (auto d = numtext::parseDouble(v.asText())) return roundToInt64(*d, v);
        throwConversion(v, "integer");
    }
    case ValueType::Null:
    case ValueType::Array: break;
    }
    throwConversion(v, "Integer");
}

std::int32_t toInt32(const Value& v) {
    if (v.type() == ValueType::Int32) return v.asInt32();
    const std::int64_t i = toInt64(v);
    // Checked after rounding: 2147483647.4 still fits, 2147483647.5 rounds to 2147483648 and
    // overflows.
    if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max())
        throwOverflow(std::to_string(i), "INTEGER");
    return static_cast<std::int32_t>(i);
}

double toDouble(const Value& v) {
    switch (v.type()) {
    case ValueType::Boolean: return v.asBoolean() ? 1 : 0;
    case ValueType::Int32: return v.asInt32();
    case ValueType::Int64: return static_cast<double>(v.asInt64());
    case ValueType::Decimal: return v.asDecimal().toDouble();
    case ValueType::Double: return v.asDouble();
    case ValueType::DateTime: return v.asDateTime();
    case ValueType::Text:
        if (auto d = numtext::parseDouble(v.asText())) return *d;
        if (auto i = numtext::parseInteger(v.asText())) return static_cast<double>(*i);
        throwConversion(v, "floating point");
    case ValueType::Null:
    case ValueType::Array: break;
    }
    throwConversion(v, "Double");
}

bool toBoolean(const Value& v) {
    switch (v.type()) {
    case ValueType::Boolean: return v.asBoolean();
    case ValueType::Int32: return v.asInt32() != 0;
    case ValueType::Int64: return v.asInt64() != 0;
    case ValueType::Decimal: return v.asDecimal().units != 0;
    case ValueType::Double: return v.asDouble() != 0;
    case ValueType::DateTime: return v.asDateTime() != 0;
    case ValueType::Text: {
        // Surrounding blanks and letter case do not matter. Any other text must be a number, and
        // zero is false, so "0.0" gives false.
        const std::string_view t = numtext::trimmed(v.asText());
        if (utf8::equalNoCase(t, "true")) return true;
        if (utf8::equalNoCase(t, "false")) return false;
        if (auto d = numtext::parseDouble(t)) return *d != 0;
        throwConversion(v, "boolean");
    }
    case ValueType::Null:
    case ValueType::Array: break;
    }
    throwConversion(v, "Boolean");
}

double toDateTime(const Value& v) {
    switch (v.type()) {
    case ValueType::DateTime: return v.asDateTime();
    case ValueType::Text:
        // A date or time text wins over a number. "2.5" is neither, so it is read as days since
        // 1899-12-30: noon on 1900-01-01.
        if (auto d = datetime::parse(v.asText())) return *d;
        if (auto d = numtext::parseDouble(v.asText())) return *d;
        throwConversion(v, "date and time");
    case ValueType::Null:
    case ValueType::Array:
        throwConversion(v, "Date");
    default:
        // Numbers count as days too. No range is checked here; datetime.cpp does that when it
        // splits the value.
        return toDouble(v);
    }
}

Decimal toDecimal(const Value& v) {
    switch (v.type()) {
    case ValueType::Decimal: return v.asDecimal();
    case ValueType::Int32:
    case ValueType::Int64:
    case ValueType::Boolean: return Decimal{toInt64(v), 0};
    case ValueType::Text:
        if (auto d = Decimal::parse(numtext::trimmed(v.asText()))) return *d;
        break;
    default: break;
    }
    const double d = toDouble(v);
    // The shortest text that reads back as d is the decimal the writer of the number meant.
    for (int prec = 15; prec <= 17; ++prec) {
        const std::string t = numtext::general(d, prec);
        // A failed parse also counts as unequal and moves on to more digits. At 17 the test is
        // skipped, since 17 significant digits always identify a double. For 0.1, 15 digits
        // already read back.
        if (prec < 17 && numtext::parseDouble(t) != d) continue;
        if (t.find('E') == std::string::npos)
            if (auto dec = Decimal::parse(t)) return *dec;
        break;
    }
    // Reached when the shortest text has an exponent or does not parse as a Decimal; the fixed
    // form has no exponent.
    const std::string f = numtext::fixed(d, Decimal::kMaxScale);
    if (auto dec = Decimal::parse(f)) {
        // Drop the zeros the fixed form adds.
        Decimal r = *dec;
        // 2500 with scale 4 becomes 25 with scale 2. Zero also ends here, because the scale stops
        // at 0.
        while (r.scale > 0 && r.units % 10 == 0) {
            r.units /= 10;
            --r.scale;
        }
        return r;
    }
    throwOverflow(numtext::general(d), "DECIMAL");
}

std::string displayText(const Value& v) {
    // NULL and arrays are caught first because toText would raise for them.
    if (v.isNull()) return "NULL";
    if (v.type() == ValueType::Array) return "(array)";
    return toText(v);
}

}  // namespace tarnwick::block

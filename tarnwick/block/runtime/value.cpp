/*
 * Builds the kinds of Value that need more than storing a number, and tests two values for exact
 * sameness. A value's kind is the index of the filled variant alternative, so the indices used
 * here must match the order of ValueType and Storage. Arrays are put behind a shared pointer to
 * const, which lets copies of a Value share one array.
 */
#include "tarnwick/block/runtime/value.h"

#include "tarnwick/block/runtime/datetime.h"

#include <limits>

namespace tarnwick::block {

// Int32 is chosen whenever it fits: 2147483647 stays Int32 and 2147483648 becomes Int64.
Value Value::integer(std::int64_t v) {
    if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
        return int32(static_cast<std::int32_t>(v));
    return int64(v);
}

Value Value::dateTime(double days) {
    // The range check runs before anything is stored, so a DateTime built here is within range.
    return Value(Storage(std::in_place_index<7>, DateTime{datetime::checked(days)}));
}

Value Value::array(ArrayValue v) {
    return Value(Storage(std::in_place_index<8>, std::make_shared<const ArrayValue>(std::move(v))));
}

bool Value::isNumber() const noexcept {
    switch (type()) {
    case ValueType::Int32:
    case ValueType::Int64:
    case ValueType::Decimal:
    case ValueType::Double:
        return true;
    default:
        return false;
    }
}

// Kinds are compared first, which makes the raw accessors below valid for both sides.
bool Value::identical(const Value& other) const {
    if (type() != other.type()) return false;
    switch (type()) {
    case ValueType::Null: return true;
    case ValueType::Boolean: return asBoolean() == other.asBoolean();
    case ValueType::Int32: return asInt32() == other.asInt32();
    case ValueType::Int64: return asInt64() == other.asInt64();
    // Scale counts, so 1.0 (10 units, scale 1) and 1.00 (100 units, scale 2) are not identical.
    case ValueType::Decimal: return asDecimal().units == other.asDecimal().units && asDecimal().scale == other.asDecimal().scale;
    // Plain floating-point equality: a NaN isn't identical even to itself.
    case ValueType::Double: return asDouble() == other.asDouble();
    case ValueType::Text: return asText() == other.asText();
    case ValueType::DateTime: return asDateTime() == other.asDateTime();
    case ValueType::Array: {
        const ArrayValue& a = asArray();
        const ArrayValue& b = other.asArray();
        if (a.items.size() != b.items.size() || a.names != b.names) return false;
        // Goes down into nested arrays; sizes were compared above, so the index is valid in both.
        for (std::size_t i = 0; i < a.items.size(); ++i)
            if (!a.items[i].identical(b.items[i])) return false;
        return true;
    }
    }
    return false;
}

const char* typeName(ValueType type) {
    switch (type) {
    case ValueType::Null: return "Null";
    case ValueType::Boolean: return "Boolean";
    case ValueType::Int32: return "Integer";
    case ValueType::Int64: return "Int64";
    case ValueType::Decimal: return "Decimal";
    case ValueType::Double: return "Double";
    case ValueType::Text: return "String";
    case ValueType::DateTime: return "Date";
    case ValueType::Array: return "Array";
    }
    return "Unknown";
}

}  // namespace tarnwick::block

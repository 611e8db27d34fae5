#pragma once
// The one value type of the block language: what variables hold, expressions compute and built-in
// functions take and give. Copies are cheap for every kind but long texts; arrays are shared and
// never changed once built.
#include "tarnwick/block/runtime/decimal.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tarnwick::block {

// The order is the order of the alternatives in Value's storage.
enum class ValueType : std::uint8_t { Null, Boolean, Int32, Int64, Decimal, Double, Text, DateTime, Array };

// Days since 1899-12-30, the fraction of a day being the time of day (local time).
struct DateTime {
    double days = 0;
};

class Value;

// An array value (of uvac_Array, uvac_Explode): elements by 0-based index, some of them also named.
// Assigning one to a variable makes its elements and names the variable's.
struct ArrayValue {
    std::vector<Value> items;
    std::vector<std::pair<std::string, std::size_t>> names;  // name -> index
};

class Value {
public:
    Value() = default;

    static Value boolean(bool v) { return Value(Storage(std::in_place_index<1>, v)); }
    static Value int32(std::int32_t v) { return Value(Storage(std::in_place_index<2>, v)); }
    static Value int64(std::int64_t v) { return Value(Storage(std::in_place_index<3>, v)); }
    // The smallest integer kind that holds v: Int32 when it fits, else Int64.
    static Value integer(std::int64_t v);
    static Value decimal(Decimal v) { return Value(Storage(std::in_place_index<4>, v)); }
    static Value real(double v) { return Value(Storage(std::in_place_index<5>, v)); }
    static Value text(std::string v) { return Value(Storage(std::in_place_index<6>, std::move(v))); }
    // A BlockError (Overflow) when the date-time is outside 0001-01-01 .. 9999-12-31.
    static Value dateTime(double days);
    static Value array(ArrayValue v);

    ValueType type() const noexcept { return static_cast<ValueType>(v_.index()); }
    bool isNull() const noexcept { return v_.index() == 0; }
    bool isInteger() const noexcept { return type() == ValueType::Int32 || type() == ValueType::Int64; }
    // Int32, Int64, Decimal and Double.
    bool isNumber() const noexcept;

    // Raw access: the value must be of that kind. Conversions are in convert.h.
    bool asBoolean() const { return std::get<1>(v_); }
    std::int32_t asInt32() const { return std::get<2>(v_); }
    std::int64_t asInt64() const { return std::get<3>(v_); }
    const Decimal& asDecimal() const { return std::get<4>(v_); }
    double asDouble() const { return std::get<5>(v_); }
    const std::string& asText() const { return std::get<6>(v_); }
    // Moves a text out (the value must be a text), so it can grow in place.
    std::string releaseText() && { return std::move(std::get<6>(v_)); }
    double asDateTime() const { return std::get<7>(v_).days; }
    const ArrayValue& asArray() const { return *std::get<8>(v_); }

    // Same kind and same contents (not the language's comparison: 1 and 1.0 differ here).
    bool identical(const Value& other) const;

private:
    using Storage = std::variant<std::monostate, bool, std::int32_t, std::int64_t, Decimal, double, std::string,
                                 DateTime, std::shared_ptr<const ArrayValue>>;
    explicit Value(Storage v) : v_(std::move(v)) {}

    Storage v_;
};

// The name of a value kind as messages show it.
const char* typeName(ValueType type);

}  // namespace tarnwick::block

#pragma once
// The run-time side of a block variable: its value, its elements by 0-based index (every variable can
// serve as an array), text keys that name elements (so it also serves as a record), and assignment
// with conversion to the declared type. The parsed variable (TVar) is one of these plus its
// declaration data.
//
// Element 0 is the value itself: storing element 0 stores the value and reading element 0 of a
// variable without elements reads the value.
#include "tarnwick/block/runtime/value.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarnwick::block {

// Declared type codes of block variables (the server's field type numbers and two of the block's own).
namespace declared_type {
constexpr std::int32_t Variant = 1;
constexpr std::int32_t SmallInt = 7;
constexpr std::int32_t Integer = 8;
constexpr std::int32_t Float = 10;
constexpr std::int32_t FloatRule = 11;
constexpr std::int32_t Date = 12;
constexpr std::int32_t Time = 13;
constexpr std::int32_t Char = 14;
constexpr std::int32_t BigInt = 16;
constexpr std::int32_t Boolean = 17;
constexpr std::int32_t DoublePrecision = 27;
constexpr std::int32_t Timestamp = 35;
constexpr std::int32_t VarChar = 37;
constexpr std::int32_t Blob = 261;
constexpr std::int32_t Dataset = 1000;
constexpr std::int32_t Enum = 1002;
}  // namespace declared_type

class VarValue {
public:
    // The most elements a variable may have; a larger index is an error, not an attempt to allocate it.
    static constexpr std::size_t kMaxElements = std::size_t{1} << 24;

    // Declaration data that conversions read; the parser fills them.
    std::string Name;
    std::int32_t DeclaredType = declared_type::Variant;
    std::int32_t DeclaredLength = 0;  // characters of CHAR and VARCHAR; 0 means no limit
    std::int32_t Scale = 0;           // digits after the point of NUMERIC and DECIMAL (either sign)
    std::vector<std::string> EnumValues;
    // Set by every assignment (a nested block's statement clears it).
    bool Changed = true;

    const Value& value() const noexcept { return value_; }
    // Stores v unchanged as the value (and element 0).
    void setValue(Value v);
    // The assignment of statements: an array value becomes the elements (and names) of the variable;
    // any other value is converted to the declared type (see convertToDeclared) and stored.
    void assign(const Value& v);
    // The declared type's form of v: SMALLINT and INTEGER must fit 16 and 32 bits (Overflow otherwise),
    // BIGINT is a 64-bit integer (an exact decimal with a scale), FLOAT and DOUBLE PRECISION doubles,
    // DATE, TIME and TIMESTAMP date-times (texts read as such), CHAR and VARCHAR texts cut to
    // DeclaredLength characters, BLOB texts, BOOLEAN booleans, ENUM an index into EnumValues.
    // NULL stays NULL; VARIANT and other types keep v as it is.
    Value convertToDeclared(const Value& v) const;

    std::size_t slotCount() const noexcept { return slots_; }
    // The slot count, but 1 when it is 0 or 1.
    std::size_t elementLength() const noexcept { return slots_ > 1 ? slots_ : 1; }

    // Beyond the last slot index 0 reads the value and any other index NULL. A negative index is an error.
    Value getElementAt(std::int64_t index) const;
    const Value* elementAt(std::size_t index) const;  // nullptr beyond the slots
    void setElementAt(std::int64_t index, Value v);

    // A number, or a text that is a decimal integer, selects an index; another text is a key.
    Value getElement(const Value& key) const;
    // A new key appends an element (at index 1 or later, never over the value) and records the key.
    // Keys of other types are ignored.
    void setElement(const Value& key, Value v);

    // Stores v at index elementLength() and names that index with key.
    void addNamedElement(const std::string& key, Value v);
    void addElementKey(const std::string& key, std::size_t index);
    // The index a key names; -1 when none does. Keys compare without regard to letter case.
    std::int64_t keyIndex(std::string_view key) const;
    // The keys in the order they were recorded, each with its index.
    const std::vector<std::pair<std::string, std::size_t>>& elementKeys() const noexcept { return keys_; }

    // Frees every element and key; the value becomes NULL unless keepValue.
    void clearElements(bool keepValue = false);
    // Grows with NULL slots or cuts slots (and the keys naming them) to count. A count that is no
    // integer or is negative changes nothing. Gives the slot count afterwards.
    std::size_t setElementCount(const Value& count);
    // n > 0: the last slot moves to the front n times; n < 0: the first moves to the end |n| times.
    // Keys stay with their positions.
    void rotateElements(std::int64_t n);

private:
    Value& slot(std::size_t index) { return index == 0 ? value_ : rest_[index - 1]; }
    void resize(std::size_t count);
    void rebuildKeyIndex();

    Value value_;
    std::vector<Value> rest_;  // slots 1 and above
    std::size_t slots_ = 0;
    std::vector<std::pair<std::string, std::size_t>> keys_;
    std::unordered_map<std::string, std::size_t> keyIndex_;  // upper-cased key -> position in keys_
};

// The variable as one value: an array of its elements and names when it has two or more, else its
// value; assigning it elsewhere copies them all.
Value WholeValue(const VarValue& var);

}  // namespace tarnwick::block

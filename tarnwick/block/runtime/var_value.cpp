/*
 * Keeps a variable's value and its array elements as one sequence of slots: slot 0 is value_, slot
 * n is rest_[n - 1], and slots_ tells how many exist. A statement's assignment enters through
 * assign, which converts a single value to the declared type or replaces all elements with those
 * of an array. Writes to one element go through setElementAt and store the value unconverted. A
 * text key is resolved in two steps: keyIndex_ gives a position in keys_, and the entry there
 * gives the slot. Removing entries from keys_ therefore requires rebuilding keyIndex_.
 */
#include "tarnwick/block/runtime/var_value.h"

#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/runtime/datetime.h"
#include "tarnwick/block/runtime/number_text.h"
#include "tarnwick/block/utf8.h"

#include <algorithm>
#include <cstdlib>

namespace tarnwick::block {

namespace {

[[noreturn]] void indexError(std::int64_t index) {
    throw BlockError(BlockError::Kind::Argument, "List index out of bounds (" + std::to_string(index) + ")");
}

[[noreturn]] void overflow(const Value& v, const char* type) {
    throw BlockError(BlockError::Kind::Overflow,
                     "Arithmetic overflow: " + displayText(v) + " does not fit " + type);
}

// An integer type with a scale holds an exact decimal whose units must fit the type's bits.
Value scaledInteger(const Value& v, int scale, std::int64_t min, std::int64_t max, const char* type) {
    // The limits apply to the units, not to the number itself: at scale 2, 327.67 has 32767 units
    // and fits SMALLINT, while 327.68 has 32768 and overflows. An empty result of rescaled is
    // reported as an overflow too.
    const auto d = toDecimal(v).rescaled(scale);
    if (!d || d->units < min || d->units > max) overflow(v, type);
    return Value::decimal(*d);
}

Value checkedInteger(const Value& v, std::int64_t min, std::int64_t max, const char* type) {
    std::int64_t i;
    try {
        i = toInt64(v);
    } catch (const BlockError& e) {
        // An overflow inside toInt64 is reported again under the declared type's name; other
        // errors, such as a text that is no number, pass through unchanged.
        if (e.kind() == BlockError::Kind::Overflow) overflow(v, type);
        throw;
    }
    if (i < min || i > max) overflow(v, type);
    return Value::integer(i);
}

// timeOnly only picks the wording of the error; the resulting value is the same for DATE, TIME and
// TIMESTAMP.
Value dateTimeOf(const Value& v, bool timeOnly) {
    if (v.type() == ValueType::Text) {
        if (auto d = datetime::parse(v.asText())) return Value::dateTime(*d);
        throwConversion(v, timeOnly ? "time" : "date and time");
    }
    return Value::dateTime(toDateTime(v));
}

std::string upperKey(std::string_view key) { return utf8::toUpper(key); }

}  // namespace

Value VarValue::convertToDeclared(const Value& v) const {
    if (v.isNull()) return v;
    const int scale = std::abs(Scale);
    switch (DeclaredType) {
    case declared_type::SmallInt:
        return scale ? scaledInteger(v, scale, -32768, 32767, "SMALLINT") : checkedInteger(v, -32768, 32767, "SMALLINT");
    case declared_type::Integer:
        return scale ? scaledInteger(v, scale, INT32_MIN, INT32_MAX, "INTEGER") : checkedInteger(v, INT32_MIN, INT32_MAX, "INTEGER");
    case declared_type::BigInt:
        if (scale) return scaledInteger(v, scale, INT64_MIN, INT64_MAX, "BIGINT");
        // An Int64 already has the full range of BIGINT, so it needs no check.
        if (v.type() == ValueType::Int64) return v;
        return Value::int64(toInt64(checkedInteger(v, INT64_MIN, INT64_MAX, "BIGINT")));
    case declared_type::Float:
    case declared_type::FloatRule:
    case declared_type::DoublePrecision:
        return v.type() == ValueType::Double ? v : Value::real(toDouble(v));
    case declared_type::Date:
    case declared_type::Timestamp:
        return dateTimeOf(v, false);
    case declared_type::Time:
        return dateTimeOf(v, true);
    case declared_type::Char:
    case declared_type::VarChar: {
        if (DeclaredLength <= 0) return v.type() == ValueType::Text ? v : Value::text(toText(v));
        // The size is in bytes and the limit in characters. A character takes at least one byte,
        // so a text of at most DeclaredLength bytes surely fits and is returned without slicing.
        // Six bytes holding three two-byte letters fail this test at length 5, but the slice below
        // still keeps all three.
        if (v.type() == ValueType::Text && v.asText().size() <= static_cast<std::size_t>(DeclaredLength)) return v;
        const std::string t = toText(v);
        return Value::text(std::string(CodePointSlice(t, 0, static_cast<std::size_t>(DeclaredLength))));
    }
    case declared_type::Blob:
        return v.type() == ValueType::Text ? v : Value::text(toText(v));
    case declared_type::Boolean:
        return v.type() == ValueType::Boolean ? v : Value::boolean(toBoolean(v));
    case declared_type::Enum: {
        const std::int64_t i = toInt64(v);
        // With three names the indexes 0 to 2 pass; with an empty EnumValues no index does.
        if (i < 0 || i >= static_cast<std::int64_t>(EnumValues.size()))
            throw BlockError(BlockError::Kind::Argument, Name + ": Index out of bounds - " + std::to_string(i));
        return Value::integer(i);
    }
    default:
        return v;
    }
}

// Slots above 0 are left alone, so storing a value in a variable that has elements replaces only
// element 0.
void VarValue::setValue(Value v) {
    value_ = std::move(v);
    if (slots_ == 0) slots_ = 1;
}

void VarValue::assign(const Value& v) {
    if (v.type() == ValueType::Array) {
        const ArrayValue& a = v.asArray();
        // Old elements and keys go first, so a shorter array leaves no remains of a longer one.
        // The items are stored without conversion to DeclaredType, and an empty array leaves no
        // slots and a NULL value.
        clearElements(false);
        for (std::size_t i = 0; i < a.items.size(); ++i) setElementAt(static_cast<std::int64_t>(i), a.items[i]);
        for (const auto& [name, index] : a.names) addElementKey(name, index);
    } else {
        // The conversion runs before anything is stored, so when it throws, the old value and
        // Changed stay as they were.
        setValue(convertToDeclared(v));
    }
    Changed = true;
}

// Counts 0 and 1 both empty rest_, and value_ is never touched, so the value outlives a resize to
// 0. The limit is tested before memory is requested; the highest index that can be stored is
// kMaxElements - 1.
void VarValue::resize(std::size_t count) {
    if (count > kMaxElements) throw BlockError(BlockError::Kind::Argument,
                                               "List capacity out of bounds (" + std::to_string(count) + ")");
    rest_.resize(count > 1 ? count - 1 : 0);
    slots_ = count;
}

Value VarValue::getElementAt(std::int64_t index) const {
    if (index < 0) indexError(index);
    if (const Value* v = elementAt(static_cast<std::size_t>(index))) return *v;
    // Index 0 still gives the value when there are no slots, for instance after
    // setElementCount(0).
    return index == 0 ? value_ : Value();
}

const Value* VarValue::elementAt(std::size_t index) const {
    if (index >= slots_) return nullptr;
    return index == 0 ? &value_ : &rest_[index - 1];
}

void VarValue::setElementAt(std::int64_t index, Value v) {
    if (index < 0) indexError(index);
    const auto i = static_cast<std::size_t>(index);
    // Storing at index 5 of a variable with one slot makes six slots, and those at 1 to 4 read as
    // NULL.
    if (i >= slots_) resize(i + 1);
    slot(i) = std::move(v);
}

namespace {

// How a key addresses an element: by index, by name, or not at all.
struct KeyRef {
    enum class Kind { Index, Name, None } kind;
    std::int64_t index = 0;
};

KeyRef keyRef(const Value& key) {
    switch (key.type()) {
    case ValueType::Int32:
    case ValueType::Int64:
    case ValueType::Decimal:
    case ValueType::Double:
        return {KeyRef::Kind::Index, toInt64(key)};
    case ValueType::Text: {
        std::string_view t = key.asText();
        // The sign is set aside only for the digit test. "12" selects index 12 and "-1" index -1,
        // which the element methods reject with an error, while "-" alone or "1a" is a name.
        // Digits that parseInteger does not accept also fall through to being a name.
        const std::string_view digits = !t.empty() && t[0] == '-' ? t.substr(1) : t;
        if (!digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            if (auto i = numtext::parseInteger(t)) return {KeyRef::Kind::Index, *i};
        return {KeyRef::Kind::Name};
    }
    default:
        return {KeyRef::Kind::None};
    }
}

}  // namespace

Value VarValue::getElement(const Value& key) const {
    const KeyRef ref = keyRef(key);
    if (ref.kind == KeyRef::Kind::Index) return getElementAt(ref.index);
    if (ref.kind == KeyRef::Kind::None) return Value();
    const std::int64_t k = keyIndex(key.asText());
    return k < 0 ? Value() : getElementAt(k);
}

void VarValue::setElement(const Value& key, Value v) {
    const KeyRef ref = keyRef(key);
    if (ref.kind == KeyRef::Kind::Index) return setElementAt(ref.index, std::move(v));
    if (ref.kind == KeyRef::Kind::None) return;
    const std::int64_t k = keyIndex(key.asText());
    if (k >= 0) return setElementAt(k, std::move(v));
    addNamedElement(key.asText(), std::move(v));
}

void VarValue::addNamedElement(const std::string& key, Value v) {
    const std::size_t index = elementLength();
    // The element is stored before its key: if the index is beyond kMaxElements this throws, and
    // no key is left naming a slot that does not exist.
    setElementAt(static_cast<std::int64_t>(index), std::move(v));
    addElementKey(key, index);
}

void VarValue::addElementKey(const std::string& key, std::size_t index) {
    std::string upper = upperKey(key);
    auto it = keyIndex_.find(upper);
    if (it != keyIndex_.end()) {
        // A known key keeps its place and its first spelling and only gets the new index: "Id"
        // followed by "ID" leaves one entry, "Id".
        keys_[it->second].second = index;
        return;
    }
    // keys_.size() is the position the next line fills, so these two lines must stay in this
    // order.
    keyIndex_.emplace(std::move(upper), keys_.size());
    keys_.emplace_back(key, index);
}

std::int64_t VarValue::keyIndex(std::string_view key) const {
    if (keys_.empty()) return -1;
    auto it = keyIndex_.find(upperKey(key));
    return it == keyIndex_.end() ? -1 : static_cast<std::int64_t>(keys_[it->second].second);
}

void VarValue::clearElements(bool keepValue) {
    rest_.clear();
    slots_ = 0;
    keys_.clear();
    keyIndex_.clear();
    if (!keepValue) value_ = Value();
}

// Erasing from keys_ shifts the later entries down, which makes the positions stored in keyIndex_
// stale.
void VarValue::rebuildKeyIndex() {
    keyIndex_.clear();
    for (std::size_t i = 0; i < keys_.size(); ++i) keyIndex_.emplace(upperKey(keys_[i].first), i);
}

std::size_t VarValue::setElementCount(const Value& count) {
    std::int64_t n;
    try {
        n = toInt64(count);
    } catch (const BlockError&) {
        return slots_;
    }
    if (n < 0) return slots_;
    const auto c = static_cast<std::size_t>(n);
    if (c < slots_) {
        // Keys of the slots about to be cut go too: shrinking from 4 to 2 drops the keys naming 2
        // and 3. Otherwise a key would name a missing slot, or an unrelated element after the
        // variable grows again.
        std::erase_if(keys_, [c](const auto& k) { return k.second >= c; });
        rebuildKeyIndex();
    }
    resize(c);
    return slots_;
}

void VarValue::rotateElements(std::int64_t n) {
    if (slots_ == 0 || n == 0) return;
    std::vector<Value> all;
    all.reserve(slots_);
    all.push_back(std::move(value_));
    for (auto& v : rest_) all.push_back(std::move(v));
    const auto size = static_cast<std::int64_t>(all.size());
    // Brings any n into 0 to size - 1, also when % gives a negative remainder. With slots a b c d,
    // n = 5 gives shift 1 and d a b c; n = -1 gives shift 3 and b c d a.
    const std::int64_t shift = ((n % size) + size) % size;
    std::rotate(all.begin(), all.end() - shift, all.end());
    value_ = std::move(all[0]);
    for (std::size_t i = 1; i < all.size(); ++i) rest_[i - 1] = std::move(all[i]);
}

Value WholeValue(const VarValue& var) {
    if (var.slotCount() < 2) return var.value();
    ArrayValue array;
    for (std::size_t i = 0; i < var.slotCount(); ++i) array.items.push_back(var.getElementAt(static_cast<std::int64_t>(i)));
    // The names carry their indexes, so assign on another variable restores both the elements and
    // the keys.
    array.names = var.elementKeys();
    return Value::array(std::move(array));
}

}  // namespace tarnwick::block

/*
 * Exercises the variable of the block language: conversion to a declared type on assignment, and
 * the elements every variable can carry beside its own value. Value and elements share one row of
 * slots in which slot 0 is the value, and keys are names for slot positions. The assign tests set
 * the declaration fields first, as the conversion depends on them; the element tests use
 * undeclared variables and follow slotCount() and keyIndex() through a series of changes, so the
 * order of their lines matters.
 */
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/runtime/var_value.h"

#include <gtest/gtest.h>

namespace tarnwick::block {
namespace {

// Builds a variable as a declaration would. Scale is negative for decimal places, so -2 means two
// digits after the point.
VarValue typed(std::int32_t type, std::int32_t length = 0, std::int32_t scale = 0) {
    VarValue v;
    v.Name = "V";
    v.DeclaredType = type;
    v.DeclaredLength = length;
    v.Scale = scale;
    return v;
}

// A non-zero scale turns an integer type into a Decimal rounded to that scale: 12.3456789 at -4
// gives 12.3457. Texts longer than the declared length are cut without an error, and length counts
// characters, so "Щётка" at 3 keeps "Щёт", which is six bytes. Variant leaves the kind as it came.
TEST(VarValueAssign, ConvertsToTheDeclaredType) {
    struct Case {
        std::int32_t type, length, scale;
        Value in;
        const char* text;
        ValueType kind;
    } cases[] = {
        {declared_type::SmallInt, 0, 0, Value::int32(300), "300", ValueType::Int32},
        {declared_type::SmallInt, 0, 0, Value::text("-32768"), "-32768", ValueType::Int32},
        {declared_type::Integer, 0, 0, Value::real(2.5), "3", ValueType::Int32},
        {declared_type::BigInt, 0, 0, Value::text("9223372036854775807"), "9223372036854775807", ValueType::Int64},
        {declared_type::BigInt, 0, -4, Value::text("12.3456789"), "12.3457", ValueType::Decimal},
        {declared_type::Integer, 0, -2, Value::real(19.99), "19.99", ValueType::Decimal},
        {declared_type::DoublePrecision, 0, 0, Value::int32(3), "3", ValueType::Double},
        {declared_type::VarChar, 3, 0, Value::text("abcdef"), "abc", ValueType::Text},
        {declared_type::VarChar, 3, 0, Value::text("Щётка"), "Щёт", ValueType::Text},
        {declared_type::Char, 5, 0, Value::int32(1234567), "12345", ValueType::Text},
        {declared_type::Date, 0, 0, Value::text("2005-01-01"), "2005-01-01", ValueType::DateTime},
        {declared_type::Timestamp, 0, 0, Value::real(38353.75), "2005-01-01 18:00:00", ValueType::DateTime},
        {declared_type::Boolean, 0, 0, Value::text("true"), "True", ValueType::Boolean},
        {declared_type::Variant, 0, 0, Value::int32(7), "7", ValueType::Int32},
    };
    for (const auto& c : cases) {
        VarValue v = typed(c.type, c.length, c.scale);
        v.assign(c.in);
        EXPECT_EQ(toText(v.value()), c.text) << c.type << " " << c.text;
        EXPECT_EQ(v.value().type(), c.kind) << c.type << " " << c.text;
    }
    // Null is accepted by a typed variable and replaces the earlier value, although null has no
    // conversion to a number.
    VarValue n = typed(declared_type::Integer);
    n.assign(Value::int32(1));
    n.assign(Value());
    EXPECT_TRUE(n.value().isNull());
}

TEST(VarValueAssign, OutOfRangeIsAnErrorNotAWrap) {
    // With a scale the limit applies to the units: 400.0 at scale -2 is 40000 units, beyond
    // SmallInt's 32767.
    const struct {
        std::int32_t type, scale;
        Value in;
    } cases[] = {
        {declared_type::SmallInt, 0, Value::int32(70000)},
        {declared_type::SmallInt, 0, Value::int32(-32769)},
        {declared_type::Integer, 0, Value::int64(2147483648LL)},
        {declared_type::BigInt, 0, Value::real(1e19)},
        {declared_type::SmallInt, -2, Value::real(400.0)},  // NUMERIC(4,2) holds at most 327.67
    };
    for (const auto& c : cases) {
        VarValue v = typed(c.type, 0, c.scale);
        try {
            v.assign(c.in);
            ADD_FAILURE() << "assigned " << displayText(c.in);
        } catch (const BlockError& e) {
            EXPECT_EQ(e.kind(), BlockError::Kind::Overflow) << e.what();
        }
        // A failed assignment stores nothing, so the new variable is still null.
        EXPECT_TRUE(v.value().isNull());
    }
    VarValue d = typed(declared_type::Date);
    EXPECT_THROW(d.assign(Value::text("not a date")), BlockError);
}

// An enum variable holds a 0-based index into EnumValues, not the name. Three names allow 0 to 2,
// and 3 is refused with the variable's name in front of the message.
TEST(VarValueAssign, EnumIndexMustBeInBounds) {
    VarValue v = typed(declared_type::Enum);
    v.Name = "COLOUR";
    v.EnumValues = {"RED", "GREEN", "BLUE"};
    v.assign(Value::int32(2));
    EXPECT_EQ(toInt32(v.value()), 2);
    try {
        v.assign(Value::int32(3));
        ADD_FAILURE();
    } catch (const BlockError& e) {
        EXPECT_STREQ(e.what(), "COLOUR: Index out of bounds - 3");
    }
}

// Assigning an array replaces all slots: the earlier write to index 7 had made eight, and three
// remain. Item 0 becomes the variable's own value, and names are found without regard to case.
TEST(VarValueAssign, ArrayValueBecomesTheElementsAndNames) {
    VarValue v;
    v.setElementAt(7, Value::int32(1));
    ArrayValue a;
    a.items = {Value::text("x"), Value::int32(2), Value()};
    a.names = {{"Second", 1}};
    v.assign(Value::array(a));
    EXPECT_EQ(v.slotCount(), 3u);
    EXPECT_EQ(toText(v.value()), "x");
    EXPECT_EQ(toInt32(v.getElement(Value::text("second"))), 2);
    EXPECT_TRUE(v.getElementAt(2).isNull());
}

// Writing past the end fills the gap with nulls: index 5 makes six slots, with 1 to 4 null.
// Reading past the end gives null and a negative index throws.
TEST(VarValueElements, ElementZeroIsTheValue) {
    VarValue v;
    v.setValue(Value::text("own"));
    EXPECT_EQ(toText(v.getElementAt(0)), "own");
    EXPECT_TRUE(v.getElementAt(1).isNull());
    v.setElementAt(5, Value::int32(5));
    EXPECT_EQ(v.slotCount(), 6u);
    for (int i = 1; i < 5; ++i) EXPECT_TRUE(v.getElementAt(i).isNull());
    EXPECT_EQ(toText(v.getElementAt(0)), "own");
    v.setElementAt(0, Value::int32(9));
    EXPECT_EQ(toInt32(v.value()), 9);
    EXPECT_THROW((void)v.getElementAt(-1), BlockError);
    // An index of 2^40 must be refused; growing to it would mean allocating that many slots.
    EXPECT_THROW(v.setElementAt(std::int64_t{1} << 40, Value()), BlockError);

    // Slot 0 is counted even if no value was ever set.
    VarValue fresh;
    fresh.setElementAt(5, Value::int32(5));
    EXPECT_EQ(fresh.slotCount(), 6u);
    EXPECT_TRUE(fresh.getElementAt(0).isNull());
}

// A text key made of digits is an index, so "12" creates slots 0 to 12. Another unknown key is
// appended at the end, here as slot 13, and the same key in other letter case finds that slot
// again and overwrites it.
TEST(VarValueElements, KeysNameElements) {
    VarValue v;
    v.setElement(Value::text("12"), Value::text("twelve"));
    EXPECT_EQ(v.slotCount(), 13u);
    EXPECT_EQ(toText(v.getElementAt(12)), "twelve");
    v.setElement(Value::text("Город"), Value::text("Москва"));
    EXPECT_EQ(v.slotCount(), 14u);
    EXPECT_EQ(toText(v.getElement(Value::text("ГОРОД"))), "Москва");
    EXPECT_EQ(v.keyIndex("город"), 13);
    v.setElement(Value::text("город"), Value::text("Тверь"));
    EXPECT_EQ(v.slotCount(), 14u);
    EXPECT_EQ(toText(v.getElementAt(13)), "Тверь");
    // Reading an unknown key gives null.
    EXPECT_TRUE(v.getElement(Value::text("nothing")).isNull());
    EXPECT_EQ(toText(v.getElement(Value::real(12.0))), "twelve");
    v.setElement(Value::boolean(true), Value::int32(1));  // ignored
    EXPECT_EQ(v.slotCount(), 14u);

    // On an empty variable the first named element goes to slot 1, leaving slot 0 to the value.
    VarValue named;
    named.addNamedElement("City", Value::text("Paris"));
    EXPECT_EQ(named.keyIndex("CITY"), 1);
    EXPECT_TRUE(named.value().isNull());
    VarValue byKey;
    byKey.setElement(Value::text("City"), Value::text("Paris"));
    EXPECT_TRUE(byKey.value().isNull());  // a new key never lands on the value
}

TEST(VarValueElements, CountRotateAndClear) {
    VarValue v;
    for (int i = 0; i < 5; ++i) v.setElementAt(i, Value::int32(i));
    v.addElementKey("three", 3);
    v.addElementKey("one", 1);
    // Shrinking from five slots to two drops the keys that pointed beyond the new end and keeps
    // the one at 1.
    EXPECT_EQ(v.setElementCount(Value::int32(2)), 2u);
    EXPECT_EQ(v.keyIndex("three"), -1);
    EXPECT_EQ(v.keyIndex("one"), 1);
    // A negative or non-numeric count changes nothing, and the current count is returned.
    EXPECT_EQ(v.setElementCount(Value::int32(-1)), 2u);
    EXPECT_EQ(v.setElementCount(Value::text("x")), 2u);

    VarValue r;
    // Using slotCount() as the index appends. The first letter goes to slot 0 and is therefore the
    // variable's value.
    for (const char* s : {"A", "B", "C"}) r.setElementAt(r.slotCount(), Value::text(s));
    r.addElementKey("first", 0);
    const auto letters = [&] {
        std::string s;
        for (std::size_t i = 0; i < r.slotCount(); ++i) s += toText(r.getElementAt(static_cast<std::int64_t>(i)));
        return s;
    };
    // A positive step moves elements toward higher positions and the last one wraps round to the
    // front: ABC becomes CAB. Slot 0 takes part, so the value changes as well.
    r.rotateElements(1);
    EXPECT_EQ(letters(), "CAB");
    EXPECT_EQ(toText(r.getElement(Value::text("first"))), "C");  // keys stay with positions
    r.rotateElements(-1);
    r.rotateElements(-1);
    EXPECT_EQ(letters(), "BCA");
    // Steps wrap at the slot count: 4 over three slots equals 1, taking BCA to ABC.
    r.rotateElements(4);
    EXPECT_EQ(letters(), "ABC");

    // With true the value survives while slotCount() drops to 0; elementLength() still reports 1
    // for it. Without the argument the value and the keys go too.
    r.clearElements(true);
    EXPECT_EQ(r.slotCount(), 0u);
    EXPECT_EQ(r.elementLength(), 1u);
    EXPECT_EQ(toText(r.value()), "A");
    r.clearElements();
    EXPECT_TRUE(r.value().isNull());
    EXPECT_EQ(r.keyIndex("first"), -1);
}

}  // namespace
}  // namespace tarnwick::block

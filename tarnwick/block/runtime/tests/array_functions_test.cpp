/*
 * Checks the built-ins that work on a variable's elements, calling their bodies directly without
 * an evaluator. Arguments wrapped in VarArg let a body write back, and the tests then read the
 * variable again through a flat text of its slots. Plain values are passed as well, since some
 * bodies raise on them and others answer NULL or 0.
 */
#include "call_helper.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"

namespace tarnwick::block::testing {
namespace {

// The elements of a variable as one text, NULL written as ~.
std::string elements(const VarValue& v) {
    std::string s;
    for (std::size_t i = 0; i < v.slotCount(); ++i) {
        if (i) s += "|";
        const Value e = v.getElementAt(static_cast<std::int64_t>(i));
        s += e.isNull() ? "~" : toText(e);
    }
    return s;
}

VarValue filled(std::initializer_list<Value> values) {
    VarValue v;
    // Writing at slotCount() appends, because that is the first index not yet used. It relies on a
    // new variable starting with no slots.
    for (const Value& x : values) v.setElementAt(static_cast<std::int64_t>(v.slotCount()), x);
    return v;
}

TEST(ArrayFunctions, ArrayAndExplodeBuildArrayValues) {
    const Value a = call("uvac_Array", {1, "текст", null()});
    ASSERT_EQ(a.type(), ValueType::Array);
    VarValue v;
    v.assign(a);
    EXPECT_EQ(elements(v), "1|текст|~");

    // The separator comes before the text in the call. Each separator ends a piece, even an empty
    // one: "a,b,,c" has three commas and gives four pieces, and the comma that ends "a,b," leaves
    // an empty last piece.
    const struct {
        const char* sep;
        const char* text;
        const char* expected;
    } cases[] = {
        {",", "a,b,,c", "a|b||c"}, {"", "a,b", "a,b"}, {",", "a,b,", "a|b|"}, {" и ", "хлеб и соль и вода", "хлеб|соль|вода"},
        {",", "", ""},
    };
    for (const auto& c : cases) {
        VarValue e;
        e.assign(call("uvac_Explode", {c.sep, c.text}));
        EXPECT_EQ(elements(e), c.expected) << c.text;
    }
    EXPECT_THROW(call("uvac_Explode", {null(), "a"}), BlockError);
}

TEST(ArrayFunctions, HighSetLengthAndShift) {
    VarValue three = filled({text("A"), text("B"), text("C")});
    VarValue none;
    // The result is the highest index, not the count, so three elements give 2. A variable without
    // elements gives 0 too, so 0 does not tell one element from none.
    EXPECT_TRUE(call("uvac_High", {VarArg{&three}}).identical(Value::int32(2)));
    EXPECT_TRUE(call("uvac_High", {VarArg{&none}}).identical(Value::int32(0)));
    EXPECT_THROW(call("uvac_High", {5}), BlockError);

    VarValue two = filled({text("x"), text("y")});
    // Growing from two to five keeps x and y and fills the new slots with NULL.
    EXPECT_TRUE(call("uvac_SetLength", {VarArg{&two}, 5}).identical(Value::int32(5)));
    EXPECT_EQ(elements(two), "x|y|~|~|~");
    // A negative length changes nothing and returns the current count, here still 5.
    EXPECT_TRUE(call("uvac_SetLength", {VarArg{&two}, -1}).identical(Value::int32(5)));
    EXPECT_THROW(call("uvac_SetLength", {1, 2}), BlockError);

    // A positive shift moves elements towards higher indexes, and the last one wraps round to the
    // front: A|B|C becomes C|A|B.
    EXPECT_TRUE(call("uvac_ShiftRecord", {VarArg{&three}, 1}).identical(Value::int32(1)));
    EXPECT_EQ(elements(three), "C|A|B");
    call("uvac_ShiftRecord", {VarArg{&three}, -1});
    EXPECT_EQ(elements(three), "A|B|C");
    // Shifts beyond the size wrap round. With three elements -4 acts as -1, so A|B|C becomes
    // B|C|A.
    call("uvac_ShiftRecord", {VarArg{&three}, -4});
    EXPECT_EQ(elements(three), "B|C|A");
    // Without a variable to shift the result is 0 and nothing is raised, while a NULL distance for
    // a real variable is an error.
    EXPECT_TRUE(call("uvac_ShiftRecord", {"no variable", 3}).identical(Value::int32(0)));
    EXPECT_THROW(call("uvac_ShiftRecord", {VarArg{&three}, null()}), BlockError);
}

TEST(ArrayFunctions, CompareRecordsAndSearch) {
    VarValue a = filled({Value::int32(1), Value::int32(2), Value::int32(3)});
    VarValue b = filled({Value::int32(1), Value::int32(5), Value::int32(3)});
    // Equal to the first record by value but not by type, which shows that elements are compared
    // as expressions compare them and not with identical().
    VarValue same = filled({Value::int32(1), Value::text("2"), Value::real(3.0)});
    VarValue shorter = filled({Value::int32(1), Value::int32(2)});
    VarValue odd = filled({Value::int32(1), Value::text("x"), Value::int32(3)});
    // The first result is the index of the first differing element, or -1 when there is none. The
    // second is the order at that place: 2 against 5 gives index 1 and order -1. Different lengths
    // make both NULL, while elements that cannot be compared still have an index but no order.
    const struct {
        VarValue *x, *y;
        Value cmp, cmp2;
    } cases[] = {
        {&a, &b, Value::int32(1), Value::int32(-1)},
        {&b, &a, Value::int32(1), Value::int32(1)},
        {&a, &same, Value::int32(-1), Value::int32(0)},
        {&shorter, &a, null(), null()},
        {&a, &odd, Value::int32(1), null()},  // values that cannot be compared
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(call("uvac_CmpRecords", {VarArg{c.x}, VarArg{c.y}}).identical(c.cmp)) << elements(*c.y);
        EXPECT_TRUE(call("uvac_CmpRecords2", {VarArg{c.x}, VarArg{c.y}}).identical(c.cmp2)) << elements(*c.y);
    }
    EXPECT_TRUE(call("uvac_CmpRecords", {1, VarArg{&a}}).isNull());

    EXPECT_TRUE(call("uvac_IndexOfValue", {VarArg{&b}, 3}).identical(Value::int32(2)));
    EXPECT_TRUE(call("uvac_IndexOfValue", {VarArg{&b}, 4}).isNull());
    VarValue plain;
    plain.setValue(Value::text("Ёж"));
    plain.clearElements(true);
    // The variable was left with a value but no elements, and that value is still found, as index
    // 0.
    EXPECT_TRUE(call("uvac_IndexOfValue", {VarArg{&plain}, "Ёж"}).identical(Value::int32(0)));
    EXPECT_THROW(call("uvac_IndexOfValue", {"x", "x"}), BlockError);
}

TEST(ArrayFunctions, ParseCSVLine) {
    // With options 1 the empty third field becomes NULL instead of an empty text. Every character
    // of the delimiter text separates fields, so ";\t" splits at both. A doubled quote inside
    // quotes stands for one, and blanks around a quoted field are dropped while those in unquoted
    // fields stay. A delimiter at the end opens no further field, unlike in uvac_Explode: "a,b,"
    // counts 2.
    const struct {
        const char* line;
        const char* quote;
        const char* delimiter;
        int options;
        int count;
        const char* expected;
    } cases[] = {
        {"a,'b,c',,d", "'", "", 0, 4, "a|b,c||d"},
        {"a,'b,c',,d", "'", "", 1, 4, "a|b,c|~|d"},
        {"a,b,", "'", ",", 0, 2, "a|b"},
        {"a,b,  ", "'", ",", 1, 2, "a|b"},
        {"'x''y'", "'", ",", 0, 1, "x'y"},
        {" a ; b\tc", "", ";\t", 0, 3, " a | b|c"},
        {"\"Иванов\";\"Пётр; мл.\";35", "\"", ";", 0, 3, "Иванов|Пётр; мл.|35"},
        {"  'q' , z", "'", ",", 0, 2, "q| z"},
    };
    for (const auto& c : cases) {
        // Five old elements are more than any case produces, so the comparison also proves that
        // leftovers from an earlier line are removed.
        VarValue dest = filled({text("old"), text("old"), text("old"), text("old"), text("old")});
        const Value n = call("uvac_ParseCSVLine", {VarArg{&dest}, c.line, c.quote, c.delimiter, c.options});
        EXPECT_TRUE(n.identical(Value::int32(c.count))) << c.line;
        EXPECT_EQ(elements(dest), c.expected) << c.line;
    }
    VarValue dest;
    EXPECT_THROW(call("uvac_ParseCSVLine", {VarArg{&dest}, null(), "'", ",", 0}), BlockError);
    EXPECT_THROW(call("uvac_ParseCSVLine", {"x", "a", "'", ",", 0}), BlockError);
}

}  // namespace
}  // namespace tarnwick::block::testing

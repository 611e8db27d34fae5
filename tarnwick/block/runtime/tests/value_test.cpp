/*
 * Pins down how the language's values behave outside variables: their text form, conversions
 * between kinds, arithmetic, ordering, three-valued logic and number formatting. The tests build
 * Values directly, pass them to the free conversion and operator functions and look at the kind of
 * the result as well as its contents. Failures are expected as BlockError, and where the kind of
 * error matters the test catches it and inspects it.
 */
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/runtime/number_text.h"
#include "tarnwick/block/runtime/operators.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarnwick::block {
namespace {

// A decimal is units and a scale, so {-12340, 4} prints as -1.2340 with its trailing zero. Doubles
// show at most 15 significant digits and turn to exponent form at 1E15 and below 0.0001. A
// date-time drops an empty part: 38353 has no time and prints as a date, 0.25 has no day and
// prints as 06:00:00.
TEST(ValueText, EveryKindWritesLocaleFreeText) {
    struct Case {
        Value v;
        const char* text;
    } cases[] = {
        {Value::boolean(true), "True"},
        {Value::int32(-42), "-42"},
        {Value::int64(9223372036854775807LL), "9223372036854775807"},
        {Value::int64(INT64_MIN), "-9223372036854775808"},
        {Value::decimal({-12340, 4}), "-1.2340"},
        {Value::decimal({5, 3}), "0.005"},
        {Value::real(0.1), "0.1"},
        {Value::real(1.5), "1.5"},
        {Value::real(-123456.789), "-123456.789"},
        {Value::real(1e20), "1E20"},
        {Value::real(0.0001), "0.0001"},
        {Value::real(0.00001), "1E-5"},
        {Value::real(1.0 / 3), "0.333333333333333"},
        {Value::real(123456789012345.0), "123456789012345"},
        {Value::real(1e15), "1E15"},
        {Value::dateTime(38353), "2005-01-01"},
        {Value::dateTime(38353.5), "2005-01-01 12:00:00"},
        {Value::dateTime(0.25), "06:00:00"},
        {Value::text("Привет"), "Привет"},
    };
    for (const auto& c : cases) EXPECT_EQ(toText(c.v), c.text) << c.text;
}

// A comma is refused as decimal separator, whatever the locale. Spaces around a number are
// ignored, "$" starts a hexadecimal one, and a fraction is rounded when an integer is asked for.
TEST(ValueConversion, TextsReadAsNumbersWithPointOnly) {
    EXPECT_EQ(toInt64(Value::text(" 123 ")), 123);
    EXPECT_EQ(toInt64(Value::text("-9223372036854775808")), INT64_MIN);
    EXPECT_EQ(toInt64(Value::text("$FF")), 255);
    EXPECT_EQ(toInt64(Value::text("2.5")), 3);  // half away from zero
    EXPECT_EQ(toInt64(Value::real(-2.5)), -3);
    EXPECT_DOUBLE_EQ(toDouble(Value::text("1.25E2")), 125.0);
    EXPECT_THROW(toDouble(Value::text("1,5")), BlockError);
    EXPECT_THROW(toInt64(Value::text("abc")), BlockError);
    EXPECT_TRUE(toBoolean(Value::text("TRUE")));
    EXPECT_FALSE(toBoolean(Value::text("0")));
    // Seconds may be left out; 06:00 is a quarter of a day, hence 38353.25.
    EXPECT_DOUBLE_EQ(toDateTime(Value::text("2005-01-01 06:00")), 38353.25);
    EXPECT_DOUBLE_EQ(toDateTime(Value::text("01.01.2005")), 38353);
}

TEST(ValueConversion, NullAndArraysHaveNoConversion) {
    // The unary plus turns each captureless lambda into a plain function pointer. Without it every
    // lambda has its own type and the braced list has no common one to loop over.
    for (auto f : {+[](const Value& v) { (void)toText(v); }, +[](const Value& v) { (void)toInt32(v); },
                   +[](const Value& v) { (void)toDouble(v); }, +[](const Value& v) { (void)toBoolean(v); },
                   +[](const Value& v) { (void)toDateTime(v); }}) {
        // Caught by hand instead of with EXPECT_THROW, because the error's kind and the "(Null)"
        // in its message are checked as well.
        try {
            f(Value());
            ADD_FAILURE() << "NULL converted";
        } catch (const BlockError& e) {
            EXPECT_EQ(e.kind(), BlockError::Kind::Conversion);
            EXPECT_NE(std::string(e.what()).find("(Null)"), std::string::npos) << e.what();
        }
        EXPECT_THROW(f(Value::array({})), BlockError);
    }
}

// A number that is valid but too big is told apart from one that can't be read: 3000000000 is past
// the Int32 limit of 2147483647 and must give Overflow, not Conversion.
TEST(ValueConversion, TooLargeForTheTargetIsOverflow) {
    try {
        (void)toInt32(Value::int64(3000000000LL));
        ADD_FAILURE();
    } catch (const BlockError& e) {
        EXPECT_EQ(e.kind(), BlockError::Kind::Overflow);
    }
    EXPECT_THROW((void)toInt64(Value::real(1e19)), BlockError);
}

// Results take the smallest integer kind that holds them, so INT32_MAX + 1 becomes the Int64
// 2147483648 instead of wrapping.
TEST(ValueArithmetic, IntegersStayExactAndWiden) {
    EXPECT_TRUE(add(Value::int32(2), Value::int32(3)).identical(Value::int32(5)));
    EXPECT_TRUE(add(Value::int32(INT32_MAX), Value::int32(1)).identical(Value::int64(2147483648LL)));
    EXPECT_TRUE(multiply(Value::int64(4294967296LL), Value::int32(1000)).identical(Value::int64(4294967296000LL)));
    // A detour through double would lose the last digits here, since a double holds integers
    // exactly only up to 2^53.
    EXPECT_TRUE(subtract(Value::int64(9223372036854775807LL), Value::int32(1)).identical(Value::int64(9223372036854775806LL)));
    // Nothing is wider than Int64, so one past its maximum is an error and not a silent change to
    // Double.
    try {
        (void)add(Value::int64(INT64_MAX), Value::int32(1));
        ADD_FAILURE();
    } catch (const BlockError& e) {
        EXPECT_EQ(e.kind(), BlockError::Kind::Overflow);
    }
}

TEST(ValueArithmetic, DecimalsStayExact) {
    const Value a = Value::decimal({1, 1});   // 0.1
    const Value b = Value::decimal({2, 1});   // 0.2
    EXPECT_EQ(toText(add(a, b)), "0.3");
    // The integer is brought to the decimal's scale first: 12345 + 100 = 12445 units at scale 2,
    // or 124.45.
    EXPECT_EQ(toText(add(Value::decimal({12345, 2}), Value::int32(1))), "124.45");
    // Scales add up in a product: 15 * 15 = 225 units at scale 1 + 1 = 2.
    EXPECT_EQ(toText(multiply(Value::decimal({15, 1}), Value::decimal({15, 1}))), "2.25");
    // 10^17 units less 1 leaves 17 significant digits, more than the 15 a Double's text would
    // show.
    EXPECT_EQ(toText(subtract(Value::decimal({100000000000000000LL, 2}), Value::decimal({1, 2}))),
              "999999999999999.99");
    // Comparison goes by numeric value: 30 units at scale 1 equal the integer 3, though
    // identical() would tell them apart.
    EXPECT_EQ(compare(Value::decimal({30, 1}), Value::int32(3)), 0);
    EXPECT_EQ(compare(Value::decimal({31, 1}), Value::real(3.05)), 1);
}

// The operand kinds choose the operation. Null with anything gives null, two texts are joined, a
// text next to a number is read as a number, and a date-time plus a number moves by days.
TEST(ValueArithmetic, MixedKindsNullsTextsAndDates) {
    EXPECT_TRUE(add(Value(), Value::int32(1)).isNull());
    EXPECT_TRUE(concat(Value::text("a"), Value()).isNull());
    EXPECT_EQ(toText(add(Value::text("ab"), Value::text("вг"))), "abвг");
    EXPECT_TRUE(add(Value::text("2"), Value::int32(3)).identical(Value::int32(5)));
    EXPECT_DOUBLE_EQ(toDouble(add(Value::text("2.5"), Value::int32(3))), 5.5);
    // Dividing two integers gives a Double and keeps the fraction, unlike uvac_div. asDouble() is
    // raw access, so it would throw if the result were of another kind.
    EXPECT_DOUBLE_EQ(divide(Value::int32(7), Value::int32(2)).asDouble(), 3.5);
    EXPECT_THROW((void)divide(Value::int32(1), Value::int32(0)), BlockError);
    // 38353 + 1.5 = 38354.5, noon of the following day; the sum stays a DateTime, while the
    // difference of two dates below is a plain number of days.
    const Value day = add(Value::dateTime(38353), Value::real(1.5));
    EXPECT_EQ(day.type(), ValueType::DateTime);
    EXPECT_EQ(toText(day), "2005-01-02 12:00:00");
    EXPECT_EQ(subtract(Value::dateTime(38360), Value::dateTime(38353)).type(), ValueType::Double);
    EXPECT_THROW((void)add(Value::text("x"), Value::int32(1)), BlockError);
}

// Null equals null and sorts below a number. The Int64 row is 2^53 + 1 against 2^53: turned into a
// double the integer would round to the same number and compare equal, so an exact comparison is
// required.
TEST(ValueComparison, OrderAcrossKinds) {
    struct Case {
        Value a, b;
        int order;
    } cases[] = {
        {Value(), Value(), 0},
        {Value(), Value::int32(-5), -1},
        {Value::int32(1), Value::real(1.0), 0},
        {Value::int64(9007199254740993LL), Value::real(9007199254740992.0), 1},
        {Value::text("10"), Value::int32(9), 1},  // a text meets a number as a number
        {Value::text("10"), Value::text("9"), -1},
        {Value::text("Б"), Value::text("А"), 1},
        {Value::text("Я"), Value::text("а"), -1},  // code point order
        {Value::boolean(false), Value::boolean(true), -1},
        {Value::dateTime(38353), Value::text("2005-01-01"), 0},
    };
    // The result must be exactly -1, 0 or 1; a sign alone isn't enough.
    for (const auto& c : cases) EXPECT_EQ(compare(c.a, c.b), c.order) << toText(Value::int32(c.order));
    // A text that isn't a number has no order against one, so this throws rather than falling back
    // to comparing texts.
    EXPECT_THROW((void)compare(Value::text("abc"), Value::int32(1)), BlockError);
    EXPECT_THROW((void)compare(Value::array({}), Value::int32(1)), BlockError);
}

// Null means unknown. The result is known only when the other operand settles it: false for "and",
// true for "or"; otherwise it stays null.
TEST(ValueLogic, ThreeValued) {
    const Value t = Value::boolean(true), f = Value::boolean(false), n;
    EXPECT_TRUE(logicalAnd(n, f).identical(f));
    EXPECT_TRUE(logicalAnd(n, t).isNull());
    EXPECT_TRUE(logicalOr(n, t).identical(t));
    EXPECT_TRUE(logicalOr(n, f).isNull());
    EXPECT_TRUE(logicalNot(n).isNull());
    EXPECT_TRUE(logicalNot(t).identical(f));
}

TEST(NumberText, FixedAndExponentForms) {
    EXPECT_EQ(numtext::fixed(1234567.891, 2, true), "1,234,567.89");
    // Rounds to zero, and the minus sign must go with it.
    EXPECT_EQ(numtext::fixed(-0.001, 2), "0.00");
    // The second argument counts significant digits, the one before the point included: 15 leaves
    // 14 after it. The third is the number of exponent digits.
    EXPECT_EQ(numtext::exponent(1.5, 15, 3), "1.50000000000000E+000");
    EXPECT_EQ(numtext::exponent(-0.00012345, 3, 3), "-1.23E-004");
}

}  // namespace
}  // namespace tarnwick::block

/*
 * Pins down the arithmetic and text rules of Decimal and Value without a database. Decimal holds a
 * 64-bit integer and a power of ten, and the tests check that parsing, rescaling and conversion
 * stay exact, round in one fixed way, or fail instead of guessing.
 */
#include "fbapi/error.h"
#include "fbapi/value.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace fbapi;

TEST(Decimal, TextFormsAreExact) {
    const struct {
        const char* text;
        std::int64_t value;
        // Trailing zeros count: "+12.340" is 12340 with scale -3 and prints as "12.340".
        int scale;
        const char* printed;
    } cases[] = {
        {"0", 0, 0, "0"},
        {"-0.05", -5, -2, "-0.05"},
        {"+12.340", 12340, -3, "12.340"},
        {"922337203685477.5807", std::numeric_limits<std::int64_t>::max(), -4, "922337203685477.5807"},
        {"-922337203685477.5808", std::numeric_limits<std::int64_t>::min(), -4, "-922337203685477.5808"},
        {"9007199254740993", 9007199254740993, 0, "9007199254740993"},
        {" 7. ", 7, 0, "7"},
    };
    for (const auto& c : cases) {
        const auto d = Decimal::parse(c.text);
        ASSERT_TRUE(d) << c.text;
        EXPECT_EQ(*d, (Decimal{c.value, c.scale})) << c.text;
        EXPECT_EQ(d->toString(), c.printed);
    }
    // The last two fail on range: one past the largest 64-bit integer, and 19 decimals, although
    // those digits alone would fit.
    for (const char* bad : {"", "-", "1e3", "1.2.3", "abc", "9223372036854775808", "0.1234567890123456789"})
        EXPECT_FALSE(Decimal::parse(bad)) << bad;
}

TEST(Decimal, RescaleRoundsHalfAwayFromZeroAndRefusesOverflow) {
    EXPECT_EQ((Decimal{1005, -3}.rescaled(-2)), (Decimal{101, -2}));
    EXPECT_EQ((Decimal{-1005, -3}.rescaled(-2)), (Decimal{-101, -2}));
    EXPECT_EQ((Decimal{1004, -3}.rescaled(-2)), (Decimal{100, -2}));
    EXPECT_EQ((Decimal{15, -1}.rescaled(0)), (Decimal{2, 0}));
    EXPECT_EQ((Decimal{12, 0}.rescaled(-4)), (Decimal{120000, -4}));
    // One above a tenth of the maximum, so multiplying by ten overflows.
    EXPECT_THROW((Decimal{std::numeric_limits<std::int64_t>::max() / 10 + 1, 0}.rescaled(-1)), Error);
}

TEST(Value, ConversionsKeepExactnessAndRefuseNonsense) {
    EXPECT_EQ(Value::integer(12345, -2).asDouble(), 123.45);
    // 1.25 becomes 1, while the tie -1.5 below goes away from zero to -2.
    EXPECT_EQ(Value::integer(125, -2).asInt64(), 1);
    EXPECT_EQ(Value::integer(-150, -2).asInt64(), -2);
    // Uses the shortest decimal that reads back as the same double, not its full binary expansion.
    EXPECT_EQ(Value::floating(0.1).asDecimal(), (Decimal{1, -1}));
    EXPECT_EQ(Value::text("-3.50").asDecimal(), (Decimal{-350, -2}));
    // Equality goes by value, not by scale: 1.50 equals 1.5.
    EXPECT_EQ(Value::integer(150, -2), Value::integer(15, -1));
    EXPECT_EQ(Value::floating(1e20).toString(), "1e+20");
    EXPECT_EQ(Value::boolean(true).toString(), "TRUE");
    EXPECT_TRUE(Value::text(" true ").asBool());
    EXPECT_EQ(Value::text("2024-02-29 10:00").asTimestamp(), (Timestamp{{2024, 2, 29}, {10, 0, 0, 0}}));
    // Digits past the fourth are cut, not rounded, so the time cannot spill into the next day.
    EXPECT_EQ(Value::text("23:59:59.99999").asTime(), (Time{23, 59, 59, 9999}));
    EXPECT_EQ(Value::timestamp({{2000, 1, 2}, {3, 4, 5, 60}}).toString(), "2000-01-02 03:04:05.0060");
    EXPECT_TRUE(Value().isNull());
    EXPECT_EQ(Value().toString(), "");
    EXPECT_THROW(Value::text("abc").asInt64(), Error);
    EXPECT_THROW(Value::text("2023-02-29").asDate(), Error);
    EXPECT_THROW(Value::date({2024, 1, 1}).asInt64(), Error);
    EXPECT_THROW(Value::floating(1e300).asInt64(), Error);
    // Text and bytes stay different kinds even with the same content.
    EXPECT_NE(Value::text("1"), Value::bytes("1"));
}

}  // namespace

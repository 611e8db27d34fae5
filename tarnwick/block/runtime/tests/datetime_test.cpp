/*
 * Checks the date arithmetic beneath the date values: whole days counted from 1899-12-30, with the
 * time of day as a fraction. Known dates are converted both ways, then the limits of the range,
 * times before the starting day, and the text forms that are read. The clock test only compares
 * readings with each other and with a distant lower bound.
 */
#include "tarnwick/block/runtime/datetime.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/value.h"

#include <gtest/gtest.h>

#include <limits>

namespace tarnwick::block::datetime {
namespace {

TEST(DateTime, DaysSince18991230) {
    // 1900-03-01 is day 61 because 1900 had no February 29: January 1 is day 2, February 28 is day
    // 60. The weekday runs from 1 for Sunday to 7 for Saturday.
    struct Case {
        int y, m, d;
        double days;
        int weekday;
    } cases[] = {
        {1899, 12, 30, 0, 7},    {1899, 12, 31, 1, 1},     {1900, 1, 1, 2, 2},      {1900, 3, 1, 61, 5},
        {2000, 2, 29, 36585, 3}, {2005, 1, 1, 38353, 7},   {1858, 11, 17, -15018, 4}, {1, 1, 1, -693593, 2},
        {9999, 12, 31, 2958465, 6},
    };
    for (const auto& c : cases) {
        // An empty result also counts as unequal here. Whole day numbers are exact in a double, so
        // plain equality is enough.
        ASSERT_EQ(encodeDate(c.y, c.m, c.d), c.days) << c.y << "-" << c.m << "-" << c.d;
        const Date d = decodeDate(c.days);
        EXPECT_EQ(d.year, c.y);
        EXPECT_EQ(d.month, c.m);
        EXPECT_EQ(d.day, c.d);
        // A time of 18:00 must not change the weekday. For days before the start this gives values
        // like -15018.75, which rounding down would move to the day before.
        EXPECT_EQ(dayOfWeek(combine(c.days, 0.75)), c.weekday);
    }
    EXPECT_FALSE(encodeDate(2005, 2, 29));
    // 1900 is divisible by 100 but not by 400, so it is no leap year.
    EXPECT_FALSE(encodeDate(1900, 2, 29));
    EXPECT_FALSE(encodeDate(2005, 13, 1));
    EXPECT_FALSE(encodeDate(0, 1, 1));
}

TEST(DateTime, OutOfRangeIsAnErrorNeverAConversion) {
    // The last millisecond of 9999-12-31 and the first of 0001-01-01 (negative: the fraction is the time).
    const double last = combine(2958465, *encodeTime(23, 59, 59, 999));
    const double first = -693593;
    EXPECT_EQ(formatDateTime(last), "9999-12-31 23:59:59.999");
    EXPECT_EQ(formatDateTime(combine(first, *encodeTime(23, 59, 59, 999))), "0001-01-01 23:59:59.999");
    EXPECT_EQ(formatDate(first), "0001-01-01");
    // Adding 0.6 ms to the last millisecond would round into the year 10000. Near -693594 doubles
    // lie about 1.2e-10 apart, so -693593.99999999999 is stored as -693594.0, a day too early.
    // 9.3e18 is beyond a 64-bit integer, so the range has to be tested before any conversion to
    // one.
    for (double bad : {2958466.0, last + 0.6 / 86400000.0, -693594.0, -693593.99999999999, 1e300, -1e300,
                       9.3e18, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_FALSE(inRange(bad)) << bad;
        EXPECT_THROW(formatDateTime(bad), BlockError) << bad;
        EXPECT_THROW(decodeDate(bad), BlockError) << bad;
        EXPECT_THROW(dayOfWeek(bad), BlockError) << bad;
        EXPECT_THROW(Value::dateTime(bad), BlockError) << bad;
    }
    EXPECT_TRUE(inRange(last));
    EXPECT_TRUE(inRange(first));
}

TEST(DateTime, FractionsAreTheTimeOfDay) {
    const double t = combine(38353, *encodeTime(13, 5, 9, 250));
    const Time parts = decodeTime(t);
    EXPECT_EQ(parts.hour, 13);
    EXPECT_EQ(parts.minute, 5);
    EXPECT_EQ(parts.second, 9);
    EXPECT_EQ(parts.millisecond, 250);
    EXPECT_EQ(formatDateTime(t), "2005-01-01 13:05:09.250");
    // Before 1899-12-30 the fraction's size is still the time: -1.25 is 1899-12-29 06:00.
    EXPECT_EQ(formatDateTime(-1.25), "1899-12-29 06:00:00");
    // For a negative day the time is subtracted, not added; adding would give -0.75, which is a
    // time on day 0.
    EXPECT_EQ(combine(-1, 0.25), -1.25);
    // A time that rounds up to midnight belongs to the next day.
    EXPECT_EQ(formatDateTime(38353.9999999999), "2005-01-02");
}

TEST(DateTime, TextsInFixedForms) {
    // A time alone gives just the fraction, and ".5" after the seconds means 500 ms. Dots mean
    // day, month, year, while slashes are refused. Blanks around the text are ignored, but other
    // text after the date is not.
    struct Case {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"2005-01-01", 38353},
        {" 2005-01-01T18:00 ", 38353.75},
        {"2005-1-1 06:00:00", 38353.25},
        {"01.01.2005 12:00", 38353.5},
        {"12:00", 0.5},
        {"06:00:00.5", 0.25 + 500.0 / 86400000},
        {"2005-02-30", std::nullopt},
        {"25:00", std::nullopt},
        {"01/01/2005", std::nullopt},
        {"2005-01-01 x", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto v = parse(c.text);
        ASSERT_EQ(v.has_value(), c.value.has_value()) << c.text;
        if (v) {
            EXPECT_DOUBLE_EQ(*v, *c.value) << c.text;
        }
    }
}

TEST(DateTime, ClockGivesToday) {
    const double n = now();
    const double day = today();  // the same day, or the next when midnight passed in between
    // The cast cuts off the time of day, which is right because n is positive. now() is read
    // first, so today() can only be equal or one day ahead.
    EXPECT_TRUE(day == static_cast<double>(static_cast<long>(n)) || day == static_cast<double>(static_cast<long>(n)) + 1);
    EXPECT_GT(n, 43000);  // after 2017
    EXPECT_LT(timeOfDay(), 1.0);
}

}  // namespace
}  // namespace tarnwick::block::datetime

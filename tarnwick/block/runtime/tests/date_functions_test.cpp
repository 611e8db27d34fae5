/*
 * Checks the built-ins for dates, the clock and random draws by calling their bodies directly.
 * Dates are compared as text or as parts stored into variables. Clock and random results cannot be
 * known beforehand, so they are held to ranges, or to arguments that leave a single possible
 * outcome.
 */
#include "call_helper.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/runtime/datetime.h"

#include <set>

namespace tarnwick::block::testing {
namespace {

TEST(DateFunctions, EncodeDateCompletesTwoDigitYears) {
    // Short years are completed: 5 and 49 become 2005 and 2049, 75 becomes 1975, and -1 counts
    // back from 2000 to 1999. A full year such as 1975 stays as it is, and a year given as text is
    // converted first.
    const struct {
        Value y;
        int m, d;
        const char* expected;
    } cases[] = {
        {Value::int32(5), 1, 1, "2005-01-01"},   {Value::int32(49), 12, 31, "2049-12-31"},
        {Value::int32(75), 1, 1, "1975-01-01"},  {Value::int32(1975), 1, 1, "1975-01-01"},
        {Value::int32(-1), 6, 15, "1999-06-15"}, {Value::text("2024"), 2, 29, "2024-02-29"},
    };
    for (const auto& c : cases) {
        const Value v = call("uvac_EncodeDate", {c.y, c.m, c.d});
        EXPECT_EQ(v.type(), ValueType::DateTime);
        EXPECT_EQ(toText(v), c.expected);
    }
    // A part that is NULL or not a number makes the result NULL. Numbers that form no real date
    // raise an error instead, as the loop below shows.
    EXPECT_TRUE(call("uvac_EncodeDate", {null(), 1, 1}).isNull());
    EXPECT_TRUE(call("uvac_EncodeDate", {2005, "x", 1}).isNull());
    for (auto [y, m, d] : {std::tuple{2005, 2, 30}, {2005, 13, 1}, {2005, 0, 1}, {10000, 1, 1}}) {
        // Caught by hand because the kind of the error matters, which EXPECT_THROW cannot check.
        try {
            call("uvac_EncodeDate", {y, m, d});
            ADD_FAILURE() << y << "-" << m << "-" << d;
        } catch (const BlockError& e) {
            EXPECT_EQ(e.kind(), BlockError::Kind::DateEncoding);
        }
    }
}

TEST(DateFunctions, DecodeDateStoresThroughTheVariables) {
    VarValue y, m, d;
    y.DeclaredType = declared_type::VarChar;
    // The time is close to midnight, so a body that rounded the date would give March 1. Adding a
    // fraction this way is right only for day numbers from 0 up.
    const Value date = Value::dateTime(*datetime::encodeDate(2024, 2, 29) + 0.99);
    EXPECT_TRUE(call("uvac_DecodeDate", {date, VarArg{&y}, VarArg{&m}, VarArg{&d}}).isNull());
    EXPECT_TRUE(y.value().identical(Value::text("2024")));  // converted to the declared type
    // Only y was given a declared type, so month and day stay the Int32 values that the body
    // stored.
    EXPECT_TRUE(m.value().identical(Value::int32(2)));
    EXPECT_TRUE(d.value().identical(Value::int32(29)));
    // Each part needs a variable to be stored in, so a literal in the month's place raises.
    EXPECT_THROW(call("uvac_DecodeDate", {date, VarArg{&y}, 1, VarArg{&d}}), BlockError);
    EXPECT_THROW(call("uvac_DecodeDate", {null(), VarArg{&y}, VarArg{&m}, VarArg{&d}}), BlockError);
    call("uvac_DecodeDate", {"2005-03-04", VarArg{&y}, VarArg{&m}, VarArg{&d}});
    EXPECT_TRUE(d.value().identical(Value::int32(4)));
}

TEST(DateFunctions, WeekdayAndClock) {
    // Days count from Sunday as 1 to Saturday as 7. 2005-01-01 was a Saturday and 2024-06-17 a
    // Monday, and a time of 23:59 does not push the day forward.
    EXPECT_TRUE(call("uvac_DayOfWeek", {call("uvac_EncodeDate", {2005, 1, 1})}).identical(Value::int32(7)));
    EXPECT_TRUE(call("uvac_DayOfWeek", {"2024-06-17 23:59"}).identical(Value::int32(2)));
    EXPECT_THROW(call("uvac_DayOfWeek", {null()}), BlockError);
    const double date = call("uvac_Date", {}).asDateTime();
    const double now = call("uvac_Now", {}).asDateTime();
    const double time = call("uvac_Time", {}).asDateTime();
    // The date is read before the clock, so this order holds even if midnight passes between the
    // calls.
    EXPECT_LE(date, now);
    EXPECT_LT(now - date, 2.0);  // midnight may pass between the two
    EXPECT_GE(time, 0.0);
    EXPECT_LT(time, 1.0);
    const Value tick = call("uvac_GetTickCount", {});
    EXPECT_EQ(tick.type(), ValueType::Int32);
}

TEST(RandomFunctions, DrawsStayInTheirRanges) {
    std::set<std::int32_t> seen;
    for (int i = 0; i < 500; ++i) {
        // An argument of 0 asks for a real number from 0 up to but excluding 1. A positive n gives
        // a whole number from 0 to n - 1.
        const Value unit = call("uvac_Random", {0});
        ASSERT_EQ(unit.type(), ValueType::Double);
        EXPECT_GE(unit.asDouble(), 0.0);
        EXPECT_LT(unit.asDouble(), 1.0);
        const std::int32_t r = toInt32(call("uvac_Random", {10}));
        EXPECT_GE(r, 0);
        EXPECT_LE(r, 9);
        seen.insert(r);
        // Both bounds can be drawn, so equal bounds leave just one result.
        const std::int32_t r2 = toInt32(call("uvac_Random2", {-3, 3}));
        EXPECT_GE(r2, -3);
        EXPECT_LE(r2, 3);
    }
    // With 500 draws from ten numbers, the chance of missing any of them is about 1 in 10^22, so
    // this does not fail by bad luck.
    EXPECT_EQ(seen.size(), 10u);
    EXPECT_TRUE(call("uvac_Random2", {5, 5}).identical(Value::int32(5)));
    // The arguments are the least and greatest length, then the lowest and highest character code.
    // Codes above 127 follow Windows-1251, where 223 is Я and 168 is Ё.
    EXPECT_TRUE(call("uvac_RandomString", {0, 0, 65, 90}).identical(text("")));
    EXPECT_TRUE(call("uvac_RandomString", {3, 3, 65, 65}).identical(text("AAA")));
    EXPECT_TRUE(call("uvac_RandomString", {2, 2, 223, 223}).identical(text("ЯЯ")));
    EXPECT_TRUE(call("uvac_RandomChar", {168, 168}).identical(text("Ё")));
    // 321 - 256 = 65, the code of A.
    EXPECT_TRUE(call("uvac_RandomChar", {321, 321}).identical(text("A")));   // the lowest 8 bits
    const std::string s = toText(call("uvac_RandomString", {1, 5, 192, 223}));   // А .. Я
    // Sizes are in UTF-8 bytes and each of these letters takes two, so one to five letters make 2
    // to 10 bytes.
    EXPECT_GE(s.size(), 2u);
    EXPECT_LE(s.size(), 10u);
    const std::string ch = toText(call("uvac_RandomChar", {97, 98}));
    EXPECT_TRUE(ch == "a" || ch == "b");
    // With one argument the draw is certain, which shows that a decimal comes back with its type
    // and scale unchanged.
    EXPECT_TRUE(call("uvac_RandomVal", {Value::decimal({5, 1})}).identical(Value::decimal({5, 1})));
    const Value pick = call("uvac_RandomVal", {"x", 2, null()});
    EXPECT_TRUE(pick.isNull() || pick.identical(text("x")) || pick.identical(Value::int32(2)));
    EXPECT_THROW(call("uvac_Random", {null()}), BlockError);
    EXPECT_THROW(call("uvac_Random2", {5, 4}), BlockError);
    EXPECT_THROW(call("uvac_Random", {-3}), BlockError);
}

}  // namespace
}  // namespace tarnwick::block::testing

/*
 * Checks how values become text under two pattern languages: format texts with % placeholders, and
 * number masks made of digits, signs and sections. Tables pair the input with the exact text
 * expected, and the loops name the failing row. Most rows go through call, as a block would reach
 * the function; the mask tables use formatFloat and NumberMask directly. The last test compares
 * two ways through NumberMask with each other instead of with fixed texts.
 */
#include "call_helper.h"
#include "tarnwick/block/functions/format_text.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/engine/number_format.h"

namespace tarnwick::block::testing {
namespace {

TEST(Format, Table) {
    // The first argument is the format text and nullptr marks a row that must throw. In "%*d|%.*f"
    // the arguments 4 and 1 are the width and the precision, so 7 and 2.25 give "   7|2.3". In
    // "%1:s %0:s %s" the last placeholder goes on after index 0 and takes "b" again.
    const std::pair<std::vector<Arg>, const char*> cases[] = {
        {{"100%% done"}, "100%% done"},  // a lone format text is returned untouched
        {{"%d%%", 50}, "50%"},
        {{"%.2f", 1.23456}, "1.23"},
        {{"%.5f", 1.23456}, "1.23456"},  // floats keep their precision
        {{"%.8f", 1.123456789}, "1.12345679"},
        {{"%f", Value::decimal({12345, 2})}, "123.45"},
        {{"%d", Value::int64(9223372036854775807LL)}, "9223372036854775807"},
        {{"%5d|%-5d|%.3d", 42, 42, -7}, "   42|42   |-007"},
        {{"%x %.4X %u", 255, 10, -1}, "FF 000A 4294967295"},
        {{"%s и %s", "Москва", "Тверь"}, "Москва и Тверь"},
        {{"[%6s][%-6s][%.2s]", "Ёж", "Ёж", "Ёлка"}, "[    Ёж][Ёж    ][Ёл]"},
        {{"%1:s %0:s %s", "a", "b"}, "b a b"},
        {{"%*d|%.*f", 4, 7, 1, 2.25}, "   7|2.3"},
        {{"%e", 1.5}, "1.50000000000000E+000"},
        {{"%.3e", -1234.5}, "-1.23E+003"},
        {{"%g", 0.1}, "0.1"},
        {{"%g", 1e20}, "1E20"},
        {{"%n", 1234567.891}, "1,234,567.89"},
        {{"%m", 1234.5}, "1,234.50"},
        {{"%d", Value::boolean(true)}, "0"},   // a boolean passes as 0, as NULL and arrays do
        {{"%d", null()}, "0"},
        {{"%s", Value::dateTime(38353)}, nullptr},
    };
    for (const auto& [args, expected] : cases) {
        // The null must be caught here, because comparing a string with a null pointer is
        // undefined.
        if (!expected) {
            EXPECT_THROW(call("uvac_Format", args), BlockError);
            continue;
        }
        EXPECT_EQ(toText(call("uvac_Format", args)), expected) << expected;
    }
    // A lone argument that isn't text comes back with its type and value unchanged.
    EXPECT_TRUE(call("uvac_Format", {5}).identical(Value::int32(5)));
}

TEST(Format, MismatchesAndMissingArgumentsFail) {
    // Types are not converted to suit a placeholder: "%d" refuses 1.5 and even the text "12".
    const std::vector<Arg> cases[] = {
        {"%d", 1.5}, {"%f", 1}, {"%s", 1}, {"%d %d", 1}, {"%q", 1}, {"%", 1}, {"%d", "12"},
    };
    for (const auto& args : cases) {
        try {
            call("uvac_Format", args);
            // ADD_FAILURE notes the failure and goes on, so the other rows still run.
            ADD_FAILURE() << toText(args[0].value);
        } catch (const BlockError& e) {
            EXPECT_EQ(e.kind(), BlockError::Kind::Format);
        }
    }
}

TEST(FormatFloat, Patterns) {
    // Sections stand for positive; negative; zero, chosen after rounding: 0.04 under "0.0;;'nil'"
    // rounds to 0.0 and gives "nil". The two long values are the same double, exactly
    // 17517938036359.15625, so both end in .1563.
    const struct {
        const char* pattern;
        double value;
        const char* expected;
    } cases[] = {
        {"", 1234.5, "1234.5"},
        {"", 1.0 / 3, "0.333333333333333"},
        {"0", 1234.5, "1235"},
        {"0.00", 1234.5, "1234.50"},
        {"#.##", 0.5, ".5"},
        {"0.##", 2, "2"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0", -1234, "-1,234"},
        {"000.0", 7.25, "007.3"},
        {"0.00", 2.675, "2.67"},  // stored a little below the half
        // Exact halves round away from zero, also where the scaled value passes 2^53.
        {"0.00", 0.125, "0.13"},
        {"0", -2.5, "-3"},
        {"0.0000", 17517938036359.15625, "17517938036359.1563"},
        {"0.0000", 17517938036359.156, "17517938036359.1563"},
        {"0.00E+00", 1234.5, "1.23E+03"},
        {"0.###E-0", 0.000125, "1.25E-4"},
        {"0.00;(0.00)", -5.5, "(5.50)"},
        {"0.00;(0.00);'zero'", 0, "zero"},
        {"0.0;;'nil'", 0.04, "nil"},
        {"'Итого: '0.00' руб.'", 12.5, "Итого: 12.50 руб."},
        {"\"#\"0", 5, "#5"},
        {"0.0", -0.04, "0.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatFloat(c.pattern, c.value), c.expected) << c.pattern;
    EXPECT_EQ(toText(call("uvac_FormatFloat", {"0.000", Value::text("2.5")})), "2.500");
}

// A pattern of placeholders and a point takes a shorter way; an empty quoted text sends the same
// pattern the general way, which must give the same text.
TEST(FormatFloat, PlainPatternsAsTheGeneralWay) {
    const char* const patterns[] = {"0", "#", "0.00", "#0.00", "00.00", "#.##", "0.####", "000.0#", ".", "#.", "0.0000000000000000000"};
    // The values cover signs, exact halves, a carry through all digits (99.995) and sizes past
    // 2^53, where doubles no longer hold each whole number.
    const double values[] = {0, -0.0, 0.5, -0.5, 1.5, 2.5, -2.5, 0.125, -0.125, 2.675, 1234.5, -1234.5, 0.004, -0.004,
                             -0.005, 99.995, 1e15 / 3, -1e15 / 3, 17517938036359.15625, 9007199254740993.0, 1e21, 1e-7,
                             123456789012.345, 1.0 / 3, -2.0 / 3, 4.35, 0.045};
    for (const char* p : patterns)
        for (const double v : values) {
            // append adds to what the string holds, so both must start empty for each value.
            std::string plain, general;
            NumberMask(p).append(plain, v);
            NumberMask(std::string(p) + "''").append(general, v);
            EXPECT_EQ(plain, general) << p << " " << v;
        }
    EXPECT_THROW(call("uvac_FormatFloat", {"0", null()}), BlockError);
}

}  // namespace
}  // namespace tarnwick::block::testing

/*
 * Calls built-in functions by name with literal arguments and compares what comes back with a
 * fixed expectation, kind as well as contents. Table covers calls that give a value,
 * ErrorsEndTheCall those that must throw BlockError, and the last test checks uvac_GUID by shape,
 * since its text can't be foretold. The tests share no variables and can run in any order.
 * Expected texts are written as literal UTF-8 characters, so the encoding of this source matters
 * to the results.
 */
#include "call_helper.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"

namespace tarnwick::block::testing {
namespace {

// One call and its result. Arg accepts plain literals as well as ready Values, so a row spells out
// a Value only where the kind matters, as with null() or an int64.
struct TextCase {
    const char* function;
    std::vector<Arg> args;
    Value expected;
};

// Rows fix the language's conventions. Positions count characters from 1: uvac_Copy of "abcdef"
// from 5 for 10 stops at the end with "ef", and "мир" is found at 9 although the Cyrillic letters
// before it take two bytes each. uvac_Chr works modulo 256: 321 - 256 = 65 gives "A", and -1
// becomes 255, "я". uvac_Ord goes the other way, and a character outside that set gives 63, "?".
TEST(TextFunctions, Table) {
    // In uvac_StringReplace the last argument is a set of bits: 1 replaces every occurrence, 2
    // ignores case, so "aAa" gives "xAx" with 1, "xAa" with 2 and "xxx" with 3. uvac_div and
    // uvac_mod cut toward zero: -7 by 2 is -3, remainder -1. uvac_FormatIdent quotes a name that
    // is reserved, has lower-case letters or doesn't start with a letter, and doubles a quote
    // inside it.
    const TextCase cases[] = {
        {"uvac_Copy", {"abcdef", 0, 2}, text("ab")},
        {"uvac_Copy", {"abcdef", 5, 10}, text("ef")},
        {"uvac_Copy", {"abcdef", 7, 1}, text("")},
        {"uvac_Copy", {"abcdef", 2, -1}, text("")},
        {"uvac_COPY", {"abc", 2, 1}, text("b")},
        {"uvac_Copy", {"Привет, мир", 9, 3}, text("мир")},
        {"uvac_Trim", {" \t Ёлка \r\n"}, text("Ёлка")},
        {"uvac_Trim", {null()}, null()},
        {"uvac_Trim", {Value::int32(5)}, text("5")},
        {"uvac_Chr", {65}, text("A")},
        // 8-bit codes, 128-255 being CP1251's characters
        {"uvac_Chr", {321}, text("A")},
        {"uvac_Chr", {223}, text("Я")},
        {"uvac_Chr", {168}, text("Ё")},
        {"uvac_Chr", {136}, text("€")},
        {"uvac_Chr", {-1}, text("я")},
        {"uvac_Ord", {null()}, Value::int32(0)},
        {"uvac_Ord", {""}, Value::int32(0)},
        {"uvac_Ord", {"Ёж"}, Value::int32(168)},
        {"uvac_Ord", {"я"}, Value::int32(255)},
        {"uvac_Ord", {"€"}, Value::int32(136)},
        {"uvac_Ord", {"Ω"}, Value::int32(63)},
        {"uvac_Length", {"Съешь же ещё"}, Value::int32(12)},
        {"uvac_Length", {Value::real(1.5)}, Value::int32(3)},
        {"uvac_AnsiUpperCase", {"съешь же ещё этих мягких французских булок, ÿ é ß"},
         text("СЪЕШЬ ЖЕ ЕЩЁ ЭТИХ МЯГКИХ ФРАНЦУЗСКИХ БУЛОК, Ÿ É ß")},
        {"uvac_AnsiLowerCase", {"ЁЛКА Іїє ÀÉ Ω"}, text("ёлка іїє àé ω")},
        {"uvac_IntToHex", {255, 4}, text("00FF")},
        {"uvac_IntToHex", {-1, 2}, text("FFFFFFFF")},
        {"uvac_IntToHex", {Value::int64(0x123456789ALL), 1}, text("123456789A")},
        {"uvac_QuotedStr", {"it's", "'"}, text("'it''s'")},
        {"uvac_QuotedStr", {"«да»", "«"}, text("«««да»«")},
        {"uvac_QuotedStr", {5, ""}, Value::int32(5)},
        {"uvac_QuotedStr", {null(), ""}, null()},
        {"uvac_CRLF", {}, text("\r\n")},
        {"uvac_Concat", {"a", "b", "c"}, text("abc")},
        {"uvac_Concat", {"№", 1, Value::real(0.5)}, text("№10.5")},
        {"uvac_Pos", {"", "abc"}, Value::int32(0)},
        {"uvac_Pos", {null(), "abc"}, Value::int32(0)},
        {"uvac_Pos", {"c", "abc"}, Value::int32(3)},
        {"uvac_Pos", {"мир", "Привет, мир"}, Value::int32(9)},
        {"uvac_Pos", {"x", "abc"}, Value::int32(0)},
        {"uvac_StringReplace", {"aAa", "a", "x", 1}, text("xAx")},
        {"uvac_StringReplace", {"aAa", "a", "x", 3}, text("xxx")},
        {"uvac_StringReplace", {"aAa", "a", "x", 0}, text("xAa")},
        {"uvac_StringReplace", {"aAa", "a", "x", 2}, text("xAa")},
        {"uvac_StringReplace", {"Мама мыла МАМУ", "мам", "пап", 3}, text("папа мыла папУ")},
        {"uvac_StringReplace", {"abc", "", "x", 3}, text("abc")},
        {"uvac_FormatIdent", {"PARTS"}, text("PARTS")},
        {"uvac_FormatIdent", {"Parts"}, text("\"Parts\"")},
        {"uvac_FormatIdent", {"SELECT"}, text("\"SELECT\"")},
        {"uvac_FormatIdent", {"select"}, text("\"select\"")},
        {"uvac_FormatIdent", {"1ABC"}, text("\"1ABC\"")},
        {"uvac_FormatIdent", {"$ABC"}, text("\"$ABC\"")},
        {"uvac_FormatIdent", {"_ABC"}, text("\"_ABC\"")},
        {"uvac_FormatIdent", {"A$B"}, text("A$B")},
        {"uvac_FormatIdent", {"A\"B"}, text("\"A\"\"B\"")},
        {"uvac_FormatIdent", {"GROUP_COMMIT_WAIT_TIME"}, text("GROUP_COMMIT_WAIT_TIME")},
        {"uvac_FormatIdent", {""}, text("")},
        {"uvac_mod", {-7, 2}, Value::int32(-1)},
        {"uvac_div", {-7, 2}, Value::int32(-3)},
        {"uvac_div", {Value::int64(90000000000LL), 3}, Value::int64(30000000000LL)},
        {"uvac_IIF", {Value::boolean(true), 1, "no"}, Value::int32(1)},
        {"uvac_IIF", {0, 1, "no"}, text("no")},
        {"uvac_CmpVals", {1, 2}, Value::int32(-1)},
        {"uvac_CmpVals", {2, 2}, Value::int32(0)},
        {"uvac_CmpVals", {3, 2}, Value::int32(1)},
        {"uvac_CmpVals", {"abc", 2}, null()},
        {"uvac_IBTypeToStr", {37, 0, 40, 0, 0, 10, 0, 3}, text("VARCHAR(10)")},
        {"uvac_IBTypeToStr", {16, 1, 8, -2, null(), null(), 18, 3}, text("NUMERIC(18,2)")},
        {"uvac_IBTypeToStr", {35, null(), null(), null(), null(), null(), null(), 3}, text("TIMESTAMP")},
        {"uvac_IBTypeToStr", {8, 0, 4, 0, 0, 0, 0, 3}, text("INTEGER")},
        {"uvac_IBTypeToStr", {null(), 0, 4, 0, 0, 0, 0, 3}, null()},
        {"uvac_IBTypeToStr", {8, 0, 4, 0, 0, 0, 0, null()}, null()},
        {"uvac_IBTypeToStr", {"x", 0, 4, 0, 0, 0, 0, 3}, null()},
    };
    for (const auto& c : cases) {
        const Value got = call(c.function, c.args);
        // identical() also compares kinds, so an Int64 3 where Int32 3 is expected fails, which
        // the language's own comparison would let through. displayText can write a null, on which
        // toText throws, so a row involving null still reports properly.
        EXPECT_TRUE(got.identical(c.expected)) << c.function << ": got " << displayText(got) << " ("
                                               << typeName(got.type()) << "), expected " << displayText(c.expected);
    }
}

// NULL is not treated alike by all functions: uvac_Trim passes it on and uvac_Pos answers 0 in the
// table above, while uvac_Length, uvac_Copy and uvac_Concat refuse it. Division by zero has to
// surface as a BlockError too, because in plain C++ an integer division by zero is undefined
// behaviour.
TEST(TextFunctions, ErrorsEndTheCall) {
    const std::pair<const char*, std::vector<Arg>> cases[] = {
        {"uvac_Length", {null()}},
        {"uvac_Copy", {null(), 1, 1}},
        {"uvac_Concat", {"a", null()}},
        {"uvac_mod", {1, 0}},
        {"uvac_div", {1, 0}},
        {"uvac_QuotedStr", {"a", null()}},
        {"uvac_IIF", {"maybe", 1, 2}},
    };
    // The name is streamed because one failing row doesn't stop the loop, and the message must
    // tell which row it was.
    for (const auto& [function, args] : cases) EXPECT_THROW(call(function, args), BlockError) << function;
}

// The form is 32 hex digits, 4 hyphens and 2 braces, 38 characters in all.
TEST(TextFunctions, GuidIsNewEachTime) {
    const std::string a = toText(call("uvac_GUID", {}));
    const std::string b = toText(call("uvac_GUID", {}));
    EXPECT_NE(a, b);
    // An ASSERT, not an EXPECT: the checks below index into the string and need its full length.
    ASSERT_EQ(a.size(), 38u);
    EXPECT_EQ(a.front(), '{');
    EXPECT_EQ(a.back(), '}');
    // The brace is at 0 and eight digits fill 1 to 8, so the first hyphen is at 9; groups of four
    // digits put the others at 14, 19 and 24.
    for (std::size_t i : {9u, 14u, 19u, 24u}) EXPECT_EQ(a[i], '-');
    // Hex digits must be upper case; a lower-case one would be found here.
    EXPECT_EQ(a.find_first_not_of("{}-0123456789ABCDEF"), std::string::npos);
}

}  // namespace
}  // namespace tarnwick::block::testing

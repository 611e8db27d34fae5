// Firebird 3's lexical rules, each case checked against what the server takes.
#include "tarnwick/engine/firebird_lexis.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

using namespace tarnwick;

namespace {

struct LexCase {
    const char* text;
    std::size_t pos;
    SqlLexeme kind;
    std::size_t end;
    bool closed;
};

TEST(FirebirdLexis, WhatStartsWhereAndWhereItEnds) {
    const LexCase cases[] = {
        {"q'{it's}' x", 0, SqlLexeme::QString, 9, true},
        {"Q'(a)b)' x", 0, SqlLexeme::QString, 8, true},   // ) alone does not close
        {"q'[a]'", 0, SqlLexeme::QString, 6, true},
        {"q'<a;'>'", 0, SqlLexeme::QString, 8, true},
        {"q'!a'b!'", 0, SqlLexeme::QString, 8, true},
        {"q'xabcx'", 0, SqlLexeme::QString, 8, true},
        {"q' ab ' ", 0, SqlLexeme::QString, 7, true},      // the server takes a blank delimiter too
        {"q'''ab''", 0, SqlLexeme::QString, 8, true},      // and a quote: the value is 'ab
        {"q'{a/*b--c\"}'", 0, SqlLexeme::QString, 13, true},
        {"q'{never", 0, SqlLexeme::QString, 8, false},
        {"q'{", 0, SqlLexeme::QString, 3, false},
        {"q'", 0, SqlLexeme::Other, 0, true},                // no delimiter: a name q and a quote
        {"xq'<a>'", 1, SqlLexeme::Other, 1, true},         // q continues the name xq
        {"$q'<a>'", 1, SqlLexeme::Other, 1, true},
        {"('x',q'<a>')", 5, SqlLexeme::QString, 11, true},
        {"'it''s' x", 0, SqlLexeme::String, 7, true},
        {"'open", 0, SqlLexeme::String, 5, false},
        {"\"A\"\"B\" x", 0, SqlLexeme::QuotedName, 6, true},
        {"\"open", 0, SqlLexeme::QuotedName, 5, false},
        {"-- a 'b\nc", 0, SqlLexeme::LineComment, 7, true},
        {"-- a\r\nc", 0, SqlLexeme::LineComment, 4, true},
        {"/* a ' */x", 0, SqlLexeme::BlockComment, 9, true},
        {"/* open", 0, SqlLexeme::BlockComment, 7, false},
        {"/*/", 0, SqlLexeme::BlockComment, 3, false},
        {"-x", 0, SqlLexeme::Other, 0, true},
        {"/x", 0, SqlLexeme::Other, 0, true},
        {"abc", 3, SqlLexeme::Other, 3, true},
        {"X'4142' x", 0, SqlLexeme::HexString, 7, true},
        {"x'' x", 0, SqlLexeme::HexString, 3, true},
        {"X'41''42'", 0, SqlLexeme::HexString, 5, true},    // the server reads X'41' and then '42'
        {"x'4G' x", 0, SqlLexeme::HexString, 5, true},      // digits are judged by HexStringBytes
        {"X'41", 0, SqlLexeme::HexString, 4, false},
        {"MAX'41'", 2, SqlLexeme::Other, 2, true},          // x continues the name MAX
        {"_UTF8 X'6B'", 6, SqlLexeme::HexString, 11, true},
        {"X 'A'", 0, SqlLexeme::Other, 0, true},
    };
    for (const LexCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SqlLexemeAt(c.text, c.pos), c.kind);
        const SqlLexemeEnd e = SkipSqlLexeme(c.text, c.pos);
        EXPECT_EQ(e.end, c.end);
        EXPECT_EQ(e.closed, c.closed);
    }
}

TEST(FirebirdLexis, LiteralValues) {
    EXPECT_EQ(SqlLiteralValue("'it''s'"), "it's");
    EXPECT_EQ(SqlLiteralValue("q'{it's}'"), "it's");
    EXPECT_EQ(SqlLiteralValue("Q'(a)b)'"), "a)b");
    EXPECT_EQ(SqlLiteralValue("q'''ab''"), "'ab");
    EXPECT_EQ(SqlLiteralValue("q'!--;/*!'"), "--;/*");
    EXPECT_EQ(SqlLiteralValue("q'<>'"), "");
    EXPECT_EQ(SqlLiteralValue("'open"), "open");
    EXPECT_EQ(SqlLiteralValue("q'{open"), "open");
    EXPECT_EQ(SqlLiteralValue("\"A\"\"B\""), "A\"B");
    EXPECT_EQ(QStringCloser('('), ')');
    EXPECT_EQ(QStringCloser('['), ']');
    EXPECT_EQ(QStringCloser('{'), '}');
    EXPECT_EQ(QStringCloser('<'), '>');
    EXPECT_EQ(QStringCloser(')'), ')');
    EXPECT_EQ(QStringCloser('!'), '!');
}

// As the server takes SELECT X'...' FROM RDB$DATABASE, or refuses it ("Token unknown").
TEST(FirebirdLexis, HexStringBytes) {
    const struct {
        const char* literal;
        std::optional<std::string> bytes;
    } cases[] = {
        {"X''", ""},
        {"x'4142'", "AB"},
        {"X'6b6964'", "kid"},
        {"X'00FF'", std::string("\0\xFF", 2)},
        {"X'414'", std::nullopt},    // an odd number of digits
        {"X'4G'", std::nullopt},     // no hexadecimal digit
        {"X'41 42'", std::nullopt},  // nor a blank
        {"X'41", std::nullopt},      // not closed
        {"'41'", std::nullopt},
        {"X'41'x", std::nullopt},    // more than one literal
    };
    for (const auto& c : cases) EXPECT_EQ(HexStringBytes(c.literal), c.bytes) << c.literal;
    EXPECT_EQ(HexStringLiteral("kid"), "X'6B6964'");
    EXPECT_EQ(HexStringLiteral(""), "X''");
    EXPECT_EQ(HexStringLiteral(std::string("\0\xFF", 2)), "X'00FF'");
}

// As the server reads SELECT 0x... FROM RDB$DATABASE: the bits as they stand, INTEGER up to 8
// digits, BIGINT up to 16; a longer or empty one is 0 and a name (an alias there).
TEST(FirebirdLexis, HexNumbers) {
    const struct {
        const char* literal;
        std::optional<std::int64_t> value;
    } cases[] = {
        {"0x1F", 31},
        {"0X1f", 31},
        {"0x7FFFFFFF", 2147483647},
        {"0xFFFFFFFF", -1},
        {"0x80000000", INT32_MIN},
        {"0x0FFFFFFFF", 4294967295},
        {"0x00000000000000001", std::nullopt},  // 17 digits, leading zeros too
        {"0x7FFFFFFFFFFFFFFF", INT64_MAX},
        {"0x8000000000000000", INT64_MIN},
        {"0xFFFFFFFFFFFFFFFF", -1},
        {"0x", std::nullopt},
        {"0x1G", std::nullopt},
        {"0x 1", std::nullopt},
        {"00x1", std::nullopt},
        {"x1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(HexNumberValue(c.literal), c.value) << c.literal;
    // The digits end at the first other character; 0 inside a name starts nothing.
    EXPECT_EQ(SkipHexNumber("0x1FNOT NULL", 0), 4u);
    EXPECT_EQ(SkipHexNumber("0x", 0), 2u);
    EXPECT_EQ(SkipHexNumber("0xG", 0), 2u);
    EXPECT_TRUE(IsHexNumberStart("(0Xa)", 1));
    EXPECT_FALSE(IsHexNumberStart("A0x1", 1));
    EXPECT_FALSE(IsHexNumberStart("10x1", 1));
    EXPECT_FALSE(IsHexNumberStart("0", 0));
    EXPECT_FALSE(IsHexNumberStart("0y1", 0));
    // Nothing else of the text's lexemes changes: a 0x... number holds no quote.
    EXPECT_EQ(SqlLexemeAt("0x'41'", 1), SqlLexeme::Other);
}

// As isql-fb 3 takes `SELECT 1 AS word FROM RDB$DATABASE`.
TEST(FirebirdLexis, Firebird3ReservedWords) {
    for (const char* w : {"SELECT", "start", "Boolean", "RETURN", "ROW", "OFFSET", "TRUE", "SQLSTATE", "AS"})
        EXPECT_TRUE(IsFirebird3Reserved(w)) << w;
    for (const char* w : {"TYPE", "KEY", "DATABASE", "password", "NAMES", "SKIP", "FIRST", "READ", "WAIT",
                          "MAXIMUM_SEGMENT", "TRANSACTION", "PAGE", "X"})
        EXPECT_FALSE(IsFirebird3Reserved(w)) << w;
}

}  // namespace

TEST(FirebirdLexis, SkipBlanksAndCommentsStopsAtTheFirstToken) {
    const struct {
        const char* text;
        std::size_t at;
    } cases[] = {{"", 0},          {"  AS", 2},           {"/* c */ AS", 8}, {"-- c\n  AS", 7},
                 {"/* open", 7},   {"-- to the end", 13}, {"q'{x}'", 0},     {" /*a*/--b\n/*c*/ DEFAULT", 16}};
    for (const auto& c : cases) EXPECT_EQ(SkipBlanksAndComments(c.text, 0), c.at) << c.text;
}

TEST(FirebirdLexis, SkipParenthesizedTakesCommentsAndLiteralsWhole) {
    const struct {
        const char* text;
        std::size_t end;
        bool closed;
    } cases[] = {{"(a > 0) x", 7, true},        {"(a /* ) */ > (0)) x", 17, true}, {"(a -- )\n)", 9, true},
                 {"(a = ')') x", 9, true},      {"(\")\" > q'{)}')", 14, true},   {"a) b", 2, true},
                 {"(a > (0)", 8, false},        {"(a /* open", 10, false},        {"", 0, false}};
    for (const auto& c : cases) {
        const SqlLexemeEnd e = SkipParenthesized(c.text, 0);
        EXPECT_EQ(e.end, c.end) << c.text;
        EXPECT_EQ(e.closed, c.closed) << c.text;
    }
}

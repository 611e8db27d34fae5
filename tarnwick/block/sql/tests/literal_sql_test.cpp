// The literal text a block statement runs when its marks cannot be prepared.
#include "tarnwick/block/sql/literal_sql.h"

#include "tarnwick/block/runtime/decimal.h"

#include <gtest/gtest.h>

namespace tarnwick::block {
namespace {

// Scale is the negated count of decimals, so -2 with precision 9 stands for NUMERIC(9,2). Fields
// not set here keep their defaults.
TVar Typed(int type, int scale = 0, int precision = 0) {
    TVar v;
    v.DeclaredType = type;
    v.Scale = scale;
    v.Precision = precision;
    return v;
}

// The variable matters only where the value alone cannot settle the form: a null takes its type,
// and day 36526 becomes a DATE cast through it, while 36526.5 without one becomes a TIMESTAMP at
// noon. 9007199254740993 is 2^53 + 1, which a detour through double would round. Negative numbers
// stand in parentheses, so a minus written before the mark cannot join theirs into a "--" comment.
TEST(LiteralSql, ValuesKeepTheirExactForm) {
    const TVar money = Typed(dt::Integer, -2, 9);
    const TVar big = Typed(dt::BigInt);
    const TVar date = Typed(dt::Date);
    struct Case {
        Value value;
        const TVar* var;
        std::string literal;
    } cases[] = {
        {Value::int64(9007199254740993), &big, "9007199254740993"},
        {Value::decimal(Decimal{123456789, 2}), &money, "1234567.89"},
        {Value::decimal(Decimal{-123456789, 6}), nullptr, "(-123.456789)"},
        {Value::int32(-5), nullptr, "(-5)"},
        {Value::real(0.1), nullptr, "0.1"},
        {Value::real(1e20), nullptr, "1e+20"},
        {Value::real(3), nullptr, "3e0"},
        {Value::text("O'Brien = NULL :PARAM_1_ ?"), nullptr, "'O''Brien = NULL :PARAM_1_ ?'"},
        {Value::boolean(true), nullptr, "TRUE"},
        {Value::dateTime(36526.5), nullptr, "CAST('2000-01-01 12:00:00' AS TIMESTAMP)"},
        {Value::dateTime(36526), &date, "CAST('2000-01-01' AS DATE)"},
        {Value(), &money, "CAST(NULL AS NUMERIC(9,2))"},
        {Value(), &big, "CAST(NULL AS BIGINT)"},
        {Value(), nullptr, "NULL"},
    };
    for (const Case& c : cases) EXPECT_EQ(SqlLiteral(c.value, c.var), c.literal) << c.literal;
}

// The first value itself holds a mark and a null comparison, so scanning inserted text again would
// change it and shift the values after it. With three marks and two values, the last mark stays as
// it is.
TEST(LiteralSql, OnePassSkipsStringsNamesAndComments) {
    const std::vector<Value> values = {Value::text("= NULL ?"), Value::int32(-1)};
    const std::vector<const TVar*> vars;
    struct Case {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"UPDATE T SET A = ? WHERE B - ? > 0", "UPDATE T SET A = '= NULL ?' WHERE B - (-1) > 0"},
        {"SELECT '?', \"Q?\" /* ? */ -- ?\n, ? FROM T WHERE C = ?",
         "SELECT '?', \"Q?\" /* ? */ -- ?\n, '= NULL ?' FROM T WHERE C = (-1)"},
        {"SELECT 'it''s ?', ? FROM T", "SELECT 'it''s ?', '= NULL ?' FROM T"},
        {"SELECT ?, ?, ? FROM T", "SELECT '= NULL ?', (-1), ? FROM T"},
        {"DELETE FROM T WHERE A = NULL AND B=null", "DELETE FROM T WHERE A  IS NULL AND B IS NULL"},
        {"DELETE FROM T WHERE NULL IS NULL OR NULL\tis  NOT\nnull", "DELETE FROM T WHERE 0 = 0 OR 0 <> 0"},
        {"DELETE FROM T WHERE A <= NULL OR A = NULLIF(B, 1) OR A_NULL IS NULL OR 'x = NULL' = A",
         "DELETE FROM T WHERE A <= NULL OR A = NULLIF(B, 1) OR A_NULL IS NULL OR 'x = NULL' = A"},
    };
    // In the null cases the "=" gives way to " IS", so "A = NULL" keeps its own blank and gets
    // two, while "B=null" gets one. NULL tested against itself turns into a constant comparison: 0
    // = 0 for IS NULL, 0 <> 0 for IS NOT NULL.
    for (const Case& c : cases) EXPECT_EQ(LiteralSql(c.sql, values, vars), c.expected) << c.sql;
}

// An empty type means that the mark gets no cast. That is expected for the 9000-byte text and for
// a null with no variable or a Variant one. An empty text still needs length 1, as VARCHAR(0) is
// not a valid type.
TEST(LiteralSql, MarksAreCastToTheirValuesOwnTypeAndLength) {
    const TVar date = Typed(dt::Date);
    const TVar integer = Typed(dt::Integer);
    const TVar variant = Typed(dt::Variant);
    const std::string longText(9000, 'x');
    struct Case {
        Value value;
        const TVar* var;
        std::string type;
    } cases[] = {
        {Value::text("abcdef"), nullptr, "VARCHAR(6)"},
        {Value::text("Привет"), nullptr, "VARCHAR(12)"},  // bytes: enough whatever the character set
        {Value::text(""), nullptr, "VARCHAR(1)"},
        {Value::text(longText), nullptr, ""},
        {Value::int32(-5), nullptr, "INTEGER"},
        {Value::int64(9007199254740993), nullptr, "BIGINT"},
        {Value::decimal(Decimal{125000, 4}), nullptr, "NUMERIC(18,4)"},
        {Value::real(0.5), nullptr, "DOUBLE PRECISION"},
        {Value::boolean(true), nullptr, "BOOLEAN"},
        {Value::dateTime(45000), &date, "DATE"},
        {Value::dateTime(45000.5), nullptr, "TIMESTAMP"},
        {Value(), &integer, "INTEGER"},
        {Value(), &variant, ""},
        {Value(), nullptr, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(MarkType(c.value, c.var), c.type) << c.type;

    // Question marks in the string, the comment and the quoted name use up no value. The variable
    // list is one shorter than the values, so the fourth mark, a null without a variable, stays
    // bare, while the third takes INTEGER from its variable.
    EXPECT_EQ(TypedMarksSql("SELECT COUNT(*) FROM RDB$DATABASE WHERE (? STARTING WITH '?' /* ? */ AND \"?\" = ? "
                            "AND ? IS NULL AND ? = ?)",
                            {Value::text("abc"), Value::int32(1), Value(), Value()}, {nullptr, nullptr, &integer}),
              "SELECT COUNT(*) FROM RDB$DATABASE WHERE ((CAST(? AS VARCHAR(3))) STARTING WITH '?' /* ? */ AND \"?\" = "
              "(CAST(? AS INTEGER)) AND (CAST(? AS INTEGER)) IS NULL AND ? = ?)");
}

}  // namespace
}  // namespace tarnwick::block

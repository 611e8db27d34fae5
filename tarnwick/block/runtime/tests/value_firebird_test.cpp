// Values read from and bound to a real embedded Firebird database.
#include "fbapi/statement.h"
#include "fbapi/testing/temp_database.h"
#include "fbapi/transaction.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/runtime/value_firebird.h"

#include <gtest/gtest.h>

#include <memory>

namespace tarnwick::block {
namespace {

// The database is created once for the suite and shared by its tests, each of which opens its own
// transaction on it.
class ValueFirebirdTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { db_ = std::make_unique<fbapi::TempDatabase>(); }
    // Drops the database when the suite ends instead of leaving it to the destruction of statics
    // at program exit.
    static void TearDownTestSuite() { db_.reset(); }
    static std::unique_ptr<fbapi::TempDatabase> db_;
};

std::unique_ptr<fbapi::TempDatabase> ValueFirebirdTest::db_;

// Each column lands in the kind that FromFirebird picks. Integers go by size and not by column
// type, so the SMALLINT 5 comes back as Int32 and the BIGINT needs a value beyond 32 bits to show
// up as Int64.
TEST_F(ValueFirebirdTest, ColumnsOfEveryKindBecomeBlockValues) {
    fbapi::Transaction tr(db_->db());
    fbapi::Statement st(tr,
                        "SELECT CAST(2147483647 AS INTEGER), CAST(9223372036854775807 AS BIGINT), "
                        "CAST(-12.3456 AS NUMERIC(18,4)), CAST(0.1 AS DOUBLE PRECISION), "
                        "CAST('Привет, мир' AS VARCHAR(20)), TRUE, CAST('2005-01-01' AS DATE), "
                        "CAST('12:30:00.5' AS TIME), CAST('2005-01-01 18:00:00' AS TIMESTAMP), "
                        "CAST(NULL AS INTEGER), CAST(5 AS SMALLINT) FROM RDB$DATABASE");
    st.execute(tr);
    ASSERT_TRUE(st.fetch());
    // Rows stand in the order of the SELECT list, as the loop uses one index for both. DATE, TIME
    // and TIMESTAMP share the DateTime kind and differ only in which parts the text shows.
    const struct {
        ValueType type;
        const char* text;
    } expected[] = {
        {ValueType::Int32, "2147483647"},
        {ValueType::Int64, "9223372036854775807"},
        {ValueType::Decimal, "-12.3456"},
        {ValueType::Double, "0.1"},
        {ValueType::Text, "Привет, мир"},
        {ValueType::Boolean, "True"},
        {ValueType::DateTime, "2005-01-01"},
        {ValueType::DateTime, "12:30:00.500"},
        {ValueType::DateTime, "2005-01-01 18:00:00"},
        {ValueType::Null, "NULL"},
        {ValueType::Int32, "5"},
    };
    for (int i = 0; i < static_cast<int>(std::size(expected)); ++i) {
        const Value v = FromFirebird(st.value(i));
        EXPECT_EQ(v.type(), expected[i].type) << i;
        EXPECT_EQ(displayText(v), expected[i].text) << i;
    }
}

// Sends each value through ToFirebird, the server and FromFirebird, and expects the same kind and
// contents. The cast must fit the value: a decimal of scale 4 returns identical only from a column
// of scale 4.
TEST_F(ValueFirebirdTest, ParametersComeBackUnchanged) {
    fbapi::Transaction tr(db_->db());
    // The smallest Int64 is written as a subtraction because its digits alone overflow a signed
    // literal. The date-time -1.25 lies before day zero: day -1 with a time of 0.25, which is
    // 06:00 on 1899-12-29.
    const struct {
        Value v;
        const char* cast;
    } cases[] = {
        {Value::int64(-9223372036854775807LL - 1), "BIGINT"},
        {Value::decimal({123456789012345678LL, 4}), "NUMERIC(18,4)"},
        {Value::real(1.0 / 3), "DOUBLE PRECISION"},
        {Value::text("Съешь же ещё"), "VARCHAR(30)"},
        {Value::boolean(false), "BOOLEAN"},
        {Value::dateTime(38353.75), "TIMESTAMP"},
        {Value::dateTime(-1.25), "TIMESTAMP"},
        {Value(), "INTEGER"},
    };
    for (const auto& c : cases) {
        fbapi::Statement st(tr, std::string("SELECT CAST(? AS ") + c.cast + ") FROM RDB$DATABASE", false);
        st.set(0, ToFirebird(c.v));
        st.execute(tr);
        ASSERT_TRUE(st.fetch());
        const Value back = FromFirebird(st.value(0));
        // Exact equality holds for the double too: 1.0 / 3 must return without losing a bit.
        EXPECT_TRUE(back.identical(c.v)) << c.cast << ": " << displayText(back) << " for " << displayText(c.v);
        st.close();
    }
    // An array has no parameter form, so the conversion itself throws and no statement is needed.
    EXPECT_THROW(ToFirebird(Value::array({})), BlockError);
}

}  // namespace
}  // namespace tarnwick::block

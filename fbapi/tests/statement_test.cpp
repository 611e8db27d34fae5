#include "fbapi/error.h"
#include "fbapi/statement.h"
#include "fbapi/testing/temp_database.h"
#include "fbapi/transaction.h"

#include <gtest/gtest.h>

namespace {

using namespace fbapi;

class StatementTest : public ::testing::Test {
protected:
    TempDatabase temp;
};

TEST_F(StatementTest, EveryTypeRoundTripsWithoutLoss) {
    temp.execute(
        "create table t (id integer, s smallint, b bigint, n numeric(18,4), d decimal(9,2), f float, "
        "dp double precision, dt date, tm time, ts timestamp, c char(5), v varchar(20), bo boolean, "
        "bt blob sub_type text, bb blob sub_type binary, oc varchar(4) character set octets)");
    Transaction tr(temp.db());
    Statement ins(tr, "insert into t values (:id, :s, :b, :n, :d, :f, :dp, :dt, :tm, :ts, :c, :v, :bo, :bt, :bb, :oc)");
    EXPECT_EQ(ins.type(), StatementType::Insert);
    ASSERT_EQ(ins.params().size(), 16u);
    std::string big(1 << 20, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 251);
    const Timestamp ts{{2024, 2, 29}, {23, 59, 58, 1234}};
    ins.set("id", Value::integer(1));
    ins.set("s", Value::integer(-32768));
    ins.set("b", Value::integer(9007199254740993));
    ins.set("n", Value::decimal({std::numeric_limits<std::int64_t>::max(), -4}));
    ins.set("d", Value::text("-1234567.89"));
    ins.set("f", Value::floating(1.5));
    ins.set("dp", Value::floating(0.1));
    ins.set("dt", Value::date({1, 1, 1}));
    ins.set("tm", Value::time({0, 0, 0, 1}));
    ins.set("ts", Value::timestamp(ts));
    ins.set("c", Value::text("ab"));
    ins.set("v", Value::text("Привет, мир"));
    ins.set("bo", Value::boolean(true));
    ins.set("bt", Value::text(std::string(70000, 'x') + "Ж"));
    ins.set("bb", Value::bytes(big));
    ins.set("oc", Value::bytes(std::string("\0\1\2\xff", 4)));
    ins.execute(tr);
    EXPECT_EQ(ins.rowsAffected(), 1);
    ins.clearParams();
    ins.set("id", Value::integer(2));
    ins.set("n", Value::decimal({std::numeric_limits<std::int64_t>::min(), -4}));
    ins.execute(tr);

    Statement sel(tr, "select s, b, n, d, f, dp, dt, tm, ts, c, v, bo, bt, bb, oc, id from t order by id");
    EXPECT_EQ(sel.type(), StatementType::Select);
    sel.execute(tr);
    ASSERT_TRUE(sel.fetch());
    EXPECT_EQ(sel.getInt64(0), -32768);
    EXPECT_EQ(sel.getInt64(1), 9007199254740993);
    EXPECT_EQ(sel.value(2).toString(), "922337203685477.5807");
    EXPECT_EQ(sel.getDecimal(3), (Decimal{-123456789, -2}));
    EXPECT_EQ(sel.getDouble(4), 1.5);
    EXPECT_EQ(sel.getDouble(5), 0.1);
    EXPECT_EQ(sel.getDate(6), (Date{1, 1, 1}));
    EXPECT_EQ(sel.getTime(7), (Time{0, 0, 0, 1}));
    EXPECT_EQ(sel.getTimestamp(8), ts);
    EXPECT_EQ(sel.getText(8), "2024-02-29 23:59:58.1234");
    EXPECT_EQ(sel.getText(9), "ab   ");
    EXPECT_EQ(sel.getText(10), "Привет, мир");
    EXPECT_TRUE(sel.getBool(11));
    EXPECT_EQ(sel.getText(12), std::string(70000, 'x') + "Ж");
    EXPECT_EQ(sel.getBytes(13), big);
    EXPECT_EQ(sel.value(14), Value::bytes(std::string("\0\1\2\xff", 4)));
    ASSERT_TRUE(sel.fetch());
    EXPECT_EQ(sel.value(2).toString(), "-922337203685477.5808");
    EXPECT_TRUE(sel.isNull(0));
    EXPECT_TRUE(sel.value(12).isNull());
    EXPECT_FALSE(sel.fetch());
}

TEST_F(StatementTest, DescribesColumnsWithOrigin) {
    temp.execute("create table goods (id integer not null, title varchar(60) character set win1251, price numeric(12,2))");
    Transaction tr(temp.db());
    Statement sel(tr, "select g.id, g.title as name, g.price * 2 from goods g");
    const auto& c = sel.columns();
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].origin(), "GOODS.ID");
    EXPECT_FALSE(c[0].nullable);
    EXPECT_EQ(c[0].type, FieldType::Integer);
    EXPECT_EQ(c[1].alias, "NAME");
    EXPECT_EQ(c[1].name, "TITLE");
    EXPECT_EQ(c[1].type, FieldType::Varchar);
    EXPECT_EQ(c[1].size, 240);  // 60 characters in the UTF8 connection
    EXPECT_EQ(c[2].origin(), "");
    EXPECT_EQ(c[2].scale, -2);
    EXPECT_TRUE(c[2].nullable);
}

}  // namespace

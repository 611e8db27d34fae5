// Value texts must replay into the same values: each row is read, written as an
// INSERT into a second table, run by the server and compared value for value.
#include "tarnwick/extract/value_text.h"

#include "fbapi/statement.h"
#include "fbapi/testing/temp_database.h"
#include "fbapi/transaction.h"

#include <gtest/gtest.h>

#include <limits>

namespace tarnwick {
namespace {

TEST(ValueText, TextForms) {
    EXPECT_EQ(ExactFloatText(0.1, false), "0.1");
    // The flag marks a single-precision value. Widened to double it is about 0.10000000149, yet
    // the text needs only the digits that identify the float.
    EXPECT_EQ(ExactFloatText(static_cast<float>(0.1), true), "0.1");
    EXPECT_EQ(ExactFloatText(1.7976931348623157e308, false), "1.7976931348623157e+308");
    // The smallest denormal is written as a whole number times a power of two instead of as a
    // decimal literal.
    EXPECT_EQ(ExactFloatText(std::numeric_limits<double>::denorm_min(), false), "(1 * POWER(2e0, -1074))");
    EXPECT_EQ(SqlDateText({8, 3, 5}), "5-MAR-0008");
    EXPECT_EQ(SqlTimeText({7, 8, 9, 1234}), "07:08:09.1234");
    // The explicit length is needed because the text starts with a zero byte, which would
    // otherwise end it.
    EXPECT_EQ(OctetsLiteral(std::string("\0'\xff", 3)), "X'0027FF'");
    // The second argument is a decimal exponent: 1250 at -2 is 12.50, with the trailing zero kept,
    // and -5 at -4 is filled up with zeros to -0.0005.
    EXPECT_EQ(SqlValueText(fbapi::Value::integer(1250, -2)), "12.50");
    EXPECT_EQ(SqlValueText(fbapi::Value::integer(-5, -4)), "-0.0005");
    EXPECT_EQ(SqlValueText(fbapi::Value::boolean(false)), "FALSE");
    EXPECT_EQ(SqlValueText(fbapi::Value::text("O'Brien  ")), "'O''Brien  '");
    ValueTextOptions trim;
    trim.trimTrailing = true;
    EXPECT_EQ(SqlValueText(fbapi::Value::text("O'Brien  "), trim), "'O''Brien'");
    EXPECT_EQ(SqlValueText(fbapi::Value()), "NULL");
    ValueTextOptions masks;
    masks.dateFormat = "dd.mm.yyyy";
    EXPECT_EQ(SqlValueText(fbapi::Value::date({2008, 3, 5}), masks), "'05.03.2008'");
    EXPECT_EQ(DataValueKindOf(16, -2, 0), DataValueKind::Scaled);
    EXPECT_EQ(DataValueKindOf(8, 0, 2), DataValueKind::Blob);
    EXPECT_EQ(DataValueKindOf(23, 0, 0), DataValueKind::Boolean);
    // A type number without a kind gives an empty result, not a default kind.
    EXPECT_FALSE(DataValueKindOf(9, 0, 0).has_value());
}

TEST(ValueText, InsertTextsReplayExactly) {
    fbapi::TempDatabase tdb;
    // Both tables share this column list, so SELECT * and an INSERT without column names line up
    // by position.
    const char* columns =
        "(ID INTEGER, N NUMERIC(18,4), D DOUBLE PRECISION, F FLOAT, B BOOLEAN, T TIME, TS TIMESTAMP, "
        "DT DATE, O CHAR(4) CHARACTER SET OCTETS, V VARCHAR(20), W VARCHAR(20) CHARACTER SET WIN1251, "
        "S SMALLINT, BI BIGINT)";
    tdb.execute(std::string("CREATE TABLE SRC ") + columns);
    tdb.execute(std::string("CREATE TABLE DST ") + columns);
    // The values sit at limits: N is the largest 64-bit integer at scale 4, and O holds a zero
    // byte, a quote, a line feed and a backslash.
    tdb.execute("INSERT INTO SRC VALUES (1, 922337203685477.5807, 1.7976931348623157e308, 0.1, TRUE, "
                "'23:59:59.9999', '2024-02-29 12:34:56.1234', '0001-01-01', X'00270A5C', 'O''Brien \"x\"', "
                "'Привет, мир', -32768, -9223372036854775808)");
    tdb.execute("INSERT INTO SRC VALUES (2, -0.0001, -1e-300, -3.4e38, FALSE, '00:00:00', "
                "'9999-12-31 23:59:59.9999', '9999-12-31', X'FFFFFFFF', '', '', 0, 9223372036854775807)");
    // 4503599627370497 is 2^52 + 1, so this double lies one step above the smallest normal one,
    // 2^-1022, and losing its last bit would change it.
    tdb.execute("INSERT INTO SRC VALUES (4, NULL, 4503599627370497 * POWER(2e0, -1074), NULL, NULL, NULL, NULL, "
                "NULL, NULL, NULL, NULL, NULL, NULL)");
    tdb.execute("INSERT INTO SRC VALUES (3, NULL, 0.30000000000000004, 1e-30, NULL, NULL, NULL, NULL, NULL, NULL, "
                "NULL, NULL, NULL)");
    auto& db = tdb.db();
    {
        fbapi::Transaction tr(db);
        // The reading cursor stays open while each fetched row is inserted into DST within the
        // same transaction.
        fbapi::Statement q(tr, "SELECT * FROM SRC ORDER BY ID");
        q.execute(tr);
        while (q.fetch()) {
            std::string sql = "INSERT INTO DST VALUES (";
            for (int c = 0; c < static_cast<int>(q.columns().size()); ++c)
                sql += (c ? ", " : "") + SqlValueText(q, c);
            sql += ")";
            fbapi::Statement ins(tr, sql, false);
            ins.execute(tr);
        }
        tr.commit();
    }
    // This transaction starts after the commit, so it reads the rows as they were stored in DST.
    fbapi::Transaction tr(db);
    fbapi::Statement a(tr, "SELECT * FROM SRC ORDER BY ID");
    fbapi::Statement b(tr, "SELECT * FROM DST ORDER BY ID");
    a.execute(tr);
    b.execute(tr);
    int rows = 0;
    while (a.fetch()) {
        // Stops the test if DST runs out of rows early; the fetch after the loop checks that it
        // has none left over.
        ASSERT_TRUE(b.fetch());
        ++rows;
        for (int c = 0; c < static_cast<int>(a.columns().size()); ++c) {
            EXPECT_EQ(a.value(c), b.value(c)) << "row " << rows << " column " << a.columns()[c].name << ": "
                                              << a.value(c).toString() << " / " << b.value(c).toString();
            if (a.columns()[c].type == fbapi::FieldType::Double && !a.isNull(c)) {
                // This comparison has no tolerance, so a text that loses even the last bit of a
                // double fails.
                EXPECT_EQ(a.getDouble(c), b.getDouble(c));
            }
        }
    }
    EXPECT_FALSE(b.fetch());
    // Without this count, two empty tables would pass as equal.
    EXPECT_EQ(rows, 4);
}

}  // namespace
}  // namespace tarnwick

/*
 * Exercises Statement from preparation to the last fetched row against a temporary database.
 * Parameters are set by name or index, execute() runs in a given transaction, and fetch() moves
 * through rows whose columns are read as typed values or text. Several tests then detach and run
 * isql-fb on the same file, comparing its output with the library's. The detach has to come first,
 * because the engine lets one process at a time open the file. Character sets get special
 * attention: UTF8 and WIN1251 columns, OCTETS, and a connection without a character set.
 */
#include "fbapi/error.h"
#include "fbapi/statement.h"
#include "fbapi/testing/temp_database.h"
#include "fbapi/transaction.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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
    // One MiB is far beyond the 65535 bytes a single blob segment can hold, so writing and reading
    // must both work in pieces.
    std::string big(1 << 20, '\0');
    // The i / 251 term keeps the pattern from repeating every 256 bytes, so a lost or swapped
    // piece is noticed: byte 0 is 0, but byte 256 is 1792 + 1, which is 1 after the cast.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 251);
    // A leap day with a fraction of 1234 ten-thousandths of a second, the finest unit Firebird
    // stores.
    const Timestamp ts{{2024, 2, 29}, {23, 59, 58, 1234}};
    ins.set("id", Value::integer(1));
    ins.set("s", Value::integer(-32768));
    // This is 2^53 + 1, which a double cannot hold, so a detour through floating point would
    // change it.
    ins.set("b", Value::integer(9007199254740993));
    // The largest 64-bit integer with scale -4, that is 922337203685477.5807; the second row
    // stores the smallest.
    ins.set("n", Value::decimal({std::numeric_limits<std::int64_t>::max(), -4}));
    // Text is converted to the column's scale: -1234567.89 is stored as -123456789 with scale -2.
    ins.set("d", Value::text("-1234567.89"));
    ins.set("f", Value::floating(0.1));
    ins.set("dp", Value::floating(0.1));
    ins.set("dt", Value::date({1, 1, 1}));
    ins.set("tm", Value::time({0, 0, 0, 1}));
    ins.set("ts", Value::timestamp(ts));
    ins.set("c", Value::text("ab"));
    ins.set("v", Value::text("Привет, мир"));
    ins.set("bo", Value::boolean(true));
    // 70000 single-byte letters pass the segment limit for text too, and the two-byte letter at
    // the end shows that the tail is intact.
    ins.set("bt", Value::text(std::string(70000, 'x') + "Ж"));
    ins.set("bb", Value::bytes(big));
    // The explicit length is needed because the literal starts with a zero byte; without it the
    // string would be empty.
    ins.set("oc", Value::bytes(std::string("\0\1\2\xff", 4)));
    ins.execute(tr);
    EXPECT_EQ(ins.rowsAffected(), 1);
    // Parameters that are not set again after this go in as null, as the second row's checks on s
    // and the text blob show.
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
    // The column is single precision, so the value read back is 0.1f and not the double 0.1; its
    // text is still the short "0.1", without the digits that widening adds.
    EXPECT_EQ(sel.getDouble(4), 0.1f);
    EXPECT_EQ(sel.value(4).toString(), "0.1");
    EXPECT_EQ(sel.getDouble(5), 0.1);
    EXPECT_EQ(sel.getDate(6), (Date{1, 1, 1}));
    EXPECT_EQ(sel.getTime(7), (Time{0, 0, 0, 1}));
    EXPECT_EQ(sel.getTimestamp(8), ts);
    EXPECT_EQ(sel.getText(8), "2024-02-29 23:59:58.1234");
    // CHAR(5) comes back padded with blanks to its full length.
    EXPECT_EQ(sel.getText(9), "ab   ");
    EXPECT_EQ(sel.getText(10), "Привет, мир");
    EXPECT_TRUE(sel.getBool(11));
    EXPECT_EQ(sel.getText(12), std::string(70000, 'x') + "Ж");
    EXPECT_EQ(sel.getBytes(13), big);
    // An OCTETS column yields bytes and not text, and the two kinds do not compare equal.
    EXPECT_EQ(sel.value(14), Value::bytes(std::string("\0\1\2\xff", 4)));
    ASSERT_TRUE(sel.fetch());
    EXPECT_EQ(sel.value(2).toString(), "-922337203685477.5808");
    EXPECT_TRUE(sel.isNull(0));
    EXPECT_TRUE(sel.value(12).isNull());
    EXPECT_FALSE(sel.fetch());
}

TEST_F(StatementTest, DescribesColumnsWithOrigin) {
    temp.execute(
        "create table goods (id integer not null, title varchar(60) character set win1251, price numeric(12,2), "
        "note blob sub_type text character set win1251, pic blob sub_type binary, code char(2) character set octets)");
    Transaction tr(temp.db());
    Statement sel(tr, "select g.id, g.title as name, g.price * 2, note, pic, code from goods g");
    // The description is ready once the statement is prepared; sel is never executed. It is held
    // by reference, so sel must stay alive while c is used.
    const auto& c = sel.columns();
    ASSERT_EQ(c.size(), 6u);
    // The origin names the real table and column in upper case, not the alias g used in the query.
    EXPECT_EQ(c[0].origin(), "GOODS.ID");
    EXPECT_FALSE(c[0].nullable);
    EXPECT_EQ(c[0].type, FieldType::Integer);
    EXPECT_EQ(c[1].alias, "NAME");
    EXPECT_EQ(c[1].name, "TITLE");
    EXPECT_EQ(c[1].type, FieldType::Varchar);
    EXPECT_EQ(c[1].size, 240);  // 60 characters in the UTF8 connection
    // A computed column has no origin and counts as nullable, but keeps the scale of the price:
    // numeric(12,2) times an integer still has scale -2.
    EXPECT_EQ(c[2].origin(), "");
    EXPECT_EQ(c[2].scale, -2);
    EXPECT_TRUE(c[2].nullable);
    EXPECT_EQ(c[3].type, FieldType::Blob);
    EXPECT_EQ(c[3].subType, 1);
    EXPECT_TRUE(c[3].isText());
    EXPECT_EQ(c[4].subType, 0);
    EXPECT_FALSE(c[4].isText());
    // 1 is the number of OCTETS, so isText() is false for this CHAR column.
    EXPECT_EQ(c[5].charset, 1);
    Statement ins(tr, "insert into goods (id, code) values (1, :code)");
    ins.set("code", Value::bytes(std::string(1, '\xff')));
    ins.execute(tr);
    Statement code(tr, "select code from goods");
    code.execute(tr);
    ASSERT_TRUE(code.fetch());
    // OCTETS is padded with zero bytes rather than blanks, so one byte in CHAR(2) comes back as
    // two.
    EXPECT_EQ(code.getBytes(0), std::string("\xff\0", 2));
    EXPECT_FALSE(c[5].isText());
    EXPECT_STREQ(charsetName(c[1].charset), "UTF8");
    EXPECT_STREQ(charsetName(52), "WIN1251");
    EXPECT_EQ(c[3].charset, 4);  // text reaches a UTF8 connection as UTF8
}

// isql-fb on a script; charset: its -ch (empty: none, as without SET NAMES).
std::string runIsql(const std::string& path, const std::string& script, const std::string& charset = "UTF8") {
    // The script goes through a file beside the database, so that quotes in the SQL never meet the
    // shell.
    const std::string scriptFile = path + ".sql";
    FILE* f = std::fopen(scriptFile.c_str(), "w");
    std::fputs(script.c_str(), f);
    std::fclose(f);
    const std::string cmd = "isql-fb -q " + (charset.empty() ? std::string() : "-ch " + charset + " ") +
                            "-user SYSDBA -i '" + scriptFile + "' '" + path + "' 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    std::string out;
    std::array<char, 512> buf;
    while (std::fgets(buf.data(), buf.size(), pipe.get())) out += buf.data();
    return out;
}

TEST_F(StatementTest, DuplicateTableErrorCarriesSqlcodeAndTheTextIsqlPrints) {
    temp.execute("create table t (a integer)");
    try {
        temp.execute("create table t (a integer)");
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.sqlcode(), -607);
        EXPECT_EQ(e.gdscode(), isc_no_meta_update);
        EXPECT_EQ(e.sqlstate(), "42S01");
        std::string asIsql = "Statement failed, SQLSTATE = " + e.sqlstate();
        // Rebuilds isql's layout: the first line of the message stands bare and each later one
        // gets a leading dash, so lines A, B, C become "A", "-B", "-C" below the heading.
        for (std::size_t i = 0; i < e.lines().size(); ++i) asIsql += "\n" + std::string(i ? "-" : "") + e.lines()[i];
        temp.db().detach();  // the engine opens the file for one process at a time
        const std::string isql = runIsql(temp.path(), "create table t (a integer);\n");
        EXPECT_NE(isql.find(asIsql), std::string::npos) << "isql:\n" << isql << "\nours:\n" << asIsql;
        EXPECT_NE(std::string(e.what()).find("Table T already exists"), std::string::npos) << e.what();
    }
}

TEST_F(StatementTest, ProceduresBlocksAndRowCounts) {
    temp.execute("create table t (a integer, b varchar(10))");
    temp.execute("create procedure twice (x integer) returns (y integer) as begin y = x * 2; end");
    Transaction tr(temp.db());
    // The name a appears twice and makes two parameters, so the loop sets index 0 and index 1. Row
    // 1 gets b = '1!'.
    Statement ins(tr, "insert into t (a, b) values (:a, :a || '!')");
    for (int i = 1; i <= 5; ++i) {
        ins.setInt64(0, i);
        ins.setInt64(1, i);
        ins.execute(tr);
    }
    Statement upd(tr, "update t set b = ?B where a > ?A");
    EXPECT_EQ(upd.type(), StatementType::Update);
    // Lookup ignores case, and the index follows the order in the text: ?B comes before ?A.
    EXPECT_EQ(upd.paramIndex("b"), 0);
    // Both values need conversion: text "2" for an integer column and integer 7 for a varchar.
    // Rows 3, 4 and 5 match, hence three affected rows.
    upd.set("A", Value::text("2"));
    upd.set("B", Value::integer(7));
    upd.execute(tr);
    EXPECT_EQ(upd.rowsAffected(), 3);
    EXPECT_THROW(upd.set("C", Value::integer(1)), Error);

    Statement proc(tr, "execute procedure twice :x");
    EXPECT_EQ(proc.type(), StatementType::ExecProcedure);
    proc.set("x", Value::integer(21));
    proc.execute(tr);
    // The procedure's output arrives as a single row through the same fetch loop as a select.
    ASSERT_TRUE(proc.fetch());
    EXPECT_EQ(proc.getInt64(0), 42);
    EXPECT_FALSE(proc.fetch());

    Statement block(tr,
                    "execute block (n integer = :n) returns (i integer, s varchar(10)) as begin i = 0; "
                    "while (i < n) do begin i = i + 1; select b from t where a = :i into :s; suspend; end end");
    EXPECT_EQ(block.type(), StatementType::SelectableBlock);
    // Only :n in the block's header is a parameter; :i and :s in the body are the block's own
    // variables and stay in its text.
    EXPECT_EQ(block.paramNames(), std::vector<std::string>{"N"});
    block.set("N", Value::integer(4));
    block.execute(tr);
    std::vector<std::string> rows;
    while (block.fetch()) rows.push_back(block.getText(0) + "=" + block.getText(1));
    // Rows 1 and 2 keep their inserted text, while 3 and 4 carry the 7 from the update above.
    EXPECT_EQ(rows, (std::vector<std::string>{"1=1!", "2=2!", "3=7", "4=7"}));

    Statement plain(tr, "select a as first_a, b from t where a = 1");
    EXPECT_EQ(plain.plan(), "PLAN (T NATURAL)");
    EXPECT_EQ(plain.columnIndex("first_a"), 0);
    EXPECT_EQ(plain.columnIndex("B"), 1);
    // A column is found by its alias or by its underlying name, in either case; an unknown name
    // gives -1 and no exception.
    EXPECT_EQ(plain.columnIndex("a"), 0);
    EXPECT_EQ(plain.columnIndex("c"), -1);

    Statement ddl(tr, "create table u (x integer)");
    // Preparing is enough to know the type, so table u is never created.
    EXPECT_EQ(ddl.type(), StatementType::Ddl);
    Statement del(tr, "delete from t");
    del.execute(tr);
    EXPECT_EQ(del.rowsAffected(), 5);
}

TEST_F(StatementTest, TextConvertsOnTheServerAndCyrillicSurvivesEveryCharset) {
    temp.execute(
        "create table t (id integer, u varchar(20) character set utf8, w varchar(20) character set win1251, "
        "wc char(3) character set win1251, tb blob sub_type text character set win1251, d date, ts timestamp, "
        "n numeric(12,2), bo boolean)");
    // 17 characters but 31 bytes in UTF8: it fits varchar(20) only if the limit is counted in
    // characters.
    const std::string text = "Съешь же ещё этих";
    Transaction tr(temp.db());
    Statement ins(tr, "insert into t values (1, :u, :w, :wc, :tb, :d, :ts, :n, :bo)");
    ins.set("u", Value::text(text));
    ins.set("w", Value::text(text));
    ins.set("wc", Value::text("ЁЖ"));
    ins.set("tb", Value::text(text));
    ins.set("d", Value::text("2024-03-01"));
    ins.set("ts", Value::text("2024-03-01 10:11:12.3456"));
    // The double sum is slightly above 0.3; scale 2 turns it into 0.30.
    ins.set("n", Value::floating(0.1 + 0.2));
    ins.set("bo", Value::text("false"));
    ins.execute(tr);
    // Only u is replaced; the other parameters keep their values from the run before. With 21
    // characters it is one over the limit, and the statement stays usable after the failure.
    ins.set("u", Value::text(std::string(21, 'x')));
    EXPECT_THROW(ins.execute(tr), Error);  // string right truncation, from the server
    ins.set("u", Value::text(std::string(20, 'x')));
    // An exact tie. As a double, 1.005 lies just below the tie and would round to 1.00, so the
    // 1.01 expected below proves a decimal conversion.
    ins.set("n", Value::text("1.005"));
    ins.execute(tr);

    Statement sel(tr, "select u, w, wc, tb, d, ts, n, bo from t order by n");
    EXPECT_EQ(sel.columns()[1].charset, 4);  // as the UTF8 connection receives it
    sel.execute(tr);
    ASSERT_TRUE(sel.fetch());
    EXPECT_EQ(sel.getText(0), text);
    EXPECT_EQ(sel.getText(1), text);
    // Two letters in CHAR(3) get one blank: padding is counted in characters, not bytes.
    EXPECT_EQ(sel.getText(2), "ЁЖ ");
    EXPECT_EQ(sel.getText(3), text);
    EXPECT_EQ(sel.value(4), Value::date({2024, 3, 1}));
    EXPECT_EQ(sel.getText(5), "2024-03-01 10:11:12.3456");
    EXPECT_EQ(sel.getText(6), "0.30");
    EXPECT_FALSE(sel.getBool(7));
    ASSERT_TRUE(sel.fetch());
    EXPECT_EQ(sel.getText(6), "1.01");  // rounded half away from zero, without a float on the way
    // The rows must be committed before the detach, or isql would find an empty table.
    tr.commit();

    temp.db().detach();
    const std::string isql = runIsql(temp.path(), "set list on;\nselect w, wc, tb from t where n < 1;\n");
    std::size_t found = 0;
    // Steps one byte past each hit to count occurrences; the n < 1 filter leaves only the first
    // row.
    for (auto p = isql.find(text); p != std::string::npos; p = isql.find(text, p + 1)) ++found;
    EXPECT_EQ(found, 2u) << isql;  // the VARCHAR and the text blob, both stored in WIN1251
    EXPECT_NE(isql.find("ЁЖ"), std::string::npos) << isql;
}

// A UTF8 database attached without a connection character set (NONE): views over literals, a
// q-literal and Cyrillic, CHAR and VARCHAR columns read whole, as isql-fb without SET NAMES reads them.
TEST(StatementWithoutNames, ViewsOverLiteralsAndUtf8ColumnsReadWhole) {
    TempDatabaseOptions options;
    // An empty character set here means attaching without one.
    options.lcCtype.clear();
    TempDatabase temp(options);
    for (const char* sql : {
             "create table t (c char(3), v varchar(5), cy varchar(4))",
             "insert into t values ('ab', 'abc', 'Жук')",
             "create view v1 (x) as select 'ab' from rdb$database",
             "create view v2 (x) as select q'{it's}' from rdb$database",
             "create view v3 (x) as select 'Привет' from rdb$database",
             "create view v4 (c, v, cy, l) as select c, v, cy, 'Жук' from t",
         })
        temp.execute(sql);
    // The CHAR(3) column must read as "ab " with one blank, although a UTF8 column of that length
    // reserves 12 bytes.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"select x from v1", {"ab"}},
        {"select x from v2", {"it's"}},
        {"select x from v3", {"Привет"}},
        {"select c, v, cy, l from v4", {"ab ", "abc", "Жук", "Жук"}},
    };
    std::string script = "set list on;\n";
    {
        Transaction tr(temp.db());
        for (const auto& [sql, want] : cases) {
            SCOPED_TRACE(sql);
            // Collects the same queries for isql, so both readers are tested on identical SQL.
            script += std::string(sql) + ";\n";
            Statement st(tr, sql);
            st.execute(tr);
            ASSERT_TRUE(st.fetch());
            for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(st.getText(static_cast<int>(i)), want[i]);
        }
        // The block ends the transaction and its statements before the detach that isql needs.
        tr.commit();
    }
    temp.db().detach();
    // An empty charset leaves out -ch, matching the attachment above.
    const std::string isql = runIsql(temp.path(), script, "");
    EXPECT_EQ(isql.find("Statement failed"), std::string::npos) << isql;
    for (const char* text : {"it's", "Привет", "Жук"}) EXPECT_NE(isql.find(text), std::string::npos) << isql;
}

}  // namespace

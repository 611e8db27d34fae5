/*
 * Stores arrays in a temporary database and checks what value() and getArraySlice() read back. The
 * first test uploads slices through the C API and inserts their ids with a hand-built XSQLDA. The
 * second passes raw slice bytes to setBytes() and copies a row from one table to another.
 * Uploading and inserting share one transaction.
 */
#include "fbapi/error.h"
#include "fbapi/statement.h"
#include "fbapi/testing/temp_database.h"
#include "fbapi/transaction.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace fbapi;

// Arrays written through the C API, for the reading tests.
ISC_QUAD putSlice(const Database& db, const Transaction& tr, const char* column, void* data, ISC_LONG size) {
    const ClientApi& api = db.api();
    ISC_STATUS_ARRAY st;
    ISC_ARRAY_DESC desc{};
    // The table name is fixed, so each test must have created T beforehand. Names are in upper
    // case because the server stores unquoted identifiers that way.
    api.isc_array_lookup_bounds(st, db.handle(), tr.handle(), "T", column, &desc);
    check(api, st);
    // Starts as zero; the call fills in the id of the array it has stored.
    ISC_QUAD id{};
    api.isc_array_put_slice(st, db.handle(), tr.handle(), &id, &desc, data, &size);
    check(api, st);
    return id;
}

TEST(Arrays, ReadWithBoundsAndElementTypes) {
    TempDatabase temp;
    temp.execute("create table t (n numeric(9,2)[2:4], m integer[2,2])");
    Transaction tr(temp.db());
    // Raw values at scale -2: 150 stands for 1.50 and -1 for -0.01.
    ISC_LONG numbers[] = {150, -1, 0};
    ISC_LONG matrix[] = {1, 2, 3, 4};
    ISC_QUAD ids[2] = {putSlice(temp.db(), tr, "N", numbers, sizeof numbers),
                      putSlice(temp.db(), tr, "M", matrix, sizeof matrix)};
    {
        const ClientApi& api = temp.db().api();
        ISC_STATUS_ARRAY st;
        isc_stmt_handle stmt = 0;
        api.isc_dsql_allocate_statement(st, temp.db().handle(), &stmt);
        check(api, st);
        std::vector<char> raw(XSQLDA_LENGTH(2));
        auto* in = reinterpret_cast<XSQLDA*>(raw.data());
        in->version = SQLDA_VERSION1;
        // Tells the client how many entries the buffer has room for, here the two that
        // XSQLDA_LENGTH(2) allocated.
        in->sqln = 2;
        api.isc_dsql_prepare(st, tr.handle(), &stmt, 0, "insert into t values (?, ?)", 3, nullptr);
        check(api, st);
        api.isc_dsql_describe_bind(st, &stmt, 3, in);
        check(api, st);
        for (int i = 0; i < 2; ++i) {
            // The type without its nullable bit, so no null indicator has to be supplied.
            in->sqlvar[i].sqltype = SQL_ARRAY;
            in->sqlvar[i].sqldata = reinterpret_cast<char*>(&ids[i]);
        }
        api.isc_dsql_execute(st, tr.handle(), &stmt, 3, in);
        check(api, st);
        api.isc_dsql_free_statement(st, &stmt, DSQL_drop);
    }
    Statement sel(tr, "select n, m from t");
    EXPECT_EQ(sel.columns()[0].type, FieldType::Array);
    sel.execute(tr);
    ASSERT_TRUE(sel.fetch());
    const Value n = sel.value(0);
    ASSERT_EQ(n.kind(), Value::Kind::Array);
    EXPECT_EQ(n.asArray().bounds, (std::vector<std::pair<int, int>>{{2, 4}}));
    EXPECT_EQ(n.toString(), "[1.50, -0.01, 0.00]");
    const Value m = sel.value(1);
    // A dimension declared with one number starts at 1, so [2,2] reads as 1 to 2 twice.
    EXPECT_EQ(m.asArray().bounds, (std::vector<std::pair<int, int>>{{1, 2}, {1, 2}}));
    EXPECT_EQ(m.toString(), "[1, 2, 3, 4]");
    EXPECT_THROW(sel.getInt64(0), Error);
}

TEST(Arrays, SliceBytesWriteBackThroughAParameter) {
    TempDatabase temp;
    temp.execute("create table t (id integer, n numeric(9,2)[2:4], v varchar(3)[2] character set none, d double precision[1:2, 0:1])");
    temp.execute("create table u (id integer, n numeric(9,2)[2:4], v varchar(3)[2] character set none, d double precision[1:2, 0:1])");
    Transaction tr(temp.db());
    ISC_LONG numbers[] = {150, -1, 0};
    ISC_QUAD id = putSlice(temp.db(), tr, "N", numbers, sizeof numbers);
    {
        // The first row's N through the C API; V and D through the layer's slice writer.
        Statement ins(tr, "insert into t (id, v, d) values (1, ?, ?)");
        // Two elements of 3 + 2 bytes: a low-byte-first length of 2 with "ab" and a stray X beyond
        // that length, then an empty string.
        char varying[] = {2, 0, 'a', 'b', 'X', 0, 0, 0, 0, 0};
        ins.setBytes(0, std::string_view(varying, sizeof varying));
        // Bounds [1:2, 0:1] make 2 * 2 elements, the second index running fastest.
        double d[] = {1.5, -2.25, 1e300, 0};
        ins.setBytes(1, std::string_view(reinterpret_cast<const char*>(d), sizeof d));
        ins.execute(tr);
        Statement upd(tr, "update t set n = ? where id = 1");
        upd.setBytes(0, std::string_view(reinterpret_cast<const char*>(numbers), sizeof numbers));
        upd.execute(tr);
    }
    (void)id;
    Statement sel(tr, "select id, n, v, d from t");
    sel.execute(tr);
    ASSERT_TRUE(sel.fetch());
    Statement copy(tr, "insert into u (id, n, v, d) values (?, ?, ?, ?)");
    copy.setInt64(0, 2);
    // Columns 1 to 3 line up with the parameters of the same index, so the slices go across
    // without being decoded.
    for (int c = 1; c <= 3; ++c) copy.setBytes(c, sel.getArraySlice(c));
    const Value n = sel.value(1);
    const Value v = sel.value(2);
    const Value d = sel.value(3);
    copy.execute(tr);
    EXPECT_EQ(n.asArray().elements[0].asDecimal(), (Decimal{150, -2}));
    // Flat index 2 is element [2,0], the third double written.
    EXPECT_EQ(d.asArray().elements[2].asDouble(), 1e300);
    Statement back(tr, "select n, v, d from u");
    back.execute(tr);
    ASSERT_TRUE(back.fetch());
    // Compares whole values, bounds included, after the round trip.
    EXPECT_EQ(back.value(0), n);
    EXPECT_EQ(back.value(1), v);
    EXPECT_EQ(back.value(2), d);
    // A slice of the wrong size is refused before it reaches the server.
    Statement wrong(tr, "insert into u (id, n) values (3, ?)");
    // Three bytes, where the column's three integers take 12.
    wrong.setBytes(0, "abc");
    EXPECT_THROW(wrong.execute(tr), Error);
}

}  // namespace

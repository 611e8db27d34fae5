// ODBC connections through unixODBC and Debian's SQLite driver; sqlite3 reads what was written.
#include "data_fixture.h"

#include "tarnwick/block/data/odbc.h"
#include "tarnwick/block/runtime/convert.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdlib.h>

namespace tarnwick::block::data {
namespace {

using testing::call;

constexpr const char* kDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

// Gives each test a new folder with its own database file, reachable in two ways: by the driver
// string in connection, or by the source name blockdata from the ini files written here.
class OdbcData : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip leaves SetUp at this point with folder still empty, but TearDown runs all the
        // same, which is why it tests folder before removing anything.
        if (!std::filesystem::exists(kDriver)) GTEST_SKIP() << "libsqliteodbc is not installed";
        // mkdtemp() writes the final name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/blockdata-odbc-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        file = folder + "/data.sqlite";
        // A data source by name too, from an odbc.ini of the test's own.
        std::ofstream(folder + "/odbcinst.ini") << "[SQLite3T]\nDriver=" << kDriver << "\n";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // ODBC is pointed to it.
        std::ofstream(folder + "/odbc.ini") << "[blockdata]\nDriver=SQLite3T\nDatabase=" << file << "\n";
        setenv("ODBCSYSINI", folder.c_str(), 1);
        setenv("ODBCINI", (folder + "/odbc.ini").c_str(), 1);
        connection = std::string("DRIVER=") + kDriver + ";Database=" + file;
    }
    void TearDown() override {
        if (!folder.empty()) std::filesystem::remove_all(folder);
    }
    // Reads the file in another process, independent of the ODBC code under test, and returns
    // error output too, so that a failure shows in the comparison. The statement stands in double
    // quotes for the shell and must not contain any itself.
    std::string sqlite(const std::string& sql) {
        return testing::run("/usr/bin/sqlite3 '" + file + "' \"" + sql + "\" 2>&1");
    }

    std::string folder, file, connection;
};

TEST_F(OdbcData, ParameterTextKeysAndConnectionStringKeptApart) {
    // UNIDIRECTIONAL and CursorType are settings of the connection class: they are taken out of
    // the text, whatever their case and with a blank before them, and only the rest goes on as the
    // ODBC string.
    auto c = BlockConnection::FromParams(ctODBC, connection + ";UNIDIRECTIONAL=false; CursorType=static");
    EXPECT_EQ(c->OdbcParams(), connection);
    EXPECT_TRUE(c->Bidirectional());
    EXPECT_EQ(c->CursorType(), 1);
    EXPECT_TRUE(c->IsActive());
    EXPECT_TRUE(c->GetProp("DBNAME").isNull());
    EXPECT_TRUE(c->GetProp("no such property").isNull());
    auto plain = BlockConnection::FromParams(ctODBC, "DSN=blockdata;UNIDIRECTIONAL=true;CURSORTYPE=KeySet");
    EXPECT_EQ(plain->OdbcParams(), "DSN=blockdata");
    EXPECT_FALSE(plain->Bidirectional());
    EXPECT_EQ(plain->CursorType(), 2);
    // FromParams connects right away, so an unknown source fails here and not at the first query.
    EXPECT_THROW(BlockConnection::FromParams(ctODBC, "DSN=no_such_source"), OdbcError);
}

TEST_F(OdbcData, InsertsRowsThatSqliteShowsAndReadsThemBack) {
    testing::DataScope scope;
    const Value c = call("uvac_CreateConnection", {Value::int32(0), Value::text("DSN=blockdata")});
    BlockConnection& conn = scope.data.ConnectionOf(c);
    auto q = conn.NewQuery();
    q->SetSql("CREATE TABLE people (id INTEGER, big BIGINT, amount NUMERIC(9,2), name VARCHAR(40))");
    // Open() also runs statements that return no rows, such as this one and the inserts below.
    q->Open();
    q->SetSql("INSERT INTO people VALUES (?, ?, ?, ?)");
    q->Prepare();
    EXPECT_EQ(q->ParamCount(), 4);
    q->SetParamValue(0, Value::int32(1));
    // 2^53 + 1 would come back changed if it passed through a double on its way.
    q->SetParamValue(1, Value::int64(9007199254740993));
    // The second number is the count of decimals: 123456789 with 2 stands for 1234567.89.
    q->SetParamValue(2, Value::decimal(Decimal{123456789, 2}));
    // The apostrophe and the word NULL must arrive as plain text, which they do because the value
    // is bound and not written into the statement.
    q->SetParamValue(3, Value::text("O'Brien = NULL"));
    q->Open();
    // The prepared statement is run again with new values, without another Prepare(); an empty
    // Value binds NULL, which sqlite3 prints as nothing between the bars.
    q->SetParamValue(0, Value::int32(2));
    q->SetParamValue(1, Value());
    q->SetParamValue(2, Value());
    q->SetParamValue(3, Value::text("second"));
    q->Open();
    EXPECT_EQ(q->RowsAffected(), 1);  // the rows its last run changed

    EXPECT_EQ(sqlite("SELECT id, big, amount, name FROM people ORDER BY id"),
              "1|9007199254740993|1234567.89|O'Brien = NULL\n2|||second\n");

    VarValue cursor;
    cursor.setValue(call("uvac_cr_OpenCursor", {c, Value::text("SELECT id, big, name FROM people ORDER BY id")}));
    // Field numbers start at 0, so 2 is the third column. Names are found regardless of case, as
    // BIG for big shows.
    EXPECT_EQ(call("uvac_cr_FieldName", {cursor, Value::int32(2)}).asText(), "name");
    EXPECT_EQ(call("uvac_cr_FieldValue", {cursor, Value::text("BIG")}).asInt64(), 9007199254740993);
    EXPECT_EQ(call("uvac_cr_Next", {cursor}).asInt32(), 2);
    EXPECT_TRUE(call("uvac_cr_FieldValue", {cursor, Value::int32(1)}).isNull());
    call("uvac_cr_Next", {cursor});
    EXPECT_TRUE(call("uvac_cr_Eof", {cursor}).asBoolean());

    BlockDataset& d = scope.data.GetOrCreateDataset("P");
    auto all = conn.NewQuery();
    all->SetSql("SELECT name, id FROM people ORDER BY id DESC");
    all->Open();
    d.FillFrom(*all, true);
    EXPECT_TRUE(d.ColumnTypes.empty());
    EXPECT_EQ(d.Table.recordCount(), 2);
    // The query sorts by id downwards, so "second" shows that the filled table stands on its first
    // row.
    EXPECT_EQ(d.Table.value(0).asText(), "second");

    // Closing the connection frees its open cursor first.
    EXPECT_EQ(call("uvac_CloseConnection", {c}).asInt32(), 0);
    EXPECT_THROW(call("uvac_cr_Eof", {cursor}), BlockError);
}

}  // namespace
}  // namespace tarnwick::block::data

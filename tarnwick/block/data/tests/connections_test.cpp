// Firebird connections, their query, datasets filled from it, cursors and the connection
// functions, on embedded temporary databases; isql-fb reads what was committed.
#include "data_fixture.h"

#include "fbapi/error.h"
#include "fbapi/statement.h"
#include "fbapi/testing/temp_database.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/engine/engine_database.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#if defined(__SANITIZE_ADDRESS__)
// Sanitized builds: threads of the embedded engine still running at exit carry dynamic TLS
// entries that LeakSanitizer's checker crashes on (as tarnwick-run notes too).
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }
#endif

namespace tarnwick::block::data {
namespace {

using testing::call;

// Runs the data layer against a real Firebird file that is built anew for each test. SetUp creates
// table T with three rows, lets go of the file and leaves a connection text, from which the tests
// open their own connections. Values go in through statements and bound parameters and come back
// through queries, datasets, the cursor functions or isql. Because isql is a separate process, it
// shows only what was committed, and the test's connections have to be gone before it opens the
// file.
class FirebirdData : public ::testing::Test {
protected:
    void SetUp() override {
        temp.execute(
            "CREATE TABLE T (ID BIGINT, AMOUNT NUMERIC(9,2), RATE NUMERIC(18,6), NAME VARCHAR(30), NOTE BLOB SUB_TYPE 1)");
        temp.execute("INSERT INTO T VALUES (1, 10.5, 1.25, 'one', 'first note')");
        // Row 2 leaves AMOUNT and NOTE empty, so a test that steps to it can tell NULL from zero
        // or empty text.
        temp.execute("INSERT INTO T VALUES (2, NULL, 2, 'two', NULL)");
        temp.execute("INSERT INTO T VALUES (3, 3, 3, 'three', 'x')");
        // The embedded engine holds the file while this process is attached, so the fixture's own
        // attachment has to end before isql can read it.
        temp.db().detach();
        params = "DBName=" + temp.path() + ";user=SYSDBA;password=secret";
    }

    // Writes the statements to q.sql, replacing those of an earlier call, and returns what isql
    // prints. The stream is a temporary, so the script is flushed and closed before the tool
    // starts. Error output is folded into the result, which lets a failed check show isql's own
    // message.
    std::string isql(const std::string& sql) {
        const std::string script = temp.folder() + "/q.sql";
        std::ofstream(script) << sql << "\n";
        return testing::run("/usr/bin/isql-fb -q -user SYSDBA " + temp.path() + " -i " + script + " 2>&1");
    }

    // Counts through the given connection, so the result is what that connection can see: its own
    // changes and those others have committed.
    static std::int64_t countRows(BlockConnection& c) {
        auto q = c.NewQuery();
        q->SetSql("SELECT COUNT(*) FROM T");
        q->Open();
        return toInt64(q->FieldValue(0));
    }

    // Owns the database file and its folder. GoogleTest builds a new fixture object for each test,
    // so a test may delete rows or add tables without upsetting the next.
    fbapi::TempDatabase temp;
    std::string params;
};

TEST_F(FirebirdData, ConnectsFromParameterTextWithTheDialectItNames) {
    struct Case {
        std::string extra;
        int dialect;
    };
    // Without a dialect in the text the connection gets 3. Both spellings of the key are accepted
    // in differing case, and 1 followed by 3 ends as 3.
    for (const Case& c : {Case{"", 3}, Case{";sqldialect=1", 1}, Case{";sql_dialect=1", 1},
                          Case{";sql_dialect=1;SQLDialect=3", 3}}) {
        auto conn = BlockConnection::FromParams(ctFirebird, params + c.extra);
        EXPECT_TRUE(conn->IsActive());
        EXPECT_EQ(conn->GetProp("DBSQLDIALECT").asInt32(), c.dialect) << c.extra;
    }
    auto conn = BlockConnection::FromParams(ctFirebird, params + ";names=UTF8");
    // Property names are matched without regard to case or surrounding blanks, while the password
    // is readable only as a fixed mask.
    EXPECT_EQ(conn->GetProp(" dbname ").asText(), temp.path());
    EXPECT_EQ(conn->GetProp("user").asText(), "SYSDBA");
    EXPECT_EQ(conn->GetProp("Password").asText(), "********");
    EXPECT_EQ(conn->GetProp("lc_ctype").asText(), "UTF8");
    EXPECT_EQ(conn->GetProp("FILENAME").asText(), temp.path());
    // the names the server reports, not the connection text's
    auto roundabout = BlockConnection::FromParams(
        ctFirebird, "DBName=" + temp.folder() + "/./" + std::filesystem::path(temp.path()).filename().string() +
                        ";user=SYSDBA;password=secret");
    EXPECT_EQ(roundabout->GetProp("FILENAME").asText(), temp.path());
    // The server part of the database name: a local path has none.
    EXPECT_EQ(roundabout->GetProp("SERVERNAME").asText(), "");
    EXPECT_EQ(roundabout->GetProp("hostname").asText(), "");
    // Holds only for an engine that creates databases of on-disk structure 12; one with another
    // major structure number fails here.
    EXPECT_EQ(conn->GetProp("ODSMAJORVERSION").asInt32(), 12);
    EXPECT_GT(conn->GetProp("PAGE_SIZE").asInt32(), 0);
    EXPECT_NE(conn->GetProp("SERVERVERSION").asText().find("Firebird"), std::string::npos);
    // FAIL() returns from the test and is reached only if no error came. An exception of another
    // type passes the catch and fails the test as well.
    try {
        conn->GetProp("Colour");
        FAIL();
    } catch (const BlockError& e) {
        EXPECT_STREQ(e.what(), "Unknown connection property: Colour");
    }
    // Connecting to a file that does not exist is an error; it does not create the database.
    EXPECT_THROW(BlockConnection::FromParams(ctFirebird, "DBName=" + temp.folder() + "/missing.fdb;user=SYSDBA"),
                 std::exception);
}

TEST_F(FirebirdData, ExactValuesThroughParametersAndTwoTransactions) {
    auto a = BlockConnection::FromParams(ctFirebird, params);
    // The clone has a transaction of its own, which is why one insert can be committed and the
    // other rolled back below.
    auto b = a->Clone();
    std::int64_t count = 0;
    auto insert = [](BlockConnection& c, std::int64_t id, const char* name) {
        auto q = c.NewQuery();
        q->SetSql("INSERT INTO T (ID, AMOUNT, RATE, NAME) VALUES (:ID, :AMOUNT, :RATE, :NAME)");
        q->Prepare();
        EXPECT_EQ(q->ParamCount(), 4);
        q->SetParamValue(0, Value::int64(id));
        // A Decimal is the unscaled number and its count of decimals: 123456789 with 2 is
        // 1234567.89, and with 6 it is 123.456789. Both use all nine digits, so a lost digit or a
        // wrong scale shows in the isql output.
        q->SetParamValue(1, Value::decimal(Decimal{123456789, 2}));
        q->SetParamValue(2, Value::decimal(Decimal{123456789, 6}));
        q->SetParamValue(3, Value::text(name));
        q->Open();
        EXPECT_EQ(q->RowsAffected(), 1);
    };
    // The key is 2^53 + 1, which a double cannot hold and would turn into 9007199254740992. The
    // name carries a quote, the word NULL and something shaped like a parameter, so it survives
    // only if it is bound as a value and not pasted into the SQL.
    insert(*a, 9007199254740993, "O'Brien = NULL :PARAM_1_");
    insert(*b, 9007199254740995, "rolled back");
    a->Commit();
    b->Rollback();
    // Three rows from SetUp plus the committed one make 4. The count is taken now because the
    // connections must be closed before isql runs.
    count = countRows(*b);
    a.reset();
    b.reset();  // the embedded engine holds the file while attached
    EXPECT_EQ(count, 4);
    const std::string out = isql("SELECT ID, AMOUNT, RATE, NAME FROM T WHERE ID > 3;");
    EXPECT_NE(out.find("9007199254740993"), std::string::npos) << out;
    EXPECT_NE(out.find("1234567.89"), std::string::npos) << out;
    EXPECT_NE(out.find("123.456789"), std::string::npos) << out;
    EXPECT_NE(out.find("O'Brien = NULL :PARAM_1_"), std::string::npos) << out;
    EXPECT_EQ(out.find("9007199254740995"), std::string::npos) << out;
}

TEST_F(FirebirdData, TrParamsCommitsFirstAndAppliesToTheNextStatement) {
    auto c = BlockConnection::FromParams(ctFirebird, params);
    auto q = c->NewQuery();
    q->SetSql("DELETE FROM T WHERE ID = 1");
    q->Open();
    // The DELETE above is still uncommitted here. Setting TRPARAMS commits it and leaves no
    // transaction active, so the new parameters take hold when the next statement starts one.
    c->SetProp("trparams", Value::text("read, read_committed, rec_version"));
    EXPECT_FALSE(c->Transaction()->Active());
    EXPECT_EQ(c->GetProp("TRPARAMS").asText(), "read, read_committed, rec_version");
    auto other = BlockConnection::FromParams(ctFirebird, params);
    // A separate connection sees 2 of the 3 rows, which proves the DELETE was committed and not
    // rolled back.
    EXPECT_EQ(countRows(*other), 2);
    q->SetSql("DELETE FROM T");
    EXPECT_THROW(q->Open(), std::exception);  // a read-only transaction now
}

TEST_F(FirebirdData, DatasetFromQueryKeepsTypesAndValues) {
    auto c = BlockConnection::FromParams(ctFirebird, params);
    auto q = c->NewQuery();
    q->SetSql("SELECT ID, AMOUNT, RATE, NAME, NOTE FROM T ORDER BY ID");
    q->Open();
    BlockDataset d("D");
    d.FillFrom(*q, true);
    EXPECT_EQ(d.Table.recordCount(), 3);
    // The fifth entry is compared with itself, so this fixes the number of columns and the first
    // four type names but leaves open how the blob's type is written.
    EXPECT_EQ(d.ColumnTypes, (std::vector<std::string>{"BIGINT", "NUMERIC(9,2)", "NUMERIC(18,6)", "VARCHAR(30)",
                                                       d.ColumnTypes[4]}));
    EXPECT_EQ(d.Table.field(0).kind, FieldKind::LargeInt);
    EXPECT_EQ(d.Table.field(1).kind, FieldKind::Bcd);
    EXPECT_EQ(d.Table.field(3).kind, FieldKind::String);
    EXPECT_EQ(d.Table.field(3).size, 30);
    EXPECT_EQ(d.Table.field(4).kind, FieldKind::Memo);
    // Filling leaves the dataset on its first record, so the checks that follow read row 1 without
    // moving.
    EXPECT_EQ(d.Table.recNo(), 1);
    // The row was inserted as 10.5; the text shows both decimals because the scale of NUMERIC(9,2)
    // is kept.
    EXPECT_EQ(toText(d.Table.value(1)), "10.50");
    EXPECT_EQ(d.Table.value(4).asText(), "first note");
    d.Table.next();
    EXPECT_TRUE(d.Table.value(1).isNull());

    // Filled again: the columns and rows of the new result replace the old ones.
    q->SetSql("SELECT NAME, ID FROM T WHERE ID > 1 ORDER BY ID DESC");
    q->Open();
    d.FillFrom(*q, true);
    EXPECT_EQ(d.Table.fieldCount(), 2);
    // Rows 3 and 2 pass the filter and ID descends, so the first record is now 'three'.
    EXPECT_EQ(d.Table.value(0).asText(), "three");
    EXPECT_EQ(d.Table.recordCount(), 2);
}

TEST_F(FirebirdData, CursorFunctions) {
    testing::DataScope scope;
    ScriptDatabase db;
    db.DatabaseName = temp.path();
    db.Params = {"user_name=SYSDBA"};
    db.Open();
    ScriptTransaction tr("read_committed");
    tr.SetDatabase(&db);
    // The default connection works over the caller's database and transaction, which the test owns
    // and must keep alive as long as the block data uses them.
    scope.data.CreateDefault(&db, &tr);

    VarValue cursor;
    // The null first argument stands for the default connection.
    cursor.setValue(call("uvac_cr_OpenCursor", {Value(), Value::text("SELECT ID, AMOUNT, RATE, NAME, NOTE FROM T ORDER BY ID")}));
    EXPECT_EQ(call("uvac_cr_FieldCount", {cursor}).asInt32(), 5);
    EXPECT_EQ(call("uvac_cr_FieldName", {cursor, Value::int32(3)}).asText(), "NAME");
    // Column indexes start at 0, so with five columns 5 is one past the end. An index outside the
    // range gives null instead of an error.
    EXPECT_TRUE(call("uvac_cr_FieldName", {cursor, Value::int32(5)}).isNull());
    EXPECT_TRUE(call("uvac_cr_FieldName", {cursor, Value::int32(-1)}).isNull());
    // The first row is current as soon as the cursor is open; no uvac_cr_Next is needed before
    // reading it.
    EXPECT_EQ(call("uvac_cr_FieldValue", {cursor, Value::text("note")}).asText(), "first note");
    EXPECT_EQ(toText(call("uvac_cr_FieldValue", {cursor, Value::int32(1)})), "10.50");

    struct Case {
        Value index, count;
        int fetched;
        const char* firstKey;
    };
    // The index is the first column to fetch and the count is cut to what is left of the five:
    // from 1 for 3 gives AMOUNT, RATE and NAME, from 4 for 10 gives only NOTE, from 2 for 100
    // gives three. Nulls mean all columns, and a start of 7 fetches nothing.
    const Case cases[] = {{Value::int32(1), Value::int32(3), 3, "AMOUNT"},
                          {Value(), Value(), 5, "ID"},
                          {Value::int32(4), Value::int32(10), 1, "NOTE"},
                          {Value::int32(2), Value::int32(100), 3, "RATE"},
                          {Value::int32(7), Value(), 0, nullptr}};
    for (const Case& c : cases) {
        VarValue values;
        // An old element at key 9 must be gone afterwards; if it stayed, the slot count would
        // exceed the number fetched.
        values.setElementAt(9, Value::text("old"));
        EXPECT_EQ(call("uvac_cr_Fetch", {cursor, values, c.index, c.count}).asInt32(), c.fetched);
        EXPECT_EQ(values.slotCount(), static_cast<std::size_t>(c.fetched));
        if (c.firstKey) {
            // Elements are keyed by column name in column order, and the variable's plain value is
            // the first one fetched.
            EXPECT_EQ(values.keyIndex(c.firstKey), 0);
            EXPECT_TRUE(values.getElement(Value::text(c.firstKey)).identical(values.value()));
        } else {
            EXPECT_TRUE(values.value().isNull());
        }
    }
    // Next returns the number of the row it moved to. Standing on row 3, the last, is not yet the
    // end; Eof turns true only after one more Next.
    EXPECT_EQ(call("uvac_cr_Next", {cursor}).asInt32(), 2);
    EXPECT_EQ(call("uvac_cr_Next", {cursor}).asInt32(), 3);
    EXPECT_FALSE(call("uvac_cr_Eof", {cursor}).asBoolean());
    call("uvac_cr_Next", {cursor});
    EXPECT_TRUE(call("uvac_cr_Eof", {cursor}).asBoolean());

    // The argument is passed as a variable, so closing can also set the caller's variable to null.
    EXPECT_TRUE(call("uvac_cr_CloseCursor", {cursor}).isNull());
    EXPECT_TRUE(cursor.value().isNull());
    const Value connection = call("uvac_GetDefaultConnection", {});
    // A live connection handle is refused like null and 0, since a handle counts only for its own
    // class of object.
    for (const Value& wrong : {Value(), Value::int32(0), connection}) {
        try {
            call("uvac_cr_Eof", {wrong});
            FAIL();
        } catch (const BlockError& e) {
            EXPECT_STREQ(e.what(), "Wrong value specified as SQL cursor");
        }
    }
    // A SELECT that does not prepare fails; the block frees the cursor later.
    EXPECT_THROW(call("uvac_cr_OpenCursor", {connection, Value::text("SELECT NOPE FROM T")}), std::exception);
    // Locals are destroyed in reverse order, so tr and db would go before scope. Clearing here
    // frees the connection and cursors while the database and transaction they rest on still
    // exist.
    scope.data.Clear();
    tr.SetDatabase(nullptr);
}

TEST_F(FirebirdData, ConnectionFunctions) {
    testing::DataScope scope;
    scope.data.CreateDefault(nullptr, nullptr);
    const Value def = call("uvac_GetDefaultConnection", {});
    EXPECT_TRUE(call("uvac_GetUserDBConnection", {}).isNull());
    // A result of 1 means the connection was left open, as for the caller's default; 0, as for c2
    // below, means it was closed and its handle is dead.
    EXPECT_EQ(call("uvac_CloseConnection", {def}).asInt32(), 1);  // the caller's stays

    const Value c2 = call("uvac_CreateConnection", {Value::int32(2), Value::text(params)});
    EXPECT_EQ(call("uvac_GetConnectionProp", {c2, Value::text("USER_NAME")}).asText(), "SYSDBA");
    EXPECT_EQ(call("uvac_GetConnectionProp", {c2, Value::text("password")}).asText(), "********");
    call("uvac_UseConnection", {c2});
    EXPECT_EQ(scope.data.Current()->handle(), c2.asInt32());
    // The clone gets its own handle and attachment, so it still answers after c2 has been closed.
    const Value c3 = call("uvac_CloneConnection", {c2});
    EXPECT_NE(c3.asInt32(), c2.asInt32());
    EXPECT_TRUE(call("uvac_SetConnectionProp", {c3, Value::text("TRPARAMS"), Value::text("read")}).isNull());

    // c2 is the current connection at this point, so closing it must also move the current one
    // back to the default.
    EXPECT_EQ(call("uvac_CloseConnection", {c2}).asInt32(), 0);
    EXPECT_EQ(scope.data.Current()->handle(), def.asInt32());  // DEFAULT again
    EXPECT_THROW(call("uvac_GetConnectionProp", {c2, Value::text("DBNAME")}), BlockError);
    EXPECT_THROW(call("uvac_CloseConnection", {c2}), BlockError);
    EXPECT_THROW(call("uvac_UseConnection", {Value::int32(12345)}), BlockError);
    EXPECT_EQ(call("uvac_GetConnectionProp", {c3, Value::text("DBNAME")}).asText(), temp.path());

    // A kind that is no database makes an object that answers nothing and is never closed.
    const Value other = call("uvac_CreateConnection", {Value::int32(7), Value::text("")});
    EXPECT_TRUE(call("uvac_GetConnectionProp", {other, Value::text("anything")}).isNull());
    EXPECT_EQ(call("uvac_CloseConnection", {other}).asInt32(), 1);
    EXPECT_THROW(call("uvac_CreateConnection", {Value::int32(2), Value::text("DBName=/nonexistent/x.fdb")}),
                 std::exception);
}

// A connection of another set than the block's UTF-8: over one without a set a dialect 1 "..."
// literal says it is UTF-8 (stored as its letters in a WIN1251 column); a WIN1251 connection's
// error names what it could not find in the block's UTF-8.
TEST_F(FirebirdData, LiteralsAndErrorsOfAConnectionOfAnotherSet) {
    // The column has its own character set, so the stored letters come out right only if the
    // server knows the set of each incoming literal.
    isql("CREATE TABLE W (ID INTEGER, S VARCHAR(10) CHARACTER SET WIN1251);");
    int id = 0;
    for (const char* extra : {";names=NONE;sqldialect=1", ";sqldialect=1", ";names=NONE"}) {
        auto conn = BlockConnection::FromParams(ctFirebird, params + extra);
        auto q = conn->NewQuery();
        // In dialect 1 double quotes enclose a string; in dialect 3 they enclose a name, so that
        // case needs single quotes.
        const bool dialect1 = std::string(extra).find("sqldialect=1") != std::string::npos;
        q->SetSql("INSERT INTO W VALUES (" + std::to_string(++id) + ", " + (dialect1 ? "\"Клей\"" : "'Клей'") + ")");
        q->Open();
        // Committed before the connection goes out of scope at the end of the pass, as isql reads
        // these rows later.
        conn->Commit();
    }
    const std::string script = temp.folder() + "/w.sql";
    // The angle brackets mark the data rows so that grep can drop everything else isql prints, and
    // sed strips the trailing blanks. With -ch UTF8 isql hands the letters back in UTF-8, ready to
    // compare with the source text.
    std::ofstream(script) << "SET HEADING OFF;\nSELECT '<' || ID || '|' || S || '>' FROM W ORDER BY ID;\n";
    EXPECT_EQ(testing::run("/usr/bin/isql-fb -q -user SYSDBA -ch UTF8 " + temp.path() + " -i " + script +
                           " 2>&1 | grep '<' | sed 's/ *$//'"),
              "<1|Клей>\n<2|Клей>\n<3|Клей>\n");

    auto win = BlockConnection::FromParams(ctFirebird, params + ";names=WIN1251");
    auto missing = win->NewQuery();
    // The text gives no dialect, so the default 3 applies and the double quotes make this a table
    // name.
    missing->SetSql("SELECT COUNT(*) FROM \"Нет такой\"");
    try {
        missing->Open();
        FAIL();
    } catch (const fbapi::Error& e) {
        EXPECT_NE(std::string(e.what()).find("Нет такой"), std::string::npos) << e.what();
        // SQLCODE -204 is Firebird's code for an unknown table.
        EXPECT_EQ(e.sqlcode(), -204);
    }
}

TEST_F(FirebirdData, NamedConnectionsCreateAndDropDatabases) {
    const std::string file = temp.folder() + "/made by block.fdb";
    // The page size and dialect given here are read back below through PAGESIZE and DBSQLDIALECT.
    CreateBlockDatabase({file, "", "SYSDBA", "pw", 8192, "UTF8", 3});
    ASSERT_TRUE(std::filesystem::exists(file));
    {
        // The name is trimmed and put in upper case: " c2 " becomes "C2".
        auto c = BlockConnection::Named({" c2 ", file, 0, "", "UTF8", "pw", "SYSDBA"});
        EXPECT_EQ(c->Name(), "C2");
        EXPECT_EQ(c->GetProp("PAGESIZE").asInt32(), 8192);
        EXPECT_EQ(c->GetProp("DBSQLDIALECT").asInt32(), 3);
        EXPECT_TRUE(c->Close());
        EXPECT_FALSE(c->IsActive());
    }
    // Dropping needs the file free of other attachments, hence the Close and the inner scope
    // before it. A second drop finds no database and throws.
    DropBlockDatabase({file, "", "SYSDBA", "pw", 0, "", 0});
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_THROW(DropBlockDatabase({file, "", "SYSDBA", "pw", 0, "", 0}), std::exception);
}

}  // namespace
}  // namespace tarnwick::block::data

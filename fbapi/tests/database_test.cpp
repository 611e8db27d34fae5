/*
 * Exercises creating, attaching to and dropping databases against the embedded engine, and the
 * parameters that go with an attachment. Parameter lines are checked twice: as fields and bytes of
 * the built parameter block, and by asking a live server what it received. TempDatabase supplies
 * the folder, so files created beside its own vanish with it.
 */
#include "fbapi/database.h"
#include "fbapi/error.h"
#include "fbapi/events.h"
#include "fbapi/named_params.h"
#include "fbapi/service.h"
#include "fbapi/statement.h"
#include "fbapi/testing/temp_database.h"
#include "fbapi/transaction.h"
#include "fbapi/value.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace fbapi;

TEST(Database, CreateReportsInfoAndDropRemovesTheFile) {
    // Declared outside the block, so the path can still be checked once the destructor has dropped
    // the database.
    std::string path;
    {
        TempDatabaseOptions options;
        options.pageSize = 16384;
        TempDatabase temp(options);
        path = temp.path();
        EXPECT_TRUE(std::filesystem::exists(path));
        const DatabaseInfo info = temp.db().info();
        EXPECT_EQ(info.sqlDialect, 3);
        EXPECT_EQ(info.pageSize, 16384);
        // This and the version text below tie the test to a Firebird 3 engine, whose on-disk
        // structure is 12.
        EXPECT_EQ(info.odsMajor, 12);
        EXPECT_NE(info.serverVersion.find("Firebird 3"), std::string::npos) << info.serverVersion;
        EXPECT_FALSE(info.readOnly);
        EXPECT_GT(info.buffers, 0);
        // Firebird's default for a new database.
        EXPECT_EQ(info.sweepInterval, 20000);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(Database, BadFileNameRaisesTheClientMessage) {
    AttachParams p;
    p.database = "/no/such/folder/x.fdb";
    try {
        Database::attach(p);
        FAIL() << "attached";
    } catch (const Error& e) {
        EXPECT_EQ(e.gdscode(), isc_io_error) << e.what();
        EXPECT_EQ(e.sqlcode(), -902);
        EXPECT_NE(std::string(e.what()).find("/no/such/folder/x.fdb"), std::string::npos) << e.what();
    }
}

TEST(AttachParams, LinesOfAParameterListSetTheNamedItems) {
    AttachParams p;
    // Names work with or without the isc_dpb_ prefix and with blanks around them; a flag needs no
    // value, and an empty line is skipped.
    p.applyLines({"user_name=BOB", " isc_dpb_password = pw", "lc_ctype=WIN1251", "sql_role_name=READER",
                  "isc_dpb_no_garbage_collect", "num_buffers=300", ""});
    EXPECT_EQ(p.user, "BOB");
    EXPECT_EQ(p.password, "pw");
    EXPECT_EQ(p.lcCtype, "WIN1251");
    EXPECT_EQ(p.role, "READER");
    EXPECT_TRUE(p.noGarbageCollect);
    EXPECT_EQ(p.buffers, 300);
    const std::string dpb = buildDpb(p, false);
    EXPECT_EQ(dpb[0], isc_dpb_version1);
    // Each item is a tag byte, a length byte and the data, so BOB is preceded by 3.
    EXPECT_NE(dpb.find(std::string{isc_dpb_user_name, 3, 'B', 'O', 'B'}), std::string::npos);
    EXPECT_NE(dpb.find(std::string{isc_dpb_lc_ctype, 7} + "WIN1251"), std::string::npos);
    try {
        p.applyLine("isc_dpb_bogus=1");
        FAIL() << "accepted";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("isc_dpb_bogus"), std::string::npos) << e.what();
    }
    EXPECT_THROW(p.applyLine("num_buffers=many"), Error);
}

TEST(Database, AttachItemsReachTheServer) {
    TempDatabase temp;
    temp.execute("create role reader");
    temp.execute("grant reader to user sysdba");
    AttachParams p = temp.params();
    p.noGarbageCollect = true;
    // In upper case, as the server stored the unquoted role name.
    p.role = "READER";
    p.lcCtype = "WIN1251";
    Database db = Database::attach(p);
    Transaction tr(db);
    Statement st(tr, "select current_role, mon$character_set_id from mon$attachments "
                     "where mon$attachment_id = current_connection");
    st.execute(tr);
    ASSERT_TRUE(st.fetch());
    EXPECT_EQ(st.getText(0), "READER");
    EXPECT_EQ(st.getInt64(1), 52);  // WIN1251
    // Statement and transaction end before the detach, since the client refuses to detach while a
    // transaction is open.
    st.close();
    tr.commit();
    db.detach();
    EXPECT_FALSE(db.attached());
}

TEST(Database, CreateStatementWithClausesCreatesAndAttaches) {
    TempDatabase temp;
    const std::string path = temp.folder() + "/by_sql.fdb";
    Database db = Database::createBySql(
        "gds32.dll", "CREATE DATABASE '" + path + "' USER 'SYSDBA' PAGE_SIZE 16384 DEFAULT CHARACTER SET WIN1251", 3);
    EXPECT_EQ(db.info().pageSize, 16384);
    {
        // The block destroys statement and transaction before the database is dropped.
        Transaction tr(db);
        Statement st(tr, "select rdb$character_set_name from rdb$database");
        st.execute(tr);
        ASSERT_TRUE(st.fetch());
        // The system column is a blank-padded CHAR, hence the comparison of the first seven
        // characters alone.
        EXPECT_EQ(st.getText(0).substr(0, 7), "WIN1251");
    }
    db.drop();
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace

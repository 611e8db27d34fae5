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
        EXPECT_EQ(info.odsMajor, 12);
        EXPECT_NE(info.serverVersion.find("Firebird 3"), std::string::npos) << info.serverVersion;
        EXPECT_FALSE(info.readOnly);
        EXPECT_GT(info.buffers, 0);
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

}  // namespace

/*
 * Opens a scratch database through StorageDatabase and checks that the supplier lookup ignores
 * letter case but still tells names apart, and that closing ends the connection.
 */
#include "corvane/app/core/storage_database.h"

#include "fbapi/statement.h"
#include "fbapi/testing/temp_database.h"

#include <gtest/gtest.h>

using corvane::StorageDatabase;

TEST(StorageDatabase, OpensAndAnswersNameTests) {
    std::string path;
    {
        fbapi::TempDatabase temp;
        temp.execute("CREATE TABLE SUPPLIERS (ID INTEGER, NAME VARCHAR(32))");
        temp.execute("INSERT INTO SUPPLIERS VALUES (1, 'O''Reilly')");
        path = temp.path();
        // The helper lets go of the file before StorageDatabase opens it.
        temp.db().detach();
        StorageDatabase storage;
        storage.open(path, "SYSDBA", "x");
        EXPECT_TRUE(storage.connected());
        EXPECT_TRUE(storage.supplierExists("o'reilly"));
        EXPECT_FALSE(storage.supplierExists("O'Brien"));
        storage.close();
        EXPECT_FALSE(storage.connected());
    }
}

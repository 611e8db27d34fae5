// Optimisation of a copy of the demo database through the services manager,
// judged by isql-fb's extract and row counts.
#include "corvane/updater/database_optimizer.h"

#include "updater_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <stdio.h>

namespace corvane::updater::testing {
namespace {

std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

std::string extract(const std::string& file) { return run("isql-fb -x -ch UTF8 '" + file + "' 2>&1"); }

Rows counts(TestHost& host) {
    Rows all;
    for (const char* table : {"SUPPLIERS", "PUBLISHERS", "PUB_SYN", "DISCOUNTS", "ITEMS", "ITEM_WORDS", "ORDERS"})
        all.push_back({table, host.rows(std::string("SELECT COUNT(*) FROM ") + table)[0][0]});
    return all;
}

TEST(DatabaseOptimizer, RewritesTheDemoDatabaseWithTheSameSchemaAndRows) {
    TestHost host(true);
    const Rows before = counts(host);
    host.disconnectDatabase();
    const std::string schema = extract(host.databaseFile());
    ASSERT_NE(schema.find("CREATE TABLE ITEMS"), std::string::npos);

    std::vector<std::string> steps;
    DatabaseOptimizer optimizer(host, [&steps](const std::string& s) { steps.push_back(s); });
    optimizer.setAutomatic(true);
    ASSERT_TRUE(optimizer.run());
    EXPECT_EQ(steps.size(), 4u);
    EXPECT_TRUE(extract(host.databaseFile()) == schema);
    for (const auto& f : {optimizer.savedFile(), optimizer.backupFile(), optimizer.testFile()})
        EXPECT_FALSE(std::filesystem::exists(f)) << f;
    EXPECT_EQ(host.get("Database/LastOptimizationDate"), "13.12.2026");
    // The success line is the only one of this run at level 2, where the day's log keeps it.
    const std::string success = std::to_string(LogError) + " Восстановление базы данных завершено успешно";
    for (const auto& line : host.logLines()) {
        if (line != success) {
            EXPECT_NE(line.rfind(std::to_string(LogError) + " ", 0), 0u) << line;
        }
    }
    EXPECT_TRUE(host.logHas(success));
    host.connectDatabase();
    EXPECT_EQ(counts(host), before);
}

TEST(DatabaseOptimizer, TruncatedBackupLeavesTheLiveDatabaseUnchanged) {
    TestHost host;
    host.exec("INSERT INTO SUPPLIERS (ALT_ID, NAME) VALUES (1, 'kept')");
    const Rows before = counts(host);
    host.disconnectDatabase();
    const std::string schema = extract(host.databaseFile());
    DatabaseOptimizer optimizer(host, [](const std::string&) {});
    optimizer.afterBackup = [](const std::string& backup) {
        std::filesystem::resize_file(backup, std::filesystem::file_size(backup) / 2);
    };
    EXPECT_FALSE(optimizer.run());
    EXPECT_TRUE(host.logHas("Ошибка при тестовом восстановлении базы данных"));
    EXPECT_TRUE(extract(host.databaseFile()) == schema);
    host.connectDatabase();
    EXPECT_EQ(counts(host), before);
    EXPECT_EQ(host.get("Database/LastOptimizationDate"), "<none>");
}

TEST(DatabaseOptimizer, ABackupFileThatCannotBeDeletedStopsItWithTheSystemsReason) {
    TestHost host;
    host.disconnectDatabase();
    const std::string backup = host.databaseFolder() + "STORAGE.FBK";
    std::filesystem::create_directories(backup + "/kept");  // a folder that is not empty cannot be deleted
    DatabaseOptimizer optimizer(host, [](const std::string&) {});
    EXPECT_FALSE(optimizer.run());
    const auto log = host.logLines();
    const auto at = std::find(log.begin(), log.end(), "2 Ошибка при удалении файла " + backup);
    ASSERT_NE(at, log.end());
    ASSERT_NE(at + 1, log.end());
    EXPECT_EQ(at[1], "0 " + std::make_error_code(std::errc::directory_not_empty).message());
}

TEST(DatabaseOptimizer, MissingDatabaseFails) {
    TestHost host;
    host.disconnectDatabase();
    std::filesystem::remove(host.databaseFile());
    DatabaseOptimizer optimizer(host, [](const std::string&) {});
    EXPECT_FALSE(optimizer.run());
}

}  // namespace
}  // namespace corvane::updater::testing

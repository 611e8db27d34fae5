// Optimisation of a copy of the demo database through the services manager,
// judged by isql-fb's extract and row counts.
#include "corvane/updater/database_optimizer.h"

#include "updater_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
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

// A backup file of an earlier run that cannot be deleted (a folder with files in its place):
// the file at level 2, the system's reason at level 0, and the run stops.
TEST(DatabaseOptimizer, ABackupFileThatCannotBeDeletedIsNamedWithTheSystemsReason) {
    TestHost host;
    host.disconnectDatabase();
    DatabaseOptimizer optimizer(host, [](const std::string&) {});
    std::filesystem::create_directories(optimizer.backupFile() + "/kept");
    EXPECT_FALSE(optimizer.run());
    EXPECT_TRUE(host.logHas("2 Ошибка при удалении файла " + optimizer.backupFile()));
    const auto lines = host.logLines();
    const auto at = std::find(lines.begin(), lines.end(), "2 Ошибка при удалении файла " + optimizer.backupFile());
    ASSERT_NE(at, lines.end());
    ASSERT_NE(at + 1, lines.end());
    EXPECT_EQ(at[1].rfind("0 ", 0), 0u) << at[1];
    EXPECT_NE(at[1].find("empty"), std::string::npos) << at[1];  // "Directory not empty"
    std::filesystem::remove_all(optimizer.backupFile());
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

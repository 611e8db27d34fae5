// The program killed (SIGKILL) while it loads packages or optimises the
// database: a child process runs the work and is killed when its log reaches
// a point; afterwards gfix -v -full finds no error, the start-up
// recovery leaves the catalogue whole with its indexes on and no leftovers
// (a killed load's database rewritten: not even a warning), and the next load
// runs as fast as one on a fresh database and leaves it valid.
#include "corvane/updater/catalogue_indexes.h"
#include "corvane/updater/data_updater.h"
#include "corvane/updater/database_optimizer.h"
#include "corvane/updater/unfinished_load.h"

#include "updater_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace corvane::updater::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPackages = 5;
constexpr int kRowsPerPackage = 600;
// The storage database's page size: its first page is the header.
constexpr std::size_t kHeaderPage = 16384;

// The work of the child process: CORVANE_KILL_WORK is "full", "incremental", "optimize",
// "start" (the indexes switched on again, as the program's start did before it mended
// an unfinished load) or "recover" (what the program's start does now).
TEST(KillChild, DISABLED_Work) {
    const char* folder = std::getenv("CORVANE_KILL_FOLDER");
    const char* work = std::getenv("CORVANE_KILL_WORK");
    ASSERT_TRUE(folder && work);
    TestHost host{std::string(folder)};
    if (std::string(work) == "start") {
        reactivateCatalogueIndexes(host);
        DatabaseOptimizer::removeLeftovers(host);
        return;
    }
    if (std::string(work) == "recover") {
        DatabaseOptimizer::removeLeftovers(host);
        recoverUnfinishedLoad(host, [&host](const std::string& step) { host.log(step, LogStep); });
        return;
    }
    if (std::string(work) == "optimize") {
        host.disconnectDatabase();
        DatabaseOptimizer optimizer(host, [&host](const std::string& step) { host.log(step, LogStep); });
        EXPECT_TRUE(optimizer.run());
        return;
    }
    host.set("KWService/GetPackgesFromLocalDir", "1");
    host.set("KWService/LocalDirForPackages", std::string(folder) + "/local");
    ServiceLink link;
    ProgressSink progress;
    DataUpdater updater(link, host, progress);
    EXPECT_EQ(updater.run(std::string(work) == "full" ? UpdateKind::Full : UpdateKind::Incremental),
              UpdateResult::Done);
}

std::string package(int index, int salt) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<p>";
    if (index == 0) xml += "<s><r i=\"501\" l=\"Двор\" a=\"\" b=\"\" c=\"\" o=\"\"/></s>";
    xml += "<i>";
    for (int k = 0; k < kRowsPerPackage; ++k) {
        const int id = index * kRowsPerPackage + k + 1;
        xml += "<r s=\"501\" a=\"Война и мир, том " + std::to_string(id + salt) + "\" b=\"Толстой Л.Н.\" c=\"Эксмо\" "
               "d=\"2020\" f=\"512.50\" g=\"978-5-04-" + std::to_string(100000 + id) + "\" i=\"" +
               std::to_string(id) + "\"/>";
    }
    return xml + "</i></p>\n";
}

std::string command(const std::string& text) {
    std::string out;
    if (FILE* pipe = ::popen((text + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        if (::pclose(pipe) != 0) out += "\n(exit status not 0)";
    }
    return out;
}

struct KillFixture : ::testing::Test {
    TestHost host;
    std::string local = host.programFolder() + "/local";

    KillFixture() {
        fs::create_directories(local);
        writePackages(0);
    }
    void writePackages(int salt) {
        for (int i = 0; i < kPackages; ++i) writeFile(local + "/pkg" + std::to_string(i) + ".udb", package(i, salt));
    }

    // Runs the work in a child process and kills it once a line of its output starts with `at`.
    // Answers whether the kill came before the child ended.
    bool killAt(const std::string& work, const std::string& at) {
        host.disconnectDatabase();
        int out[2];
        if (::pipe(out) != 0) return false;
        ::setenv("CORVANE_KILL_FOLDER", host.programFolder().c_str(), 1);
        ::setenv("CORVANE_KILL_WORK", work.c_str(), 1);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string self = fs::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=KillChild.DISABLED_Work", disabled = "--gtest_also_run_disabled_tests";
        char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
        pid_t pid = 0;
        const int spawned = ::posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        bool killed = false;
        if (spawned == 0) {
            FILE* in = ::fdopen(out[0], "r");
            char line[4096];
            while (std::fgets(line, sizeof line, in)) {
                if (std::string(line).find(at) != std::string::npos) {
                    ::kill(pid, SIGKILL);
                    killed = true;
                    break;
                }
            }
            std::fclose(in);
            int status = 0;
            ::waitpid(pid, &status, 0);
        } else {
            ::close(out[0]);
        }
        return killed;
    }

    std::string validation() {
        host.disconnectDatabase();
        std::string report = command("ISC_USER=SYSDBA gfix -v -full '" + host.databaseFile() + "'");
        host.connectDatabase();
        return report;
    }

    // What the program does at its next start, then checks the database. A killed load's
    // database is rewritten: not even a warning is left.
    void recoverAndCheck(const std::string& point, LoadRecovery expected) {
        // Pages the killed process had allocated and not yet linked are reported as warnings, as
        // are index pages whose links it had not all written; a killed load may also leave an index
        // error (a word index missing a committed row's entry, seen at 400,000 offers), which the
        // rewrite mends. A killed optimisation leaves the live file without any error.
        const std::string report = command("ISC_USER=SYSDBA gfix -v -full '" + host.databaseFile() + "'");
        if (expected == LoadRecovery::NotNeeded) {
            EXPECT_EQ(report.find("errors\t:"), std::string::npos) << point << "\n" << report;
        }
        EXPECT_EQ(report.find("exit status"), std::string::npos) << point << "\n" << report;
        host.connectDatabase();
        DatabaseOptimizer::removeLeftovers(host);
        EXPECT_EQ(recoverUnfinishedLoad(host, [](const std::string&) {}), expected) << point;
        EXPECT_FALSE(catalogueLoadUnfinished(host)) << point;
        EXPECT_TRUE(host.rows("SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_INACTIVE = 1").empty()) << point;
        for (const char* name : {"STORAGE.BAK", "STORAGE.BAK.part", "STORAGE.FBK", "STORAGE_TEST.FDB"})
            EXPECT_FALSE(fs::exists(host.databaseFolder() + name)) << point << ": " << name;
        if (expected == LoadRecovery::Rewritten) {
            EXPECT_EQ(validation(), "") << point;
        }
    }

    // One full load in this process; answers its seconds.
    double load(UpdateKind kind) {
        host.set("KWService/GetPackgesFromLocalDir", "1");
        host.set("KWService/LocalDirForPackages", local);
        ServiceLink link;
        ProgressSink progress;
        DataUpdater updater(link, host, progress);
        const auto start = Clock::now();
        EXPECT_EQ(updater.run(kind), UpdateResult::Done);
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
    std::string itemCount() { return host.rows("SELECT COUNT(*) FROM ITEMS")[0][0]; }
};

TEST_F(KillFixture, AKilledLoadLeavesAValidDatabaseAndTheNextLoadAtFullSpeed) {
    const double fresh = load(UpdateKind::Full);
    const std::string loaded = std::to_string(kPackages * kRowsPerPackage);
    ASSERT_EQ(itemCount(), loaded);
    // At the indexes switched off, in the third package, at the commit, at the indexes switched on.
    const std::vector<std::string> points{"ALTER INDEX ITEMS_IDX3 INACTIVE", host.updatesFolder() + "pkg2.udb",
                                          "CommitTransaction ID=", "ALTER INDEX ITEMS_IDX2 ACTIVE"};
    for (const std::string& point : points) {
        for (const char* work : {"full", "incremental"}) {
            writePackages(1);
            ASSERT_TRUE(killAt(work, point)) << point;
            recoverAndCheck(point, LoadRecovery::Rewritten);
            // The old catalogue, or the new one when the kill came after the commit.
            const std::string count = itemCount();
            EXPECT_TRUE(count == loaded || count == std::to_string(2 * kPackages * kRowsPerPackage)) << point << count;
            const double next = load(UpdateKind::Full);
            EXPECT_LT(next, 3 * fresh + 5) << point << ": " << next << " s after the kill, " << fresh << " s fresh";
            EXPECT_EQ(itemCount(), loaded) << point;
            EXPECT_EQ(validation(), "") << point;
        }
    }
}

TEST_F(KillFixture, NoOtherProcessOpensTheDatabaseWhileTheProgramHoldsIt) {
    // The embedded engine locks the file for its process: a second start, gfix or gbak is refused.
    const std::string report = command("ISC_USER=SYSDBA gfix -v -full '" + host.databaseFile() + "'");
    EXPECT_NE(report.find("\"lock\" operation"), std::string::npos) << report;
    EXPECT_NE(report.find("exit status"), std::string::npos) << report;
    EXPECT_EQ(itemCount(), "0");
}

TEST_F(KillFixture, AKilledOptimisationLeavesTheLiveFileAndNoLeftovers) {
    load(UpdateKind::Full);
    const std::string before = host.rows("SELECT COUNT(*), SUM(ALT_ID) FROM ITEMS")[0][0];
    for (const std::string point : {"(1/4) Подготовка базы данных", "Создание резервной копии базы данных",
                                    "Тестовое восстановление", "(4/4) Запись базы данных"}) {
        host.disconnectDatabase();
        const std::string live = readFile(host.databaseFile());
        host.connectDatabase();
        ASSERT_TRUE(killAt("optimize", point)) << point;
        // The fallback copy is whole or absent.
        const std::string saved = host.databaseFolder() + "STORAGE.BAK";
        if (fs::exists(saved)) {
            // Attaching rewrites the header page only.
            const std::string copy = readFile(saved);
            EXPECT_EQ(copy.size(), live.size()) << point;
            EXPECT_TRUE(copy.size() > kHeaderPage &&
                        copy.compare(kHeaderPage, std::string::npos, live, kHeaderPage) == 0)
                << point;
        }
        recoverAndCheck(point, LoadRecovery::NotNeeded);
        EXPECT_EQ(host.rows("SELECT COUNT(*), SUM(ALT_ID) FROM ITEMS")[0][0], before) << point;
    }
}

}  // namespace
}  // namespace corvane::updater::testing

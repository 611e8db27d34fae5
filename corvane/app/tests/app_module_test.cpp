/*
 * Runs the program's start-up against real files in a temporary folder, with a recording host in
 * place of the main window. An AppModule is built on the base path "Corvane", start() drives the
 * host and fills the settings, key and log files beside that path, and the tests then compare the
 * host's call list and the files' contents. A second module on the same path plays the next run,
 * so what it knows of the first comes through those files. The last test leaves the module out and
 * checks the failure callback of IniFile alone.
 */
#include "corvane/app/core/app_module.h"
#include "corvane/app/core/ini_file.h"
#include "corvane/app/core/startup_host.h"
#include "corvane/app/core/user_messages.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using namespace corvane;
using corvane::testing::readFile;
using corvane::testing::TempFolder;

namespace {

// Records the order in which the start-up calls the main window.
struct FakeHost : StartupHost {
    // Arguments are folded into the text, so one vector comparison covers both the order of the
    // calls and what was passed.
    std::vector<std::string> calls;
    // Must be set before start(), which takes the answer of openDatabase() as its own result in
    // these tests.
    bool databaseOpens = true;
    void showSettingsDialog(bool firstRun) override { calls.push_back(firstRun ? "dialog(first)" : "dialog"); }
    void restoreFormPlacement() override { calls.push_back("placement"); }
    void updateTrayHint(const std::string& text) override { calls.push_back("tray(" + text + ")"); }
    // The path is dropped, which keeps the temporary folder's name out of the expected list.
    void setFormStorageFile(const std::string&) override { calls.push_back("storage"); }
    bool openDatabase() override {
        calls.push_back("database");
        return databaseOpens;
    }
};

}  // namespace

TEST(AppModule, FirstStartWritesDefaultsOpensTheDialogBeforeTheDatabaseAndLogsTheStart) {
    TempFolder dir;
    UserMessages messages;
    AppModule module(dir.file("Corvane"), messages);
    FakeHost host;
    ASSERT_TRUE(module.start(host));
    EXPECT_TRUE(module.firstRun());
    // The whole vector is compared, so a missing, extra or reordered call fails here.
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"dialog(first)", "placement", "tray()", "storage", "database"}));
    EXPECT_EQ(module.settingsFileName(), dir.file("Corvane.ini"));
    EXPECT_EQ(module.settings().readInteger(": THxMainView", "ShowCmd"), 3);
    EXPECT_EQ(module.currentView(), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.file("Corvane.key")));
    const std::string log = readFile(module.log().fileName());
    // rfind with position 0 can match only at the very start, so this is a "begins with" test.
    EXPECT_EQ(log.rfind("$ ", 0), 0u);
    EXPECT_NE(log.find(" Запуск программы v.1.0.0.0\n"), std::string::npos) << log;
    EXPECT_EQ(module.log().fileName().find(dir.path() + "/Logs/msg"), 0u);

    // The next start finds the file: no dialog, the stored view.
    module.settings().writeInteger("ViewDB", "CurrentView", 4);
    // With the section erased, the 3 read from it at the end cannot be left over from the first
    // start.
    module.settings().eraseSection("Database");
    // The first module is still alive, so the 4 is seen only if writeInteger had already put it in
    // the file.
    AppModule next(dir.file("Corvane"), messages);
    FakeHost host2;
    ASSERT_TRUE(next.start(host2));
    EXPECT_FALSE(next.firstRun());
    // On a first start the dialog would be at the front; placement there shows it was skipped.
    EXPECT_EQ(host2.calls.front(), "placement");
    EXPECT_EQ(next.currentView(), 4);
    EXPECT_EQ(next.settings().readInteger("Database", "NumberUpdates"), 3);
}

TEST(AppModule, ADatabaseThatDoesNotOpenEndsTheStartBeforeOldLogsAreDeleted) {
    TempFolder dir;
    UserMessages messages;
    std::filesystem::create_directory(dir.file("Logs"));
    corvane::testing::writeFile(dir.file("Logs/old.log"), "x");
    // Thirty days is old enough for the clean-up, as the second start below proves by deleting the
    // file.
    std::filesystem::last_write_time(dir.file("Logs/old.log"),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 30));
    {
        AppModule module(dir.file("Corvane"), messages);
        FakeHost host;
        host.databaseOpens = false;
        EXPECT_FALSE(module.start(host));
    }
    // The same file goes on the next good start, so it survived here because the database did not
    // open, not because it was too new.
    EXPECT_TRUE(std::filesystem::exists(dir.file("Logs/old.log")));
    AppModule module(dir.file("Corvane"), messages);
    FakeHost host;
    EXPECT_TRUE(module.start(host));
    EXPECT_FALSE(std::filesystem::exists(dir.file("Logs/old.log")));
}

TEST(AppModule, PasswordsTrayHintAndLimitedBuffer) {
    TempFolder dir;
    UserMessages messages;
    AppModule module(dir.file("Corvane"), messages);
    FakeHost host;
    ASSERT_TRUE(module.start(host));
    // The flag gives the direction: true makes the stored form, false turns it back.
    const std::string stored = module.cryptPassword("secret", true);
    EXPECT_NE(stored, "secret");
    EXPECT_EQ(module.cryptPassword(stored, false), "secret");

    EXPECT_EQ(module.trayHint("Обновление"), "Корвейн.Велмар© Обновление");
    EXPECT_EQ(module.trayHint(""), "Корвейн.Велмар©. База данных загружена нет данных");
    // A date without a time still counts as no data; the hint changes only once both keys are
    // present.
    module.settings().write("KWService", "LastUpdateDate", "01.02.2024");
    EXPECT_EQ(module.trayHint(""), "Корвейн.Велмар©. База данных загружена нет данных");
    module.settings().write("KWService", "LastUpdateTime", "10:11:12");
    EXPECT_EQ(module.trayHint(""), "Корвейн.Велмар©. База данных загружена 01.02.2024 10:11:12");

    module.setLimitedBufferMode(true);
    EXPECT_TRUE(module.limitedBuffer());
    EXPECT_NE(readFile(module.log().fileName()).find("+ "), std::string::npos);
    EXPECT_NE(readFile(module.log().fileName()).find("Items.CacheModel.cmkLimitedBufferSize enabled"),
              std::string::npos);
}

TEST(AppModule, SettingsThatCannotBeWrittenAreLoggedToldOnceOnTheProgramsThreadAndKeptForTheSession) {
    TempFolder dir;
    // A directory in the settings file's place: every write fails, whoever runs the test.
    std::filesystem::create_directory(dir.file("Corvane.ini"));
    UserMessages messages;
    std::vector<std::string> boxes;
    // The callback keeps a reference to the vector, so boxes must outlive every message sent
    // through it.
    messages.setBoxes([&boxes](const std::string& text, MessageIcon) { boxes.push_back(text); },
                      [](const std::string&) { return false; });
    messages.setInteractive(true);
    AppModule shown(dir.file("Corvane"), messages);
    FakeHost host;
    ASSERT_TRUE(shown.start(host));
    boxes.clear();  // the first start's defaults
    // A worker's failed write opens no box: boxes belong to the program's own thread.
    AppModule worked(dir.file("Corvane"), messages);
    // join() ends the worker before boxes is looked at, so the empty list is a result and not a
    // matter of timing.
    std::thread([&] { EXPECT_FALSE(worked.settings().writeBool("View", "StatusBar", false)); }).join();
    EXPECT_TRUE(boxes.empty());
    // The same write on this thread does open a box: the worker's silent failure has not used up
    // the one telling.
    EXPECT_FALSE(worked.settings().writeBool("View", "StatusBar", false));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(dir.file("Corvane.ini") + ": это каталог\n"), std::string::npos) << boxes[0];
    EXPECT_FALSE(shown.settings().writeBool("View", "StatusBar", false));
    EXPECT_FALSE(shown.settings().writeInteger("ViewDB", "CurrentView", 2));
    // The file cannot hold the 2, so it comes from the values kept in memory, although the write
    // returned false.
    EXPECT_EQ(shown.settings().readInteger("ViewDB", "CurrentView"), 2);  // for the session
    const std::string log = readFile(shown.log().fileName());
    const auto first = log.find("Не удалось записать файл настроек " + dir.file("Corvane.ini") + ": ");
    ASSERT_NE(first, std::string::npos) << log;
    // The search resumes one byte past the first hit. The start and the two writes above all
    // failed, yet the log has a single line for them.
    EXPECT_EQ(log.find("Не удалось записать файл настроек", first + 1), std::string::npos) << log;
}

TEST(IniFile, AFailedWriteCallsTheHandlerWithTheReason) {
    TempFolder dir;
    std::filesystem::create_directory(dir.file("s.ini"));
    IniFile ini(dir.file("s.ini"));
    std::vector<std::string> reasons;
    ini.onWriteFailed([&](const std::string& reason) { reasons.push_back(reason); });
    EXPECT_FALSE(ini.write("A", "b", "c"));
    // Returns true although the path cannot be written, and the handler stays quiet, hence the one
    // reason below.
    EXPECT_TRUE(ini.eraseKey("A", "x"));  // nothing to erase: nothing written
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_FALSE(reasons[0].empty());
    IniFile good(dir.file("t.ini"));
    good.onWriteFailed([&](const std::string& reason) { reasons.push_back(reason); });
    EXPECT_TRUE(good.write("A", "b", "c"));
    // Still the one reason from the first file: a successful write does not call the handler.
    EXPECT_EQ(reasons.size(), 1u);
}

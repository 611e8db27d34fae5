// The program's data update against the fake update service: the command of
// the main window fills the catalogue from two packages and the settings
// file records the update.
#include "corvane/app/core/app_module.h"
#include "corvane/app/core/user_messages.h"
#include "corvane/app/main_window.h"
#include "corvane/app/update_controller.h"
#include "corvane/app/update_scheduler.h"
#include "corvane/updater/tests/fake_update_service.h"
#include "fbapi/statement.h"
#include "fbapi/testing/temp_database.h"
#include "fbapi/transaction.h"
#include "temp_folder.h"

#include <QApplication>
#include <QDialog>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <sys/stat.h>

namespace corvane::testing {

// Declared here without a header, so the signature has to match the definition in the other test
// file.
QApplication& testApplication();  // update_schedule_test.cpp

namespace {

// The program's window and module on a temporary folder with the demo database.
class UpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("CORVANE_NONINTERACTIVE", "1", 1);
        fbapi::endEngineAtExit();
        // Qt needs the application object before the first widget, so this comes ahead of the main
        // window.
        testApplication();
        const std::string command = std::string(CORVANE_DB_DIR) + "/make-storage-db '" + dbFile() + "' '" +
                                    CORVANE_DB_DIR + "/demo.sql' >/dev/null";
        // A fatal failure here skips the test body but not TearDown, which then meets empty
        // pointers; resetting those does nothing.
        ASSERT_EQ(std::system(command.c_str()), 0);
        window_ = std::make_unique<MainWindow>(messages_, folder_.path());
        module_ = std::make_unique<AppModule>(folder_.file("Corvane"), messages_);
        window_->attachModule(*module_);
        // Dialogs sent through this hook are answered as rejected without being shown, so none can
        // block the run.
        window_->dialogRunner = [](QDialog&) { return static_cast<int>(QDialog::Rejected); };
        ASSERT_TRUE(module_->start(*window_));
        QApplication::processEvents();
    }
    void TearDown() override {
        QApplication::processEvents();
        // The window goes before the module attached to it. Left to the destructors the order
        // would be the reverse, because module_ is declared last and would be destroyed first.
        window_.reset();
        module_.reset();
    }
    // The rows as text, read through the program's own connection (the
    // embedded engine holds the file while the program runs).
    std::string query(const std::string& sql) {
        // Read committed lets the query see what the update has just committed, and nowait makes a
        // lock conflict an error instead of a hang.
        fbapi::Transaction tr(window_->storage().database(), "read, read_committed, rec_version, nowait");
        fbapi::Statement st(tr, sql);
        st.execute(tr);
        std::string out;
        while (st.fetch())
            for (int c = 0; c < static_cast<int>(st.columns().size()); ++c)
                out += (st.isNull(c) ? std::string("<null>") : st.getText(c)) + (c + 1 < static_cast<int>(st.columns().size()) ? "|" : "\n");
        // Cells are separated by "|" and each row ends with a line break, so a row of 1 and NULL
        // reads "1|<null>\n" and an empty result is an empty string.
        return out;
    }
    std::string dbFile() const { return folder_.file("db/STORAGE.FDB"); }

    // Declared first and so destroyed last, after the members that work with files inside it.
    TempFolder folder_;
    UserMessages messages_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<AppModule> module_;
};

TEST_F(UpdateTest, FullUpdateFromTheServiceReplacesTheCatalogue) {
    updater::testing::FakeUpdateService service;
    // The packages differ on purpose: the first declares windows-1251 and writes its price with a
    // point, the second has no declaration and uses a comma. The second also names supplier 700
    // without defining it, so it depends on the first having been loaded.
    service.packages = {
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?><p><s><r i=\"700\" l=\"\xCD\xEE\xE2\xFB\xE9\" a=\"\" b=\"\" "
        "c=\"\" o=\"\"/></s><i><r s=\"700\" a=\"\xCA\xED\xE8\xE3\xE0 \xEE\xE4\xED\xE0\" f=\"10.50\" i=\"1\"/></i></p>",
        "<p><i><r s=\"700\" a=\"Second book\" b=\"Author\" f=\"20,00\" i=\"2\"/></i></p>"};
    IniFile& ini = module_->settings();
    // Points the program at the fake service, whose host and port are known only once it exists.
    ini.write("KWService", "DMode", service.hostPort());
    ini.write("KWService", "ServiceUser", service.user);
    // The password is stored encrypted by the module itself, the form in which the program expects
    // to find it.
    ini.write("KWService", "ServicePassword", module_->cryptPassword(service.password, true));
    ini.writeBool("Database", "AutoOptimizationDDB", false);

    UpdateController updates(*window_, *module_);
    EXPECT_EQ(updates.runDataUpdate(2, false), updater::UpdateResult::Done);
    QApplication::processEvents();
    // There is one query for each package. After "end" the program logs on again, hence the second
    // "checkauth" ahead of "fix".
    EXPECT_EQ(service.requests(),
              (std::vector<std::string>{"checkauth", "setup", "init", "query0", "query1", "end", "checkauth", "fix"}));
    // Only the two delivered items are left, so the demo rows are gone, and the price sent as
    // "20,00" is now 20.00.
    EXPECT_EQ(query("SELECT ALT_ID, TITLE, PRICE FROM ITEMS ORDER BY ALT_ID"), "1|Книга одна|10.50\n2|Second book|20.00\n");
    EXPECT_EQ(query("SELECT NAME FROM SUPPLIERS WHERE ALT_ID = 700"), "Новый\n");
    EXPECT_FALSE(ini.readString("KWService", "LastUpdateDate").empty());
    EXPECT_EQ(ini.readInteger("Database", "CountUpdates"), 1);
    EXPECT_EQ(ini.readString("KWService", "AutoStartTime"), service.collTime);   // the service's setup answer
    QApplication::processEvents();  // the service's time reaches the daily alarm
    EXPECT_TRUE(updates.scheduler().dailyAlarmActive());
}

TEST_F(UpdateTest, AfterAKilledLoadTheDatabaseIsRewrittenAndItsIndexesSwitchedOn) {
    // The row count and the sum of the keys serve as a cheap fingerprint of the table, compared
    // again after the rewrite.
    const std::string before = query("SELECT COUNT(*), SUM(ID) FROM ITEMS");
    {
        // What a killed load leaves: indexes it had switched off.
        fbapi::Transaction tr(window_->storage().database());
        tr.executeImmediate("ALTER INDEX ITEMS_IDX2 INACTIVE");
        tr.commit();
    }
    struct stat old {};
    ASSERT_EQ(::stat(dbFile().c_str(), &old), 0);
    UpdateController updates(*window_, *module_);
    updates.runDatabaseOptimization(true);
    // The rewrite replaces the file under the program, so the connection must be back before the
    // queries below can use it.
    ASSERT_TRUE(window_->storage().connected());
    // RDB$INDICES is Firebird's system table of indexes; a flag of 1 marks one that is switched
    // off.
    EXPECT_EQ(query("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_INACTIVE = 1"), "0\n");
    EXPECT_EQ(query("SELECT COUNT(*), SUM(ID) FROM ITEMS"), before);
    struct stat now {};
    ASSERT_EQ(::stat(dbFile().c_str(), &now), 0);
    EXPECT_NE(now.st_ino, old.st_ino);  // a new file, restored from the backup
    for (const char* name : {"db/STORAGE.BAK", "db/STORAGE.FBK", "db/STORAGE_TEST.FDB"})
        EXPECT_FALSE(std::filesystem::exists(folder_.file(name))) << name;
}

}  // namespace
}  // namespace corvane::testing

// The settings dialog, the error dialog with its report, the about box and
// the application's exception path, on the real main window.
#include "views_fixture.h"

#include "corvane/app/about_dialog.h"
#include "corvane/app/core/error.h"
#include "corvane/app/core/password_cipher.h"
#include "corvane/app/error_dialog.h"
#include "corvane/app/message_boxes.h"
#include "corvane/app/settings_dialog.h"
#include "corvane/app/views/colour_setting.h"

#include "fbapi/error.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace corvane::testing {
namespace {

// Drives the settings, error and about dialogs through the real main window and checks what each
// leaves on the screen, in the settings and on disk. A test first queues a lambda with
// expectDialog and only then makes the call that opens the dialog. The lambda gets the open
// dialog, finds controls by object name, casts to the concrete class where it needs its methods,
// and returns the result code the opening call goes by. Hooks such as serviceTest, mailRunner and
// openUrl are replaced so that no service, mail program or browser is used. The fixture points
// XDG_CONFIG_HOME into the test's folder, which keeps autostart entries out of the user's own
// settings.
template <class T>
T* child(QDialog& d, const char* name) {
    // findChild gives null when no descendant has both this type and this name. The throw then
    // names the control, where using the null pointer would bring the whole test program down.
    T* w = d.findChild<T*>(name);
    if (!w) throw std::runtime_error(std::string("no control ") + name);
    return w;
}

// Returns what the command writes to standard output, or an empty string if the shell cannot be
// started. The exit status from pclose is dropped, so a caller that needs it, or the error output,
// must put them into the command itself with "echo rc=$?" and "2>&1".
std::string run(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        // Appending by the count read keeps a short last block and zero bytes intact; the buffer
        // is never zero-terminated.
        std::size_t n = 0;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Adds to the common fixture a private configuration folder for each test and short ways to the
// settings and the autostart entry.
class DialogsTest : public ViewsTest {
protected:
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may no longer be valid once the environment changes.
    void SetUp() override {
        ViewsTest::SetUp();
        const char* old = std::getenv("XDG_CONFIG_HOME");
        oldConfig_ = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("XDG_CONFIG_HOME", folder_.file("config").c_str(), 1);
    }
    // The base is torn down first, while the variable still points into the test's folder. A
    // variable that was not set before is removed again, since an empty value is not the same as
    // none.
    void TearDown() override {
        ViewsTest::TearDown();
        if (oldConfig_) ::setenv("XDG_CONFIG_HOME", oldConfig_->c_str(), 1);
        else ::unsetenv("XDG_CONFIG_HOME");
    }
    // Asks module_ at each call instead of keeping a reference, so that it also holds after a
    // stop() and a new start().
    IniFile& ini() { return module_->settings(); }
    // The place the desktop looks for autostart entries, below the XDG_CONFIG_HOME that SetUp has
    // set.
    std::string autostartFile() const { return folder_.file("config/autostart/corvane.desktop"); }
    // Holds no value when XDG_CONFIG_HOME was not set before the test.
    std::optional<std::string> oldConfig_;
};

// Works in three steps: values are put into the settings, the dialog must show them and gets
// changes, and the settings are read back after it was accepted. Fields that were not touched are
// read back as well, since saving must not damage them.
TEST_F(DialogsTest, SettingsDialogShowsTheStoredValuesAndWritesWhatTheUserChanges) {
    start();
    ini().writeInteger("AppSettings", "DeleteLogsOldDays", 30);
    ini().writeInteger("AppSettings", "MinNumberErrorInWord", 4);
    ini().writeInteger("Proxy", "ProxyService", 2);
    ini().write("Proxy", "ProxyHost", "proxy.local");
    ini().writeInteger("Proxy", "ProxyPort", 3128);
    // Passwords lie in the settings encrypted: cryptPassword with true encrypts, with false it
    // decrypts. Plain text here would not match what the dialog expects to decode.
    ini().write("Proxy", "ProxyPassword", module_->cryptPassword("pp", true));
    ini().write("KWService", "ServiceUser", "buyer@x");
    ini().write("KWService", "ServicePassword", module_->cryptPassword("sp", true));
    ini().write("KWService", "AutoStartTime", "03:15");
    ini().writeInteger("PreorderColors", "LiteraH", 0x00112233);
    // With the optimization off, the number of updates stays stored but its field is disabled. The
    // 5 written next must still be there after the save.
    ini().writeBool("Database", "AutoOptimizationDDB", false);
    ini().writeInteger("Database", "NumberUpdates", 5);
    ini().writeInteger("AppSettings", "StartPageDialog", 1);

    expectDialog([&](QDialog& d) {
        d.show();  // the dialog reads the settings as it is shown
        // StartPageDialog is the tab's index counted from zero, so the stored 1 selects the second
        // page.
        EXPECT_EQ(child<QTabWidget>(d, "PageControl")->currentIndex(), 1);
        EXPECT_EQ(child<QSpinBox>(d, "edDaysForDelFiles")->value(), 30);
        EXPECT_EQ(child<QSpinBox>(d, "edMinCounError")->value(), 4);
        EXPECT_EQ(child<QComboBox>(d, "cbProxy")->currentIndex(), 2);
        // Proxy mode 2 needs a host, so the field is open; choosing mode 0 further down must close
        // it at once, before anything is saved.
        EXPECT_TRUE(child<QLineEdit>(d, "edProxyHost")->isEnabled());
        EXPECT_EQ(child<QLineEdit>(d, "edProxyHost")->text(), "proxy.local");
        EXPECT_EQ(child<QLineEdit>(d, "edProxyPort")->text(), "3128");
        EXPECT_EQ(child<QLineEdit>(d, "edProxyPass")->text(), "pp");
        EXPECT_EQ(child<QLineEdit>(d, "edServiceUser")->text(), "buyer@x");
        EXPECT_EQ(child<QLineEdit>(d, "edServicePass")->text(), "sp");
        EXPECT_EQ(child<QLineEdit>(d, "edServicePass1")->text(), "sp");
        // The stored time has no seconds, and the field completes it: 03:15 becomes 03:15:00.
        EXPECT_EQ(child<QLineEdit>(d, "tedtAutoStartTime")->text(), "03:15:00");
        // No host is written by this test, so localhost is the value shown without one being set
        // here.
        EXPECT_EQ(child<QLineEdit>(d, "edServiceName")->text(), "localhost");
        auto& dlg = static_cast<THxAppParamsDlg&>(d);
        // Colours are addressed by index in the dialog and by key in the settings: index 2 is
        // LiteraH here, and index 4, set below, comes back as LiteraS.
        EXPECT_EQ(dlg.colour(2), 0x00112233);
        EXPECT_EQ(dlg.colour(0), colourToSetting(QColor(0, 220, 0)));  // never written: the default
        EXPECT_FALSE(child<QSpinBox>(d, "edNumUpdates")->isEnabled());

        child<QComboBox>(d, "cbProxy")->setCurrentIndex(0);
        EXPECT_FALSE(child<QLineEdit>(d, "edProxyHost")->isEnabled());
        child<QSpinBox>(d, "edMinCounError")->setValue(7);
        // The blanks around the name must be gone once it is saved: "  pu  " is read back as "pu".
        child<QLineEdit>(d, "edProxyUser")->setText("  pu  ");
        dlg.setColour(4, kColourNone);
        child<QCheckBox>(d, "cbAutoOptimizeDB")->setChecked(true);
        EXPECT_TRUE(child<QSpinBox>(d, "edNumUpdates")->isEnabled());
        child<QTabWidget>(d, "PageControl")->setCurrentIndex(4);
        // done() sets the dialog's result and closes it; the lambda returns the same code so that
        // both agree.
        d.done(QDialog::Accepted);
        return static_cast<int>(QDialog::Accepted);
    });
    // An assertion and not an expectation, because the values below mean nothing if the dialog was
    // not accepted.
    ASSERT_TRUE(window_->ShowSettingsDialog(false));
    EXPECT_EQ(ini().readInteger("AppSettings", "MinNumberErrorInWord"), 7);
    EXPECT_EQ(ini().readInteger("Proxy", "ProxyService"), 0);
    EXPECT_EQ(ini().readString("Proxy", "ProxyUser"), "pu");
    // Compared after decrypting, since the settings hold the encrypted form. Neither password
    // field was touched, so the save must carry both passwords through unchanged.
    EXPECT_EQ(module_->cryptPassword(ini().readString("Proxy", "ProxyPassword"), false), "pp");
    EXPECT_EQ(module_->cryptPassword(ini().readString("KWService", "ServicePassword"), false), "sp");
    EXPECT_EQ(ini().readInteger("PreorderColors", "LiteraS"), kColourNone);
    EXPECT_TRUE(ini().readBool("Database", "AutoOptimizationDDB"));
    EXPECT_EQ(ini().readInteger("Database", "NumberUpdates"), 5);
    EXPECT_EQ(ini().readInteger("AppSettings", "StartPageDialog"), 4);

    // Opened again: the page that was active when it closed.
    expectDialog([&](QDialog& d) {
        d.show();
        EXPECT_EQ(child<QTabWidget>(d, "PageControl")->currentIndex(), 4);
        return static_cast<int>(QDialog::Rejected);
    });
    // A rejected dialog makes the call return false, which is how the caller tells it from an
    // accepted one.
    EXPECT_FALSE(window_->ShowSettingsDialog(false));
}

// Keys missing from the file show the first run's values, as README says they read.
TEST_F(DialogsTest, SettingsDialogShowsTheFirstRunsValuesForMissingKeys) {
    start();
    // Erased only after start(), so that nothing written during the start can supply a value for
    // these keys.
    for (const char* key : {"StartPageDialog", "DeleteLogsFiles", "DeleteLogsOldDays", "MinNumberErrorInWord",
                            "CheckNewVerOnStart", "DontCheckAutoStartAppOnStart"})
        ini().eraseKey("AppSettings", key);
    // Dropping the whole section takes away both the optimization switch and the number of
    // updates, which are expected below as on and 3.
    ini().eraseSection("Database");
    ini().eraseKey("Proxy", "ProxyService");
    expectDialog([&](QDialog& d) {
        d.show();
        // The values from here on are the fallbacks for absent keys: page 3, 7 days, 2 errors, 3
        // updates and proxy mode 1. Whoever changes a default in the program has to change it here
        // too.
        EXPECT_EQ(d.findChild<QTabWidget*>()->currentIndex(), 3);
        EXPECT_TRUE(child<QCheckBox>(d, "cbDeleteOldLogFiles")->isChecked());
        EXPECT_EQ(child<QSpinBox>(d, "edDaysForDelFiles")->value(), 7);
        EXPECT_EQ(child<QSpinBox>(d, "edMinCounError")->value(), 2);
        EXPECT_TRUE(child<QCheckBox>(d, "cbAutoCheckNewVersion")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(d, "cbChecOnStartApp")->isChecked());
        EXPECT_TRUE(child<QCheckBox>(d, "cbAutoOptimizeDB")->isChecked());
        EXPECT_EQ(child<QSpinBox>(d, "edNumUpdates")->value(), 3);
        EXPECT_EQ(child<QComboBox>(d, "cbProxy")->currentIndex(), 1);
        d.findChild<QTabWidget*>()->setCurrentIndex(0);
        screenShot("settings-missing-keys");
        // The picture of the dialog alone is written only when the variable names a folder. The
        // null test must come before *dir, which would otherwise read through a null pointer.
        if (const char* dir = std::getenv("CORVANE_SCREENSHOT_DIR"); dir && *dir)
            d.grab().save(QString::fromStdString(std::string(dir) + "/settings-missing-keys-dialog.png"));
        return static_cast<int>(QDialog::Rejected);
    });
    window_->ShowSettingsDialog(false);
}

// Shows that applying is all or nothing: one bad field keeps the good ones from being written too.
// The same dialog is then mended step by step until Apply goes through.
TEST_F(DialogsTest, AFieldInErrorWritesNothingAndDifferentPasswordsAreRefused) {
    start();
    // The whole file is kept as text, so that a write to any key shows up, not only one to the
    // keys tried here.
    const std::string before = readFile(module_->settingsFileName());
    expectDialog([&](QDialog& d) {
        d.show();
        auto& dlg = static_cast<THxAppParamsDlg&>(d);
        // A valid change made before the bad port. It must not reach the file while the port is
        // refused, and must be stored with it at the end.
        child<QSpinBox>(d, "edMinCounError")->setValue(9);
        // Two kinds of bad port: 80x is not a number, and 70000 is a number but lies above 65535,
        // the highest port there is.
        child<QLineEdit>(d, "edProxyPort")->setText("80x");
        EXPECT_FALSE(dlg.btnApplyClick());
        child<QLineEdit>(d, "edProxyPort")->setText("70000");
        EXPECT_FALSE(dlg.btnApplyClick());
        EXPECT_EQ(readFile(module_->settingsFileName()), before);
        child<QLineEdit>(d, "edProxyPort")->setText("8080");
        child<QLineEdit>(d, "edServicePass")->setText("one");
        child<QLineEdit>(d, "edServicePass1")->setText("two");
        EXPECT_FALSE(dlg.btnApplyClick());
        dlg.btnOkClick();  // stays open
        // OK has gone through the same checks as Apply and refused, so the dialog has no accepting
        // result. No service test was run either: the passwords are compared before the account is
        // tried.
        EXPECT_EQ(dlg.result(), 0);
        EXPECT_EQ(dlg.testsRun(), 0);
        child<QLineEdit>(d, "edServicePass1")->setText("one");
        // With both passwords equal the same dialog applies, and the 9 typed at the beginning is
        // stored along with the port.
        EXPECT_TRUE(dlg.btnApplyClick());
        EXPECT_EQ(ini().readInteger("Proxy", "ProxyPort"), 8080);
        EXPECT_EQ(ini().readInteger("AppSettings", "MinNumberErrorInWord"), 9);
        // Returns Rejected although Apply has already stored the values: Apply writes at once and
        // does not wait for the dialog to close.
        return static_cast<int>(QDialog::Rejected);
    });
    window_->ShowSettingsDialog(false);
}

// Two visits share one counter. The first tests the account by hand and then presses OK; the
// second presses OK only, which starts the test by itself.
TEST_F(DialogsTest, ServiceTestRunsOnceWhenTheAccountChangedAndStoresTheUpdateTime) {
    start();
    int tests = 0;
    std::string armed;
    // Stands in for the call to the service. It gets the host and the account as typed, and fills
    // in an answer and a value, which the dialog takes as the update time.
    window_->serviceTest = [&](const std::string& host, const std::string& user, const std::string& password,
                               std::string& answer, std::string& value, std::string&) {
        ++tests;
        EXPECT_EQ(host, "localhost");
        EXPECT_EQ(user, "new@x");
        EXPECT_EQ(password, "pw");
        answer = "success";
        value = "04:30:00";
        return true;
    };
    // Catches the time the window passes on after the dialog was accepted, so that the stored time
    // and the one put to use can be compared.
    window_->setAutoUpdateTime = [&](const std::string& t) { armed = t; };
    expectDialog([&](QDialog& d) {
        d.show();
        auto& dlg = static_cast<THxAppParamsDlg&>(d);
        child<QLineEdit>(d, "edServiceUser")->setText("new@x");
        child<QLineEdit>(d, "edServicePass")->setText("pw");
        child<QLineEdit>(d, "edServicePass1")->setText("pw");
        // The flag reflects an account in the fields that differs from the stored one; it is what
        // makes a test necessary before OK closes.
        EXPECT_TRUE(dlg.serviceChanged());
        dlg.btnTestConnectClick();
        EXPECT_TRUE(dlg.serviceTested());
        EXPECT_EQ(child<QLineEdit>(d, "tedtAutoStartTime")->text(), "04:30:00");
        dlg.btnOkClick();  // tested already: no second test
        EXPECT_EQ(dlg.result(), static_cast<int>(QDialog::Accepted));
        return dlg.result();
    });
    ASSERT_TRUE(window_->ShowSettingsDialog(false));
    // One call in all: the press of the test button counts, and OK adds none because the account
    // has not changed since.
    EXPECT_EQ(tests, 1);
    EXPECT_EQ(armed, "04:30:00");
    EXPECT_EQ(ini().readString("KWService", "AutoStartTime"), "04:30:00");
    EXPECT_EQ(ini().readString("KWService", "ServiceUser"), "new@x");

    // A failed test still lets OK close; the account is written by the window.
    window_->serviceTest = [&](const std::string&, const std::string&, const std::string&, std::string& answer,
                               std::string&, std::string&) {
        ++tests;
        answer = "Access denied";
        return false;
    };
    expectDialog([&](QDialog& d) {
        d.show();
        auto& dlg = static_cast<THxAppParamsDlg&>(d);
        // Only the user is changed. Both password fields keep the password loaded from the
        // settings, so they still agree and OK gets as far as the service test.
        child<QLineEdit>(d, "edServiceUser")->setText("other@x");
        dlg.btnOkClick();
        // The test did run, as the count of 2 below shows, but it failed, so the account is not
        // marked as tested.
        EXPECT_FALSE(dlg.serviceTested());
        return dlg.result();
    });
    ASSERT_TRUE(window_->ShowSettingsDialog(false));
    EXPECT_EQ(tests, 2);
    EXPECT_EQ(ini().readString("KWService", "ServiceUser"), "other@x");
}

// Follows the autostart entry through two visits: the first run's form creates it, and the full
// dialog finds the box ticked and removes the file again.
TEST_F(DialogsTest, FirstRunFormAndStartWithTheDesktop) {
    start();
    expectDialog([&](QDialog& d) {
        d.show();
        auto* pages = child<QTabWidget>(d, "PageControl");
        EXPECT_EQ(pages->currentIndex(), 3);
        // The first run shows only part of the pages, and the dialog opens on one that is visible.
        EXPECT_FALSE(pages->isTabVisible(0));
        EXPECT_FALSE(pages->isTabVisible(2));
        EXPECT_TRUE(pages->isTabVisible(3));
        // A fixed dialog (no resize handle of the window manager under its buttons) that holds its pages whole.
        EXPECT_EQ(d.minimumSize(), d.maximumSize());
        EXPECT_GE(d.width(), 415);
        EXPECT_GE(d.height(), 334);
        // Both rectangles start at the origin, so one containing the other means that neither the
        // width nor the height is below the size hint, and no page is cut off.
        EXPECT_TRUE(QRect(QPoint(), d.size()).contains(QRect(QPoint(), d.sizeHint())));
        child<QCheckBox>(d, "cbAutoStartApp")->setChecked(true);
        return static_cast<int>(QDialog::Accepted);
    });
    // Two methods differ only in the case of their first letter. This one is called with true for
    // the first run's form; ShowSettingsDialog(false) opens the full dialog.
    window_->showSettingsDialog(true);
    const std::string entry = readFile(autostartFile());
    // The program's path must stand in double quotes, or a blank in it would split the command
    // when the desktop starts it.
    EXPECT_NE(entry.find("Exec=\"" + module_->programFile() + "\""), std::string::npos) << entry;
    // Comparing the whole output also fails on a mere warning, since the validator prints nothing
    // for a correct entry. The tool must be installed: without it the shell gives rc=127.
    EXPECT_EQ(run("desktop-file-validate '" + autostartFile() + "' 2>&1; echo rc=$?"), "rc=0\n");

    expectDialog([&](QDialog& d) {
        d.show();
        EXPECT_EQ(d.minimumSize(), d.maximumSize());  // all five pages: fixed again, at their size
        EXPECT_TRUE(QRect(QPoint(), d.size()).contains(QRect(QPoint(), d.sizeHint())));
        EXPECT_TRUE(child<QCheckBox>(d, "cbAutoStartApp")->isChecked());
        child<QCheckBox>(d, "cbAutoStartApp")->setChecked(false);
        return static_cast<int>(QDialog::Accepted);
    });
    window_->ShowSettingsDialog(false);
    EXPECT_FALSE(std::filesystem::exists(autostartFile()));
}

// A folder nobody but its owner writes: root is held off by the immutable flag.
class ReadOnlyFolder {
public:
    // Mode bits do not stop root, so root needs the immutable flag, which not every file system
    // has. If either way fails, made() is false and the caller must not rely on the folder. The
    // path goes to the shell in single quotes and must not contain one.
    explicit ReadOnlyFolder(std::string path) : path_(std::move(path)) {
        made_ = ::geteuid() == 0 ? std::system(("chattr +i '" + path_ + "' 2>/dev/null").c_str()) == 0
                                 : ::chmod(path_.c_str(), 0555) == 0;
    }
    // Undoes only what was really done. It has to run before the folder is deleted, because
    // nothing can be removed from an immutable folder. The owner gets mode 0755 back, not whatever
    // the folder had before.
    ~ReadOnlyFolder() {
        if (!made_) return;
        if (::geteuid() == 0) std::system(("chattr -i '" + path_ + "'").c_str());
        else ::chmod(path_.c_str(), 0755);
    }
    // A copy would lift the protection when it dies, while the first object still counts on it.
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool made() const { return made_; }

private:
    std::string path_;
    bool made_ = false;
};

// A shared install: the program's folder cannot be written (its db/ can) and the key file is
// there but cannot be read. The first start goes through the settings dialog; the settings and
// passwords typed there serve this session only, which the user is told once for each, with
// the reason; a restart brings no error.
TEST_F(DialogsTest, AFolderItCannotWriteAndAKeyItCannotReadKeepSettingsAndPasswordsForTheSession) {
    // A directory in the key file's place cannot be read as a file even by root, whom permissions
    // would not stop.
    std::filesystem::create_directory(folder_.file("Corvane.key"));  // no file that can be read
    // Comes after the directory above, since nothing new can be created in the folder from here
    // on, and before start(), which has to meet it already locked. Subfolders that exist keep
    // their own rights.
    ReadOnlyFolder readOnly(folder_.path());
    if (!readOnly.made()) GTEST_SKIP() << "the folder cannot be made read-only here";
    std::vector<std::string> shown;
    // The message boxes have to be in place before the program starts, because the messages and
    // the first dialog come up inside start(). The hook stays set and serves the restart at the
    // end as well.
    beforeStart_ = [&] {
        messages_->setBoxes(
            [&](const std::string& text, MessageIcon) {
                shown.push_back(text);
                if (text.find("Пароли не сохраняются") == std::string::npos) return;
                // The box as the user sees it.
                auto box = makeMessageBox(nullptr, QMessageBox::Warning, text, QMessageBox::Ok);
                box->show();
                screenShot("passwords-not-kept");
            },
            [](const std::string&) { return false; });
        messages_->setInteractive(true);
        driveDialogs();
    };
    // Queued ahead of start(), which does not return before this first dialog is closed.
    expectDialog([&](QDialog& d) {
        d.show();
        screenShot("settings-first-run-read-only");
        // The window is not shown yet: the dialog stands in the middle of the screen, placed with the
        // width its pages give it (a title bar may move its frame a little), the cursor in the login.
        const QPoint middle = QGuiApplication::primaryScreen()->availableGeometry().center();
        // manhattanLength adds the two offsets: 10 pixels sideways and 20 down make 30 and still
        // pass.
        EXPECT_LE((d.frameGeometry().center() - middle).manhattanLength(), 30) << d.x() << "," << d.y();
        EXPECT_EQ(d.focusWidget(), child<QLineEdit>(d, "edServiceUser"));
        child<QLineEdit>(d, "edServiceUser")->setText("buyer@x");
        child<QLineEdit>(d, "edServicePass")->setText("sp");
        child<QLineEdit>(d, "edServicePass1")->setText("sp");
        auto& dlg = static_cast<THxAppParamsDlg&>(d);
        dlg.btnOkClick();
        return dlg.result();
    });
    start();
    // The settings typed in did not reach the disk, so what is read from here on can only come
    // from memory.
    EXPECT_FALSE(std::filesystem::exists(folder_.file("Corvane.ini")));
    EXPECT_EQ(module_->storedPassword("KWService", "ServicePassword"), std::optional<std::string>("sp"));
    // Counts afresh in the list at each call, so the same lambda serves after the second dialog
    // and after the restart.
    const auto told = [&] {
        return std::count_if(shown.begin(), shown.end(), [](const std::string& t) {
            return t.find("Пароли не сохраняются") != std::string::npos;
        });
    };
    EXPECT_EQ(told(), 1);
    for (const auto& text : shown) {
        if (text.find("Пароли не сохраняются") == std::string::npos) continue;
        // The reason in Russian, as every other message says it.
        EXPECT_NE(text.find("Не удалось прочитать файл ключа " + folder_.file("Corvane.key") + ": это каталог"),
                  std::string::npos)
            << text;
    }
    EXPECT_EQ(module_->settings().readString("KWService", "ServiceUser"), "buyer@x");
    // rfind with position 0 can match only at the very beginning, so this tests for a prefix. The
    // system's reason after the colon is left open, as it differs between the immutable flag and
    // the mode bits.
    const auto settingsTold = [&] {
        return std::count_if(shown.begin(), shown.end(), [&](const std::string& t) {
            return t.rfind("Не удалось записать файл настроек " + folder_.file("Corvane.ini") + ": ", 0) == 0 &&
                   t.find("действуют до выхода из программы") != std::string::npos;
        });
    };
    EXPECT_EQ(settingsTold(), 1);

    // The dialog opened again loads whole, with the settings and the password of the session, and
    // tells nothing new; what is changed there holds too.
    expectDialog([&](QDialog& d) {
        d.show();
        EXPECT_EQ(child<QLineEdit>(d, "edServiceUser")->text(), "buyer@x");
        EXPECT_EQ(child<QLineEdit>(d, "edServicePass")->text(), "sp");
        // A second change in the same session, which must replace buyer@x in memory without a
        // second warning about the file.
        child<QLineEdit>(d, "edServiceUser")->setText("shop@x");
        auto& dlg = static_cast<THxAppParamsDlg&>(d);
        dlg.btnOkClick();
        return dlg.result();
    });
    window_->ShowSettingsDialog(false);
    EXPECT_EQ(module_->settings().readString("KWService", "ServiceUser"), "shop@x");
    EXPECT_EQ(told(), 1);
    EXPECT_EQ(settingsTold(), 1);

    // A restart: the first start's dialog again (nothing was saved), no message, no error.
    stop();
    // Emptied so that the counts below speak of the restart alone.
    shown.clear();
    expectDialog([&](QDialog& d) {
        d.show();
        EXPECT_EQ(child<QLineEdit>(d, "edServiceUser")->text(), "");
        EXPECT_EQ(child<QLineEdit>(d, "edServicePass")->text(), "");
        return static_cast<int>(QDialog::Rejected);
    });
    start();
    // The password lived only in the stopped session, so no value at all is expected, which
    // differs from an empty password.
    EXPECT_EQ(module_->storedPassword("KWService", "ServicePassword"), std::nullopt);
    for (const auto& text : shown) EXPECT_EQ(text.find("ключа"), std::string::npos) << text;
    EXPECT_EQ(told(), 0);
}

// A dangling link in the key file's place neither hangs nor stops the program.
TEST_F(DialogsTest, AKeyFileThatIsADanglingLinkLeavesPasswordsToTheSession) {
    // The link's folder does not exist, so the key can neither be read through the link nor
    // created through it.
    std::filesystem::create_symlink(folder_.file("gone/Corvane.key"), folder_.file("Corvane.key"));
    start();
    EXPECT_FALSE(module_->keyUsable());
    module_->storePassword("Proxy", "ProxyPassword", "pp");
    EXPECT_EQ(module_->storedPassword("Proxy", "ProxyPassword"), std::optional<std::string>("pp"));
    // The password is served from memory, and no entry for it may appear in the settings,
    // encrypted or not.
    EXPECT_FALSE(ini().read("Proxy", "ProxyPassword"));
}

// Goes through the dialog's two sizes and then sends the report, whose command is caught in mail
// and checked after the dialog has closed.
TEST_F(DialogsTest, ErrorDialogShowsTheTraceAndMailsThePackedLog) {
    start();
    std::vector<std::string> mail;
    expectDialog([&](QDialog& d) {
        auto& dlg = static_cast<TShowErrorDlg&>(d);
        dlg.show();
        EXPECT_EQ(d.windowTitle().toStdString(), kProductTitle);
        EXPECT_EQ(child<QPlainTextEdit>(d, "edError")->toPlainText(), "Поставщик не найден");
        EXPECT_FALSE(child<QLabel>(d, "JvLabel1")->isVisible());
        // The folded dialog is 101 high and the unfolded one 400. The link that sends the report
        // can be seen only in the unfolded state, so it is clicked between the two presses.
        EXPECT_EQ(d.height(), 101);
        dlg.btnShowInfoClick();
        EXPECT_EQ(d.height(), 400);
        EXPECT_EQ(child<QPushButton>(d, "btnShowInfo")->text(), "Скрыть <<");
        EXPECT_TRUE(child<QLabel>(d, "JvLabel1")->isVisible());
        const std::string details = child<QPlainTextEdit>(d, "MemoError")->toPlainText().toStdString();
        // The details begin with the message itself. More than two line breaks then prove that
        // further lines follow it.
        EXPECT_EQ(details.rfind("Поставщик не найден\n", 0), 0u) << details;
        EXPECT_GT(std::count(details.begin(), details.end(), '\n'), 2);
        // Takes the command in place of the mail program and reports success, so nothing is sent.
        dlg.mailRunner = [&](const std::vector<std::string>& cmd) {
            mail = cmd;
            return true;
        };
        dlg.JvLabel1Click();
        dlg.btnShowInfoClick();
        EXPECT_EQ(child<QPushButton>(d, "btnShowInfo")->text(), "Подробно >>");
        d.hide();
        return static_cast<int>(QDialog::Rejected);
    });
    window_->applicationException(Error("Поставщик не найден"));
    // Asserted first, as the elements are then taken by position: 3 is the subject, 5 the text and
    // 7 the packed log.
    ASSERT_EQ(mail.size(), 9u);
    EXPECT_EQ(mail[3], std::string(kProductTitle) + " error log");
    EXPECT_NE(mail[5].find("Version: 1.0.0.0\n"), std::string::npos);
    EXPECT_EQ(mail[5].find('\r'), std::string::npos);  // xdg-email makes the CR LF
    EXPECT_EQ(mail[7], folder_.file("Logs/LastLogFile.7z"));
    EXPECT_TRUE(std::filesystem::exists(mail[7]));
    // The log names the exception's C++ type, which the dialog's short message does not show.
    EXPECT_NE(readFile(module_->log().fileName()).find("Exception: corvane::Error"), std::string::npos);
}

TEST_F(DialogsTest, AFirebirdFailureShowsARussianHeadlineAndKeepsFirebirdsTextInTheDetails) {
    start();
    std::string firebird;
    // Firebird itself supplies the message: attaching to a database that is not there fails with
    // its own wording. If the attach did not throw, the text would stay empty and the assertion
    // below would stop the test.
    try {
        fbapi::AttachParams params;
        params.database = folder_.file("db/absent.fdb");
        fbapi::Database::attach(params);
    } catch (const fbapi::Error& e) {
        firebird = e.what();
    }
    ASSERT_NE(firebird.find("No such file or directory"), std::string::npos) << firebird;
    std::string shown, details;
    expectDialog([&](QDialog& d) {
        d.show();
        screenShot("error-dialog-firebird");
        shown = child<QPlainTextEdit>(d, "edError")->toPlainText().toStdString();
        static_cast<TShowErrorDlg&>(d).btnShowInfoClick();
        details = child<QPlainTextEdit>(d, "MemoError")->toPlainText().toStdString();
        d.hide();
        return static_cast<int>(QDialog::Rejected);
    });
    // The error is built anew from the text alone, so the Russian headline has to be found without
    // any other data from the failed attach.
    window_->applicationException(fbapi::Error(firebird));
    EXPECT_EQ(shown, "Файл базы данных не найден.");
    EXPECT_EQ(details.rfind(firebird + "\n", 0), 0u) << details;

    // A command's failure reaches the same dialog under the same headline.
    std::string again;
    expectDialog([&](QDialog& d) {
        d.show();
        again = child<QPlainTextEdit>(d, "edError")->toPlainText().toStdString();
        d.hide();
        return static_cast<int>(QDialog::Rejected);
    });
    window_->showException(fbapi::Error(firebird));
    EXPECT_EQ(again, "Файл базы данных не найден.");
    // Without a window to show it (scripts), the box puts Firebird's text below the headline.
    auto box = makeMessageBox(window_.get(), QMessageBox::Critical, "Файл базы данных не найден.\r\n\r\n" + firebird,
                              QMessageBox::Ok);
    // show() returns at once, where exec() would wait for somebody to close the box.
    box->show();
    screenShot("message-box-firebird");
    box->hide();
}

TEST_F(DialogsTest, ExceptionsOfSlotsReachTheHandlerAndAReportFailureShowsASecondDialog) {
    start();
    std::vector<std::string> caught;
    app().exceptionHandler = [&](const std::exception& e) { caught.emplace_back(e.what()); };
    // The zero timer makes the throw happen inside event processing, the way a slot of the program
    // would throw, and not in the test's own call.
    QTimer::singleShot(0, [] { throw Error("из обработчика"); });
    QApplication::processEvents();
    QApplication::processEvents();
    // The handler holds a reference to the local list and must be gone before the list is.
    app().exceptionHandler = nullptr;
    EXPECT_EQ(caught, std::vector<std::string>{"из обработчика"});

    // The copy of the log cannot be made: the report's own error is what the handler gets.
    std::filesystem::create_directories(folder_.file("Logs/LastLogFile.log"));
    TShowErrorDlg dlg(window_.get(), module_->log().fileName(), module_->settingsFileName(), nullptr);
    dlg.mailRunner = [](const std::vector<std::string>&) { return true; };
    // A try block and not EXPECT_THROW, because the text has to be compared too: it must name the
    // log that could not be copied.
    try {
        dlg.JvLabel1Click();
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Ошибка при упаковке лог файла: невозможно скопировать файл " + module_->log().fileName());
    }
}

// Clicks all three links with the opener replaced, so the addresses are collected and no browser
// or mail program starts.
TEST_F(DialogsTest, AboutBoxShowsTheVersionAndOpensItsLinks) {
    start();
    std::vector<std::string> opened;
    expectDialog([&](QDialog& d) {
        auto& about = static_cast<THxAbout&>(d);
        about.show();
        EXPECT_EQ(child<QLabel>(d, "lbAppName")->text().toStdString(), std::string(kProductTitle) + " v.1.0.0.0");
        about.openUrl = [&](const std::string& url) { opened.push_back(url); };
        about.JvLabel1Click();
        about.JvLabel2Click();
        about.JvLabel3Click();
        about.hide();
        return static_cast<int>(QDialog::Accepted);
    });
    window_->showAbout();
    ASSERT_EQ(opened.size(), 3u);
    // Only the beginning is compared. It shows that the subject's Cyrillic letters are
    // percent-encoded, as a mailto address requires.
    EXPECT_EQ(opened[0].rfind("mailto:author@velmar.example?subject=%D0%9A", 0), 0u) << opened[0];
    EXPECT_EQ(opened[2], "https://www.velmar.example/feedback.x?product=Velmar");
}

}  // namespace
}  // namespace corvane::testing

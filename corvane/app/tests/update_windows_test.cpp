// The update service's windows as a user meets them, against the fake service:
// the new-version check's progress dialog and its Cancel, the new-version
// dialog with the service's text, and the progress window of a data update
// following the program into the notification area and back. With
// CORVANE_SCREENSHOT_DIR set (the Xvfb run) each window is kept as a PNG.
#include "corvane/app/core/app_module.h"
#include "corvane/app/core/user_messages.h"
#include "corvane/app/core/version_text.h"
#include "corvane/app/main_window.h"
#include "corvane/app/new_version_check.h"
#include "corvane/app/new_version_dialog.h"
#include "corvane/app/update_controller.h"
#include "corvane/app/update_progress_window.h"
#include "corvane/app/views/thread_data_set.h"
#include "corvane/app/views/view_mngr.h"
#include "corvane/updater/code_page.h"
#include "corvane/updater/tests/fake_update_service.h"
#include "fbapi/testing/temp_database.h"
#include "temp_folder.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

namespace corvane::testing {

QApplication& testApplication();  // update_schedule_test.cpp

namespace {

using updater::testing::Gate;  // holds the fake service's answers back until opened

// Runs the event loop until the condition holds; false when the time ran out.
bool waitFor(const std::function<bool()>& condition, int ms = 30000) {
    const QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void screenshot(const std::string& name) {
    const char* dir = std::getenv("CORVANE_SCREENSHOT_DIR");
    if (!dir || !*dir) return;
    QApplication::processEvents();
    QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

void shotOf(QWidget& widget, const std::string& name) {
    const char* dir = std::getenv("CORVANE_SCREENSHOT_DIR");
    if (!dir || !*dir) return;
    QApplication::processEvents();
    widget.grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

class UpdateWindows : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("CORVANE_NONINTERACTIVE", "1", 1);
        fbapi::endEngineAtExit();
        testApplication();
        const std::string command = std::string(CORVANE_DB_DIR) + "/make-storage-db '" + folder_.file("db/STORAGE.FDB") +
                                    "' >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        messages_.setBoxes([this](const std::string& text, MessageIcon) { shown_.push_back(text); },
                           [](const std::string&) { return false; });
        messages_.setInteractive(true);
        window_ = std::make_unique<MainWindow>(messages_, folder_.path());
        module_ = std::make_unique<AppModule>(folder_.file("Corvane"), messages_);
        window_->attachModule(*module_);
        window_->dialogRunner = [this](QDialog& d) { return dialogs_ ? dialogs_(d) : static_cast<int>(QDialog::Rejected); };
        window_->urlOpener = [this](const std::string& url) { opened_.push_back(url); };
        ASSERT_TRUE(module_->start(*window_));
        module_->settings().write("KWService", "DMode", service_.hostPort());
        window_->show();
        QApplication::processEvents();
        updates_ = std::make_unique<UpdateController>(*window_, *module_);
    }
    void TearDown() override {
        gate_.open();
        QApplication::processEvents();
        updates_.reset();
        window_.reset();
        module_.reset();
    }
    std::string log() {
        std::ifstream in(module_->log().fileName());
        return {std::istreambuf_iterator<char>(in), {}};
    }
    QLabel* statusPanel() { return window_->findChild<QLabel*>("StatusPanel2"); }

    TempFolder folder_;
    Gate gate_;  // outlives the service, whose handlers may still wait in it
    updater::testing::FakeUpdateService service_;
    UserMessages messages_;
    std::vector<std::string> shown_, opened_;
    std::function<int(QDialog&)> dialogs_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<AppModule> module_;
    std::unique_ptr<UpdateController> updates_;
};

TEST_F(UpdateWindows, TheAskedCheckShowsItsProgressAndCancelStopsIt) {
    std::atomic<bool> asked{false};
    service_.onRequest = [&](const std::string&) {
        asked = true;
        gate_.wait();  // the service keeps the check waiting
    };
    updates_->checkNewVersion(true);
    NewVersionCheck& check = updates_->versionCheck();
    QProgressDialog* progress = check.progressDialog();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_FALSE(progress->isModal());
    EXPECT_EQ(progress->windowTitle().toStdString(), kProductTitle);
    EXPECT_EQ(progress->labelText().toStdString(), "Проверка обновления...");
    // Room for the whole caption beside the window manager's icon and buttons (Qt's own 200 pixels cut it).
    EXPECT_GE(progress->width(), progress->fontMetrics().horizontalAdvance(progress->windowTitle()) + 200);
    ASSERT_NE(statusPanel(), nullptr);
    EXPECT_EQ(statusPanel()->text().toStdString(), " проверка обновления...");
    // Beside the check's panel the record count's hint stays whole, also in a window of the first
    // start's normal size (758 x 531) that the user gets back from the maximised one: the status
    // texts' panel gives way.
    window_->resize(758, 531);
    QApplication::processEvents();
    for (const char* name : {"StatusPanel1", "StatusPanel2"}) {
        const auto* panel = window_->findChild<QLabel*>(name);
        ASSERT_NE(panel, nullptr) << name;
        EXPECT_GE(panel->contentsRect().width(), panel->fontMetrics().horizontalAdvance(panel->text()))
            << panel->text().toStdString() << " in a window " << window_->width() << " wide";
    }
    // The dialog moves while the service is silent.
    const int first = progress->value();
    ASSERT_TRUE(waitFor([&] { return asked && progress->value() != first; }));
    screenshot("version_check_progress");
    QPushButton* cancel = progress->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text().toStdString(), "Отмена");
    cancel->click();
    // The check ends although the service has not answered.
    ASSERT_TRUE(waitFor([&] { return !check.running(); }));
    EXPECT_EQ(check.progressDialog(), nullptr);
    EXPECT_TRUE(statusPanel()->text().isEmpty());
    EXPECT_EQ(shown_, std::vector<std::string>{"Не удалось проверить наличие обновления."});
    EXPECT_NE(log().find("*Завершение поиска обновления программы"), std::string::npos);
}

TEST_F(UpdateWindows, TheNewVersionDialogShowsTheServicesText) {
    const std::string text = "Версия 99 исправляет поиск по ISBN.\nОбновите программу.";
    // Without an XML declaration the service writes its own code page.
    std::string message;
    ASSERT_TRUE(updater::convertFromUtf8(text, updater::kServiceCodePage, message));
    service_.versionAnswer = "<version><major>99</major><message>" + message + "</message></version>";
    std::vector<std::string> seen;
    dialogs_ = [&](QDialog& d) {
        auto* dlg = dynamic_cast<THxAppNewVerDlg*>(&d);
        if (!dlg) {
            seen.push_back("another dialog");
            return static_cast<int>(QDialog::Rejected);
        }
        dlg->show();
        QApplication::processEvents();
        seen.push_back(dlg->windowTitle().toStdString() + "|" + dlg->lbNewVer->text().toStdString() + "|" +
                       (dlg->MemoMsg->isVisible() ? dlg->MemoMsg->toPlainText().toStdString() : "no memo"));
        EXPECT_TRUE(dlg->JvLabel2->text().contains(QString::fromUtf8("Доступно обновление на сайте для скачивания")));
        EXPECT_TRUE(dlg->MemoMsg->isReadOnly());
        // 200 pixels high with the message, lower without.
        EXPECT_EQ(dlg->height() >= 200, dlg->MemoMsg->isVisible()) << dlg->height();
        shotOf(*dlg, "new_version_dialog_" + std::to_string(seen.size()));
        emit dlg->JvLabel2->linkActivated(QString::fromUtf8(THxAppNewVerDlg::downloadPage()));
        dlg->btnCancel->click();
        return dlg->result();
    };
    updates_->checkNewVersion(true);
    ASSERT_TRUE(waitFor([&] { return !updates_->versionCheck().running(); }));
    const std::string versions = "Текущая версия: " + fileVersionString() + "   Новая версия: 99.0.0.0";
    ASSERT_EQ(seen, std::vector<std::string>{std::string(kProductTitle) + "|" + versions + "|" + text});
    EXPECT_EQ(opened_, std::vector<std::string>{THxAppNewVerDlg::downloadPage()});
    EXPECT_TRUE(shown_.empty());

    // A silent check shows the dialog too, and logs the news; an answer without a message hides the memo.
    service_.versionAnswer = "<version><major>99</major></version>";
    updates_->checkNewVersion(false);
    ASSERT_TRUE(waitFor([&] { return !updates_->versionCheck().running(); }));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], std::string(kProductTitle) + "|" + versions + "|no memo");
    EXPECT_NE(log().find("*****Доступна новая версия программы"), std::string::npos);
    EXPECT_EQ(updates_->versionCheck().progressDialog(), nullptr);  // a silent check shows no progress

    // No newer version: a message box, no dialog.
    service_.versionAnswer = "";
    updates_->checkNewVersion(true);
    ASSERT_TRUE(waitFor([&] { return !updates_->versionCheck().running(); }));
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(shown_, std::vector<std::string>{"Обновления отсутствуют."});
}

TEST_F(UpdateWindows, TheUpdateWindowFollowsTheProgramIntoTheTrayAndTheTrayClickBringsItForward) {
    IniFile& ini = module_->settings();
    ini.write("KWService", "ServiceUser", service_.user);
    ini.write("KWService", "ServicePassword", module_->cryptPassword(service_.password, true));
    service_.onRequest = [&](const std::string&) { gate_.wait(); };
    auto* tray = window_->findChild<QSystemTrayIcon*>();
    ASSERT_NE(tray, nullptr);
    QAction* showHide = nullptr;
    for (QAction* a : tray->contextMenu()->actions())
        if (a->text().startsWith(QString::fromUtf8("Скрыть"))) showHide = a;
    ASSERT_NE(showHide, nullptr);
    std::vector<std::string> steps;
    bool checked = false;
    // Runs inside the update's modal loop.
    QTimer::singleShot(0, window_.get(), [&] {
        UpdateProgressWindow* progress = nullptr;
        const bool up = waitFor([&] {
            progress = window_->findChild<UpdateProgressWindow*>();
            return progress && progress->isVisible();
        });
        if (!up) {
            gate_.open();
            return;
        }
        const auto state = [&] {
            return std::string(window_->isVisible() ? (window_->isMinimized() ? "min" : "shown") : "hidden") + "/" +
                   (progress->isVisible() ? (progress->isMinimized() ? "min" : "shown") : "hidden");
        };
        steps.push_back(state());
        // "Скрыть окно приложения": the update window goes with the program.
        showHide->trigger();
        waitFor([&] { return !progress->isVisible(); }, 5000);
        steps.push_back(state());
        // A click on the tray icon: the program comes back with the update window in front.
        emit tray->activated(QSystemTrayIcon::Trigger);
        waitFor([&] { return progress->isVisible() && QApplication::activeModalWidget() == progress; }, 5000);
        steps.push_back(state());
        EXPECT_EQ(QApplication::activeModalWidget(), progress);  // the main window stays disabled
        // Shown again, the window opens no view: the update reconnects the database on its own thread.
        waitFor([] { return false; }, 300);
        EXPECT_TRUE(waitFor([&] { return window_->dataSetWorker()->idle(); }));
        EXPECT_EQ(window_->boundViewMngr(), nullptr);
        EXPECT_FALSE(window_->currentViewMngr()->GetDataSet().isOpen());
        screenshot("update_window_after_tray_click");
        // Minimising the update window sends the program away (minimised where no tray exists).
        progress->setWindowState(Qt::WindowMinimized);
        const bool inTray = QSystemTrayIcon::isSystemTrayAvailable();
        waitFor([&] { return inTray ? !window_->isVisible() : window_->isMinimized(); }, 5000);
        steps.push_back(inTray ? (window_->isVisible() ? "main stays" : "main hidden")
                             : (window_->isMinimized() ? "main hidden" : "main stays"));
        // Restoring it brings the program back, the main window still disabled.
        if (inTray) {
            emit tray->activated(QSystemTrayIcon::Trigger);
        } else {
            progress->setWindowState(Qt::WindowNoState);
        }
        waitFor([&] { return progress->isVisible() && !progress->isMinimized() && !window_->isMinimized(); }, 5000);
        steps.push_back(state());
        EXPECT_EQ(QApplication::activeModalWidget(), progress);
        checked = true;
        gate_.open();
    });
    updates_->runDataUpdate(1, false);
    ASSERT_TRUE(checked);
    EXPECT_EQ(steps, (std::vector<std::string>{"shown/shown", "hidden/hidden", "shown/shown", "main hidden",
                                               "shown/shown"}));
    EXPECT_EQ(window_->findChild<UpdateProgressWindow*>(), nullptr);
    // The update over, the view shown opens again.
    EXPECT_TRUE(waitFor([&] { return window_->boundViewMngr() != nullptr && window_->dataSetWorker()->idle(); }));
}

// A service that accepts and never answers: the confirmed Cancel closes the
// update window all the same. Judged by the run's return while the service
// still holds every answer back; a watchdog opens it when the run hangs.
TEST_F(UpdateWindows, CancelClosesTheUpdateWindowWhenTheServiceNeverAnswers) {
    IniFile& ini = module_->settings();
    ini.write("KWService", "ServiceUser", service_.user);
    ini.write("KWService", "ServicePassword", module_->cryptPassword(service_.password, true));
    std::vector<std::string> asked;
    messages_.setBoxes([this](const std::string& text, MessageIcon) { shown_.push_back(text); },
                       [&asked](const std::string& text) {
                           asked.push_back(text);
                           return true;
                       });
    service_.onRequest = [&](const std::string& action) {
        if (action != "checkauth") gate_.wait();
    };
    updates_->times.releaseAfterCancelMs = 2000;
    bool hung = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        hung = true;
        gate_.open();
    });
    watchdog.start(180000);
    std::string status, statusAtEnd;
    QTimer::singleShot(0, window_.get(), [&] {
        UpdateProgressWindow* progress = nullptr;
        if (!waitFor([&] {
                progress = window_->findChild<UpdateProgressWindow*>();
                return progress && progress->isVisible() && service_.requests().size() >= 2;
            }))
            return;
        // Every text the run sent has reached the window when it closes.
        QObject::connect(progress, &QDialog::finished, [&statusAtEnd, progress] {
            statusAtEnd = progress->statusText().toStdString();
        });
        waitFor([] { return false; }, 300);  // the steps the run reported so far reach the window first
        for (QPushButton* button : progress->findChildren<QPushButton*>())
            if (button->text() == QString::fromUtf8("Отмена")) button->click();
        waitFor([] { return false; }, 200);
        status = progress->statusText().toStdString();
        screenshot("update_window_cancelled");
    });
    EXPECT_EQ(updates_->runDataUpdate(1, false), updater::UpdateResult::Cancelled);
    EXPECT_FALSE(hung);
    EXPECT_EQ(asked, std::vector<std::string>{"Отменить обновление данных?"});
    EXPECT_EQ(status, "Отмена процесса обновления...");
    EXPECT_EQ(statusAtEnd, "Отмена процесса обновления...");
    EXPECT_EQ(window_->findChild<UpdateProgressWindow*>(), nullptr);
    const auto requests = service_.requests();
    EXPECT_EQ(requests.back(), "end");  // the session was released, or its release given up
}

// A step's text and the Cancel race: the worker keeps sending texts while the user
// presses Cancel. A cancel the user takes back changes nothing; once the run is told to
// stop, the cancel's text stays whatever the worker still sends.
// The user confirms the cancel only after the load committed (the question was still open
// when the fix went out):
// the update is done and reported so, the catalogue read again.
// After the load the program logs on again to send the fix. With the service busy at that log-on
// the run waits a minute before its next try; Cancel is on during the wait, ends it at once and
// the update ends as cancelled: no fix, the session released with "end", the catalogue as it was.
TEST_F(UpdateWindows, CancelWhileTheCommitWaitsForABusyServiceEndsTheUpdateAsCancelled) {
    IniFile& ini = module_->settings();
    ini.write("KWService", "ServiceUser", service_.user);
    ini.write("KWService", "ServicePassword", module_->cryptPassword(service_.password, true));
    ini.writeInteger("KWService", "LogonAttemps", 2);
    ini.writeInteger("KWService", "LogonSleepDuration", 60);
    service_.packages = {"<p><s><r i=\"700\" l=\"Новый\" a=\"\" b=\"\" c=\"\" o=\"\"/></s>"
                         "<i><r s=\"700\" a=\"Книга\" f=\"10\" i=\"1\"/></i></p>"};
    std::atomic<int> checkAuths{0};
    service_.onRequest = [&](const std::string& action) {
        if (action == "checkauth" && ++checkAuths == 2) service_.busyAnswers = 1000;
    };
    std::vector<std::string> asked;
    messages_.setBoxes([this](const std::string& text, MessageIcon) { shown_.push_back(text); },
                       [&asked](const std::string& text) {
                           asked.push_back(text);
                           return true;
                       });
    bool cancelWasOn = false;
    QTimer::singleShot(0, window_.get(), [&] {
        UpdateProgressWindow* progress = nullptr;
        // The busy answer of the commit's log-on has come: the run waits for its next try.
        if (!waitFor([&] {
                progress = window_->findChild<UpdateProgressWindow*>();
                return progress && checkAuths == 2 && log().find("Ожидание 60 сек.") != std::string::npos;
            }, 120000))
            return;
        waitFor([] { return false; }, 300);
        for (QPushButton* button : progress->findChildren<QPushButton*>()) {
            if (button->text() != QString::fromUtf8("Отмена")) continue;
            cancelWasOn = button->isEnabled();
            button->click();
        }
    });
    EXPECT_EQ(updates_->runDataUpdate(2, false), updater::UpdateResult::Cancelled);
    EXPECT_TRUE(cancelWasOn);
    EXPECT_EQ(asked, std::vector<std::string>{"Отменить обновление данных?"});
    // The wait was cut short: its second try never came.
    EXPECT_EQ(checkAuths, 2);
    const auto requests = service_.requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "fix"), 0);
    EXPECT_EQ(requests.back(), "end");
    EXPECT_TRUE(ini.readString("KWService", "LastUpdateDate").empty());
    EXPECT_EQ(log().find("данные уже загружены"), std::string::npos);
    EXPECT_NE(log().find("___Прекращено пользователем"), std::string::npos);
}

TEST_F(UpdateWindows, ACancelConfirmedAfterTheCommitLeavesTheUpdateDone) {
    IniFile& ini = module_->settings();
    ini.write("KWService", "ServiceUser", service_.user);
    ini.write("KWService", "ServicePassword", module_->cryptPassword(service_.password, true));
    service_.packages = {"<p><s><r i=\"700\" l=\"Новый\" a=\"\" b=\"\" c=\"\" o=\"\"/></s>"
                         "<i><r s=\"700\" a=\"Книга\" f=\"10\" i=\"1\"/></i></p>"};
    std::atomic<bool> asking{false};
    // The service holds its answer to "fix" until the question is up.
    service_.onRequest = [&](const std::string& action) {
        // Bounded: a question that never comes fails the test below, not after the client's time-out.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        if (action == "fix")
            while (!asking && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    std::vector<std::string> asked;
    messages_.setBoxes([this](const std::string& text, MessageIcon) { shown_.push_back(text); },
                       [&](const std::string& text) {
                           asked.push_back(text);
                           asking = true;
                           // "Да" comes once the load is committed and the catalogue is being reopened.
                           return waitFor([&] { return log().find("Применение изменений...") != std::string::npos; });
                       });
    bool cancelWasOn = false, cancelOffAfterCommit = false;
    QTimer::singleShot(0, window_.get(), [&] {
        UpdateProgressWindow* progress = nullptr;
        const auto cancelButton = [&]() -> QPushButton* {
            for (QPushButton* button : progress->findChildren<QPushButton*>())
                if (button->text() == QString::fromUtf8("Отмена")) return button;
            return nullptr;
        };
        // Cancel is pressed while it is still on: before the fix, which the service holds
        // until the question is up, so the user answers only after the commit.
        if (!waitFor([&] {
                progress = window_->findChild<UpdateProgressWindow*>();
                QPushButton* button = progress ? cancelButton() : nullptr;
                return button && button->isEnabled();
            }))
            return;
        QPushButton* cancel = cancelButton();
        cancelWasOn = cancel && cancel->isEnabled();
        if (cancel) cancel->click();
        // Nothing is left to cancel: the button stays off until the window closes.
        cancelOffAfterCommit = cancel && !cancel->isEnabled();
    });
    EXPECT_EQ(updates_->runDataUpdate(2, false), updater::UpdateResult::Done);
    EXPECT_EQ(asked, std::vector<std::string>{"Отменить обновление данных?"});
    EXPECT_TRUE(cancelWasOn);
    EXPECT_TRUE(cancelOffAfterCommit);
    EXPECT_FALSE(ini.readString("KWService", "LastUpdateDate").empty());
    EXPECT_NE(log().find("Отмена процесса обновления не выполнена: данные уже загружены"), std::string::npos);
    EXPECT_EQ(log().find("Обновление данных прервано пользователем"), std::string::npos);
    EXPECT_EQ(module_->currentView(), 4);  // the catalogue, read again after the update
}

TEST_F(UpdateWindows, TheCancelsTextStaysWhileTheStepsGoOnSendingTheirs) {
    UpdateProgressBridge bridge;
    UpdateProgressWindow progress(window_.get());
    progress.connectBridge(bridge);
    bool confirmed = false;
    progress.onCancel = [&] {
        if (!confirmed) return false;
        bridge.setStatusText("Отмена процесса обновления...");  // as the updater's cancel does
        return true;
    };
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    std::thread steps([&] {
        while (!stop) {
            bridge.setStatusText("Обработано пакетов " + std::to_string(++sent) + " из 100000...");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    progress.show();
    QPushButton* cancel = nullptr;
    for (QPushButton* button : progress.findChildren<QPushButton*>())
        if (button->text() == QString::fromUtf8("Отмена")) cancel = button;
    ASSERT_NE(cancel, nullptr);
    const auto sentSince = [&](int from, int count) { return waitFor([&] { return sent >= from + count; }); };
    EXPECT_TRUE(sentSince(0, 50));
    cancel->click();  // taken back
    const int declined = sent;
    // "Обработано пакетов N из ...": the steps sent after it are shown.
    EXPECT_TRUE(waitFor([&] { return progress.statusText().section(' ', 2, 2).toInt() > declined; }))
        << progress.statusText().toStdString();
    confirmed = true;
    cancel->click();
    const int cancelled = sent;
    EXPECT_TRUE(sentSince(cancelled, 200));  // texts sent after the cancel, and ones already queued before it
    stop = true;
    steps.join();
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    EXPECT_EQ(progress.statusText().toStdString(), "Отмена процесса обновления...");
    progress.finish();
}

}  // namespace
}  // namespace corvane::testing

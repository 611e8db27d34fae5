// The main window across a data update and the settings dialog's account
// test, against a fake of the update service on loopback (the real service
// is outside this machine).
#include "views_fixture.h"

#include "corvane/app/core/ini_file.h"
#include "corvane/app/settings_dialog.h"
#include "corvane/app/update_controller.h"
#include "corvane/app/views/table_model.h"
#include "corvane/updater/tests/fake_update_service.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QMessageBox>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace corvane::testing {
namespace {

// Under Xvfb with CORVANE_SCREENSHOT_DIR set: the widget, and the message box the program would show.
void shot(QWidget& widget, const std::string& name, const std::string& message = {}) {
    const char* dir = std::getenv("CORVANE_SCREENSHOT_DIR");
    if (!dir || !*dir) return;
    const std::string base = std::string(dir) + "/" + name;
    QApplication::processEvents();
    widget.grab().save(QString::fromStdString(base + ".png"));
    if (message.empty()) return;
    QMessageBox box(QMessageBox::Critical, kProductTitle, QString::fromStdString(message), QMessageBox::Ok, &widget);
    box.show();
    for (int i = 0; i < 10; ++i) QApplication::processEvents(QEventLoop::AllEvents, 50);  // a window manager maps it
    box.grab().save(QString::fromStdString(base + "-box.png"));  // the box alone, as laid out
    QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(base + "-message.png"));
}

class UpdateViewsTest : public ViewsTest {
protected:
    void TearDown() override {
        updates_.reset();
        ViewsTest::TearDown();
    }
    void recordMessages() {
        messages_->setBoxes([this](const std::string& text, MessageIcon) { shown_.push_back(text); },
                            [](const std::string&) { return false; });
        messages_->setInteractive(true);
    }
    void makeUpdates() {
        updates_ = std::make_unique<UpdateController>(*window_, *module_);
        updates_->times = {.sendRetryPauseMs = 10, .busyStepMs = 1, .maxSessionRecoveries = 2};
    }
    std::string log() { return readFile(module_->log().fileName()); }

    std::unique_ptr<UpdateController> updates_;
    std::vector<std::string> shown_;
};

TEST_F(UpdateViewsTest, TheGridRepaintsAcrossAFailedUpdateWithoutAnErrorBox) {
    start();
    recordMessages();
    show(4);
    QTableView* grid = window_->grid();
    ASSERT_GT(window_->gridModel().rowCount(), 0);
    IniFile& ini = module_->settings();
    ini.write("KWService", "DMode", "127.0.0.1:1");  // a login set, no service there
    ini.write("KWService", "ServiceUser", "shop");
    ini.write("KWService", "ServicePassword", module_->cryptPassword("pw", true));
    makeUpdates();

    // The grid is painted again and again while the update window is up, as an exposed window is.
    int paints = 0, emptyPaints = 0;
    std::vector<std::string> thrown;
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, [&] {
        try {
            grid->grab();
            ++paints;
            if (window_->gridModel().rowCount() == 0) ++emptyPaints;
        } catch (const std::exception& e) {
            thrown.push_back(e.what());
        }
    });
    repaint.start(5);
    for (int kind : {2, 1}) EXPECT_EQ(updates_->runDataUpdate(kind, false), updater::UpdateResult::Error);
    repaint.stop();
    EXPECT_TRUE(thrown.empty()) << thrown.front();
    EXPECT_GT(emptyPaints, 0);
    EXPECT_TRUE(shown_.empty()) << shown_.front();
    // The view comes back once the update window is gone.
    waitIdle();
    EXPECT_GT(window_->gridModel().rowCount(), 0);
    EXPECT_EQ(window_->gridModel().dataSet(), &window_->getViewMngr(4)->GetDataSet());
    EXPECT_EQ(log().find("Нет записи"), std::string::npos);
}

TEST_F(UpdateViewsTest, AClosedDatasetUnderABoundGridShowsNothing) {
    start();
    show(0);
    TableModel& model = window_->gridModel();
    ASSERT_GT(model.rowCount(), 0);
    std::vector<std::string> told;
    model.setReadErrorHandler([&](const std::exception& e) { told.push_back(e.what()); });
    window_->getViewMngr(0)->GetDataSet().close();
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::DisplayRole).isValid());
    EXPECT_NO_THROW(window_->grid()->grab());
    EXPECT_TRUE(told.empty());
    window_->switchView(0, true);
    waitIdle();
}

// While an update holds the views' data (it reconnects the database on its own thread), no view
// opens: neither one asked for just before nor one shown meanwhile; once it ends they open again.
TEST_F(UpdateViewsTest, NoViewOpensWhileAnUpdateHoldsTheData) {
    start();
    show(4);
    THxViewMngr* view = window_->getViewMngr(0);
    window_->openViewAsync(view);  // the dataset thread has not served it yet
    {
        MainWindow::ViewDataHold hold(*window_);
        EXPECT_FALSE(window_->getViewMngr(4)->GetDataSet().isOpen());
        waitIdle();
        EXPECT_FALSE(view->GetDataSet().isOpen());
        window_->switchView(0, false);
        waitIdle();
        EXPECT_FALSE(view->GetDataSet().isOpen());
        EXPECT_EQ(window_->boundViewMngr(), nullptr);
    }
    window_->switchView(0, false);
    waitIdle();
    EXPECT_TRUE(view->GetDataSet().isOpen());
    EXPECT_EQ(window_->boundViewMngr(), view);
}

// The optimisation reconnects the database: no view may keep a cursor of the old connection.
TEST_F(UpdateViewsTest, TheCatalogueReadsToItsLastRowAfterAnOptimization) {
    start();
    recordMessages();
    THxViewMngr& publishers = show(1);
    THxViewMngr& items = show(4);
    TableModel& model = window_->gridModel();
    ASSERT_TRUE(model.canFetchMore({}));  // more rows than one read gives
    std::vector<std::string> told;
    model.setReadErrorHandler([&](const std::exception& e) { told.push_back(e.what()); });
    makeUpdates();
    updates_->runDatabaseOptimization();
    waitIdle();
    ASSERT_EQ(shown_, std::vector<std::string>{"Оптимизация базы данных завершена успешно!"});
    EXPECT_EQ(module_->currentView(), 4);
    EXPECT_EQ(window_->boundViewMngr(), &items);
    // Ctrl+End in the grid reads to the end.
    QKeyEvent ctrlEnd(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(window_->grid(), &ctrlEnd);
    EXPECT_FALSE(model.canFetchMore({}));
    EXPECT_EQ(model.rowCount(), window_->getRecordCount("ITEMS"));
    EXPECT_GT(model.rowCount(), 256);
    EXPECT_TRUE(told.empty()) << told.front();
    // A view opened before the optimisation reads the new connection too.
    show(1);
    EXPECT_GT(window_->gridModel().rowCount(), 0);
    EXPECT_TRUE(publishers.GetDataSet().isOpen());
    EXPECT_EQ(log().find("invalid statement handle"), std::string::npos);
}

// A failed optimisation says why, and the catalogue is shown again from the kept database.
TEST_F(UpdateViewsTest, AFailedOptimizationTellsTheReason) {
    start();
    recordMessages();
    show(4);
    makeUpdates();
    // A directory where the backup file goes: the backup cannot write it.
    std::filesystem::create_directories(folder_.file("db/STORAGE.FBK/x"));
    updates_->runDatabaseOptimization();
    waitIdle();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].rfind("Ошибка при оптимизация базы данных!\r\n", 0), 0u) << shown_[0];
    EXPECT_GT(shown_[0].size(), std::string("Ошибка при оптимизация базы данных!\r\n").size());
    // The reason the log holds, its system part in Russian.
    EXPECT_NE(shown_[0].find("STORAGE.FBK: каталог не пуст"), std::string::npos) << shown_[0];
    EXPECT_NE(log().find("Ошибка при удалении файла " + folder_.file("db/STORAGE.FBK")), std::string::npos);
    shot(*window_, "optimization-failed", shown_[0]);
    EXPECT_GT(window_->gridModel().rowCount(), 0);
}

// A host that refuses connections: the test would pause a minute before each new try; the dialog
// paints meanwhile, and its cancel ends the test within the pause it is in.
TEST_F(UpdateViewsTest, ARefusedAccountTestLeavesTheDialogResponsiveAndCancels) {
    start();
    recordMessages();
    makeUpdates();
    updates_->times.sendRetryPauseMs = 60000;
    THxAppParamsDlg dlg(window_.get(), *module_, "127.0.0.1:1", module_->programFile());
    dlg.testService = window_->serviceTest;
    dlg.cancelServiceTest = window_->cancelServiceTest;
    dlg.show();
    dlg.findChild<QLineEdit*>("edServiceName")->setText("127.0.0.1:1");
    dlg.findChild<QLineEdit*>("edServiceUser")->setText("shop");
    dlg.findChild<QLineEdit*>("edServicePass")->setText("pw");
    dlg.findChild<QLineEdit*>("edServicePass1")->setText("pw");
    int ticks = 0;
    bool waitShown = false;
    bool waitFixed = false;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        dlg.grab();
        auto* wait = dlg.findChild<QDialog*>("ServiceTestWait");
        if (wait && wait->isVisible()) {
            waitShown = true;
            waitFixed = wait->minimumSize() == wait->maximumSize();  // no resize handle under Отмена
        }
        if (ticks == 20 && wait) {
            screenShot("settings-service-test-wait");
            wait->findChild<QPushButton*>("btnCancelTest")->click();
        }
    });
    tick.start(50);
    dlg.btnTestConnectClick();
    tick.stop();
    EXPECT_GE(ticks, 20);  // the dialog's thread ran all along
    // The cancel ended the pause it came in: the request was never sent again.
    EXPECT_NE(log().find("Отмена процесса обновления"), std::string::npos);
    EXPECT_EQ(log().find("Повтор отправки запроса на сервер"), std::string::npos) << log();
    EXPECT_TRUE(waitShown);
    EXPECT_TRUE(waitFixed);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].rfind("Соединение с сервисом 127.0.0.1:1 не удалось.", 0), 0u) << shown_[0];
    EXPECT_FALSE(dlg.serviceTested());
}

// A service that stops answering after check-auth: the first Отмена stops the test, whose
// release of the session then waits too; the second Отмена gives the release up.
TEST_F(UpdateViewsTest, ASecondCancelOfTheAccountTestGivesUpTheRelease) {
    updater::testing::Gate held;  // outlives the service, whose handlers may still wait in it
    updater::testing::FakeUpdateService service;
    service.packages = {"<p/>"};
    service.onRequest = [&](const std::string& action) {
        if (action != "checkauth") held.wait();
    };
    start();
    recordMessages();
    makeUpdates();
    updates_->times.releaseAfterCancelMs = 600000;  // only the second Отмена can end it
    THxAppParamsDlg dlg(window_.get(), *module_, service.hostPort(), module_->programFile());
    dlg.testService = window_->serviceTest;
    dlg.cancelServiceTest = window_->cancelServiceTest;
    dlg.show();
    dlg.findChild<QLineEdit*>("edServiceName")->setText(QString::fromStdString(service.hostPort()));
    dlg.findChild<QLineEdit*>("edServiceUser")->setText(QString::fromStdString(service.user));
    dlg.findChild<QLineEdit*>("edServicePass")->setText(QString::fromStdString(service.password));
    dlg.findChild<QLineEdit*>("edServicePass1")->setText(QString::fromStdString(service.password));
    const auto asked = [&](const std::string& action) {
        const auto r = service.requests();
        return std::find(r.begin(), r.end(), action) != r.end();
    };
    int cancels = 0;
    bool enabledAfterFirst = false;
    std::string labelAfterFirst;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        auto* wait = dlg.findChild<QDialog*>("ServiceTestWait");
        if (!wait || !wait->isVisible()) return;
        auto* cancel = wait->findChild<QPushButton*>("btnCancelTest");
        if (cancels == 0 && asked("init")) {
            ++cancels;
            cancel->click();
        } else if (cancels == 1 && asked("end")) {
            // The release waits for the silent service: the wait window still offers its Отмена.
            ++cancels;
            enabledAfterFirst = cancel->isEnabled();
            labelAfterFirst = wait->findChild<QLabel*>("lbServiceTest")->text().toStdString();
            screenShot("settings-service-test-cancelling");
            cancel->click();
        }
    });
    tick.start(20);
    dlg.btnTestConnectClick();
    tick.stop();
    held.open();
    EXPECT_EQ(cancels, 2);
    EXPECT_TRUE(enabledAfterFirst);
    EXPECT_EQ(labelAfterFirst, "Отмена проверки подключения...");
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].rfind("Соединение с сервисом " + service.hostPort() + " не удалось.", 0), 0u) << shown_[0];
    EXPECT_NE(log().find("Ошибка при завершении сеанса"), std::string::npos);
}

TEST_F(UpdateViewsTest, TheAccountTestOfTheFirstRunShowsTheServicesAnswerOrTheTransportsReason) {
    updater::testing::FakeUpdateService service;
    service.packages = {"<p/>"};  // a buyer's account: something waits for it
    messages_ = std::make_unique<UserMessages>();
    recordMessages();
    window_ = std::make_unique<MainWindow>(*messages_, folder_.path());
    module_ = std::make_unique<AppModule>(folder_.file("Corvane"), *messages_);
    window_->attachModule(*module_);
    makeUpdates();  // as the program does: before the start, which opens the dialog of the first run
    int dialogs = 0;
    window_->dialogRunner = [&](QDialog& d) {
        ++dialogs;
        auto& dlg = dynamic_cast<THxAppParamsDlg&>(d);
        d.show();
        const auto test = [&](const std::string& host, const std::string& user, const std::string& password) {
            d.findChild<QLineEdit*>("edServiceName")->setText(QString::fromStdString(host));
            d.findChild<QLineEdit*>("edServiceUser")->setText(QString::fromStdString(user));
            d.findChild<QLineEdit*>("edServicePass")->setText(QString::fromStdString(password));
            d.findChild<QLineEdit*>("edServicePass1")->setText(QString::fromStdString(password));
            dlg.btnTestConnectClick();
            return shown_.empty() ? std::string("(nothing shown)") : shown_.back();
        };
        const std::string failed = "Соединение с сервисом " + service.hostPort() + " не удалось.\r\n";
        EXPECT_EQ(test(service.hostPort(), "", "pw"),
                  failed + "Сервер вернул ответ:\r\nПроверьте параметры подключения к удаленному сервису");
        EXPECT_EQ(test(service.hostPort(), service.user, "wrong"),
                  failed + "Сервер вернул ответ:\r\nfailure wrong user or password");
        EXPECT_EQ(test("127.0.0.1:1", service.user, service.password),
                  "Соединение с сервисом 127.0.0.1:1 не удалось.\r\nСервер не принимает соединения");
        shot(d, "settings-service-test", shown_.back());
        // A login the service's code page cannot hold is refused before anything is sent.
        const auto asked = service.requests().size();
        EXPECT_EQ(test(service.hostPort(), "shopł", service.password),
                  failed + "Имя пользователя содержит знак «ł», которого нет в кодировке сервиса обновлений (windows-1251)");
        EXPECT_EQ(service.requests().size(), asked);
        shot(d, "settings-service-test-refused-login", shown_.back());
        EXPECT_EQ(test(service.hostPort(), service.user, service.password),
                  "Проверка подключения к удаленному сервису прошла успешно");
        EXPECT_TRUE(dlg.serviceTested());
        return static_cast<int>(QDialog::Rejected);
    };
    ASSERT_TRUE(module_->start(*window_));
    EXPECT_EQ(dialogs, 1);
    const std::string written = log();
    for (const char* line : {"Соединение с сервисом 127.0.0.1:1 не удалось", "Сервер не принимает соединения",
                             "failure wrong user or password", "Проверьте параметры подключения к удаленному сервису"})
        EXPECT_NE(written.find(line), std::string::npos) << line << "\n" << written;
    EXPECT_EQ(written.find("Подробности в файле протокола"), std::string::npos);
}

}  // namespace
}  // namespace corvane::testing

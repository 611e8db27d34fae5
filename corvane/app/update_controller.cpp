#include "corvane/app/update_controller.h"

#include "corvane/app/backup_restore_dialog.h"
#include "corvane/app/core/app_module.h"
#include "corvane/app/core/firebird_error_text.h"
#include "corvane/app/core/system_error_text.h"
#include "corvane/app/core/user_messages.h"
#include "corvane/app/main_window.h"
#include "corvane/app/new_version_check.h"
#include "corvane/app/update_host.h"
#include "corvane/app/update_progress_window.h"
#include "corvane/app/update_scheduler.h"
#include "corvane/app/views/view_mngr.h"
#include "corvane/updater/catalogue_indexes.h"
#include "corvane/updater/data_updater.h"
#include "corvane/updater/database_optimizer.h"
#include "corvane/updater/unfinished_load.h"

#include <QAction>
#include <QMessageBox>
#include <QSystemTrayIcon>

#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>

namespace corvane {

std::string forcedUpdateQuestion(const std::string& time) {
    return "Принудительное обновление базы данных!\r\n"
           "В целях снижения нагрузки на сервер и повышения скорости обновления,\r\n"
           "сервис автоматически установил расписание для обновления каталога в приложении.\r\n"
           "Обновление назначено на " + time + " и будет произведено автоматически приложением.\r\n"
           "Рекомендуется не включать обновление принудительно.\r\n"
           "Если Вы желаете принудительно запустить обновление данных каталога, нажмите \"Да\".\r\n"
           "Если Вы хотите переписать базу данных приложения целиком, нажмите \"Нет\".\r\n"
           "Нажмите \"Отмена\" для выхода из обновления.";
}

namespace {
constexpr const char* kUpdateWindowSection = "THxDataUpdaterDlg";  // the progress window's placement
}  // namespace

UpdateController::UpdateController(MainWindow& window, AppModule& module)
    : window_(window), module_(module), scheduler_(new UpdateScheduler(module, this)),
      versionCheck_(std::make_unique<NewVersionCheck>(window, module, link_, *scheduler_, nullptr)) {
    scheduler_->startUpdate = [this](int kind) { runDataUpdate(kind, true); };
    scheduler_->updateRunning = [this] { return running_; };
    scheduler_->windowBusy = [this] { return window_.busyState() != bsIdle; };
    scheduler_->catalogueEmpty = [this] { return window_.isCatalogueEmpty(); };
    scheduler_->checkNewVersion = [this] { checkNewVersion(false); };
    scheduler_->askStopAutoUpdate = [this](const std::string& text) { return module_.messages().ask(text); };
    scheduler_->balloon = [this](const std::string& text, int icon) { balloon(text, icon); };
    // The settings dialog tests the account on the same link, and re-arms the daily alarm;
    // set here, so the dialog of the first run, which opens during the start, has them too.
    window_.serviceTest = [this](const std::string& hostName, const std::string& user, const std::string& password,
                                 std::string& answer, std::string& value, std::string& reason) {
        UpdateProgressBridge bridge;
        AppUpdaterHost host(module_, window_, *scheduler_);
        updater::DataUpdater updater(link_, host, bridge, times);
        {
            std::lock_guard lock(testMutex_);
            testUpdater_ = &updater;
        }
        struct Clear {
            UpdateController& c;
            ~Clear() {
                std::lock_guard lock(c.testMutex_);
                c.testUpdater_ = nullptr;
            }
        } clear{*this};
        const bool ok = updater.testConnection(hostName, user, password, "coll_time", value, answer);
        reason = updater.transportError();
        return ok;
    };
    window_.cancelServiceTest = [this] {
        std::lock_guard lock(testMutex_);
        if (testUpdater_) testUpdater_->cancel();
    };
    window_.setAutoUpdateTime = [this](const std::string& time) { scheduler_->setAutoUpdateTime(time); };
}

UpdateController::~UpdateController() { window_.cancelServiceTest = nullptr; }

void UpdateController::start() {
    // Before any view reads the catalogue: the files a killed optimisation left beside the opened
    // database go, and a killed load's database is rewritten and its indexes switched on again.
    if (window_.storage().connected()) {
        try {
            AppUpdaterHost host(module_, window_, *scheduler_);
            updater::DatabaseOptimizer::removeLeftovers(host);
            if (updater::catalogueLoadUnfinished(host)) runDatabaseOptimization(true);
        } catch (const std::exception& e) {
            module_.logException(e);
        }
    }
    // The main window lays the commands out; their work is done here.
    const auto handle = [this](const char* name, std::function<void()> fn) {
        if (QAction* action = window_.command(name))
            connect(action, &QAction::triggered, this, [this, fn = std::move(fn)] { window_.guarded(fn); });
    };
    handle("acFileUpdateDirFromService", [this] { updateCatalogueCommand(); });
    handle("acServiceBackup", [this] {
        if (window_.askQuestion("Оптимизация базы данных может занять длительное время. Продолжить?"))
            runDatabaseOptimization();
    });
    handle("acHelpCheckNewVer", [this] { checkNewVersion(true); });
    scheduler_->start();
}

void UpdateController::updateCatalogueCommand() {
    if (running_) {
        module_.writeLog("Обновление данных уже запущено", LogInfo);
        return;
    }
    std::string time = module_.settings().readString("KWService", "AutoStartTime");
    if (time.empty()) time = "<Нет данных>";
    const int answer = window_.askYesNoCancel(forcedUpdateQuestion(time));
    if (answer == QMessageBox::Cancel) return;
    // No rewrites the whole catalogue; Yes loads what is new, or everything into an empty catalogue.
    runDataUpdate(answer == QMessageBox::No || window_.isCatalogueEmpty() ? 2 : 1, false);
}

void UpdateController::balloon(const std::string& text, int icon) {
    auto* tray = window_.findChild<QSystemTrayIcon*>();
    if (!tray) return;
    const auto kind = icon == 3 ? QSystemTrayIcon::Critical : icon == 2 ? QSystemTrayIcon::Warning
                                                                        : QSystemTrayIcon::Information;
    tray->showMessage(QString::fromUtf8(kProductTitle), QString::fromStdString(text), kind, 10000);
}

updater::UpdateResult UpdateController::runDataUpdate(int kind, bool scheduled) {
    using updater::UpdateResult;
    if (running_) return UpdateResult::None;
    // Without an account (and without a local package folder) a scheduled
    // update could only fail and retry for ever.
    IniFile& ini = module_.settings();
    if (scheduled && ini.readString("KWService", "ServiceUser").empty() &&
        !ini.readBool("KWService", "GetPackgesFromLocalDir")) {
        module_.writeLog("Учетная запись сервиса обновлений не задана: обновление по расписанию пропущено", LogInfo);
        return UpdateResult::None;
    }
    running_ = true;
    window_.setUpdateRunning(true);
    // The grid lets go of the rows first: a repaint under the modal window then finds no rows to read.
    // No view opens again before the end (the window shown from the tray would open the current
    // view on the dataset thread while the update reconnects the database).
    std::optional<MainWindow::ViewDataHold> viewDataHold(std::in_place, window_);
    UpdateProgressBridge bridge;
    UpdateProgressWindow progress(&window_);
    progress.connectBridge(bridge);
    AppUpdaterHost host(module_, window_, *scheduler_);
    updater::DataUpdater updater(link_, host, bridge, times);
    progress.onCancel = [this, &updater] {
        if (!module_.messages().ask("Отменить обновление данных?")) return false;
        // Shows its text at once (the bridge is this thread's); false once the load is committed:
        // the window then goes on showing the run's steps.
        return updater.cancel();
    };
    std::thread worker([&] {
        updater.run(static_cast<updater::UpdateKind>(kind));
        QMetaObject::invokeMethod(&progress, [&progress] { progress.finish(); }, Qt::QueuedConnection);
    });
    IniFile& settings = module_.settings();
    progress.placementRead = [&settings](const char* key) -> std::optional<std::int64_t> {
        if (!settings.read(kUpdateWindowSection, key)) return std::nullopt;
        return settings.readInteger(kUpdateWindowSection, key);
    };
    progress.placementWrite = [&settings](const char* key, std::int64_t value) {
        settings.writeInteger(kUpdateWindowSection, key, value);
    };
    progress.hideProgram = [this] { window_.hideToTray(); };
    progress.restoreProgram = [this] { window_.showFromTray(); };
    connect(&window_, &MainWindow::trayClicked, &progress, [&progress](bool wasHidden) {
        if (wasHidden) progress.showProgressWindow();
    });
    progress.run();
    worker.join();
    running_ = false;
    window_.setUpdateRunning(false);
    viewDataHold.reset();
    const UpdateResult result = updater.result();
    if (result == UpdateResult::None) return result;
    if (result == UpdateResult::Done) {
        window_.switchView(4, true);
        if (THxViewMngr* suppliers = window_.getViewMngr(0)) suppliers->GetDataSet().close();
    } else {
        window_.switchView(module_.currentView() < 0 ? 4 : module_.currentView(), false);
    }
    if (scheduled) {
        scheduler_->handleUpdateResult(result == UpdateResult::Done        ? UpdateScheduler::Success
                                       : result == UpdateResult::Cancelled ? UpdateScheduler::Cancelled
                                                                           : UpdateScheduler::Failure);
    } else if (result == UpdateResult::Done) {
        balloon("Обновление данных завершено успешно", 1);
    } else if (result == UpdateResult::Cancelled) {
        balloon("Обновление данных прервано пользователем!", 2);
    } else {
        balloon("Обновление данных завершено с ошибками!\r\nПодробности в файле протокола.", 3);
    }
    return result;
}

void UpdateController::checkNewVersion(bool interactive) { versionCheck_->start(interactive); }

namespace {

// The optimiser logs why it stopped; the first error it logs is the reason the user is told.
class OptimizationHost : public AppUpdaterHost {
public:
    using AppUpdaterHost::AppUpdaterHost;
    void log(std::string_view message, int level) override {
        {
            std::lock_guard lock(mutex_);
            // A file that could not be deleted comes with the system's reason on the next line.
            if (level == LogStep && reasonOpen_) reason_ += ": " + std::string(message);
            reasonOpen_ = level == LogError && reason_.empty();
            if (reasonOpen_) reason_ = message;
        }
        AppUpdaterHost::log(message, level);
    }
    void logException(const std::exception& e) override {
        {
            std::lock_guard lock(mutex_);
            if (reason_.empty()) reason_ = e.what();
        }
        AppUpdaterHost::logException(e);
    }
    std::string reason() {
        std::lock_guard lock(mutex_);
        return reason_;
    }

private:
    std::mutex mutex_;
    std::string reason_;
    bool reasonOpen_ = false;
};

}  // namespace

void UpdateController::runDatabaseOptimization(bool afterUnfinishedLoad) {
    bool ok = false;
    OptimizationHost host(module_, window_, *scheduler_);
    {
        // The views let go of their cursors before the connection goes, and none opens until it is back.
        MainWindow::ViewDataHold viewDataHold(window_);
        window_.storage().close();
        THxBackupRestoreDlg dialog(&window_);
        std::thread worker([&] {
            const auto showStep = [&dialog](const std::string& text) {
                QMetaObject::invokeMethod(&dialog, [&dialog, text] { dialog.setStep(QString::fromStdString(text)); },
                                          Qt::QueuedConnection);
            };
            updater::DatabaseOptimizer optimizer(host, showStep);
            try {
                if (afterUnfinishedLoad) {
                    // The check and the switching on read the database; the rewrite closes it itself.
                    host.connectDatabase();
                    ok = updater::recoverUnfinishedLoad(host, showStep) != updater::LoadRecovery::RewriteFailed;
                } else {
                    ok = optimizer.run();
                }
            } catch (const std::exception& e) {
                host.logException(e);
            }
            QMetaObject::invokeMethod(&dialog, [&dialog] { dialog.accept(); }, Qt::QueuedConnection);
        });
        dialog.exec();
        worker.join();
        const std::string reason = ok ? std::string() : withFirebirdHeadline(withRussianSystemReason(host.reason()));
        if (!ok || !afterUnfinishedLoad)
            module_.messages().show(ok ? "Оптимизация базы данных завершена успешно!"
                                       : "Ошибка при оптимизация базы данных!" +
                                             (reason.empty() ? std::string() : "\r\n" + reason),
                                    ok ? MessageIcon::Information : MessageIcon::Error);
        window_.openDatabase();
    }
    if (afterUnfinishedLoad)
        window_.switchView(module_.currentView() < 0 ? 4 : module_.currentView(), false);
    else
        window_.switchView(4, false);
}

}  // namespace corvane

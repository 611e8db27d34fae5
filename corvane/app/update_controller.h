#pragma once
// Ties the data updater into the program: the commands "Обновить каталог"
// (menu "Файл" and the tray menu), "Оптимизация базы данных" and
// "Проверить наличие обновлений", the schedule of automatic updates, the
// modal progress window of a run and the report of its result. Lives on the
// main thread for the program's life, with the update service's transports.
#include "corvane/updater/http_transport.h"
#include "corvane/updater/run_state.h"
#include "corvane/updater/service_client.h"

#include <QObject>

#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace corvane {

class AppModule;
class MainWindow;
class NewVersionCheck;
class UpdateScheduler;
namespace updater {
class DataUpdater;
}

// The question "Обновить каталог" asks, with the time of the scheduled update.
std::string forcedUpdateQuestion(const std::string& time);

class UpdateController : public QObject {
    Q_OBJECT
public:
    UpdateController(MainWindow& window, AppModule& module);
    ~UpdateController() override;

    // Adds the commands to the menus and makes the decision at start.
    void start();

    // One data update (kind 1 incremental, 2 full); returns when it has ended.
    updater::UpdateResult runDataUpdate(int kind, bool scheduled);
    // "Обновить каталог": asks about the forced update first (Yes incremental, No full).
    void updateCatalogueCommand();
    void checkNewVersion(bool interactive);
    // afterUnfinishedLoad: at start, what a load that never reached its end left is mended
    // (the database rewritten, the indexes on), and only a failure is shown.
    void runDatabaseOptimization(bool afterUnfinishedLoad = false);

    // The protocol's pauses (tests make them short).
    updater::UpdaterTimes times;

    bool updateRunning() const { return running_; }
    UpdateScheduler& scheduler() { return *scheduler_; }
    NewVersionCheck& versionCheck() { return *versionCheck_; }

private:
    void balloon(const std::string& text, int icon);

    MainWindow& window_;
    AppModule& module_;
    updater::ServiceLink link_;
    UpdateScheduler* scheduler_;
    bool running_ = false;
    std::mutex testMutex_;
    updater::DataUpdater* testUpdater_ = nullptr;  // the running account test, for its cancel
    std::unique_ptr<NewVersionCheck> versionCheck_;  // ends its query before the link goes
};

}  // namespace corvane

/*
 * Passes the data updater's requests on to the program: settings, stored passwords, the log and
 * the folders go through AppModule, the database connection through the main window's storage.
 * Such calls run directly on the caller's thread. The alarm and the tray hint are instead queued
 * to the objects they concern, so those two methods return before the work is done. The host keeps
 * only references to the module, window and scheduler, and all three must outlive it.
 */
#include "corvane/app/update_host.h"

#include "corvane/app/core/app_folders.h"
#include "corvane/app/core/app_module.h"
#include "corvane/app/core/http_status_text.h"
#include "corvane/app/core/version_text.h"
#include "corvane/app/main_window.h"
#include "corvane/app/update_schedule_rules.h"
#include "corvane/app/update_scheduler.h"
#include "corvane/app/views/view_mngr_items.h"
#include "corvane/updater/database_optimizer.h"

#include <QMetaObject>

namespace corvane {

AppUpdaterHost::AppUpdaterHost(AppModule& module, MainWindow& window, UpdateScheduler& scheduler)
    : module_(module), window_(window), scheduler_(scheduler) {}

std::string AppUpdaterHost::readString(std::string_view section, std::string_view key) {
    return module_.settings().readString(section, key);
}

std::int64_t AppUpdaterHost::readInteger(std::string_view section, std::string_view key) {
    return module_.settings().readInteger(section, key);
}

void AppUpdaterHost::writeString(std::string_view section, std::string_view key, std::string_view value) {
    module_.settings().write(section, key, value);
}

void AppUpdaterHost::writeInteger(std::string_view section, std::string_view key, std::int64_t value) {
    module_.settings().writeInteger(section, key, value);
}

std::optional<std::string> AppUpdaterHost::readPassword(std::string_view section, std::string_view key) {
    return module_.storedPassword(section, key);
}

void AppUpdaterHost::log(std::string_view message, int level) { module_.writeLog(message, level); }

void AppUpdaterHost::logException(const std::exception& e) { module_.logException(e); }

std::string AppUpdaterHost::dateText() { return formatDate(nowLocal()); }

std::string AppUpdaterHost::timeText() { return formatTime(nowLocal()); }

// The corvane:: qualifier is needed: inside the class the bare name finds this method first, and
// it would call itself without end.
std::string AppUpdaterHost::httpStatusText(std::string_view code) { return corvane::httpStatusText(code); }

std::string AppUpdaterHost::programVersion() { return fileVersionString(); }

std::string AppUpdaterHost::updatesFolder() {
    return module_.getAppFolder(static_cast<int>(AppFolder::Updates));
}

std::string AppUpdaterHost::databaseFolder() { return module_.getAppFolder(static_cast<int>(AppFolder::Db)); }

bool AppUpdaterHost::setAutoUpdateTime(const std::string& time) {
    // Only whether an alarm can be worked out matters here; the moment itself is dropped. A text
    // that fails is logged and neither stored nor scheduled, so the earlier setting stays.
    if (!nextDailyAlarm(time, nowLocal())) {
        module_.writeLog("Неверный формат времени: " + time, LogError);
        return false;
    }
    // Kept for the question "Обновление назначено на ..." and the next day's alarm.
    module_.settings().write("KWService", "AutoStartTime", time);
    // The alarm is a timer of the main thread. The call may run after this host is gone (a
    // connection test's host): it holds the scheduler, whose end cancels it.
    UpdateScheduler* scheduler = &scheduler_;
    QMetaObject::invokeMethod(scheduler, [scheduler, time] { scheduler->setAutoUpdateTime(time); },
                              Qt::QueuedConnection);
    // True means that the text was accepted and the call queued, not that the alarm is already
    // set.
    return true;
}

bool AppUpdaterHost::sessionEnding() { return module_.closing.load(); }

fbapi::Database& AppUpdaterHost::database() { return window_.storage().database(); }

// Closes the same storage that database() reaches; connectDatabase() opens it again.
void AppUpdaterHost::disconnectDatabase() { window_.storage().close(); }

void AppUpdaterHost::connectDatabase() {
    IniFile& ini = module_.settings();
    const std::string password =
        module_.storedPassword("Database", "DatabasePassword").value_or(std::string(updater::kDefaultAdminPassword));
    // A database file that is found wins; otherwise the path from databaseFile() is opened.
    const auto found = StorageDatabase::findDatabaseFile(module_.programFolder());
    window_.storage().open(found ? *found : StorageDatabase::databaseFile(module_.programFolder()),
                           ini.readString("Database", "DatabaseUser", "sysdba"), password);
}

bool AppUpdaterHost::sqlLogging() { return window_.sqlLogging(); }

std::string AppUpdaterHost::catalogueSql() { return THxViewMngrItems::baseSelectSql(); }

void AppUpdaterHost::updateTrayHint() {
    // The lambda captures the window rather than this host, so the queued call does not depend on
    // the host still existing when it runs.
    MainWindow* window = &window_;
    QMetaObject::invokeMethod(window, [window] { window->updateTrayHint({}); }, Qt::QueuedConnection);
}

}  // namespace corvane

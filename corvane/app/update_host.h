#pragma once
// The data updater's view of the program: the settings file, the day's log,
// stored passwords, the folders, the main window's database connection and
// the daily alarm. Calls may come from the update's worker thread; what must
// happen on the main thread (the alarm, the tray hint) is posted there.
#include "corvane/updater/updater_host.h"

namespace corvane {

class AppModule;
class MainWindow;
class UpdateScheduler;

class AppUpdaterHost : public updater::UpdaterHost {
public:
    AppUpdaterHost(AppModule& module, MainWindow& window, UpdateScheduler& scheduler);

    std::string readString(std::string_view section, std::string_view key) override;
    std::int64_t readInteger(std::string_view section, std::string_view key) override;
    void writeString(std::string_view section, std::string_view key, std::string_view value) override;
    void writeInteger(std::string_view section, std::string_view key, std::int64_t value) override;
    std::optional<std::string> readPassword(std::string_view section, std::string_view key) override;
    void log(std::string_view message, int level) override;
    void logException(const std::exception& e) override;
    std::string dateText() override;
    std::string timeText() override;
    std::string httpStatusText(std::string_view code) override;
    std::string programVersion() override;
    std::string updatesFolder() override;
    std::string databaseFolder() override;
    bool setAutoUpdateTime(const std::string& time) override;
    bool sessionEnding() override;
    fbapi::Database& database() override;
    void disconnectDatabase() override;
    void connectDatabase() override;
    bool sqlLogging() override;
    std::string catalogueSql() override;
    void updateTrayHint() override;

private:
    AppModule& module_;
    MainWindow& window_;
    UpdateScheduler& scheduler_;
};

}  // namespace corvane

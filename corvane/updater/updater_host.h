#pragma once
// What the data updater asks of the program that runs it: settings, the log,
// stored passwords, the daily alarm, the database connection of the main
// window and the progress display. The desktop program implements it on its
// application module and main window; tests implement it in memory.
//
// Every call may come from the updater's worker thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fbapi {
class Database;
}

namespace corvane::updater {

// Log levels as the program's log knows them.
enum UpdaterLogLevel { LogStep = 0, LogInfo = 1, LogError = 2, LogException = 3, LogCancel = 4, LogStart = 5 };

class UpdaterHost {
public:
    virtual ~UpdaterHost() = default;

    // Settings file (section, key); a missing key gives "" or 0.
    virtual std::string readString(std::string_view section, std::string_view key) = 0;
    virtual std::int64_t readInteger(std::string_view section, std::string_view key) = 0;
    bool readBool(std::string_view section, std::string_view key) { return readInteger(section, key) != 0; }
    virtual void writeString(std::string_view section, std::string_view key, std::string_view value) = 0;
    virtual void writeInteger(std::string_view section, std::string_view key, std::int64_t value) = 0;
    // A password the settings keep (section, key) as plain text; none when none is kept.
    virtual std::optional<std::string> readPassword(std::string_view section, std::string_view key) = 0;

    virtual void log(std::string_view message, int level) = 0;
    // Each line of text as a record of its own.
    void logLines(std::string_view text, int level);
    virtual void logException(const std::exception& e) { log(e.what(), LogException); }

    // The current date and time in the program's short date and long time forms.
    virtual std::string dateText() = 0;
    virtual std::string timeText() = 0;
    // "(code) NAME: description" of an HTTP status code.
    virtual std::string httpStatusText(std::string_view code) = 0;
    // The program's version, four numbers joined by ".".
    virtual std::string programVersion() = 0;
    // The program's updates folder ("updates/" in its folder), with a trailing "/".
    virtual std::string updatesFolder() = 0;
    // The program's database folder ("db/"), with a trailing "/".
    virtual std::string databaseFolder() = 0;

    // Arms the daily update alarm at that time of day; false when it is no time.
    virtual bool setAutoUpdateTime(const std::string& time) = 0;
    // True once the desktop session is ending: every loop stops.
    virtual bool sessionEnding() { return false; }

    // The main window's database connection.
    virtual fbapi::Database& database() = 0;
    virtual void closeDatasets() {}
    virtual void disconnectDatabase() = 0;
    virtual void connectDatabase() = 0;
    // True while the program's SQL log is on (script-mode loads keep their scripts then).
    virtual bool sqlLogging() { return false; }
    // The base SELECT of the catalogue view.
    virtual std::string catalogueSql() { return "SELECT * FROM ITEMS"; }
    // The tray hint shows the time of the last update.
    virtual void updateTrayHint() {}
};

// The progress display of a run; every call may come from the worker thread.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void setStatusText(const std::string& /*text*/) {}
    virtual void addTaskLine(const std::string& /*text*/) {}
    // position -1 hides the bar; max 0 shows nothing.
    virtual void setProgress(std::int64_t /*position*/, std::int64_t /*max*/) {}
    virtual void setCancelEnabled(bool /*enabled*/) {}
    virtual void setMarquee(bool /*on*/) {}
    virtual void setTransfer(std::int64_t /*totalBytes*/, double /*bytesPerSecond*/) {}
};

}  // namespace corvane::updater

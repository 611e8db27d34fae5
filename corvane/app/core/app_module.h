#pragma once
// The application module: created once after the main window and living until
// the program ends. Every part of the program, worker threads included, asks
// it for settings, logging, folders, password encryption and the flags that
// tie the views together.
#include "corvane/app/core/autostart.h"
#include "corvane/app/core/ini_file.h"
#include "corvane/app/core/log_file.h"

#include <atomic>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace corvane {

class StartupHost;
class UserMessages;

class AppModule {
public:
    // programFile: the executable's full name; its folder is the program's folder.
    AppModule(std::string programFile, const UserMessages& messages);
    ~AppModule();
    AppModule(const AppModule&) = delete;
    AppModule& operator=(const AppModule&) = delete;

    // The start-up sequence; false when the program must end (the database
    // could not be opened).
    bool start(StartupHost& host);

    const std::string& programFolder() const { return programFolder_; }
    const std::string& programFile() const { return programFile_; }
    std::string settingsFileName() const;  // the program's name with ".ini"
    std::string keyFileName() const;       // the pass phrase of the stored passwords, beside it
    bool firstRun() const { return firstRun_; }

    IniFile& settings() { return *settings_; }
    LogFile& log() { return log_; }
    const UserMessages& messages() const { return messages_; }

    void writeLog(std::string_view message, int level) { log_.write(message, level); }
    void writeLogLines(std::string_view text) { log_.writeLines(text); }
    void logException(const std::exception& e) { log_.logException(e); }
    void logSystemError(int code, std::string_view message) { log_.logSystemError(code, message); }
    void deleteOldLogs();

    std::string getAppFolder(int kind);
    // Raises corvane::Error when the key file can be neither read nor made.
    std::string cryptPassword(std::string_view text, bool encrypt);
    // A password of the settings file as plain text; none when it is not kept. Without a
    // usable key file the passwords typed in this session are kept in memory only, and
    // the stored ones cannot be read; the user is told once why.
    std::optional<std::string> storedPassword(std::string_view section, std::string_view key);
    void storePassword(std::string_view section, std::string_view key, const std::string& password);
    bool keyUsable();
    void setAutoStart(bool on, const std::string& name, const std::string& path);
    bool isAutoStartSet(const std::string& name, const std::string& path) const;
    AutoStart& autoStart() { return autoStart_; }

    // The tray hint: with a text, the title and it; without, the date of the last update.
    std::string trayHint(const std::string& text);

    void setLimitedBufferMode(bool on);
    bool limitedBuffer() const { return limitedBuffer_; }
    int currentView() const { return currentView_; }
    void setCurrentView(int kind) { currentView_ = kind; }

    std::atomic<bool> orderChanged{false};
    std::atomic<bool> closing{false};  // set when the session ends; read by workers

private:
    std::string programFile_;
    std::string programFolder_;
    const UserMessages& messages_;
    LogFile log_;
    std::unique_ptr<IniFile> settings_;
    AutoStart autoStart_;
    bool firstRun_ = false;
    bool limitedBuffer_ = false;
    int currentView_ = -1;
    std::atomic<bool> settingsWriteLogged_{false};
    std::atomic<bool> settingsWriteReported_{false};

    std::optional<std::string> passPhrase();
    void tellPasswordsNotKept();
    std::mutex keyMutex_;
    bool keyUnusable_ = false;
    std::string keyFailure_;
    bool keyFailureTold_ = false;
    std::map<std::string, std::string> sessionPasswords_;  // section + "/" + key
    std::thread::id mainThread_ = std::this_thread::get_id();  // message boxes open there only
};

}  // namespace corvane

/*
 * Backs the updater's interfaces with objects that record calls in memory, while SQL runs against
 * a real attached database file. A test builds a TestHost, adjusts its settings or version, runs
 * the code under test, then inspects the settings, log lines or rows left behind; TestProgress
 * does the same for progress texts. Because calls may arrive from a worker thread, one mutex
 * guards the host's settings and log. It is not recursive, so a method holding it must not call
 * another that locks; readInteger and logHas therefore delegate without locking. The database
 * handle lies outside that lock.
 */
#pragma once
// Test set-up of the data updater: a program folder in a temporary folder
// with db/STORAGE.FDB (copied from one storage database made per test
// program by make-storage-db), an updates folder, settings in memory, the
// log collected, and a host that attaches the database as the program does.
#include "corvane/updater/updater_host.h"

#include "fbapi/database.h"
#include "fbapi/statement.h"
#include "fbapi/testing/query_rows.h"
#include "fbapi/testing/temp_database.h"
#include "fbapi/testing/temp_folder.h"
#include "fbapi/transaction.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <stdlib.h>

namespace corvane::updater::testing {

using fbapi::testing::Rows;

using fbapi::testing::readFile;
using fbapi::testing::TempFolder;
using fbapi::testing::writeFile;

// One storage database per test program (with or without the demo data), copied by every test.
inline const std::string& templateDatabase(bool demo) {
    // Both statics live until the program ends, and map nodes do not move, so the returned
    // reference stays valid. operator[] inserts an empty path on first use, which marks that
    // variant as not built yet.
    static TempFolder folder;
    static std::map<bool, std::string> made;
    auto& path = made[demo];
    if (path.empty()) {
        path = folder.path() + (demo ? "/demo.fdb" : "/empty.fdb");
        // The single quotes keep a path with spaces as one shell argument. Only the demo variant
        // passes demo.sql as a second argument.
        std::string command = std::string(CORVANE_DB_DIR) + "/make-storage-db '" + path + "'";
        if (demo) command += std::string(" '") + CORVANE_DB_DIR + "/demo.sql'";
        command += " >/dev/null";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("make-storage-db failed");
    }
    return path;
}

class TestHost : public UpdaterHost {
public:
    // The folders must exist before copy_file, and the copy before the attach. Each host works on
    // its own copy, so what one test writes does not reach the template or another test.
    explicit TestHost(bool demo = false) : root_(folder_.path()) {
        fbapi::endEngineAtExit();
        std::filesystem::create_directories(root_ + "/db");
        std::filesystem::create_directories(root_ + "/updates");
        std::filesystem::copy_file(templateDatabase(demo), databaseFile());
        connectDatabase();
    }
    // A program folder another host made; every log line is also written to stdout.
    explicit TestHost(const std::string& programFolder) : root_(programFolder), echo_(true) {
        fbapi::endEngineAtExit();
        connectDatabase();
    }
    ~TestHost() override { disconnectDatabase(); }

    std::string databaseFile() const { return root_ + "/db/STORAGE.FDB"; }
    const std::string& programFolder() const { return root_; }

    std::string readString(std::string_view section, std::string_view key) override {
        std::lock_guard lock(mutex_);
        const auto it = settings.find(std::string(section) + "/" + std::string(key));
        return it == settings.end() ? std::string() : it->second;
    }
    // Parses the leading digits as strtoll does: "12x" gives 12, and text without a number gives
    // 0, the same as a missing key.
    std::int64_t readInteger(std::string_view section, std::string_view key) override {
        const std::string v = readString(section, key);
        return v.empty() ? 0 : std::strtoll(v.c_str(), nullptr, 10);
    }
    void writeString(std::string_view section, std::string_view key, std::string_view value) override {
        std::lock_guard lock(mutex_);
        settings[std::string(section) + "/" + std::string(key)] = std::string(value);
    }
    void writeInteger(std::string_view section, std::string_view key, std::int64_t value) override {
        writeString(section, key, std::to_string(value));
    }
    void set(const std::string& name, const std::string& value) {
        std::lock_guard lock(mutex_);
        settings[name] = value;
    }
    std::string get(const std::string& name) {
        std::lock_guard lock(mutex_);
        return settings.count(name) ? settings[name] : "<none>";
    }
    std::optional<std::string> readPassword(std::string_view section, std::string_view key) override {
        std::string stored = readString(section, key);
        if (stored.empty()) return std::nullopt;
        return stored;
    }

    // Stores the level in front of the text, so an error (level 2) is kept as "2 message" and
    // logHas can match level and text together.
    void log(std::string_view message, int level) override {
        std::lock_guard lock(mutex_);
        logLines_.push_back(std::to_string(level) + " " + std::string(message));
        if (echo_) std::printf("%s\n", logLines_.back().c_str()), std::fflush(stdout);
    }
    std::vector<std::string> logLines() {
        std::lock_guard lock(mutex_);
        return logLines_;
    }
    bool logHas(const std::string& text) {
        for (const auto& line : logLines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    std::string dateText() override { return "13.12.2026"; }
    std::string timeText() override { return "10:11:12"; }
    std::string httpStatusText(std::string_view code) override { return "(" + std::string(code) + ") STATUS"; }
    std::string programVersion() override { return version; }
    std::string updatesFolder() override { return root_ + "/updates/"; }
    std::string databaseFolder() override { return root_ + "/db/"; }
    bool setAutoUpdateTime(const std::string& time) override {
        alarmTime = time;
        return true;
    }
    fbapi::Database& database() override { return db_; }
    // The check allows repeated calls: after an explicit disconnect the destructor finds nothing
    // left to detach.
    void disconnectDatabase() override {
        if (db_.attached()) db_.detach();
    }
    // Assigns into the same member, so a reference obtained from database() still names the
    // current connection after a reconnect.
    void connectDatabase() override {
        fbapi::AttachParams params;
        params.database = databaseFile();
        params.lcCtype = "UTF8";
        db_ = fbapi::Database::attach(params);
    }

    bool sqlLogging() override { return sqlLog; }

    // Like exec, works on the host's own connection, so it must not be called between
    // disconnectDatabase and connectDatabase.
    Rows rows(const std::string& sql) { return fbapi::testing::queryRows(db_, sql); }
    void exec(const std::string& sql) {
        fbapi::Transaction tr(db_);
        tr.executeImmediate(sql);
        tr.commit();
    }

    std::map<std::string, std::string> settings;
    std::string version = "1.0.0.0";
    std::string alarmTime;
    bool sqlLog = false;

private:
    // Must stay declared before root_: members are initialised in declaration order, and the first
    // constructor reads folder_.path() for root_.
    TempFolder folder_;
    std::string root_;
    bool echo_ = false;
    std::mutex mutex_;
    std::vector<std::string> logLines_;
    fbapi::Database db_;
};

// Collects what the progress display was told; onStatus and onTask may act on a text.
class TestProgress : public ProgressSink {
public:
    // The lock ends before the callback runs, so onStatus may itself report a status or task
    // without deadlocking on the mutex.
    void setStatusText(const std::string& text) override {
        {
            std::lock_guard lock(mutex_);
            statuses.push_back(text);
        }
        if (onStatus) onStatus(text);
    }
    void addTaskLine(const std::string& text) override {
        {
            std::lock_guard lock(mutex_);
            tasks.push_back(text);
        }
        if (onTask) onTask(text);
    }
    void setCancelEnabled(bool enabled) override { cancelEnabled = enabled; }
    std::function<void(const std::string&)> onStatus, onTask;
    // Public and read without the lock, so look at them once the reporting thread has finished.
    std::vector<std::string> statuses, tasks;
    std::atomic<bool> cancelEnabled{true};

private:
    std::mutex mutex_;
};

}  // namespace corvane::updater::testing

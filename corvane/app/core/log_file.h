#pragma once
// The day's log: "msg" + yyyymmdd + ".log" in the Logs folder of the program.
// One record a line: a level mark, a blank, "dd.mm.yyyy hh:nn:ss", a blank and
// the trimmed message with every line break as "; ". Records are appended
// under a lock (one write each), only while the file exists; a log that could
// not be opened stays off for the whole run.
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/app/core/date_time_text.h"

namespace corvane {

class UserMessages;

// The demangled class name of an exception, as the log names it.
std::string exceptionClassName(const std::exception& e);

enum LogLevel { LogStep = 0, LogInfo = 1, LogError = 2, LogException = 3, LogCancel = 4, LogStart = 5, LogTrace = 6 };

class LogFile {
public:
    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // The Logs folder below the program's folder, created when missing; on
    // failure the user is told and the program's folder itself is used.
    static std::string logsFolder(const std::string& programFolder, const UserMessages& messages);

    // Opens (creating) folder + "msg" + yyyymmdd of startDay + ".log".
    void open(const std::string& folder, const LocalDateTime& startDay, const UserMessages& messages);

    bool enabled() const;
    const std::string& fileName() const { return fileName_; }

    void write(std::string_view message, int level);
    void writeLines(std::string_view text);  // one level-1 record per line
    void logExceptionDetails(std::string_view className, const std::vector<std::string>& lines);
    void logException(const std::exception& e);  // message and stack trace
    // The message, then one line per frame: the error's own trace, else the caller's.
    static std::vector<std::string> exceptionLines(const std::exception& e);
    void logSystemError(int code, std::string_view message);

    // Deletes *.log files of the log's folder last written before today
    // (midnight) minus days (below 1: 7). Does nothing when !enabledByUser.
    void deleteOldLogs(bool enabledByUser, int days, const LocalDateTime& today);

    static std::string formatRecord(std::string_view message, int level, const LocalDateTime& when);

private:
    std::string fileName_;
    int fd_ = -1;
    std::mutex mutex_;
};

}  // namespace corvane

/*
 * Checks the daily log file from the format of one record to the deletion of old files, and at the
 * end the texts for HTTP status codes. The log tests use real files: a folder is chosen, open()
 * gets it with a fixed date that decides the file name, records are written, and the file is read
 * back as text. Failures to create the folder or the file are reported through UserMessages, which
 * the tests catch in a list in place of showing boxes. Two tests log exceptions and look for
 * function names in the stack trace.
 */
#include "corvane/app/core/error.h"
#include "corvane/app/core/http_status_text.h"
#include "corvane/app/core/log_file.h"
#include "corvane/app/core/user_messages.h"
#include "temp_folder.h"

#include "fbapi/error.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <thread>

using namespace corvane;
using corvane::testing::readFile;
using corvane::testing::TempFolder;
using corvane::testing::writeFile;

namespace {

// Collects messages that would be shown to the user and answers every question with no. The
// callback holds this, so the object must stay where it was made: a copy would still add to the
// list of the first one.
struct CapturedMessages {
    UserMessages messages;
    std::vector<std::string> shown;
    CapturedMessages() {
        messages.setBoxes([this](const std::string& text, MessageIcon) { shown.push_back(text); },
                          [](const std::string&) { return false; });
    }
};

// Month, day, hour, minute and second all have one digit, so a record shows whether they are
// padded with zeros.
const LocalDateTime kWhen{2024, 3, 5, 7, 8, 9};

}  // namespace

TEST(LogFile, RecordFormat) {
    struct Case {
        const char* message;
        int level;
        const char* record;
    } cases[] = {
        {"  привет \r\n мир  ", LogInfo, "+ 05.03.2024 07:08:09 привет ;  мир\n"},
        {"one\ntwo", LogError, "? 05.03.2024 07:08:09 one; two\n"},
        {"\tstep\t", LogStep, "- 05.03.2024 07:08:09 step\n"},
        {"x", LogException, "! 05.03.2024 07:08:09 x\n"},
        {"x", LogCancel, "# 05.03.2024 07:08:09 x\n"},
        {"x", LogStart, "$ 05.03.2024 07:08:09 x\n"},
        {"x", LogTrace, "% 05.03.2024 07:08:09 x\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(LogFile::formatRecord(c.message, c.level, kWhen), c.record) << c.message;
}

TEST(LogFile, WritesTheDaysFileOnlyWhileItExists) {
    TempFolder dir;
    CapturedMessages m;
    // Creates the Logs folder if needed and returns its path with a closing slash, as open()
    // appends the file name directly.
    const std::string folder = LogFile::logsFolder(dir.path(), m.messages);
    EXPECT_EQ(folder, dir.path() + "/Logs/");
    LogFile log;
    log.open(folder, kWhen, m.messages);
    ASSERT_TRUE(log.enabled());
    EXPECT_EQ(log.fileName(), folder + "msg20240305.log");
    log.write("first", LogStart);
    ::unlink(log.fileName().c_str());
    // A write does not create the file again, so deleting it silences the log, and this record is
    // lost without a message.
    log.write("dropped", LogInfo);
    // Putting an empty file back is enough for logging to go on; the log object is not opened
    // again.
    writeFile(log.fileName(), "");
    log.writeLines("a\r\nb\nc");
    const std::string text = readFile(log.fileName());
    EXPECT_EQ(text.find("dropped"), std::string::npos);
    EXPECT_EQ(text.find("first"), std::string::npos);
    // Each line becomes a record with its own mark and time, so right after "a" the next record
    // begins.
    EXPECT_NE(text.find(" a\n+ "), std::string::npos) << text;
    EXPECT_NE(text.find(" c\n"), std::string::npos);
    EXPECT_TRUE(m.shown.empty());
}

TEST(LogFile, AFolderOrFileThatCannotBeMadeTurnsLoggingOffWithAMessage) {
    TempFolder dir;
    // A plain file with the folder's name makes creating the folder fail whatever rights the test
    // runs with.
    writeFile(dir.file("Logs"), "a file where the folder should be");
    CapturedMessages m;
    const std::string folder = LogFile::logsFolder(dir.path(), m.messages);
    // The program folder itself is the fallback, so logging can still go on after the message.
    EXPECT_EQ(folder, dir.path() + "/");
    ASSERT_EQ(m.shown.size(), 1u);
    EXPECT_EQ(m.shown[0], "Ошибка при создании каталога " + dir.path() + "/Logs/");

    LogFile log;
    // open() does not create missing folders; it reports the file and switches the log off.
    log.open(dir.file("no/such/folder/"), kWhen, m.messages);
    EXPECT_FALSE(log.enabled());
    ASSERT_EQ(m.shown.size(), 2u);
    EXPECT_EQ(m.shown[1], "Ошибка при открытии лог-файла " + dir.path() +
                              "/no/such/folder/msg20240305.log\nЛогирование отключено!");
    // Writing to a log that is off must be harmless, as callers need not ask enabled() first.
    log.write("nothing happens", LogInfo);
}

TEST(LogFile, ExceptionsAreLoggedWithTheirStackTrace) {
    TempFolder dir;
    CapturedMessages m;
    LogFile log;
    log.open(dir.path() + "/", kWhen, m.messages);
    try {
        throw Error("сбой\r\nвторая строка");
    } catch (const std::exception& e) {
        log.logException(e);
    }
    const std::string text = readFile(log.fileName());
    EXPECT_NE(text.find("! "), std::string::npos);
    EXPECT_NE(text.find("Exception: corvane::Error\n"), std::string::npos) << text;
    EXPECT_NE(text.find("% " ), std::string::npos);
    // In an exception's text a line break becomes a dash, not the "; " of ordinary records.
    EXPECT_NE(text.find("сбой-вторая строка\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ExceptionsAreLoggedWithTheirStackTrace"), std::string::npos) << text;  // demangled frame
}

// A Firebird error made on a worker and logged on another thread shows where it was raised.
void RaiseOnTheWorkerForTheLog() { throw fbapi::Error("engine failure", -901, 335544344L); }

TEST(LogFile, AFirebirdErrorLoggedElsewhereShowsWhereItWasRaised) {
    TempFolder dir;
    CapturedMessages m;
    LogFile log;
    log.open(dir.path() + "/", kWhen, m.messages);
    // The pointer keeps the exception alive after the worker ends, along with whatever it noted
    // when it was made. The join comes before it is read, so the two threads never touch it at
    // once.
    std::exception_ptr error;
    std::thread([&error] {
        try {
            RaiseOnTheWorkerForTheLog();
        } catch (...) {
            error = std::current_exception();
        }
    }).join();
    try {
        // Rethrowing unwinds from this thread, so a trace taken here would name this test. The
        // checks below want the worker's function present and the test's name absent.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        log.logException(e);
    }
    const std::string text = readFile(log.fileName());
    EXPECT_NE(text.find("engine failure"), std::string::npos) << text;
    EXPECT_NE(text.find("RaiseOnTheWorkerForTheLog"), std::string::npos) << text;
    EXPECT_EQ(text.find("AFirebirdErrorLoggedElsewhereShowsWhereItWasRaised"), std::string::npos) << text;
}

TEST(LogFile, SystemErrorsNameTheCodeAndItsText) {
    TempFolder dir;
    CapturedMessages m;
    LogFile log;
    log.open(dir.path() + "/", kWhen, m.messages);
    // The code is passed in and not read from errno, which other calls may change meanwhile.
    // ENOENT is 2 on Linux, and the system's own text for it is logged too.
    log.logSystemError(ENOENT, "не открылся");
    const std::string text = readFile(log.fileName());
    EXPECT_NE(text.find("? "), std::string::npos);
    EXPECT_NE(text.find("не открылся\n"), std::string::npos);
    EXPECT_NE(text.find("Код ошибки 2\n"), std::string::npos);
    EXPECT_NE(text.find("No such file or directory"), std::string::npos);
}

TEST(LogFile, DeletesLogsOlderThanTheSetDays) {
    TempFolder dir;
    CapturedMessages m;
    LogFile log;
    const LocalDateTime today{2024, 3, 10, 12, 0, 0};
    log.open(dir.path() + "/", today, m.messages);
    // Age is judged by the time of last change, not by the name. The time is set after the content
    // is written, since writing would move it to now.
    auto touch = [&](const std::string& name, LocalDateTime when) {
        writeFile(dir.file(name), "x");
        const std::time_t t = toTimeT(when);
        utimbuf times{t, t};
        ::utime(dir.file(name).c_str(), &times);
    };
    touch("yesterday.log", {2024, 3, 9, 23, 59, 0});
    touch("daybefore.log", {2024, 3, 8, 23, 59, 0});
    touch("old.LOG", {2024, 3, 1, 0, 0, 0});
    touch("old.txt", {2024, 1, 1, 0, 0, 0});
    touch("week.log", {2024, 3, 2, 23, 0, 0});

    // With the first argument false nothing is deleted, however old.
    log.deleteOldLogs(false, 1, today);
    EXPECT_TRUE(std::filesystem::exists(dir.file("daybefore.log")));

    // The limit is a whole day: one day back from 10.03 is 09.03, so a file of the 9th at 23:59
    // stays and one of the 8th at 23:59 goes. The extension matches in any case, and files that
    // are not logs are left alone.
    log.deleteOldLogs(true, 1, today);
    EXPECT_TRUE(std::filesystem::exists(dir.file("yesterday.log")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("daybefore.log")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("old.LOG")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("old.txt")));
    EXPECT_TRUE(std::filesystem::exists(log.fileName()));
    const std::string text = readFile(log.fileName());
    EXPECT_NE(text.find("Удаление лог-файлов старше 1 дней (до 09.03.2024)"), std::string::npos) << text;
    EXPECT_NE(text.find("Удаление файла " + dir.path() + "/daybefore.log"), std::string::npos);

    log.deleteOldLogs(true, 0, today);  // below 1 means a week
    EXPECT_TRUE(std::filesystem::exists(dir.file("yesterday.log")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("week.log")));
    // Zero days is replaced by 7, and the record shows the number really used: 10.03 less 7 days
    // is 03.03.
    EXPECT_NE(readFile(log.fileName()).find("старше 7 дней (до 03.03.2024)"), std::string::npos);
}

TEST(HttpStatusText, KnownUnknownAnd401) {
    EXPECT_EQ(httpStatusText("404"),
              "(404) HTTP_STATUS_NOT_FOUND: The server has not found anything matching the requested URI (Uniform "
              "Resource Identifier).");
    // For 401 the text comes without the code in brackets that 404 has.
    EXPECT_EQ(httpStatusText("401"), "HTTP_STATUS_DENIED: The requested resource requires user authentication.");
    EXPECT_EQ(httpStatusText("999"), "UNKNOWN");
    EXPECT_EQ(httpStatusText(""), "UNKNOWN");
    // The code is looked up exactly as given; a trailing space is not trimmed, so it is unknown.
    EXPECT_EQ(httpStatusText("200 "), "UNKNOWN");
}

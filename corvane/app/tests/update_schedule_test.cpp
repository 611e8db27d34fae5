// The update schedule: the rules, the alarms of the scheduler and the
// figures of the progress window.
#include "corvane/app/core/app_module.h"
#include "corvane/app/core/log_file.h"
#include "corvane/app/core/user_messages.h"
#include "corvane/app/update_progress_window.h"
#include "corvane/app/update_schedule_rules.h"
#include "corvane/app/update_scheduler.h"

#include "application_environment.h"
#include "temp_folder.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <optional>

namespace corvane {
namespace testing {

namespace {

// Initialised at namespace scope, so add() registers the environment during start-up, before the
// tests run.
ApplicationEnvironment<QApplication>& environment = ApplicationEnvironment<QApplication>::add();

}  // namespace

// Placed outside the unnamed namespace because other test files declare this function and link to
// it.
QApplication& testApplication() { return environment.get(); }

}  // namespace testing

namespace {

QApplication& app() { return testing::testApplication(); }

// Year and month are fixed, which keeps the rule tests independent of the clock of the machine.
LocalDateTime at(int day, int hour, int minute) { return LocalDateTime{2026, 12, day, hour, minute, 0}; }

// With now at 12:00 on the 13th, the limit of 12 hours falls exactly on 00:00 of that day: that
// moment is due, one minute later is not. An empty or unreadable date counts as due, so damaged
// settings lead to an update rather than to none.
TEST(UpdateScheduleRules, UpdateDueAtStart) {
    const LocalDateTime now = at(13, 12, 0);
    struct Case {
        const char* date;
        const char* time;
        bool due;
    } cases[] = {
        {"", "", true},
        {"13.12.2026", "00:01:00", false},   // 11 hours 59 minutes ago
        {"13.12.2026", "00:00:00", true},    // 12 hours
        {"14.12.2026", "01:00:00", true},    // 13 hours in the future (clock turned back)
        {"not a date", "", true},
        {"13.12.2026", "01:00:00", false},
    };
    for (const auto& c : cases) EXPECT_EQ(updateDueAtStart(c.date, c.time, now), c.due) << c.date << " " << c.time;
    // The result is a distance without a sign: from 12:00 on the 13th to 01:00 on the 14th is 13
    // hours, although the recorded time lies ahead.
    EXPECT_EQ(hoursSinceUpdate("14.12.2026", "01:00:00", now), 13);
}

TEST(UpdateScheduleRules, DailyAlarmTime) {
    // At 10:00 the hour of 03:00 has passed, so the alarm moves to the next day; at 02:00, below,
    // it is still ahead and stays on the same day.
    const auto tomorrow = nextDailyAlarm("03:00", at(13, 10, 0));
    ASSERT_TRUE(tomorrow);
    EXPECT_EQ(formatDateTime(*tomorrow), "14.12.2026 03:00:00");
    // A single-digit hour and a seconds part are both accepted.
    const auto today = nextDailyAlarm("3:00:30", at(13, 2, 0));
    ASSERT_TRUE(today);
    EXPECT_EQ(formatDateTime(*today), "13.12.2026 03:00:30");
    // An hour out of range and an empty text both give no alarm at all, rather than a corrected
    // one.
    EXPECT_FALSE(nextDailyAlarm("25:00", at(13, 2, 0)));
    EXPECT_FALSE(nextDailyAlarm("", at(13, 2, 0)));
}

TEST(UpdateScheduleRules, FourShortRetriesThenALongOne) {
    int failedTries = 1;  // as at program start
    std::vector<long long> delays;
    // The loop passes the same arguments each time, so the changing delays come from the call
    // itself advancing failedTries. A caller has to keep that variable between failures.
    for (int i = 0; i < 11; ++i) delays.push_back(retryDelaySeconds(failedTries, 5, 60, 60));
    // Starting from 1, the first round has four short waits before the long one of 60 minutes, or
    // 3600 seconds. The round after it has five, so the two are not of equal length.
    const std::vector<long long> expected{60, 60, 60, 60, 3600, 60, 60, 60, 60, 60, 3600};
    EXPECT_EQ(delays, expected);
}

TEST(UpdateScheduler, AlarmsAndRetries) {
    app();
    corvane::testing::TempFolder dir;
    UserMessages messages;
    AppModule module(dir.file("Corvane"), messages);
    // The intervals are stored before the scheduler is built, so it finds them whenever it reads
    // its settings.
    module.settings().writeInteger("AutoConnectParams", "TimeInterval1Sec", 60);
    module.settings().writeInteger("AutoConnectParams", "TimeInterval2Min", 60);
    module.settings().writeInteger("AutoConnectParams", "NumberIteration", 5);
    UpdateScheduler scheduler(module);
    std::vector<std::string> balloons;
    scheduler.balloon = [&balloons](const std::string& text, int) { balloons.push_back(text); };

    // A text that is no time is refused and leaves the alarm off.
    EXPECT_FALSE(scheduler.setAutoUpdateTime("later"));
    EXPECT_FALSE(scheduler.dailyAlarmActive());
    EXPECT_TRUE(scheduler.setAutoUpdateTime("03:00"));
    EXPECT_TRUE(scheduler.dailyAlarmActive());
    EXPECT_EQ(scheduler.dailyAlarmTime().hour, 3);

    // Nothing recorded: an update is armed about 5 seconds after start.
    scheduler.start();
    // No event loop runs in this test, so armed alarms never fire and can simply be counted.
    EXPECT_EQ(scheduler.pendingRetries(), 1);
    scheduler.handleUpdateResult(UpdateScheduler::Failure);
    // The first failure arms a retry beside the one from the start, and the count of tries goes
    // from 1 to 2.
    EXPECT_EQ(scheduler.pendingRetries(), 2);
    EXPECT_EQ(scheduler.failedTries(), 2);
    scheduler.handleUpdateResult(UpdateScheduler::Failure);
    EXPECT_EQ(scheduler.pendingRetries(), 2);  // the second retry is moved, not added

    // Cancelled, and the user stops automatic updating: the retries end.
    scheduler.askStopAutoUpdate = [](const std::string&) { return true; };
    scheduler.handleUpdateResult(UpdateScheduler::Cancelled);
    EXPECT_EQ(scheduler.pendingRetries(), 0);
    EXPECT_EQ(balloons.back(), "Процесс обновления отменен пользователем");
    scheduler.askStopAutoUpdate = [](const std::string&) { return false; };
    // Here the user lets automatic updating go on, so the same cancelled result arms one retry,
    // after the short interval of 60 seconds.
    scheduler.handleUpdateResult(UpdateScheduler::Cancelled);
    EXPECT_EQ(scheduler.pendingRetries(), 1);
    EXPECT_EQ(balloons.back(), "Процесс обновления запуститься через 60 секунд");
}

// The start logs the last update as recorded, as read, and the time now; the alarm's line writes
// its time as the log's own prefix does (the date with ".", not "/").
TEST(UpdateScheduler, TheStartLogsTheLastUpdateAndNow) {
    app();
    corvane::testing::TempFolder dir;
    UserMessages messages;
    AppModule module(dir.file("Corvane"), messages);
    // The log has to be open before the scheduler acts, since the test judges it by the lines in
    // the file.
    module.log().open(LogFile::logsFolder(dir.path(), messages), nowLocal(), messages);
    LocalDateTime last = nowLocal();
    // Two hours back stays well inside the limit of 12. Just after midnight the hour is kept, as
    // subtracting would make it negative: 14:30 becomes 12:30, but 01:30 stays 01:30.
    last.hour = last.hour >= 2 ? last.hour - 2 : last.hour;
    module.settings().write("KWService", "LastUpdateDate", formatDate(last));
    // Cutting to five characters stores "12:30" without seconds, so the recorded text and the time
    // read from it differ by ":00" and can be told apart in the log.
    module.settings().write("KWService", "LastUpdateTime", formatTime(last).substr(0, 5));
    UpdateScheduler scheduler(module);
    ASSERT_TRUE(scheduler.setAutoUpdateTime("03:00"));
    scheduler.start();
    const std::string log = corvane::testing::readFile(module.log().fileName());
    const std::string alarm = "Время установлено на ";
    const auto set = log.find(alarm);
    ASSERT_NE(set, std::string::npos) << log;
    // 19 characters are the length of "dd.mm.yyyy hh:mm:ss".
    EXPECT_TRUE(std::regex_match(log.substr(set + alarm.size(), 19), std::regex(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d)")))
        << log.substr(set, 60);
    const std::string recorded = formatDate(last) + " " + formatTime(last).substr(0, 5);
    const std::string read = formatDate(last) + " " + formatTime(last).substr(0, 5) + ":00";
    const auto at = log.find("Дата последнего удачного обновления " + recorded);
    ASSERT_NE(at, std::string::npos) << log;
    // Each search starts from the previous hit, which proves the order of the entries and not just
    // their presence.
    const auto converted = log.find(read, at);
    EXPECT_NE(converted, std::string::npos) << log;
    // The search skips the whole converted time, because that one bears today's date too and would
    // match in place of the current time.
    const auto now = log.find(formatDate(nowLocal()) + " ", converted + read.size());
    EXPECT_NE(now, std::string::npos) << log;
    EXPECT_NE(log.find("Прошло часов с последнего обновления ", now), std::string::npos) << log;
    EXPECT_NE(log.find("Обновление не требуется, прошло меньше 12 часов"), std::string::npos) << log;
}

// The update window comes back where and as large as it was left; its message column is 285 pixels.
TEST(UpdateProgressWindow, KeepsItsPlacementAndSize) {
    app();
    std::map<std::string, std::int64_t> stored{{"Left", 40}, {"Top", 30}, {"Width", 520}, {"Height", 260}};
    // Kept apart from the stored values, so that what the window saves cannot be mistaken for what
    // it was given.
    std::map<std::string, std::int64_t> written;
    UpdateProgressWindow window(nullptr);
    window.placementRead = [&](const char* key) -> std::optional<std::int64_t> {
        const auto at = stored.find(key);
        // A missing key is reported as no value, which is different from a stored 0.
        if (at == stored.end()) return std::nullopt;
        return at->second;
    };
    window.placementWrite = [&](const char* key, std::int64_t value) { written[key] = value; };
    EXPECT_EQ(window.findChild<QTreeWidget*>()->columnWidth(1), 285);
    QSize shown;
    // run() does not return until the window is finished, so the measuring, resizing and closing
    // have to be queued beforehand and happen inside its loop.
    QTimer::singleShot(50, [&] {
        shown = window.size();
        window.resize(600, 300);
        window.finish();
    });
    window.run();
    EXPECT_EQ(shown, QSize(520, 260));
    // The size saved is the one the window had when it closed, not the 520 by 260 it was opened
    // with.
    EXPECT_EQ(written["Width"], 600);
    EXPECT_EQ(written["Height"], 300);
    // Only the presence of the position is checked, since the window system may place the window
    // elsewhere.
    EXPECT_TRUE(written.count("Left") && written.count("Top"));
}

TEST(UpdateProgressWindow, TransferFiguresAndProgress) {
    app();
    // A kilobyte is 1024 bytes here: 2048 becomes 2, while 1000 is still shown in bytes.
    EXPECT_EQ(UpdateProgressWindow::speedText(2048).toStdString(), "Скорость 2 Кб/с");
    EXPECT_EQ(UpdateProgressWindow::speedText(1000).toStdString(), "Скорость 1000 б/с");
    UpdateProgressBridge bridge;
    std::vector<int> shown;
    // The lambda runs directly within the emitting call, so the list can be checked without
    // processing events.
    QObject::connect(&bridge, &UpdateProgressBridge::progress, [&shown](int p) { shown.push_back(p); });
    bridge.setProgress(5, 0);  // no row count: no bar
    EXPECT_TRUE(shown.empty());
    // One of three gives 33, the fraction cut off. The repeated call sends no second signal, and
    // -1 passes through even with a count of 0.
    bridge.setProgress(1, 3);
    bridge.setProgress(1, 3);
    bridge.setProgress(-1, 0);
    EXPECT_EQ(shown, (std::vector<int>{33, -1}));

    UpdateProgressWindow window(nullptr);
    window.connectBridge(bridge);
    bridge.addTaskLine("Получение пакетов...");
    bridge.setStatusText("Получено пакетов 1 из 2...");
    // Texts from the bridge may be waiting in the event queue, so they are delivered before the
    // window is asked for them.
    QApplication::processEvents();
    EXPECT_EQ(window.taskCount(), 1);
    EXPECT_EQ(window.statusText().toStdString(), "Получено пакетов 1 из 2...");
    // The figures are grouped the Russian way, not by the process locale.
    bridge.setTransfer(1234567890, 2048);
    QApplication::processEvents();
    auto* bytes = window.findChild<QLabel*>("bytes");
    ASSERT_NE(bytes, nullptr);
    // The escapes are no-break spaces between the groups of three digits; written out, they cannot
    // be confused with ordinary blanks.
    EXPECT_EQ(bytes->text().toStdString(), "Получено 1\u00a0234\u00a0567\u00a0890,00 байт");
}

}  // namespace
}  // namespace corvane

// Qt's GLib event loop and OpenSSL (loaded with libcurl) keep per-thread state until exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libglib-2.0.so\nleak:libcrypto.so\n"; }

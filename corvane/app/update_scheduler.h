#pragma once
// When the catalogue is updated without the user: at start when the last
// update is 12 hours old or more, every day at the time the service sets,
// and after a failed scheduled run (a short and, after NumberIteration
// failures, a long retry). The alarms are timers of the main thread.
#include "corvane/app/core/date_time_text.h"

#include <QObject>

#include <functional>
#include <string>
#include <vector>

class QTimer;

namespace corvane {

class AppModule;

class UpdateScheduler : public QObject {
    Q_OBJECT
public:
    // result of a scheduled run as handleUpdateResult takes it
    enum ScheduledResult { Success = 0, Failure = 1, Cancelled = 2 };

    explicit UpdateScheduler(AppModule& module, QObject* parent = nullptr);

    // What the scheduler starts and asks; set by the program before start().
    std::function<void(int kind)> startUpdate;       // a scheduled update (1 incremental, 2 full)
    std::function<bool()> updateRunning;
    std::function<bool()> windowBusy;
    std::function<bool()> catalogueEmpty;
    std::function<void()> checkNewVersion;           // silent
    std::function<bool(const std::string&)> askStopAutoUpdate;
    std::function<void(const std::string& text, int icon)> balloon;  // icon: 1 information, 2 warning

    // The decision at start.
    void start();
    bool setAutoUpdateTime(const std::string& timeText);
    bool setAutoUpdateDelay(int seconds);
    bool setRetryTimer(int index, int seconds);
    void handleUpdateResult(ScheduledResult result);
    void versionCheckEnded() { versionCheckDone_ = true; }

    bool dailyAlarmActive() const;
    LocalDateTime dailyAlarmTime() const { return dailyAt_; }
    int pendingRetries() const;
    int failedTries() const { return failedTries_; }

private:
    void alarmsAlarm();
    void alarms1Alarm(QTimer* timer);
    void armDaily(const LocalDateTime& at);
    int kindToStart();

    AppModule& module_;
    QTimer* daily_ = nullptr;
    LocalDateTime dailyAt_;
    std::vector<QTimer*> retries_;
    int failedTries_ = 1;
    double lastSuccess_ = 0;  // days since 1899-12-30
    bool versionCheckDone_ = false;
};

}  // namespace corvane

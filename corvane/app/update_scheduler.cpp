/*
 * Decides when a catalogue update runs by itself and reacts to how it ended. Two kinds of
 * single-shot timer drive it: one daily alarm, which sets itself again for the next day, and a
 * list of one-time retry timers. When either fires, the handler asks the callbacks whether an
 * update is running or the window is busy, and then starts the update, gives way or tries again
 * some seconds later. The outcome comes back through handleUpdateResult, which remembers the time
 * of a success or sets the next retry. Each callback is tested before use, so one left unset is
 * skipped.
 */
#include "corvane/app/update_scheduler.h"

#include "corvane/app/core/app_module.h"
#include "corvane/app/core/date_time_text.h"
#include "corvane/app/update_schedule_rules.h"

#include <QTimer>

#include <ctime>

namespace corvane {

namespace {

// As the log's own prefix: the system's date separator (".") in place of the pattern's "/".
std::string alarmText(const LocalDateTime& t) { return formatDateTime(t); }

// Milliseconds from now to the given local time. A time already past gives 0, so the timer fires
// as soon as the event loop runs. An int holds about 24.8 days of milliseconds, and one day is
// 86,400,000.
int msUntil(const LocalDateTime& at) {
    const double ms = (toDays(at) - toDays(nowLocal())) * 86400000.0;
    return ms < 0 ? 0 : static_cast<int>(ms);
}

LocalDateTime secondsFromNow(int seconds) { return toLocal(std::time(nullptr) + seconds); }

}  // namespace

UpdateScheduler::UpdateScheduler(AppModule& module, QObject* parent) : QObject(parent), module_(module) {
    daily_ = new QTimer(this);
    // Single-shot, because alarmsAlarm works out the next day's time itself and arms the timer
    // again.
    daily_->setSingleShot(true);
    connect(daily_, &QTimer::timeout, this, [this] { alarmsAlarm(); });
}

bool UpdateScheduler::dailyAlarmActive() const { return daily_->isActive(); }

int UpdateScheduler::pendingRetries() const { return static_cast<int>(retries_.size()); }

// Logs the age of the last update and then decides. The lines written to the log do not affect the
// decision, which updateDueAtStart takes from the same two texts.
void UpdateScheduler::start() {
    IniFile& ini = module_.settings();
    const std::string date = ini.readString("KWService", "LastUpdateDate");
    const std::string time = ini.readString("KWService", "LastUpdateTime");
    const LocalDateTime now = nowLocal();
    // With both texts empty there is nothing to report, and the log part is left out.
    if (!date.empty() || !time.empty()) {
        module_.writeLog("Дата последнего удачного обновления " + date + " " + time, LogInfo);
        const auto hours = hoursSinceUpdate(date, time, now);
        if (!hours) {
            module_.writeLog("Ошибка при преобразовании строки в дату", LogCancel);
        } else {
            // The time as read, and now, for comparing them in the log.
            if (const auto last = parseDateTime(date + " " + time))
                module_.writeLog(formatDate(*last) + " " + formatTime(*last), LogInfo);
            module_.writeLog(formatDate(now) + " " + formatTime(now), LogInfo);
            module_.writeLog("Прошло часов с последнего обновления " + std::to_string(*hours), LogInfo);
            if (*hours < 12) module_.writeLog("Обновление не требуется, прошло меньше 12 часов", LogInfo);
        }
    }
    // A due update is not started here but through a retry timer of 5 seconds, so it passes the
    // running and busy checks of alarms1Alarm. The check for a new version is then left to
    // handleUpdateResult, after the update has ended.
    if (updateDueAtStart(date, time, now))
        setRetryTimer(1, 5);
    else if (ini.readBool("AppSettings", "CheckNewVerOnStart") && checkNewVersion)
        checkNewVersion();
}

// The timer knows only a duration, so the target time is kept beside it: alarmsAlarm adds a day to
// it and writes it to the log. Starting a timer that already runs replaces its earlier time.
void UpdateScheduler::armDaily(const LocalDateTime& at) {
    dailyAt_ = at;
    daily_->start(msUntil(at));
}

bool UpdateScheduler::setAutoUpdateTime(const std::string& timeText) {
    // Stopped before the text is examined, so after a text that cannot be read no daily alarm is
    // active until one is armed again.
    daily_->stop();
    module_.writeLog("Установка времени автоматического обновления...", LogStart);
    const auto at = nextDailyAlarm(timeText, nowLocal());
    if (!at) {
        module_.writeLog("Неверный формат времени: " + timeText, LogError);
        return false;
    }
    armDaily(*at);
    module_.writeLog("Время установлено на " + alarmText(*at), LogInfo);
    return true;
}

// Moves the one daily timer to a few seconds from now, replacing whatever time it was armed for. A
// delay of 0 or less is logged and becomes 2 seconds, so this always arms the timer and answers
// true.
bool UpdateScheduler::setAutoUpdateDelay(int seconds) {
    module_.writeLog("Установка сдвига времени автоматического обновления...", LogStart);
    if (seconds <= 0) {
        module_.writeLog("Временной сдвиг меньше 1", LogError);
        seconds = 2;
    }
    const LocalDateTime at = secondsFromNow(seconds);
    armDaily(at);
    module_.writeLog("Время таймера установлено на " + alarmText(at), LogInfo);
    return true;
}

// Restarts the retry timer at the index, or adds one when the index is outside the list. With
// index 1, an empty list or a list of one gets a new timer, while a list of two has its second
// timer restarted. Unlike setAutoUpdateDelay, a delay of 0 or less is refused and nothing is
// scheduled.
bool UpdateScheduler::setRetryTimer(int index, int seconds) {
    module_.writeLog("Установка времени автоматического обновления...", LogStart);
    const bool add = index < 0 || index >= static_cast<int>(retries_.size());
    if (add) module_.writeLog("Добавлен новый запуск по расписанию", LogInfo);
    if (seconds <= 0) {
        module_.writeLog("Временной сдвиг меньше 1", LogError);
        return false;
    }
    QTimer* timer = nullptr;
    if (add) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        // The handler is given the timer itself and not its index, since indexes shift when an
        // earlier timer leaves the list.
        connect(timer, &QTimer::timeout, this, [this, timer] { alarms1Alarm(timer); });
        retries_.push_back(timer);
    } else {
        timer = retries_[static_cast<std::size_t>(index)];
    }
    timer->start(seconds * 1000);
    module_.writeLog("Время таймера установлено на " + alarmText(secondsFromNow(seconds)), LogInfo);
    return true;
}

// Kind 2 only when the callback is set and reports an empty catalogue; otherwise kind 1.
int UpdateScheduler::kindToStart() { return catalogueEmpty && catalogueEmpty() ? 2 : 1; }

// The next day is armed before any of the early returns, so an alarm that starts nothing still
// comes again. The later steps may replace that time.
void UpdateScheduler::alarmsAlarm() {
    module_.writeLog("==========AlarmsAlarm", LogStart);
    module_.writeLog("Событие <it> время <" + alarmText(dailyAt_) + ">", LogInfo);
    // The alarm repeats each day.
    armDaily(fromDays(toDays(dailyAt_) + 1.0));
    if (updateRunning && updateRunning()) {
        module_.writeLog("Обновление данных уже запущено", LogInfo);
        return;
    }
    if (windowBusy && windowBusy()) {
        // Takes the place of the next day's alarm armed above; when this one fires, a day is added
        // again.
        setAutoUpdateDelay(5);
        return;
    }
    // lastSuccess_ is 0 until a scheduled run succeeds in this session, so the check does not
    // apply before then. A success at 20:00 makes an alarm at 03:00 skip its run, as only 7 hours
    // have passed.
    if (lastSuccess_ > 0 && (toDays(nowLocal()) - lastSuccess_) * 24.0 < 12.0) {
        module_.writeLog("После последнего удачного обновления прошло меньше 12 часов", LogInfo);
        module_.writeLog("Устанавливаем время следующего автообновления", LogStart);
        // Without a time from the service the alarm keeps its day, armed above.
        const std::string stored = module_.settings().readString("KWService", "AutoStartTime");
        // The text is tried first because setAutoUpdateTime stops the timer before it reads it,
        // which would lose the alarm armed above.
        if (nextDailyAlarm(stored, nowLocal())) setAutoUpdateTime(stored);
        return;
    }
    module_.writeLog("Старт обновления по расписанию", LogStart);
    if (startUpdate) startUpdate(kindToStart());
}

// A retry timer serves once. It leaves the list before anything else happens, so a setRetryTimer
// call below cannot restart a timer that is about to be deleted.
void UpdateScheduler::alarms1Alarm(QTimer* timer) {
    for (auto it = retries_.begin(); it != retries_.end(); ++it)
        if (*it == timer) {
            // erase makes the iterator invalid, so the loop has to end here.
            retries_.erase(it);
            break;
        }
    // The timer is still emitting its signal, so its deletion waits for the event loop.
    timer->deleteLater();
    module_.writeLog("==========Alarms1Alarm", LogStart);
    if (updateRunning && updateRunning()) {
        module_.writeLog("Обновление данных уже запущено", LogInfo);
    } else if (windowBusy && windowBusy()) {
        setRetryTimer(1, 5);
    } else if (startUpdate) {
        startUpdate(kindToStart());
    }
}

// endedWell marks the outcomes after which no retry is set: success, or a cancel that the user
// confirmed. Only then may the check for a new version follow, and only while versionCheckEnded
// has not been called.
void UpdateScheduler::handleUpdateResult(ScheduledResult result) {
    IniFile& ini = module_.settings();
    const int interval1 = static_cast<int>(ini.readInteger("AutoConnectParams", "TimeInterval1Sec"));
    bool endedWell = false;
    if (result == Success) {
        // Kept in days, the unit in which alarmsAlarm measures the 12 hours.
        lastSuccess_ = toDays(nowLocal());
        module_.writeLog("***** Получение обновлений с сервера завершено успешно", LogInfo);
        if (balloon) balloon("Обновление данных успешно завершено.", 1);
        endedWell = true;
    } else if (result == Failure) {
        module_.writeLog("***** Получение обновлений с сервера завершено c ошибкой", LogError);
        const int iterations = static_cast<int>(ini.readInteger("AutoConnectParams", "NumberIteration"));
        const long long delay = retryDelaySeconds(
            failedTries_, iterations, interval1, static_cast<int>(ini.readInteger("AutoConnectParams", "TimeInterval2Min")));
        if (failedTries_ != 0)  // the short retry
            module_.writeLog("Максимальное кол-во попыток " + std::to_string(iterations) + ", попытка " +
                                 std::to_string(failedTries_),
                             LogInfo);
        setRetryTimer(1, static_cast<int>(delay));
    } else {
        failedTries_ = 0;
        // Without the callback, or when the user declines, the cancelled run is tried again after
        // the first interval.
        if (askStopAutoUpdate && askStopAutoUpdate("Отменить процесс автоматического обновления?")) {
            module_.writeLog("Автообновление прекращено пользователем", LogInfo);
            // Drops every pending retry but leaves the daily alarm armed. The list is cleared at
            // once, so no pointer to a timer awaiting deletion stays in it.
            for (QTimer* t : retries_) t->deleteLater();
            retries_.clear();
            if (balloon) balloon("Процесс обновления отменен пользователем", 2);
            endedWell = true;
        } else {
            setRetryTimer(1, interval1);
            if (balloon)
                balloon("Процесс обновления запуститься через " + std::to_string(interval1) + " секунд", 1);
        }
    }
    if (endedWell && ini.readBool("AppSettings", "CheckNewVerOnStart") && !versionCheckDone_ && checkNewVersion)
        checkNewVersion();
}

}  // namespace corvane

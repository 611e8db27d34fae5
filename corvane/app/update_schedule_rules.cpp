/*
 * Works out update times from the texts and the current time it is given, without reading the
 * clock or the settings itself. updateDueAtStart rests on hoursSinceUpdate, while nextDailyAlarm
 * stands alone. The only state kept between calls is the caller's failedTries, which
 * retryDelaySeconds changes.
 */
#include "corvane/app/update_schedule_rules.h"

#include "corvane/updater/answer_text.h"

#include <cmath>
#include <cstdlib>

namespace corvane {

std::optional<long long> hoursSinceUpdate(const std::string& date, const std::string& time, const LocalDateTime& now) {
    const auto last = parseDateTime(date + " " + time);
    if (!last) return std::nullopt;
    const double days = std::fabs(toDays(now) - toDays(*last));
    // The small addition keeps rounding error from losing an hour: 11.9999999999 still counts as
    // 12.
    return static_cast<long long>(days * 24.0 + 1e-9);
}

bool updateDueAtStart(const std::string& date, const std::string& time, const LocalDateTime& now) {
    if (date.empty() && time.empty()) return true;
    const auto hours = hoursSinceUpdate(date, time, now);
    // Dates that cannot be parsed count as due.
    return !hours || *hours >= 12;
}

std::optional<LocalDateTime> nextDailyAlarm(const std::string& timeText, const LocalDateTime& now) {
    if (!updater::isTimeOfDay(timeText)) return std::nullopt;
    int parts[3] = {0, 0, 0};
    std::size_t start = timeText.find_first_not_of(" \t");
    for (int i = 0; i < 3 && start != std::string::npos && start < timeText.size(); ++i) {
        parts[i] = std::atoi(timeText.c_str() + start);
        start = timeText.find(':', start);
        if (start != std::string::npos) ++start;
    }
    LocalDateTime at = now;
    at.hour = parts[0];
    at.minute = parts[1];
    at.second = parts[2];
    // Strictly less: an alarm equal to now stays today.
    if (toDays(at) < toDays(now)) at = fromDays(toDays(at) + 1.0);
    return at;
}

long long retryDelaySeconds(int& failedTries, int numberIteration, int interval1Sec, int interval2Min) {
    ++failedTries;
    // With numberIteration 3, failures one to three get the short pause, the fourth the long one.
    if (failedTries > numberIteration) {
        failedTries = 0;
        return static_cast<long long>(interval2Min) * 60;
    }
    return interval1Sec;
}

}  // namespace corvane

#pragma once
// The rules of the update schedule, apart from timers and windows: whether
// an update is due at start, when the daily alarm fires next, and how a
// failed scheduled run is retried.
#include "corvane/app/core/date_time_text.h"

#include <optional>
#include <string>

namespace corvane {

// Whole hours between the last update (LastUpdateDate + " " + LastUpdateTime)
// and now, whichever is later; nothing when the texts are no date.
std::optional<long long> hoursSinceUpdate(const std::string& date, const std::string& time, const LocalDateTime& now);

// An update is due at start unless the last one is less than 12 hours away.
bool updateDueAtStart(const std::string& date, const std::string& time, const LocalDateTime& now);

// Today at the time of day text ("hh:nn" or "hh:nn:ss"), or tomorrow when that
// has passed; nothing when the text is no time of day.
std::optional<LocalDateTime> nextDailyAlarm(const std::string& timeText, const LocalDateTime& now);

// After a failed scheduled run: failedTries grows by one; past numberIteration
// it starts again at 0 and the long pause (minutes) is used, else the short
// one (seconds). Returns the pause in seconds.
long long retryDelaySeconds(int& failedTries, int numberIteration, int interval1Sec, int interval2Min);

}  // namespace corvane

#pragma once
// Local dates and times as the program writes them, independent of the
// process locale: "dd.mm.yyyy hh:nn:ss", day keys "yyyymmdd", and date-times
// as days since 1899-12-30 (the settings file's and the views' form).
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

struct LocalDateTime {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
};

LocalDateTime toLocal(std::time_t t);
LocalDateTime nowLocal();
std::time_t toTimeT(const LocalDateTime& dt);  // local time

std::string formatDateTime(const LocalDateTime& dt);  // dd.mm.yyyy hh:nn:ss
std::string formatDate(const LocalDateTime& dt);      // dd.mm.yyyy
std::string formatTime(const LocalDateTime& dt);      // hh:nn:ss
std::string formatDateKey(const LocalDateTime& dt);   // yyyymmdd

// "dd.mm.yyyy", "dd.mm.yyyy hh:nn" or "dd.mm.yyyy hh:nn:ss" (also "/" or "-"
// between the date's parts, and "yyyy-mm-dd" forms); nothing when it is no date.
std::optional<LocalDateTime> parseDateTime(std::string_view text);

// "hh:nn" or "hh:nn:ss" with a valid time of day (hour 0-23); nothing otherwise.
// Only the hour, minute and second of the answer are set.
std::optional<LocalDateTime> parseTimeOfDay(std::string_view text);

double toDays(const LocalDateTime& dt);   // days since 1899-12-30
LocalDateTime fromDays(double days);

}  // namespace corvane

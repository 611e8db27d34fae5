/*
 * Converts local date-times between broken-down fields, time_t, display text and a fractional day
 * count. LocalDateTime is the common form that the functions take or return, and the resolution is
 * whole seconds. The parsers answer nullopt for text they do not accept in full. The day count
 * relies on the calendar helpers, shifted from their 1970 origin by kDateTimeEpochTo1970.
 */
#include "corvane/app/core/date_time_text.h"

#include "fbapi/calendar.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace corvane {

LocalDateTime toLocal(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

LocalDateTime nowLocal() { return toLocal(std::time(nullptr)); }

std::time_t toTimeT(const LocalDateTime& dt) {
    std::tm tm{};
    tm.tm_year = dt.year - 1900;
    tm.tm_mon = dt.month - 1;
    tm.tm_mday = dt.day;
    tm.tm_hour = dt.hour;
    tm.tm_min = dt.minute;
    tm.tm_sec = dt.second;
    // -1 lets mktime work out whether daylight saving applies; a fixed value could shift the
    // result by an hour.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

std::string formatDate(const LocalDateTime& dt) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", dt.day, dt.month, dt.year);
    return buf;
}

std::string formatTime(const LocalDateTime& dt) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", dt.hour, dt.minute, dt.second);
    return buf;
}

std::string formatDateTime(const LocalDateTime& dt) { return formatDate(dt) + " " + formatTime(dt); }

// Year first and zero-padded, so for four-digit years text order is date order: 7 March 2024 gives
// "20240307".
std::string formatDateKey(const LocalDateTime& dt) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", dt.year, dt.month, dt.day);
    return buf;
}

// Splits the text into numbers and the single characters between them, then checks count, order
// and separators.
std::optional<LocalDateTime> parseDateTime(std::string_view text) {
    std::vector<int> parts;
    std::vector<char> seps;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    while (i < text.size()) {
        int v = 0;
        const auto [p, ec] = std::from_chars(text.data() + i, text.data() + text.size(), v);
        if (ec != std::errc()) return std::nullopt;
        const std::size_t digits = static_cast<std::size_t>(p - (text.data() + i));
        if (digits > 4) return std::nullopt;
        parts.push_back(v);
        i += digits;
        if (i >= text.size()) break;
        seps.push_back(text[i]);
        ++i;
        if (seps.back() == ' ')
            while (i < text.size() && text[i] == ' ') ++i;
    }
    // Three numbers are a date, five add hour and minute, six add seconds; an hour alone is
    // refused.
    if (parts.size() != 3 && parts.size() != 5 && parts.size() != 6) return std::nullopt;
    // Catches a trailing separator: "05.03.2024 " yields three numbers and three separators.
    if (seps.size() + 1 != parts.size()) return std::nullopt;
    LocalDateTime dt;
    // A first number above 31 cannot be a day, so "2024-03-05" is read year first and "05.03.2024"
    // day first.
    const bool isoOrder = parts[0] > 31;
    if (isoOrder) {
        dt.year = parts[0];
        dt.month = parts[1];
        dt.day = parts[2];
    } else {
        dt.day = parts[0];
        dt.month = parts[1];
        dt.year = parts[2];
    }
    for (int k = 0; k < 2; ++k)
        if (seps[k] != '.' && seps[k] != '/' && seps[k] != '-') return std::nullopt;
    if (!fbapi::isValidDate(dt.year, dt.month, dt.day)) return std::nullopt;
    if (parts.size() > 3) {
        if (seps[2] != ' ' && seps[2] != 'T') return std::nullopt;
        for (std::size_t k = 3; k < seps.size(); ++k)
            if (seps[k] != ':') return std::nullopt;
        dt.hour = parts[3];
        dt.minute = parts[4];
        dt.second = parts.size() == 6 ? parts[5] : 0;
        if (dt.hour > 23 || dt.minute > 59 || dt.second > 59) return std::nullopt;
    }
    return dt;
}

double toDays(const LocalDateTime& dt) {
    const long days = fbapi::daysFromCivil(dt.year, dt.month, dt.day) + fbapi::kDateTimeEpochTo1970;
    // Dividing by 86400.0 keeps the fraction: 12:00:00 adds 43200 / 86400.0 = 0.5.
    return static_cast<double>(days) + (dt.hour * 3600 + dt.minute * 60 + dt.second) / 86400.0;
}

LocalDateTime fromDays(double value) {
    // floor, not truncation, keeps the time part positive before the epoch: -0.25 splits into day
    // -1 and 0.75, which is 1899-12-29 18:00:00.
    const double whole = std::floor(value);
    long long seconds = std::llround((value - whole) * 86400.0);
    long days = static_cast<long>(whole);
    // Rounding can reach a full day: 0.999999 gives 86399.91, rounded to 86400, and becomes
    // midnight of the next day.
    if (seconds >= 86400) {
        seconds -= 86400;
        ++days;
    }
    LocalDateTime dt;
    const fbapi::Date date = fbapi::civilFromDays(days - fbapi::kDateTimeEpochTo1970);
    dt.year = date.year;
    dt.month = date.month;
    dt.day = date.day;
    dt.hour = static_cast<int>(seconds / 3600);
    dt.minute = static_cast<int>(seconds / 60 % 60);
    dt.second = static_cast<int>(seconds % 60);
    return dt;
}

}  // namespace corvane

namespace corvane {

// Accepts H:M or H:M:S with blanks around it; "9:5" means 09:05:00. The date fields of the result
// keep their defaults.
std::optional<LocalDateTime> parseTimeOfDay(std::string_view text) {
    int parts[3] = {0, 0, 0};
    int count = 0;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    while (count < 3) {
        std::size_t digits = 0;
        int v = 0;
        // Takes at most two digits, so in "12:345" the 5 is left over and the end check refuses
        // the text.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 2) {
            v = v * 10 + (text[i] - '0');
            ++i;
            ++digits;
        }
        if (digits == 0) return std::nullopt;
        parts[count++] = v;
        // After a colon another number must follow: "12:30:" fails on the next round with no
        // digits.
        if (i < text.size() && text[i] == ':' && count < 3) {
            ++i;
            continue;
        }
        break;
    }
    while (i < text.size() && text[i] == ' ') ++i;
    if (i != text.size() || count < 2) return std::nullopt;
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
    LocalDateTime dt;
    dt.hour = parts[0];
    dt.minute = parts[1];
    dt.second = parts[2];
    return dt;
}

}  // namespace corvane

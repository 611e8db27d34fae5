#pragma once
// Date-times of the block language: days since 1899-12-30 as a double, the fraction being the time of
// day. Before that day the whole part is the date and the fraction's magnitude the time (so -1.25 is
// 1899-12-29 06:00). Texts are read and written in fixed forms, whatever the process locale says.
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::block::datetime {

struct Date {
    int year = 0, month = 0, day = 0;
};
struct Time {
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// Whether a date-time lies in 0001-01-01 00:00 .. 9999-12-31 23:59:59.999 (the server's range, the
// time rounded to the millisecond); NaN and infinities do not.
bool inRange(double dateTime);
// The date-time itself; a BlockError (Overflow) that names it when it is not in that range.
double checked(double dateTime);

// Nothing when year (1 to 9999), month and day form no date.
std::optional<double> encodeDate(int year, int month, int day);
// Nothing when the parts are out of range (hour 0-23, minute and second 0-59, millisecond 0-999).
std::optional<double> encodeTime(int hour, int minute, int second, int millisecond);
// A date (whole days) and a time of day (fraction) joined into one date-time.
double combine(double date, double time);

// Split of a date-time, the time rounded to the millisecond. These and the formats below raise the
// error of checked() for a date-time out of range.
Date decodeDate(double dateTime);
Time decodeTime(double dateTime);
// 1 for Sunday to 7 for Saturday.
int dayOfWeek(double dateTime);
bool isLeapYear(int year);

// "2005-01-31"
std::string formatDate(double dateTime);
// "13:05:09", with ".123" when the time has milliseconds
std::string formatTime(double dateTime);
// The date, then a blank and the time unless it is midnight; only the time when the date part is 0.
std::string formatDateTime(double dateTime);

// Reads "YYYY-MM-DD", "DD.MM.YYYY", either followed by a blank or "T" and a time, or a time alone
// ("HH:MM", "HH:MM:SS", "HH:MM:SS.fff"); surrounding blanks are ignored. Nothing for any other text.
std::optional<double> parse(std::string_view text);

// The local clock (the TZ setting of the process, never its locale).
double now();
double today();
double timeOfDay();

}  // namespace tarnwick::block::datetime

/*
 * Represents a date-time as a double: whole days since 1899-12-30, with the time of day as the
 * fraction. encodeDate, encodeTime and combine build such values; the decoding and formatting
 * functions take them apart through split, which raises when the date is out of range. Parsing
 * runs a small cursor over the text and returns nullopt for a form it does not know. The clock
 * functions use the same encoders on local time.
 */
#include "tarnwick/block/runtime/datetime.h"

#include "fbapi/calendar.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sys/time.h>

namespace tarnwick::block::datetime {

namespace {

// Calendar functions count days from 1970; this shifts between their count and the one used here.
constexpr long kDaysTo1970 = fbapi::kDateTimeEpochTo1970;
constexpr double kMsPerDay = 86400000.0;

Date civilFromDays(long days) {
    const fbapi::Date d = fbapi::civilFromDays(days);
    return Date{d.year, d.month, d.day};
}

// 0001-01-01 and 9999-12-31 as days since 1899-12-30.
constexpr long kFirstDay = -693593;
constexpr long kLastDay = 2958465;

// Whole days and milliseconds of the day, with a rounded-up midnight carried into the next day;
// false when the date-time is out of range (then nothing is converted, since a double far outside
// the range does not fit a long).
bool trySplit(double dateTime, long& days, long& ms) {
    // Written as a negated test so that NaN, for which every comparison is false, is refused as
    // well. The two days of slack let values near the limits through to the exact check at the
    // end.
    if (!(dateTime > static_cast<double>(kFirstDay) - 2 && dateTime < static_cast<double>(kLastDay) + 2)) return false;
    days = static_cast<long>(std::trunc(dateTime));
    // The fraction is a time of day without sign, before day 0 too: -1.25 is day -1 at 06:00.
    ms = std::lround(std::fabs(dateTime - static_cast<double>(days)) * kMsPerDay);
    // Rounding can reach a full day: 1.9999999999 gives 86400000 ms and becomes day 2 at 0 ms.
    if (ms >= 86400000L) {
        ms -= 86400000L;
        days += dateTime < 0 ? -1 : 1;
    }
    return days >= kFirstDay && days <= kLastDay;
}

void split(double dateTime, long& days, long& ms) {
    // checked repeats the same test, so it is certain to throw here and callers never see unset
    // values.
    if (!trySplit(dateTime, days, ms)) checked(dateTime);
}

}  // namespace

bool inRange(double dateTime) {
    long days, ms;
    return trySplit(dateTime, days, ms);
}

double checked(double dateTime) {
    if (!inRange(dateTime))
        throw BlockError(BlockError::Kind::Overflow,
                         "Date and time out of range (0001-01-01 to 9999-12-31): " + numtext::general(dateTime));
    return dateTime;
}

bool isLeapYear(int year) { return fbapi::isLeapYear(year); }

// Gives nullopt for a day the calendar lacks, such as 2023-02-29. 1900-01-01 gives 2.
std::optional<double> encodeDate(int year, int month, int day) {
    if (!fbapi::isValidDate(year, month, day)) return std::nullopt;
    return static_cast<double>(fbapi::daysFromCivil(year, month, day) + kDaysTo1970);
}

std::optional<double> encodeTime(int hour, int minute, int second, int millisecond) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        return std::nullopt;
    // The sum is in milliseconds before it is divided by those of a day: 12:00 is 43200000 /
    // 86400000 = 0.5.
    return ((hour * 60.0 + minute) * 60.0 + second) * 1000.0 / kMsPerDay + millisecond / kMsPerDay;
}

// Before day 0 the time is subtracted, the counterpart of the unsigned fraction in trySplit: day
// -1 with 0.25 is -1.25.
double combine(double date, double time) { return date >= 0 ? date + time : date - time; }

Date decodeDate(double dateTime) {
    long days, ms;
    split(dateTime, days, ms);
    return civilFromDays(days - kDaysTo1970);
}

Time decodeTime(double dateTime) {
    long days, ms;
    split(dateTime, days, ms);
    Time t;
    // Peels off the smallest unit first: 3661001 ms leaves 1 ms, then 3661 s leaves 1 s, then 61
    // min is 1 h and 1 min.
    t.millisecond = static_cast<int>(ms % 1000);
    ms /= 1000;
    t.second = static_cast<int>(ms % 60);
    ms /= 60;
    t.minute = static_cast<int>(ms % 60);
    t.hour = static_cast<int>(ms / 60);
    return t;
}

int dayOfWeek(double dateTime) {
    long days, ms;
    split(dateTime, days, ms);
    // The remainder of a negative number is negative in C++, so 7 is added: day -1 gives 6, a
    // Friday. The result runs from 1 for Sunday to 7 for Saturday.
    const long m = ((days % 7) + 7) % 7;  // day 0 was a Saturday
    return m == 0 ? 7 : static_cast<int>(m);
}

std::string formatDate(double dateTime) {
    const Date d = decodeDate(dateTime);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

std::string formatTime(double dateTime) {
    const Time t = decodeTime(dateTime);
    char buf[32];
    if (t.millisecond)
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", t.hour, t.minute, t.second, t.millisecond);
    else
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return buf;
}

std::string formatDateTime(double dateTime) {
    long days, ms;
    split(dateTime, days, ms);
    // Day 0 with a time counts as a time alone: 0.5 prints 12:00:00, 0 prints 1899-12-30, and 1.5
    // prints 1899-12-31 12:00:00.
    if (days == 0 && ms != 0) return formatTime(dateTime);
    if (ms == 0) return formatDate(dateTime);
    return formatDate(dateTime) + " " + formatTime(dateTime);
}

namespace {

// A cursor over a borrowed text. A failed number or skip does not move it, but a sequence that
// fails halfway does, so a caller trying another form must reset it.
class Reader {
public:
    explicit Reader(std::string_view s) : s_(s) {}
    // Takes up to maxDigits digits and leaves further ones for the next step to reject. Callers
    // ask for nine at most, which fit an int.
    bool number(int& out, int minDigits, int maxDigits) {
        std::size_t n = 0;
        while (pos_ + n < s_.size() && n < static_cast<std::size_t>(maxDigits) && s_[pos_ + n] >= '0' && s_[pos_ + n] <= '9') ++n;
        if (n < static_cast<std::size_t>(minDigits)) return false;
        std::from_chars(s_.data() + pos_, s_.data() + pos_ + n, out);
        pos_ += n;
        return true;
    }
    bool skip(char c) {
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool atEnd() const { return pos_ == s_.size(); }
    std::size_t pos() const { return pos_; }
    void reset(std::size_t p) { pos_ = p; }

private:
    std::string_view s_;
    std::size_t pos_ = 0;
};

std::optional<double> readTime(Reader& r) {
    int h, m, s = 0, ms = 0;
    if (!r.number(h, 1, 2) || !r.skip(':') || !r.number(m, 2, 2)) return std::nullopt;
    if (r.skip(':')) {
        if (!r.number(s, 2, 2)) return std::nullopt;
        if (r.skip('.')) {
            const std::size_t start = r.pos();
            int frac;
            if (!r.number(frac, 1, 9)) return std::nullopt;
            int digits = static_cast<int>(r.pos() - start);
            // Brings the fraction to three digits, cutting rather than rounding: .5 becomes 500,
            // .123456 becomes 123.
            while (digits > 3) { frac /= 10; --digits; }
            while (digits < 3) { frac *= 10; ++digits; }
            ms = frac;
        }
    }
    return encodeTime(h, m, s, ms);
}

std::optional<double> readDate(Reader& r) {
    const std::size_t start = r.pos();
    int a, b, c;
    if (r.number(a, 4, 4) && r.skip('-') && r.number(b, 1, 2) && r.skip('-') && r.number(c, 1, 2))
        return encodeDate(a, b, c);
    // Back to the start, since the first attempt may have consumed digits: in 24.12.2023 the year
    // needs four digits and the second form, day first, matches.
    r.reset(start);
    if (r.number(a, 1, 2) && r.skip('.') && r.number(b, 1, 2) && r.skip('.') && r.number(c, 4, 4))
        return encodeDate(c, b, a);
    r.reset(start);
    return std::nullopt;
}

}  // namespace

std::optional<double> parse(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    Reader r(text);
    if (auto date = readDate(r)) {
        if (r.atEnd()) return date;
        // A date followed by more text needs a blank or T and then a complete time, with nothing
        // after it.
        if (!r.skip(' ') && !r.skip('T')) return std::nullopt;
        while (r.skip(' ')) {}
        auto time = readTime(r);
        if (!time || !r.atEnd()) return std::nullopt;
        return combine(*date, *time);
    }
    // A time alone stays a plain fraction, which means day 0.
    auto time = readTime(r);
    if (!time || !r.atEnd()) return std::nullopt;
    return time;
}

namespace {

double localNow(bool withDate, bool withTime) {
    timeval tv{};
    // The clock is read once, so the date and the time belong to the same instant even around
    // midnight.
    gettimeofday(&tv, nullptr);
    const std::time_t secs = tv.tv_sec;
    std::tm tm{};
    localtime_r(&secs, &tm);
    double result = 0;
    if (withDate) result = *encodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    // A leap second is held at 59, because encodeTime refuses 60 and its result is dereferenced
    // unchecked.
    if (withTime)
        result += *encodeTime(tm.tm_hour, tm.tm_min, tm.tm_sec > 59 ? 59 : tm.tm_sec, static_cast<int>(tv.tv_usec / 1000));
    return result;
}

}  // namespace

double now() { return localNow(true, true); }
double today() { return localNow(true, false); }
double timeOfDay() { return localNow(false, true); }

}  // namespace tarnwick::block::datetime

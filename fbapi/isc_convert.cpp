/*
 * Translates calendar dates and times of day to the client library's integer forms and back. The
 * functions towards the library check their ranges and throw, while those from it decode without
 * checks.
 */
#include "fbapi/isc_convert.h"

#include "fbapi/calendar.h"
#include "fbapi/error.h"

namespace fbapi::detail {

namespace {

constexpr long kIscEpoch = -40587;  // 1858-11-17 in days from 1970-01-01

}  // namespace

ISC_DATE toIscDate(const Date& d) {
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31) throw Error("Invalid date " + formatDate(d));
    // 1970-01-01 is day 0, so it gives 0 + 40587 = 40587.
    return static_cast<ISC_DATE>(daysFromCivil(d.year, d.month, d.day) -
                                 kIscEpoch);
}

Date fromIscDate(ISC_DATE days) { return civilFromDays(static_cast<long>(days) + kIscEpoch); }

ISC_TIME toIscTime(const Time& t) {
    if (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59 ||
        t.fraction < 0 || t.fraction > 9999)
        throw Error("Invalid time " + formatTime(t));
    // 01:02:03 with fraction 4 gives 3723 * 10000 + 4 = 37230004.
    return static_cast<ISC_TIME>(((t.hour * 60 + t.minute) * 60 + t.second) * 10000 + t.fraction);
}

// Peels the units off from the smallest up; 37230004 leaves fraction 4, then 3 s, 2 min and 1 h.
Time fromIscTime(ISC_TIME v) {
    Time t;
    t.fraction = static_cast<int>(v % 10000);
    v /= 10000;
    t.second = static_cast<int>(v % 60);
    v /= 60;
    t.minute = static_cast<int>(v % 60);
    t.hour = static_cast<int>(v / 60);
    return t;
}

int bytesPerChar(int id) {
    switch (id) {
        case 3: return 3;   // UNICODE_FSS
        case 4: return 4;   // UTF8
        case 5: case 6: case 44: case 56: case 57: case 67: case 68: return 2;  // SJIS, EUCJ, KSC, BIG5, GB, CP943C
        case 69: return 4;  // GB18030
        default: return 1;
    }
}

}  // namespace fbapi::detail

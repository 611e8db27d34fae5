#include "fbapi/isc_convert.h"

#include "fbapi/error.h"

namespace fbapi::detail {

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
long daysFromCivil(long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

constexpr long kIscEpoch = -40587;  // 1858-11-17 in days from 1970-01-01

}  // namespace

ISC_DATE toIscDate(const Date& d) {
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31) throw Error("Invalid date " + formatDate(d));
    return static_cast<ISC_DATE>(daysFromCivil(d.year, static_cast<unsigned>(d.month), static_cast<unsigned>(d.day)) -
                                 kIscEpoch);
}

Date fromIscDate(ISC_DATE days) {
    long z = static_cast<long>(days) + kIscEpoch + 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long y = static_cast<long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

ISC_TIME toIscTime(const Time& t) {
    if (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59 ||
        t.fraction < 0 || t.fraction > 9999)
        throw Error("Invalid time " + formatTime(t));
    return static_cast<ISC_TIME>(((t.hour * 60 + t.minute) * 60 + t.second) * 10000 + t.fraction);
}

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

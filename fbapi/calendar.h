#pragma once
// Proleptic Gregorian calendar arithmetic shared by every date conversion of the system.
#include "fbapi/value.h"

namespace fbapi {

// Days from 1970-01-01 (negative before it); the date is not validated.
long daysFromCivil(int year, int month, int day);

// The date that lies the given number of days from 1970-01-01.
Date civilFromDays(long days);

bool isLeapYear(int year);
// 1-12 only.
int daysInMonth(int year, int month);
// A date of the years 1 to 9999 that exists.
bool isValidDate(int year, int month, int day);

// Days from 1899-12-30 to 1970-01-01: the offset of date-time doubles.
inline constexpr long kDateTimeEpochTo1970 = 25569;

}  // namespace fbapi

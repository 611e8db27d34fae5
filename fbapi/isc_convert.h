#pragma once
// Internal: Firebird's binary date and time forms and our Date/Time.
// ISC_DATE counts days from 1858-11-17; ISC_TIME counts 1/10000 s from midnight.
#include "fbapi/value.h"

#include <ibase.h>

namespace fbapi::detail {

ISC_DATE toIscDate(const Date& d);
Date fromIscDate(ISC_DATE days);
ISC_TIME toIscTime(const Time& t);
Time fromIscTime(ISC_TIME t);

// Bytes one character may take in a character set (1 for unknown ids).
int bytesPerChar(int charsetId);

}  // namespace fbapi::detail

#pragma once
// Date and time masks, shared by OUTPUT, the block language and dataset export.
#include "fbapi/value.h"

#include <string>

namespace tarnwick {

// The text of a date-time mask: yyyy yy mm m dd d hh h nn n ss s zzz, letters in any case; text in
// double or single quotes and other characters are copied. yyyy is four digits and yy two, with
// leading zeros. m and mm are the month, but the minutes right after an hour (hh:mm) or right
// before seconds (mm:ss), separators between them aside.
std::string FormatDateTime(const std::string& pattern, const fbapi::Date& d, const fbapi::Time& t);

}  // namespace tarnwick

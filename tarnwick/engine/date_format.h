#pragma once
// Date and time masks, shared by OUTPUT, the block language and dataset export.
#include "fbapi/value.h"

#include <string>

namespace tarnwick {

// The text of a date-time mask: yyyy yy mm m dd d hh h nn n ss s zzz; text in double or single
// quotes and other characters are copied.
std::string FormatDateTime(const std::string& pattern, const fbapi::Date& d, const fbapi::Time& t);

}  // namespace tarnwick

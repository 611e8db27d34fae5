#pragma once
// The name iconv knows a Firebird character set by: one table for every converter of texts.
#include <string>
#include <string_view>

namespace tarnwick {

// "UTF-8" for UTF8 and UNICODE_FSS, "CP1251" for WIN1251, "ISO-8859-1" for ISO8859_1 ...;
// a name the table does not hold is given back upper-cased, as iconv may still know it.
std::string IconvCharsetName(std::string_view firebirdCharset);

}  // namespace tarnwick

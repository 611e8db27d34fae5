#pragma once
// The conversions of block values ("the text of", "the integer of" ...). They never read the process
// locale: numbers are written and read with ".", date-times in the forms of datetime.h.
// NULL and arrays have none of these conversions: they raise BlockError(Conversion), as does a text
// that is no number where a number is asked for. A number too large for the target raises Overflow.
#include "tarnwick/block/runtime/value.h"

#include <cstdint>
#include <string>

namespace tarnwick::block {

std::string toText(const Value& v);
// Whole numbers as they are; fractions rounded half away from zero.
std::int32_t toInt32(const Value& v);
std::int64_t toInt64(const Value& v);
double toDouble(const Value& v);
bool toBoolean(const Value& v);
double toDateTime(const Value& v);
// An exact decimal: integers and decimals exactly, a double or a text to at most 18 digits after the point.
Decimal toDecimal(const Value& v);

// The number a text stands for: Int32 or Int64 for a whole number, Double otherwise.
Value numberFromText(const std::string& text);

// The text a value shows in messages ("NULL" for NULL, the text otherwise).
std::string displayText(const Value& v);

[[noreturn]] void throwConversion(const Value& v, const char* target);

}  // namespace tarnwick::block

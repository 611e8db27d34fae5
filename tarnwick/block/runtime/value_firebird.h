#pragma once
// Block values to and from the values of the Firebird access layer, without loss: scaled integers
// stay exact decimals, date-times keep the server's 1/10000 s as far as a double holds them.
#include "fbapi/value.h"
#include "tarnwick/block/runtime/value.h"

namespace tarnwick::block {

// Integers of scale 0 become Int32 or Int64, scaled ones Decimal; DATE, TIME and TIMESTAMP become
// date-times (a TIME has date part 0); byte strings become texts of those bytes; arrays array values.
Value FromFirebird(const fbapi::Value& v);
// The date-time FromFirebird makes of a TIME (date part 0) and of a TIMESTAMP, for a reader of many
// rows that skips the value between.
double DateTimeOf(const fbapi::Time& t);
double DateTimeOf(const fbapi::Timestamp& ts);
// Date-times become timestamps; arrays have no form as a parameter (BlockError Conversion).
fbapi::Value ToFirebird(const Value& v);

}  // namespace tarnwick::block

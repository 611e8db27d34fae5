#pragma once
// The operators of block expressions on values. NULL in arithmetic and in || gives NULL; NULL equals
// NULL and sorts before every other value in comparisons; AND, OR and NOT follow SQL's three-valued
// logic. A text meets a number as the number it stands for; two texts compare by code points.
#include "tarnwick/block/runtime/value.h"

namespace tarnwick::block {

Value add(const Value& a, const Value& b);       // two texts are joined
Value subtract(const Value& a, const Value& b);
Value multiply(const Value& a, const Value& b);
Value divide(const Value& a, const Value& b);    // real division: always a Double (or NULL)
Value negate(const Value& b);
Value concat(const Value& a, const Value& b);    // ||
// || that appends to a's text in place: a chain of n operands takes time linear in its result.
Value concat(Value&& a, const Value& b);

// -1, 0 or 1; raises BlockError(Operation or Conversion) for values that cannot be compared.
int compare(const Value& a, const Value& b);
bool equals(const Value& a, const Value& b);

Value logicalAnd(const Value& a, const Value& b);
Value logicalOr(const Value& a, const Value& b);
Value logicalNot(const Value& b);

}  // namespace tarnwick::block

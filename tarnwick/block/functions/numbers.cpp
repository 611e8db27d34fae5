// Integer division and remainder.
#include "tarnwick/block/functions/bodies.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"

#include <cstdint>
#include <limits>

namespace tarnwick::block {

namespace {

// Truncating division of the integers of both arguments (64-bit, so BIGINT values divide exactly).
void divide(CallContext& c, bool remainder) {
    const std::int64_t a = toInt64(c.arg(0));
    const std::int64_t b = toInt64(c.arg(1));
    if (b == 0) throw BlockError(BlockError::Kind::DivisionByZero, "Division by zero");
    if (a == std::numeric_limits<std::int64_t>::min() && b == -1) {
        if (remainder) {
            c.result = Value::int32(0);
            return;
        }
        throw BlockError(BlockError::Kind::Overflow, "Integer overflow");
    }
    c.result = Value::integer(remainder ? a % b : a / b);
}

void uvac_mod(CallContext& c) { divide(c, true); }
void uvac_div(CallContext& c) { divide(c, false); }

const BodyEntry kBodies[] = {
    {"uvac_mod", uvac_mod},
    {"uvac_div", uvac_div},
};

}  // namespace

std::span<const BodyEntry> numberBodies() { return kBodies; }

}  // namespace tarnwick::block

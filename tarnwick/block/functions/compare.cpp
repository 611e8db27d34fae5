// The conditional choice and the three-way comparison.
#include "tarnwick/block/functions/bodies.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/runtime/operators.h"

namespace tarnwick::block {

namespace {

void uvac_IIF(CallContext& c) { c.result = toBoolean(c.arg(0)) ? c.arg(1) : c.arg(2); }

void uvac_CmpVals(CallContext& c) {
    try {
        c.result = Value::int32(compare(c.arg(0), c.arg(1)));
    } catch (const BlockError&) {
        c.result = Value();  // values that cannot be compared
    }
}

const BodyEntry kBodies[] = {
    {"uvac_IIF", uvac_IIF},
    {"uvac_CmpVals", uvac_CmpVals},
};

}  // namespace

std::span<const BodyEntry> compareBodies() { return kBodies; }

}  // namespace tarnwick::block

// uvac_IBTypeToStr: the SQL text of a Firebird/InterBase column type from its catalogue numbers.
#include "tarnwick/block/functions/bodies.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/engine/db_helpers.h"

namespace tarnwick::block {

namespace {

void uvac_IBTypeToStr(CallContext& c) {
    c.result = Value();
    // Sizes may be NULL in the catalogue and count as 0; the type and the dialect may not.
    const auto size = [&](std::size_t i) { return c.arg(i).isNull() ? 0 : toInt32(c.arg(i)); };
    try {
        const int type = toInt32(c.arg(0));
        const int subType = size(1), length = size(2), scale = size(3), segment = size(4);
        const int charLength = size(5), precision = size(6);
        const int dialect = toInt32(c.arg(7));
        c.result = Value::text(tarnwick::GetFieldTypeText(type, subType, length, true, dialect, precision, charLength,
                                                          segment, scale));
    } catch (const BlockError&) {
        c.result = Value();
    }
}

const BodyEntry kBodies[] = {
    {"uvac_IBTypeToStr", uvac_IBTypeToStr},
};

}  // namespace

std::span<const BodyEntry> typeTextBodies() { return kBodies; }

}  // namespace tarnwick::block

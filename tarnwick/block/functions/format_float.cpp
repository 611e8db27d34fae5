// uvac_FormatFloat: the engine's number masks on a block value.
#include "tarnwick/block/functions/bodies.h"
#include "tarnwick/block/functions/format_text.h"
#include "tarnwick/block/runtime/convert.h"

namespace tarnwick::block {

void uvac_FormatFloat(CallContext& c) {
    const std::string pattern = toText(c.arg(0));
    c.result = Value::text(formatFloat(pattern, toDouble(c.arg(1))));
}

}  // namespace tarnwick::block

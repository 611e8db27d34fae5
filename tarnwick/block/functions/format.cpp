// uvac_Format: a format text with %-specifiers filled from the following arguments.
// Numbers use "." and the thousands separator ","; floats keep their full precision.
#include "tarnwick/block/functions/bodies.h"
#include "tarnwick/block/functions/format_text.h"
#include "tarnwick/block/runtime/convert.h"

namespace tarnwick::block {

namespace {

FormatArg formatArgOf(const Value& v) {
    switch (v.type()) {
    case ValueType::Int32: return FormatArg::integer(v.asInt32(), true);
    case ValueType::Int64: return FormatArg::integer(v.asInt64(), false);
    case ValueType::Decimal:
    case ValueType::Double:
    case ValueType::DateTime: return FormatArg::real(toDouble(v));
    case ValueType::Text: return FormatArg::text(v.asText());
    default: return FormatArg::integer(0, true);  // booleans, NULL and arrays
    }
}

void uvac_Format(CallContext& c) {
    if (c.count() == 1) {
        c.result = c.arg(0);
        return;
    }
    std::vector<FormatArg> args;
    args.reserve(c.count() - 1);
    for (std::size_t i = 1; i < c.count(); ++i) args.push_back(formatArgOf(c.arg(i)));
    c.result = Value::text(formatText(toText(c.arg(0)), args));
}

const BodyEntry kBodies[] = {
    {"uvac_Format", uvac_Format},
    {"uvac_FormatFloat", uvac_FormatFloat},
};

}  // namespace

std::span<const BodyEntry> formatBodies() { return kBodies; }

}  // namespace tarnwick::block

// User properties: named values a block attaches to its connections, datasets and sessions.
// Anything else as the object is answered with NULL, never an error.
#include "tarnwick/block/data/block_data.h"
#include "tarnwick/block/functions/bodies.h"
#include "tarnwick/block/runtime/convert.h"

namespace tarnwick::block {

namespace {

data::BlockObject* ObjectOf(CallContext& c) { return data::DataOf(c.block).Handles().find<data::BlockObject>(c.arg(0)); }

void uvac_GetUserProp(CallContext& c) {
    c.result = Value();
    const std::string name = toText(c.arg(1));
    if (data::BlockObject* o = ObjectOf(c)) c.result = o->Properties().Get(name);
}

void uvac_SetUserProp(CallContext& c) {
    c.result = Value();
    const std::string name = toText(c.arg(1));
    if (data::BlockObject* o = ObjectOf(c)) o->Properties().Set(name, c.arg(2));
}

constexpr BodyEntry kBodies[] = {
    {"uvac_GetUserProp", uvac_GetUserProp},
    {"uvac_SetUserProp", uvac_SetUserProp},
};

}  // namespace

std::span<const BodyEntry> userPropBodies() { return kBodies; }

}  // namespace tarnwick::block

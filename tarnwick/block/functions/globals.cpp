// State beyond one block run and the block's surroundings: process-wide global variables, the
// feature flags, the host's version, and the host-integration functions (no host hooks in: NULL).
#include "tarnwick/block/functions/bodies.h"
#include "tarnwick/block/functions/model_script.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/utf8.h"
#include "tarnwick/engine/statements/version_info.h"

#include <array>
#include <atomic>
#include <map>
#include <mutex>

namespace tarnwick::block {

namespace {

// Global variables by upper-cased name; values copied in and out. Blocks of several host threads
// may meet here, hence the lock.
struct GlobalVariables {
    std::mutex mutex;
    std::map<std::string, Value> values;
};

GlobalVariables& Globals() {
    static GlobalVariables globals;
    return globals;
}

void uvac_SetGlobalVar(CallContext& c) {
    const Value v = c.arg(1);
    const std::string name = utf8::toUpper(toText(c.arg(0)));
    c.result = Value::int32(0);
    GlobalVariables& g = Globals();
    std::lock_guard lock(g.mutex);
    g.values[name] = v;
}

void uvac_GetGlobalVar(CallContext& c) {
    const std::string name = utf8::toUpper(toText(c.arg(0)));
    GlobalVariables& g = Globals();
    std::lock_guard lock(g.mutex);
    auto it = g.values.find(name);
    c.result = it == g.values.end() ? c.arg(1) : it->second;
}

void uvac_FreeGlobalVar(CallContext& c) {
    GlobalVariables& g = Globals();
    if (c.arg(0).type() == ValueType::Text && c.arg(0).asText().empty()) {
        std::lock_guard lock(g.mutex);
        c.result = Value::integer(static_cast<std::int64_t>(g.values.size()));
        g.values.clear();
        return;
    }
    const std::string name = utf8::toUpper(toText(c.arg(0)));
    std::lock_guard lock(g.mutex);
    c.result = Value::int32(g.values.erase(name) ? 1 : 0);
}

// One flag per feature identifier from -100 to 3000, all set when the library loads. Nothing in
// the library reads them; blocks set and clear them.
constexpr int kFirstFeature = -100;
struct Features {
    std::array<std::atomic<std::uint8_t>, 3101> flags;
    Features() {
        for (auto& f : flags) f = 1;
    }
};

std::array<std::atomic<std::uint8_t>, 3101>& FeatureFlags() {
    static Features features;
    return features.flags;
}

void SetFeature(const Value& id, std::uint8_t on) {
    std::int64_t n = 0;
    try {
        n = toInt64(id);
    } catch (const BlockError&) {
        return;  // an identifier that is no number changes nothing
    }
    auto& flags = FeatureFlags();
    if (n == 0)
        for (auto& f : flags) f = on;
    else if (n >= kFirstFeature && n < kFirstFeature + static_cast<std::int64_t>(flags.size()))
        flags[static_cast<std::size_t>(n - kFirstFeature)] = on;
}

void uvac_EnableFeature(CallContext& c) { SetFeature(c.arg(0), 1); }
void uvac_DisableFeature(CallContext& c) { SetFeature(c.arg(0), 0); }

void uvac_GetUVAVersion(CallContext& c) { c.result = Value::text(GetHostFileVersion()); }

// The host-integration functions convert their arguments and answer NULL: no host hooks in.
void uvac_uva_GetDatabaseProp(CallContext& c) {
    c.result = Value();
    (void)toInt32(c.arg(0));
    (void)toText(c.arg(1));
}
void uvac_uva_SetDatabaseProp(CallContext& c) { uvac_uva_GetDatabaseProp(c); }
void uvac_uva_GetActiveDatabaseID(CallContext& c) { c.result = Value(); }
void uvac_uva_PerformAction(CallContext& c) {
    c.result = Value();
    (void)toText(c.arg(1));
}
void uvac_uva_EditDBObject(CallContext& c) {
    c.result = Value();
    (void)toInt32(c.arg(1));
    (void)toText(c.arg(2));
}

// Database model objects reach blocks only from the model script producer (model_script.cpp),
// as handles of the calling block; anything else answers NULL.
void uvac_dbd_GetObjectProp(CallContext& c) {
    c.result = Value();
    const std::string property = utf8::toUpper(toText(c.arg(1)));
    c.result = ReadModelObjectProperty(c.block, c.arg(0), property);
}

std::atomic<ModelObjectPropertyReader> propertyReader{nullptr};

constexpr BodyEntry kBodies[] = {
    {"uvac_SetGlobalVar", uvac_SetGlobalVar},
    {"uvac_GetGlobalVar", uvac_GetGlobalVar},
    {"uvac_FreeGlobalVar", uvac_FreeGlobalVar},
    {"uvac_EnableFeature", uvac_EnableFeature},
    {"uvac_DisableFeature", uvac_DisableFeature},
    {"uvac_GetUVAVersion", uvac_GetUVAVersion},
    {"uvac_uva_GetDatabaseProp", uvac_uva_GetDatabaseProp},
    {"uvac_uva_SetDatabaseProp", uvac_uva_SetDatabaseProp},
    {"uvac_uva_GetActiveDatabaseID", uvac_uva_GetActiveDatabaseID},
    {"uvac_uva_PerformAction", uvac_uva_PerformAction},
    {"uvac_uva_EditDBObject", uvac_uva_EditDBObject},
    {"uvac_dbd_GetObjectProp", uvac_dbd_GetObjectProp},
};

}  // namespace

std::span<const BodyEntry> globalBodies() { return kBodies; }

void SetModelObjectPropertyReader(ModelObjectPropertyReader reader) { propertyReader = reader; }

Value ReadModelObjectProperty(TUVABlock* block, const Value& handle, const std::string& property) {
    ModelObjectPropertyReader r = propertyReader.load();
    return r ? r(block, handle, property) : Value();
}

}  // namespace tarnwick::block

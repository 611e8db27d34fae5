/*
 * Stores a block's objects under integer handles and resolves values from block code back to them.
 * A value is first reduced to a number by handleNumber, then lookup searches this table and its
 * parents, and the typed finds check what came back. Numbers only grow and the map is ordered by
 * them, so map order is age order, which the newest-first clearing relies on.
 */
#include "tarnwick/block/data/handles.h"

#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/utf8.h"

#include <atomic>
#include <limits>

namespace tarnwick::block::data {

namespace {
// One counter for every table of the process: a number names one object, ever.
std::atomic<std::int32_t> nextHandle{1};
}  // namespace

// A name never set gives NULL, the same answer as a name set to NULL.
Value UserProperties::Get(std::string_view name) const {
    auto it = values_.find(utf8::toUpper(name));
    return it == values_.end() ? Value() : it->second;
}

void UserProperties::Set(std::string_view name, const Value& value) { values_[utf8::toUpper(name)] = value; }

std::int32_t HandleTable::add(std::unique_ptr<HandleObject> object) {
    std::int32_t id = nextHandle.load();
    do {
        // Tested before the increment, so id + 1 cannot overflow. A failed exchange reloads id,
        // and the loop tests the limit again.
        if (id == std::numeric_limits<std::int32_t>::max())
            throw BlockError(BlockError::Kind::Overflow, "Too many objects opened by blocks");
    } while (!nextHandle.compare_exchange_weak(id, id + 1));
    object->handle_ = id;
    objects_.emplace(id, std::move(object));
    return id;
}

// 0 can mean "no handle" because the counter starts at 1.
std::int32_t HandleTable::handleNumber(const Value& handle) {
    std::int64_t id = 0;
    switch (handle.type()) {
    case ValueType::Int32: id = handle.asInt32(); break;
    case ValueType::Int64: id = handle.asInt64(); break;
    case ValueType::Decimal:
        // 17 held as 170 units with scale 1 is refused, although it is a whole number.
        if (handle.asDecimal().scale != 0) return 0;
        id = handle.asDecimal().units;
        break;
    default: return 0;
    }
    // The range is tested in 64 bits: 4294967297 gives 0, where narrowing first would wrap it to
    // handle 1.
    if (id <= 0 || id > std::numeric_limits<std::int32_t>::max()) return 0;
    return static_cast<std::int32_t>(id);
}

HandleObject* HandleTable::lookup(const Value& handle) const {
    const std::int32_t id = handleNumber(handle);
    if (id == 0) return nullptr;
    for (const HandleTable* t = this; t; t = t->parent_) {
        auto it = t->objects_.find(id);
        if (it != t->objects_.end()) return it->second.get();
    }
    return nullptr;
}

HandleObject* HandleTable::find(const Value& handle, HandleClass cls) const {
    HandleObject* o = lookup(handle);
    return o && o->handleClass() == cls ? o : nullptr;
}

void HandleTable::wrongHandle(const Value& handle, std::string_view function, std::string_view kind) {
    throw BlockError(BlockError::Kind::Argument, std::string(function) + ": " + displayText(handle) +
                                                     " is no handle of an open " + std::string(kind));
}

void HandleTable::wrongHandle(const char* message) { throw BlockError(BlockError::Kind::Argument, message); }

// The entry leaves the map before the caller can destroy the object.
std::unique_ptr<HandleObject> HandleTable::release(std::int32_t handle) {
    auto it = objects_.find(handle);
    if (it == objects_.end()) return nullptr;
    std::unique_ptr<HandleObject> o = std::move(it->second);
    objects_.erase(it);
    return o;
}

std::vector<std::int32_t> HandleTable::handlesOf(HandleClass cls) const {
    std::vector<std::int32_t> out;
    for (const auto& [id, o] : objects_)
        if (o->handleClass() == cls) out.push_back(id);
    return out;
}

void HandleTable::clear(HandleClass cls) {
    // The numbers are copied first because release changes the map; one that a destructor has
    // already removed is simply not found.
    const std::vector<std::int32_t> ids = handlesOf(cls);
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) release(*it);
}

void HandleTable::clear() {
    // The last entry is looked up afresh each round, so destructors may change the map meanwhile.
    while (!objects_.empty()) {
        // Erase before the object dies, so a destructor that looks at the table sees it gone.
        std::unique_ptr<HandleObject> o = std::move(std::prev(objects_.end())->second);
        objects_.erase(std::prev(objects_.end()));
    }
}

}  // namespace tarnwick::block::data

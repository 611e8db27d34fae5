#include "tarnwick/block/data/handles.h"

#include "tarnwick/block/runtime/block_error.h"

#include <limits>

namespace tarnwick::block::data {

std::int32_t HandleTable::add(std::unique_ptr<HandleObject> object) {
    if (next_ == std::numeric_limits<std::int32_t>::max())
        throw BlockError(BlockError::Kind::Overflow, "Too many objects opened by the block");
    const std::int32_t id = next_++;
    object->handle_ = id;
    objects_.emplace(id, std::move(object));
    return id;
}

HandleObject* HandleTable::find(const Value& handle, HandleClass cls) const {
    std::int64_t id = 0;
    switch (handle.type()) {
    case ValueType::Int32: id = handle.asInt32(); break;
    case ValueType::Int64: id = handle.asInt64(); break;
    case ValueType::Decimal:
        if (handle.asDecimal().scale != 0) return nullptr;
        id = handle.asDecimal().units;
        break;
    default: return nullptr;
    }
    auto it = objects_.find(static_cast<std::int32_t>(id));
    if (it == objects_.end() || it->first != id || it->second->handleClass() != cls) return nullptr;
    return it->second.get();
}

HandleObject* HandleTable::require(const Value& handle, HandleClass cls, const char* message) const {
    if (HandleObject* o = find(handle, cls)) return o;
    throw BlockError(BlockError::Kind::Argument, message);
}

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
    const std::vector<std::int32_t> ids = handlesOf(cls);
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) release(*it);
}

void HandleTable::clear() {
    while (!objects_.empty()) {
        // Erase before the object dies, so a destructor that looks at the table sees it gone.
        std::unique_ptr<HandleObject> o = std::move(std::prev(objects_.end())->second);
        objects_.erase(std::prev(objects_.end()));
    }
}

}  // namespace tarnwick::block::data

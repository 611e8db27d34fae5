#pragma once
// The objects block code refers to (connections, cursors, datasets, files and sessions) travel as
// 32-bit integer handles. The table owns the objects; a lookup names the handle and the class it
// must be, so an unknown, freed or foreign handle is an error and never a stray pointer.
// Handles are never reused within one table.
#include "tarnwick/block/runtime/value.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace tarnwick::block::data {

enum class HandleClass { Connection, Cursor, Dataset, Owned };

class HandleObject {
public:
    virtual ~HandleObject() = default;
    virtual HandleClass handleClass() const = 0;
    std::int32_t handle() const noexcept { return handle_; }

private:
    friend class HandleTable;
    std::int32_t handle_ = 0;
};

class HandleTable {
public:
    HandleTable() = default;
    ~HandleTable() { clear(); }
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    // Takes the object and gives its new handle.
    std::int32_t add(std::unique_ptr<HandleObject> object);
    // The object of that handle and class; nullptr for anything else (NULL, a text, 0, a freed handle).
    HandleObject* find(const Value& handle, HandleClass cls) const;
    template <class T>
    T* find(const Value& handle) const {
        return static_cast<T*>(find(handle, T::kClass));
    }
    // As find, but raises a BlockError with the message when there is no such object.
    template <class T>
    T& get(const Value& handle, const char* message) const {
        return *static_cast<T*>(require(handle, T::kClass, message));
    }
    // Hands the object back to the caller; nullptr when the handle is not in the table.
    std::unique_ptr<HandleObject> release(std::int32_t handle);
    bool remove(std::int32_t handle) { return release(handle) != nullptr; }
    // The handles of a class, oldest first.
    std::vector<std::int32_t> handlesOf(HandleClass cls) const;
    // Frees every object of a class (or all), newest first.
    void clear(HandleClass cls);
    void clear();
    std::size_t size() const noexcept { return objects_.size(); }

private:
    HandleObject* require(const Value& handle, HandleClass cls, const char* message) const;
    std::int32_t next_ = 1;
    std::map<std::int32_t, std::unique_ptr<HandleObject>> objects_;
};

}  // namespace tarnwick::block::data

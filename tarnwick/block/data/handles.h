#pragma once
// The objects block code refers to (connections, cursors, datasets, file streams, regular
// expressions, ...) travel as 32-bit integer handles. A block's table owns its objects; a lookup
// names the handle and the C++ class the object must be (or derive from), so an unknown, freed or
// foreign handle, or one of another kind, is an error and never a stray pointer.
//
// - Handle numbers come from one counter for the whole process and are never reused, so a number
//   a block kept (in a global variable, say) after its object died can never name another object.
// - A table may have a parent: the table of the block that runs this one (a nested EXECUTE
//   UVABLOCK, a callback block). Lookups fall back to the parent chain; adding and freeing touch
//   the own table only.
// - Everything is freed, newest first, when the table is cleared or destroyed (the block is reset
//   or destroyed): a destructor closes its file, flushes its data, ends its session.
//
// A new kind of object is a class of its own:
//
//     class ArchiveHandle final : public HandleObject {    // or BlockObject: user properties too
//     public:
//         static constexpr const char* kKind = "archive";  // for the error text
//         ...
//     };
//     std::int32_t h = table.add(std::make_unique<ArchiveHandle>(...));
//     ArchiveHandle* a = table.find<ArchiveHandle>(value);             // nullptr when it is none
//     ArchiveHandle& a = table.require<ArchiveHandle>(value, "uvac_arc_Open");
//         // raises "uvac_arc_Open: 17 is no handle of an open archive"
//     table.remove(a.handle());                                        // frees it (own table only)
#include "tarnwick/block/runtime/value.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::block::data {

// The classes the data side looks up by number (a connection list, cursors of a connection).
enum class HandleClass { Connection, Cursor, Dataset, Owned };

class HandleObject {
public:
    virtual ~HandleObject() = default;
    virtual HandleClass handleClass() const { return HandleClass::Owned; }
    std::int32_t handle() const noexcept { return handle_; }

private:
    friend class HandleTable;
    std::int32_t handle_ = 0;
};

// Named values a block attaches to its objects (uvac_SetUserProp); names without regard to case,
// values copied in and out.
class UserProperties {
public:
    Value Get(std::string_view name) const;
    void Set(std::string_view name, const Value& value);

private:
    std::map<std::string, Value> values_;  // by upper-cased name
};

// The objects that carry user properties: connections, datasets, sessions.
class BlockObject : public HandleObject {
public:
    UserProperties& Properties() noexcept { return properties_; }

private:
    UserProperties properties_;
};

class HandleTable {
public:
    HandleTable() = default;
    ~HandleTable() { clear(); }
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    // The table lookups fall back to (nullptr: none). It must outlive this table's lookups.
    void setParent(const HandleTable* parent) noexcept { parent_ = parent; }
    const HandleTable* parent() const noexcept { return parent_; }

    // Takes the object and gives its new handle.
    std::int32_t add(std::unique_ptr<HandleObject> object);

    // The object of that handle in this table or a parent's, when it is a T (or derives from
    // it); nullptr for anything else (NULL, a text, 0, a freed handle, another kind).
    template <class T>
    T* find(const Value& handle) const {
        return dynamic_cast<T*>(lookup(handle));
    }
    // As find, but raises "<function>: <value> is no handle of an open <T::kKind>".
    template <class T>
    T& require(const Value& handle, std::string_view function) const {
        if (T* o = find<T>(handle)) return *o;
        wrongHandle(handle, function, T::kKind);
    }
    // As find, but raises a BlockError with the message when there is no such object.
    template <class T>
    T& get(const Value& handle, const char* message) const {
        if (T* o = find<T>(handle)) return *o;
        wrongHandle(message);
    }
    // Any object of the handle, of whatever kind; nullptr when there is none.
    HandleObject* lookup(const Value& handle) const;
    // The object of the handle and class, in this table or a parent's; nullptr for anything else.
    HandleObject* find(const Value& handle, HandleClass cls) const;

    // Hands the object of this table back to the caller; nullptr when it is not in this table.
    std::unique_ptr<HandleObject> release(std::int32_t handle);
    bool remove(std::int32_t handle) { return release(handle) != nullptr; }
    // The handles of a class in this table, oldest first.
    std::vector<std::int32_t> handlesOf(HandleClass cls) const;
    // Frees every object of a class (or all) of this table, newest first.
    void clear(HandleClass cls);
    void clear();
    std::size_t size() const noexcept { return objects_.size(); }

    // The handle number of a value: an integer (or a scale-0 decimal) that fits 32 bits; 0 else.
    static std::int32_t handleNumber(const Value& handle);

private:
    [[noreturn]] static void wrongHandle(const Value& handle, std::string_view function, std::string_view kind);
    [[noreturn]] static void wrongHandle(const char* message);
    const HandleTable* parent_ = nullptr;
    std::map<std::int32_t, std::unique_ptr<HandleObject>> objects_;
};

}  // namespace tarnwick::block::data

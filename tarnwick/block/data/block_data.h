#pragma once
// What one block owns of the data side: its connection list (DEFAULT first, one current), its
// named datasets, its cursors and the other objects opened by its functions (files, sessions),
// all in one handle table. Everything is freed when the block is reset or destroyed, newest
// first, so cursors go before the connections they read from.
//
// The interpreter keeps one BlockData per block and registers a resolver that finds it from
// the block, so that the built-in bodies of this folder reach it through their call context.
#include "tarnwick/block/data/block_connection.h"
#include "tarnwick/block/data/dataset.h"
#include "tarnwick/block/data/handles.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tarnwick::block {
class TUVABlock;
}

namespace tarnwick::block::data {

// A cursor of the uvac_cr_ functions: a query of its connection's kind.
class BlockCursor final : public HandleObject {
public:
    static constexpr HandleClass kClass = HandleClass::Cursor;
    HandleClass handleClass() const override { return kClass; }
    BlockCursor(std::int32_t connection, std::string select) : Connection(connection), Select(std::move(select)) {}
    std::int32_t Connection;
    std::string Select;
    std::unique_ptr<ConnectionQuery> Query;
};

// The owned objects of file and session functions derive from this.
class OwnedObject : public HandleObject {
public:
    static constexpr HandleClass kClass = HandleClass::Owned;
    HandleClass handleClass() const override { return kClass; }
};

class BlockData {
public:
    HandleTable& Handles() noexcept { return handles_; }

    // Connections.
    BlockConnection& CreateDefault(ScriptDatabase* database, ScriptTransaction* transaction);
    BlockConnection* FindDefault() const;
    BlockConnection* FindByName(const std::string& name) const;
    BlockConnection* Current() const;
    void SetCurrent(const BlockConnection& connection) { current_ = connection.handle(); }
    // The connection of a handle; NULL means the current connection. Raises for anything else.
    BlockConnection& ConnectionOf(const Value& handle) const;
    std::int32_t AddNamed(const NamedConnectionParams& params);
    std::int32_t AddByParams(int kind, const std::string& text);
    std::int32_t AddClone(const Value& handle);
    // 0 when the connection was closed and freed, 1 when it was kept. Its cursors are freed
    // first; when it was current, DEFAULT becomes current.
    int CloseAndRemove(const Value& handle);

    // Datasets by upper-cased name.
    BlockDataset& GetOrCreateDataset(const std::string& name);
    BlockDataset* FindDataset(const std::string& name) const;
    bool RemoveDataset(const std::string& name);

    // Cursors: opened on the connection (NULL: the current one); stays in the list also when
    // the SELECT fails, as the block's other objects do.
    std::int32_t OpenCursor(const Value& connection, const std::string& select);
    BlockCursor& CursorOf(const Value& handle) const;
    void CloseCursor(const Value& handle);

    // Objects of other functions.
    std::int32_t AddOwnedObject(std::unique_ptr<OwnedObject> object) { return handles_.add(std::move(object)); }
    // Hands the object back without freeing it; nullptr when it is not the block's.
    std::unique_ptr<OwnedObject> RemoveOwnedObject(std::int32_t handle);
    void FreeOwnedObjects() { handles_.clear(HandleClass::Owned); }

    // Frees everything; the next run creates DEFAULT again.
    void Clear();

private:
    HandleTable handles_;
    std::int32_t current_ = 0;
    std::int32_t default_ = 0;  // the DEFAULT connection's handle
};

inline constexpr const char* kWrongCursor = "Wrong value specified as SQL cursor";
inline constexpr const char* kWrongConnection = "Wrong value specified as connection";

// How bodies find the data of the block that calls them.
using BlockDataResolver = BlockData* (*)(TUVABlock* block);
// Called once when the library loads, by whoever keeps the blocks' data.
void RegisterBlockDataResolver(BlockDataResolver resolver);
// The block's data; raises when no resolver is registered or it finds none.
BlockData& DataOf(TUVABlock* block);

}  // namespace tarnwick::block::data

/*
 * Keeps a block's connections, datasets, cursors and owned objects in one handle table and looks
 * them up by handle or by name. The current and the DEFAULT connection are remembered as handle
 * numbers, 0 for none, so they are looked up again on use instead of being held as pointers.
 * Built-in functions enter through DataOf, which asks the registered resolver for the calling
 * block's data and raises when there is none.
 */
#include "tarnwick/block/data/block_data.h"

#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/utf8.h"

#include <atomic>

namespace tarnwick::block::data {

namespace {
std::atomic<BlockDataResolver> resolver{nullptr};
}

void RegisterBlockDataResolver(BlockDataResolver r) {
    resolver.store(r);
}

BlockData& DataOf(TUVABlock* block) {
    // Loaded once, so the null test and the call see the same pointer even if another thread
    // registers a resolver in between.
    BlockDataResolver r = resolver.load();
    BlockData* d = r ? r(block) : nullptr;
    if (!d) throw BlockError(BlockError::Kind::Operation, "The block has no data connections");
    return *d;
}

BlockConnection& BlockData::CreateDefault(ScriptDatabase* database, ScriptTransaction* transaction) {
    auto c = BlockConnection::Default(database, transaction);
    // Taken before the move: c is empty afterwards, while the object itself stays where it is.
    BlockConnection& ref = *c;
    current_ = default_ = handles_.add(std::move(c));
    return ref;
}

BlockConnection* BlockData::FindDefault() const {
    // Every built-in call asks for it: kept by handle, no walk through the table.
    auto* c = default_ ? handles_.find<BlockConnection>(Value::int32(default_)) : nullptr;
    return c && c->IsDefault() ? c : nullptr;
}

BlockConnection* BlockData::FindByName(const std::string& name) const {
    // Only the name sought is normalized; the stored names are compared as they are, so they must
    // already be in that form.
    const std::string n = NormalizeConnectionName(name);
    for (std::int32_t id : handles_.handlesOf(HandleClass::Connection)) {
        auto* c = handles_.find<BlockConnection>(Value::int32(id));
        if (c->Name() == n) return c;
    }
    return nullptr;
}

BlockConnection* BlockData::Current() const { return handles_.find<BlockConnection>(Value::int32(current_)); }

BlockConnection& BlockData::ConnectionOf(const Value& handle) const {
    if (handle.isNull()) {
        if (BlockConnection* c = Current()) return *c;
        if (BlockConnection* c = FindDefault()) return *c;
    }
    // Also reached by a NULL handle when there is neither a current nor a DEFAULT connection.
    return handles_.get<BlockConnection>(handle, kWrongConnection);
}

std::int32_t BlockData::AddNamed(const NamedConnectionParams& params) {
    // Named connects before add runs, so a failed connect leaves no entry in the table.
    return handles_.add(BlockConnection::Named(params));
}

std::int32_t BlockData::AddByParams(int kind, const std::string& text) {
    return handles_.add(BlockConnection::FromParams(kind, text));
}

std::int32_t BlockData::AddClone(const Value& handle) {
    // A NULL handle is not taken as the current connection here, unlike in ConnectionOf.
    return handles_.add(handles_.get<BlockConnection>(handle, kWrongConnection).Clone());
}

int BlockData::CloseAndRemove(const Value& handle) {
    BlockConnection& c = handles_.get<BlockConnection>(handle, kWrongConnection);
    // Copied now because c is destroyed by the remove below, and the handle is still compared with
    // current_ after that.
    const std::int32_t id = c.handle();
    if (c.IsDefault() || c.Name() == BlockConnection::kUserDbName) return 1;
    // A cursor must not outlive the connection its statement belongs to.
    for (std::int32_t cursor : handles_.handlesOf(HandleClass::Cursor))
        if (handles_.find<BlockCursor>(Value::int32(cursor))->Connection == id) handles_.remove(cursor);
    if (!c.Close()) return 1;
    handles_.remove(id);
    if (current_ == id) {
        BlockConnection* d = FindDefault();
        current_ = d ? d->handle() : 0;
    }
    return 0;
}

BlockDataset& BlockData::GetOrCreateDataset(const std::string& name) {
    if (BlockDataset* d = FindDataset(name)) {
        // The emptied dataset keeps its handle, so variables that already refer to it go on
        // working.
        d->Table.emptyTable();
        return *d;
    }
    auto d = std::make_unique<BlockDataset>(utf8::toUpper(name));
    BlockDataset& ref = *d;
    handles_.add(std::move(d));
    return ref;
}

BlockDataset* BlockData::FindDataset(const std::string& name) const {
    const std::string n = utf8::toUpper(name);
    for (std::int32_t id : handles_.handlesOf(HandleClass::Dataset)) {
        auto* d = handles_.find<BlockDataset>(Value::int32(id));
        if (d->Name == n) return d;
    }
    return nullptr;
}

bool BlockData::RemoveDataset(const std::string& name) {
    BlockDataset* d = FindDataset(name);
    return d && handles_.remove(d->handle());
}

std::int32_t BlockData::OpenCursor(const Value& connection, const std::string& select) {
    BlockConnection& c = ConnectionOf(connection);
    auto cursor = std::make_unique<BlockCursor>(c.handle(), select);
    BlockCursor& ref = *cursor;
    // Added before the query is made: whatever fails below, the cursor is already in the table. It
    // stores the resolved connection handle, by which CloseAndRemove finds it.
    const std::int32_t id = handles_.add(std::move(cursor));
    ref.Query = c.NewQuery();
    ref.Query->SetParamCheck(true);
    ref.Query->SetGoToFirstRecord(true);
    ref.Query->SetSql(select);
    ref.Query->Prepare();
    ref.Query->Open();
    return id;
}

BlockCursor& BlockData::CursorOf(const Value& handle) const {
    BlockCursor& c = handles_.get<BlockCursor>(handle, kWrongCursor);
    // A cursor can be in the table without a query when NewQuery raised in OpenCursor. Refusing it
    // here lets callers use Query untested; CloseCursor skips this check, so such a cursor can
    // still be closed.
    if (!c.Query) throw BlockError(BlockError::Kind::Argument, kWrongCursor);
    return c;
}

void BlockData::CloseCursor(const Value& handle) {
    handles_.remove(handles_.get<BlockCursor>(handle, kWrongCursor).handle());
}

std::unique_ptr<OwnedObject> BlockData::RemoveOwnedObject(std::int32_t handle) {
    // The typed lookup makes the static_cast below valid and leaves objects of other classes in
    // the table.
    if (!handles_.find<OwnedObject>(Value::int32(handle))) return nullptr;
    return std::unique_ptr<OwnedObject>(static_cast<OwnedObject*>(handles_.release(handle).release()));
}

void BlockData::Clear() {
    handles_.clear();
    current_ = 0;
    default_ = 0;
}

}  // namespace tarnwick::block::data

// Connection functions: create, clone, use, close and inspect the block's named connections.
#include "tarnwick/block/data/block_data.h"
#include "tarnwick/block/data/bodies_data.h"
#include "tarnwick/block/runtime/convert.h"

namespace tarnwick::block::data {

namespace {

void uvac_CreateConnection(CallContext& c) {
    c.result = Value();
    // The result is NULL while the connection is being made, so an error leaves no stale handle
    // behind. A NULL text is passed on as an empty one.
    c.result = Value::int32(DataOf(c.block).AddByParams(toInt32(c.arg(0)), c.arg(1).isNull() ? "" : toText(c.arg(1))));
}

void uvac_CloneConnection(CallContext& c) { c.result = Value::int32(DataOf(c.block).AddClone(c.arg(0))); }

// A NULL argument resolves to the current connection, or to DEFAULT when none is current; the
// result is the real handle in either case.
void uvac_UseConnection(CallContext& c) {
    BlockData& d = DataOf(c.block);
    BlockConnection& connection = d.ConnectionOf(c.arg(0));
    d.SetCurrent(connection);
    c.result = Value::int32(connection.handle());
}

// Gives 0 when closed and 1 when kept. The handle must be explicit: NULL does not stand for the
// current connection as it does in uvac_UseConnection.
void uvac_CloseConnection(CallContext& c) { c.result = Value::int32(DataOf(c.block).CloseAndRemove(c.arg(0))); }

void uvac_GetConnectionProp(CallContext& c) {
    c.result = Value();
    c.result = DataOf(c.block).ConnectionOf(c.arg(0)).GetProp(toText(c.arg(1)));
}

void uvac_SetConnectionProp(CallContext& c) {
    c.result = Value();
    DataOf(c.block).ConnectionOf(c.arg(0)).SetProp(toText(c.arg(1)), c.arg(2));
}

void uvac_GetDefaultConnection(CallContext& c) {
    const BlockConnection* d = DataOf(c.block).FindDefault();
    c.result = d ? Value::int32(d->handle()) : Value();
}

// The host program's own database is never supplied to this library.
void uvac_GetUserDBConnection(CallContext& c) {
    // NULL unless a connection in the block's own list bears this reserved name, which
    // CloseAndRemove also refuses to close.
    const BlockConnection* u = DataOf(c.block).FindByName(BlockConnection::kUserDbName);
    c.result = u ? Value::int32(u->handle()) : Value();
}

constexpr BodyEntry kBodies[] = {
    {"uvac_CloneConnection", uvac_CloneConnection},
    {"uvac_CloseConnection", uvac_CloseConnection},
    {"uvac_CreateConnection", uvac_CreateConnection},
    {"uvac_GetConnectionProp", uvac_GetConnectionProp},
    {"uvac_GetDefaultConnection", uvac_GetDefaultConnection},
    {"uvac_GetUserDBConnection", uvac_GetUserDBConnection},
    {"uvac_SetConnectionProp", uvac_SetConnectionProp},
    {"uvac_UseConnection", uvac_UseConnection},
};

}  // namespace

// The span copies nothing; it stays valid because kBodies has static storage.
std::span<const BodyEntry> connectionBodies() { return kBodies; }

}  // namespace tarnwick::block::data

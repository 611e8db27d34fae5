#pragma once
// The DEFAULT connection of a block: the database and the transaction that its caller plugs in
// (the script executor its own, a calling block its DEFAULT connection's) for a run; it never
// frees them. The SQL part keeps the block's other connections.
#include <string>

namespace tarnwick {
class ScriptDatabase;
class ScriptTransaction;
}  // namespace tarnwick

namespace tarnwick::block {

class TUVABlockConnection {
public:
    explicit TUVABlockConnection(std::string name) : Name(std::move(name)) {}
    virtual ~TUVABlockConnection() = default;
    TUVABlockConnection(const TUVABlockConnection&) = delete;
    TUVABlockConnection& operator=(const TUVABlockConnection&) = delete;

    std::string Name;  // upper case
    ScriptDatabase* Database = nullptr;
    ScriptTransaction* Transaction = nullptr;

    void Plug(ScriptDatabase* database, ScriptTransaction* transaction) {
        Database = database;
        Transaction = transaction;
    }
    void Unplug() { Plug(nullptr, nullptr); }
};

// Plugs a database and a transaction into a connection for a scope and unplugs them after it, so
// the connection never keeps what belongs to its lender.
class ConnectionPlug {
public:
    ConnectionPlug(TUVABlockConnection* connection, ScriptDatabase* database, ScriptTransaction* transaction)
        : connection_(connection) {
        if (connection_) connection_->Plug(database, transaction);
    }
    ~ConnectionPlug() {
        if (connection_) connection_->Unplug();
    }
    ConnectionPlug(const ConnectionPlug&) = delete;
    ConnectionPlug& operator=(const ConnectionPlug&) = delete;

private:
    TUVABlockConnection* connection_;
};

}  // namespace tarnwick::block

#pragma once
// The engine's database and transaction objects on top of fbapi: a database
// with a name, a client library, a dialect and a parameter list of
// "name=value" lines, opened and closed as a whole; a transaction with a
// parameter text that can be changed between starts.
#include "fbapi/database.h"
#include "fbapi/transaction.h"

#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace tarnwick {

class ScriptTransaction;

class ScriptDatabase {
public:
    ScriptDatabase() = default;
    ~ScriptDatabase();
    ScriptDatabase(const ScriptDatabase&) = delete;
    ScriptDatabase& operator=(const ScriptDatabase&) = delete;

    std::string DatabaseName;
    std::string ClientLibName = "gds32.dll";
    int SQLDialect = 0;                 // 0: the database's own
    std::vector<std::string> Params;    // user_name=, password=, lc_ctype=, ...

    bool Connected() const { return db_.attached(); }
    void Open();                        // attaches with the settings above
    // Ends the transactions on it (rolled back) and detaches.
    void Close();
    // Runs "CREATE DATABASE 'name' <rest>" and stays attached to the new file.
    void CreateDatabase(const std::string& rest);
    void Drop();
    int DatabaseSQLDialect() const;     // the database's own dialect, 1 when not reported
    void SetConnectionDialect(int dialect);
    int ConnectionDialect() const;      // 0 when not connected

    fbapi::Database& Handle() { return db_; }

private:
    friend class ScriptTransaction;
    void EndTransactions();
    std::vector<ScriptTransaction*> transactions_;
    fbapi::Database db_;
};

class ScriptTransaction {
public:
    explicit ScriptTransaction(std::string params);
    ~ScriptTransaction();
    ScriptTransaction(const ScriptTransaction&) = delete;
    ScriptTransaction& operator=(const ScriptTransaction&) = delete;

    void SetDatabase(ScriptDatabase* db);   // rolls back an active transaction first
    ScriptDatabase* Database() const { return db_; }
    void SetParams(std::string params) { params_ = std::move(params); }
    const std::string& Params() const { return params_; }

    bool Active() const { return tr_ && tr_->active(); }
    void Start();
    void Commit();
    void Rollback();
    // Lets go of a transaction its ended connection can neither commit nor roll back.
    void Forget() { tr_.reset(); }
    void ExecuteImmediate(const std::string& sql);
    fbapi::Transaction& Handle();
    // Swaps the running transactions of two objects on one database: a
    // nested script (INPUT) works in its caller's transaction and hands it back.
    void ExchangeWith(ScriptTransaction& other) {
        std::swap(tr_, other.tr_);
        std::swap(params_, other.params_);
    }

private:
    friend class ScriptDatabase;
    std::string params_;
    ScriptDatabase* db_ = nullptr;
    std::optional<fbapi::Transaction> tr_;
};

}  // namespace tarnwick

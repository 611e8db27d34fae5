/*
 * Ties script transactions to the attachment they run on. A transaction registers with its
 * database in SetDatabase, and both sides keep plain pointers, so each destructor breaks the link
 * and either object may go first. A transaction starts on first use, through ExecuteImmediate or
 * Handle, and active ones are rolled back before the attachment is closed or dropped.
 */
#include "tarnwick/engine/engine_database.h"

#include "fbapi/error.h"

#include <algorithm>

namespace tarnwick {

ScriptDatabase::~ScriptDatabase() {
    // Walks a copy, because SetDatabase(nullptr) erases the transaction from transactions_ and
    // would invalidate a loop over the member itself.
    for (ScriptTransaction* t : std::vector<ScriptTransaction*>(transactions_)) t->SetDatabase(nullptr);
    try {
        Close();
    } catch (const fbapi::Error&) {
        // the attachment is released by fbapi's destructor whatever the server said
    }
}

void ScriptDatabase::Open() {
    fbapi::AttachParams p;
    p.clientLibrary = ClientLibName;
    p.database = DatabaseName;
    p.user.clear();   // only what the parameter list names
    p.sqlDialect = SQLDialect;
    p.applyLines(Params);
    db_ = fbapi::Database::attach(p);
}

// The transactions stay registered; only their fbapi objects go, so they can start again after the
// next Open.
void ScriptDatabase::EndTransactions() {
    for (ScriptTransaction* t : transactions_) {
        if (t->Active()) t->Rollback();
        t->tr_.reset();
    }
}

void ScriptDatabase::Close() {
    if (!db_.attached()) return;
    EndTransactions();
    db_.detach();
}

// Quotes in the name are doubled to keep it one SQL literal: /db/it's.fdb becomes '/db/it''s.fdb'.
// An SQLDialect of 0 creates the file in dialect 3.
void ScriptDatabase::CreateDatabase(const std::string& rest) {
    std::string name;
    for (char c : DatabaseName) {
        if (c == '\'') name.push_back('\'');
        name.push_back(c);
    }
    std::string sql = "CREATE DATABASE '" + name + "' " + rest;
    db_ = fbapi::Database::createBySql(ClientLibName, sql, SQLDialect > 0 ? SQLDialect : 3);
}

void ScriptDatabase::Drop() {
    if (!db_.attached()) return;
    EndTransactions();
    db_.drop();
}

int ScriptDatabase::DatabaseSQLDialect() const {
    int d = db_.info().sqlDialect;
    return d > 0 ? d : 1;
}

void ScriptDatabase::SetConnectionDialect(int dialect) { db_.setSqlDialect(dialect); }

int ScriptDatabase::ConnectionDialect() const { return db_.attached() ? db_.sqlDialect() : 0; }

ScriptTransaction::ScriptTransaction(std::string params) : params_(std::move(params)) {}

ScriptTransaction::~ScriptTransaction() {
    try {
        SetDatabase(nullptr);
    } catch (const fbapi::Error&) {
        // a failed rollback at destruction leaves the server to end the transaction
    }
}

void ScriptTransaction::SetDatabase(ScriptDatabase* db) {
    if (db == db_) return;
    if (db_) {
        std::erase(db_->transactions_, this);
        if (Active()) tr_->rollback();
    }
    tr_.reset();
    db_ = db;
    if (db_) db_->transactions_.push_back(this);
}

// Does nothing while a transaction is active, so callers need no check of their own. params_ is
// read here, so a SetParams takes effect at the next start.
void ScriptTransaction::Start() {
    if (Active()) return;
    if (!db_ || !db_->Connected()) throw fbapi::Error("Database not connected");
    tr_.reset();
    tr_.emplace(db_->Handle(), params_);
}

void ScriptTransaction::Commit() {
    if (Active()) tr_->commit();
}

void ScriptTransaction::Rollback() {
    if (Active()) tr_->rollback();
}

void ScriptTransaction::ExecuteImmediate(const std::string& sql) {
    Start();
    tr_->executeImmediate(sql);
}

fbapi::Transaction& ScriptTransaction::Handle() {
    Start();
    return *tr_;
}

}  // namespace tarnwick

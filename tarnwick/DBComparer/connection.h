#pragma once
// The comparer's own attachment to a database: opened from the caller's
// connection parameters with lc_ctype UTF8 (metadata is UNICODE_FSS), so
// the caller's connection is never disconnected, re-charset or committed.
// Reads run in one snapshot transaction that is rolled back, never committed.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fbapi/database.h"
#include "fbapi/statement.h"
#include "fbapi/transaction.h"
#include "tarnwick/DBComparer/options.h"

namespace tarnwick::dbc {

class TDBCConnection {
public:
    explicit TDBCConnection(fbapi::AttachParams params);
    ~TDBCConnection();

    void Connect();
    void Disconnect();
    bool Connected() const { return db_.attached(); }
    fbapi::Database& Database() { return db_; }
    fbapi::Transaction& ReadTransaction();
    // A writing transaction for executing statements (started when none is active).
    fbapi::Transaction& WriteTransaction();
    bool InTransaction() const { return wtr_ && wtr_->active(); }
    void Commit();
    void Rollback();
    // Attaches to another database or as another user (CONNECT of a script).
    void SetParams(const fbapi::AttachParams& params);
    // Runs CREATE DATABASE and stays attached to the new database.
    void CreateDatabase(const std::string& statement, int dialect);
    const fbapi::AttachParams& Params() const { return params_; }

    // The connection data (password never copied) and what the database reports.
    void CopyOptions(TConnectionOptions& conn, TIBServerOptions& ib) const;

    // Runs a select with ? parameters bound to texts; fn sees each row.
    void Query(const std::string& sql, const std::vector<std::string>& params,
               const std::function<void(const fbapi::Statement&)>& fn);
    // A prepared statement for repeated use in the read transaction.
    std::unique_ptr<fbapi::Statement> Prepare(const std::string& sql);

private:
    fbapi::AttachParams params_;
    fbapi::Database db_;
    std::unique_ptr<fbapi::Transaction> tr_;
    std::unique_ptr<fbapi::Transaction> wtr_;
};

// True when the text, trimmed and upper-cased, starts with SELECT.
bool IsSelectStatement(const std::string& text);

}  // namespace tarnwick::dbc

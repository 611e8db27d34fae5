/*
 * Holds one database attachment and two transactions on it, one for reading and one for writing,
 * each made on first use. Asking for either transaction attaches first if need be, so callers need
 * no explicit connect. Queries and prepared statements run in the reading transaction, which stays
 * open until disconnecting; the writing one can be committed or rolled back and then used again.
 * Disconnecting ends both before it detaches.
 */
#include "tarnwick/DBComparer/connection.h"

#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

TDBCConnection::TDBCConnection(fbapi::AttachParams params) : params_(std::move(params)) {
    // Replaces whatever character set the caller passed; SetParams does the same, so both ways in
    // give UTF8.
    params_.lcCtype = "UTF8";
}

TDBCConnection::~TDBCConnection() {
    try {
        Disconnect();
    } catch (const std::exception&) {
        // Detaching a broken attachment: nothing more can be done here.
    }
}

void TDBCConnection::Connect() {
    if (Connected()) return;
    db_ = fbapi::Database::attach(params_);
}

void TDBCConnection::Disconnect() {
    if (wtr_) {
        // Pending writes are kept, unlike those of the reading transaction: call Rollback first to
        // discard them.
        if (wtr_->active()) wtr_->commit();
        wtr_.reset();
    }
    if (tr_) {
        // What ON TRANSACTION START triggers wrote while the catalogue was read is undone.
        if (tr_->active()) tr_->rollback();
        tr_.reset();
    }
    if (db_.attached()) db_.detach();
}

fbapi::Transaction& TDBCConnection::ReadTransaction() {
    Connect();
    // Writable, as isql-fb -x reads: a database trigger on transaction start may write (an audit
    // log), which a read-only transaction refuses before the first query.
    if (!tr_) tr_ = std::make_unique<fbapi::Transaction>(db_, "write, concurrency, wait");
    return *tr_;
}

fbapi::Transaction& TDBCConnection::WriteTransaction() {
    Connect();
    // Commit and Rollback leave the object in place, so a later call starts it again instead of
    // making a new one.
    if (!wtr_) wtr_ = std::make_unique<fbapi::Transaction>(db_, "write, concurrency, nowait");
    else if (!wtr_->active()) wtr_->start();
    return *wtr_;
}

void TDBCConnection::Commit() {
    if (InTransaction()) wtr_->commit();
}

void TDBCConnection::Rollback() {
    if (InTransaction()) wtr_->rollback();
}

void TDBCConnection::SetParams(const fbapi::AttachParams& params) {
    // Must come before params_ changes, so that the next Connect attaches with the new values.
    Disconnect();
    params_ = params;
    params_.lcCtype = "UTF8";
}

void TDBCConnection::CreateDatabase(const std::string& statement, int dialect) {
    Disconnect();
    db_ = fbapi::Database::createBySql(params_.clientLibrary, statement, dialect);
}

void TDBCConnection::CopyOptions(TConnectionOptions& conn, TIBServerOptions& ib) const {
    conn.DatabaseName = params_.database;
    conn.UserName = params_.user;
    conn.RoleName = params_.role;
    conn.ClientLibrary = params_.clientLibrary;
    // Without an attachment only the four connection fields are filled and ib stays as it was.
    if (!db_.attached()) return;
    const fbapi::DatabaseInfo info = db_.info();
    TIBDatabaseOptions& d = ib.DatabaseOptions;
    d.ServerVersion = info.serverVersion;
    d.ODSMajor = info.odsMajor;
    d.ODSMinor = info.odsMinor;
    d.PageSize = info.pageSize;
    d.SweepInterval = info.sweepInterval;
    d.CachePages = info.buffers;
    d.ForcedWrites = info.forcedWrites ? 1 : 0;
    d.ReadOnly = info.readOnly;
    ib.SQLDialect = info.sqlDialect;
    ib.SQLServerVersion = VersionFromServerText(info.serverVersion);
}

void TDBCConnection::Query(const std::string& sql, const std::vector<std::string>& params,
                           const std::function<void(const fbapi::Statement&)>& fn) {
    fbapi::Transaction& tr = ReadTransaction();
    fbapi::Statement st(tr, sql, false);
    // Values are bound as text by position, from 0: params[0] goes to the first placeholder.
    for (std::size_t i = 0; i < params.size(); ++i) st.setText(static_cast<int>(i), params[i]);
    st.execute(tr);
    while (st.fetch()) fn(st);
}

std::unique_ptr<fbapi::Statement> TDBCConnection::Prepare(const std::string& sql) {
    fbapi::Transaction& tr = ReadTransaction();
    return std::make_unique<fbapi::Statement>(tr, sql, false);
}

// Tests only the leading text in any case: "select 1" passes, a query opening with WITH does not.
bool IsSelectStatement(const std::string& text) { return UpperCase(Trim(text)).rfind("SELECT", 0) == 0; }

}  // namespace tarnwick::dbc

#pragma once
// One attachment to a database. RAII: the attachment is detached when the
// last Database, Transaction or Statement that uses it is gone.
//
// Thread safety: each attachment has one lock; every client call on the
// attachment (and on its transactions and statements) takes it, and it is
// never held while the layer calls back into the caller. cancelOperation()
// deliberately does not take it, so another thread can stop a statement that
// holds the lock.
#include "fbapi/attach_params.h"
#include "fbapi/client.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace fbapi {

class Transaction;

struct DatabaseInfo {
    int sqlDialect = 0;
    int odsMajor = 0;
    int odsMinor = 0;
    int pageSize = 0;
    std::string serverVersion;  // e.g. "LI-V3.0.11.33703 Firebird 3.0"
    bool readOnly = false;
    bool forcedWrites = false;
    int buffers = 0;
    int sweepInterval = 0;
    std::string fileName;       // the database file as the server names it (isc_info_db_id)
    std::string siteName;       // the server's host name (isc_info_db_id)
};

namespace detail {
struct Attachment;  // shared state: api, handle, lock, dialect
}

class Database {
public:
    Database();  // not attached
    ~Database();
    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    static Database attach(const AttachParams& params);
    static Database create(const AttachParams& params);
    // Runs a whole "CREATE DATABASE '...' ..." statement (the server parses its
    // clauses) and leaves the new database attached.
    static Database createBySql(const std::string& clientLibrary, std::string_view createStatement, int sqlDialect);

    bool attached() const;
    void detach();  // raises on failure (e.g. open transactions)
    void drop();    // drops the file; the object is detached afterwards

    const ClientApi& api() const;
    isc_db_handle* handle() const;
    const AttachParams& params() const;  // as attached (password kept only in memory)

    // SQL dialect statements are prepared with: the database's own unless the
    // attach parameters named one.
    int sqlDialect() const;
    void setSqlDialect(int dialect);

    DatabaseInfo info() const;

    // Asks the server to stop the statement running on this attachment in
    // another thread (fb_cancel_operation, fb_cancel_raise); that statement
    // then raises an Error.
    void cancelOperation();

    // The per-attachment lock, for callers that use handle() with api() directly.
    std::unique_lock<std::recursive_mutex> lock() const;

    const std::shared_ptr<detail::Attachment>& attachment() const { return att_; }

private:
    explicit Database(std::shared_ptr<detail::Attachment> att);
    static Database open(const AttachParams& params, bool create);
    std::shared_ptr<detail::Attachment> att_;
};

}  // namespace fbapi

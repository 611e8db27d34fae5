#pragma once
// A transaction on one attachment, started from a parameter text. RAII: rolled
// back in the destructor when still active.
#include "fbapi/client.h"

#include <memory>
#include <string>
#include <string_view>

namespace fbapi {

class Database;
namespace detail {
struct Attachment;
}

// Builds a transaction parameter block from text: names separated by commas,
// semicolons, blanks or line breaks, each with or without the "isc_tpb_"
// prefix: read, write, read_committed, rec_version, no_rec_version,
// concurrency, consistency, wait, nowait, lock_timeout=N, autocommit,
// no_auto_undo, ignore_limbo, restart_requests, lock_read=TABLE,
// lock_write=TABLE (each followed optionally by shared, protected or
// exclusive). Empty text gives an empty block (server default: write
// concurrency wait). An unknown name raises fbapi::Error naming it.
std::string buildTpb(std::string_view text);

// The parameters the script engine and the desktop program start with.
inline constexpr const char* kReadCommittedParams = "read_committed, rec_version, nowait";

class Transaction {
public:
    Transaction(const Database& db, std::string_view params = {});  // starts it
    ~Transaction();
    Transaction(Transaction&&) noexcept;
    Transaction& operator=(Transaction&&) noexcept;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool active() const;
    void start();  // again, with the same parameters, after commit/rollback
    void commit();
    void rollback();
    void commitRetaining();
    void rollbackRetaining();

    // Immediate execution of a statement without parameters or results.
    void executeImmediate(std::string_view sql);

    isc_tr_handle* handle() const;
    const std::string& tpb() const { return tpb_; }
    const std::shared_ptr<detail::Attachment>& attachment() const { return att_; }

private:
    std::shared_ptr<detail::Attachment> att_;
    std::string tpb_;
    std::unique_ptr<isc_tr_handle> handle_;  // stable address for the client
};

}  // namespace fbapi

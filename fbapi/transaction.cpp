/*
 * Turns a parameter text into a transaction parameter block, then starts, uses and ends a
 * transaction on a shared attachment through the client library. The constructor builds the block
 * once; start sends it and can run again after commit or rollback has zeroed the handle. The
 * commit and rollback methods go through endCall, which tests the handle, locks the attachment's
 * mutex and checks the status. Direct client calls here run under that mutex, so threads sharing
 * an attachment take turns.
 */
#include "fbapi/transaction.h"

#include "fbapi/attachment.h"
#include "fbapi/database.h"
#include "fbapi/error.h"
#include "fbapi/statement.h"
#include "fbapi/text_util.h"

#include <map>

namespace fbapi {

namespace {

// The client's transaction existence block for isc_start_multiple.
struct Teb {
    // The client receives this block through an untyped pointer, so the order and types of the
    // fields must stay as they are.
    isc_db_handle* database;
    int tpbLength;
    const char* tpb;
};

const std::map<std::string, char>& simpleItems() {
    static const std::map<std::string, char> items = {
        {"consistency", isc_tpb_consistency},
        {"concurrency", isc_tpb_concurrency},
        {"shared", isc_tpb_shared},
        {"protected", isc_tpb_protected},
        {"exclusive", isc_tpb_exclusive},
        {"wait", isc_tpb_wait},
        {"nowait", isc_tpb_nowait},
        {"read", isc_tpb_read},
        {"write", isc_tpb_write},
        {"ignore_limbo", isc_tpb_ignore_limbo},
        {"read_committed", isc_tpb_read_committed},
        {"autocommit", isc_tpb_autocommit},
        {"rec_version", isc_tpb_rec_version},
        {"no_rec_version", isc_tpb_no_rec_version},
        {"restart_requests", isc_tpb_restart_requests},
        {"no_auto_undo", isc_tpb_no_auto_undo},
    };
    return items;
}

}  // namespace

std::string buildTpb(std::string_view text) {
    std::string tpb;
    std::size_t pos = 0;
    // These same characters end a value, so a table name given to lock_read or lock_write cannot
    // contain a blank or a comma.
    auto isSeparator = [](char c) { return c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (pos < text.size()) {
        while (pos < text.size() && isSeparator(text[pos])) ++pos;
        std::size_t end = pos;
        // "lock_timeout = 5" may carry blanks around "=".
        while (end < text.size() && !isSeparator(text[end])) ++end;
        std::string_view word = text.substr(pos, end - pos);
        if (word.empty()) break;
        // A word without "=" or ending in it may have its value further on. For "lock_timeout = 5"
        // the scan stops after "lock_timeout", finds "=" past the blank and stretches the word to
        // take in "5". A word such as "wait" before "nowait" finds no "=" and stays as it is.
        if (word.find('=') == std::string_view::npos || word.back() == '=') {
            std::size_t look = end;
            while (look < text.size() && (text[look] == ' ' || text[look] == '\t')) ++look;
            if (look < text.size() && (text[look] == '=' || word.back() == '=')) {
                if (text[look] == '=') ++look;
                while (look < text.size() && (text[look] == ' ' || text[look] == '\t')) ++look;
                std::size_t valueEnd = look;
                while (valueEnd < text.size() && !isSeparator(text[valueEnd])) ++valueEnd;
                end = valueEnd;
                word = text.substr(pos, end - pos);
            }
        }
        pos = end;

        std::string name;
        std::string value;
        const auto eq = word.find('=');
        name = lower(trim(word.substr(0, eq)));
        if (eq != std::string_view::npos) value = std::string(trim(word.substr(eq + 1)));
        if (name.rfind("isc_tpb_", 0) == 0) name.erase(0, 8);
        // The version byte goes in with the first item, so text of separators alone still gives an
        // empty block. "read_committed, nowait" gives three bytes: the version and two items.
        if (tpb.empty()) tpb += static_cast<char>(isc_tpb_version3);

        if (name == "lock_timeout") {
            auto n = parseInt(value);
            if (!n || *n < 0) throw Error("Invalid lock_timeout value \"" + value + "\" in transaction parameters");
            tpb += static_cast<char>(isc_tpb_lock_timeout);
            tpb += static_cast<char>(4);
            // The number is written low byte first, whatever the machine's byte order: 300 becomes
            // 2C 01 00 00 after the length byte 4.
            for (int i = 0; i < 4; ++i) tpb += static_cast<char>((static_cast<std::uint64_t>(*n) >> (8 * i)) & 0xFF);
        } else if (name == "lock_read" || name == "lock_write") {
            // The length is stored in a single byte, hence the limit of 255. The name keeps the
            // case it was written in; only the parameter's own name is lowered.
            if (value.empty() || value.size() > 255)
                throw Error("Transaction parameter \"" + name + "\" needs a table name");
            tpb += static_cast<char>(name == "lock_read" ? isc_tpb_lock_read : isc_tpb_lock_write);
            tpb += static_cast<char>(value.size());
            tpb += value;
        } else {
            auto it = simpleItems().find(name);
            if (it == simpleItems().end() || !value.empty())
                throw Error("Unknown transaction parameter \"" + std::string(word) + "\"");
            tpb += it->second;
        }
    }
    return tpb;
}

// Should start raise, the destructor does not run, but the members already built are released as
// usual.
Transaction::Transaction(const Database& db, std::string_view params)
    : att_(db.attachment()), tpb_(buildTpb(params)), handle_(std::make_unique<isc_tr_handle>(0)) {
    if (!att_) throw Error("The database is not attached");
    start();
}

Transaction::~Transaction() {
    // After a move handle_ is null, and after commit or rollback the handle is 0; in both cases
    // there is nothing to roll back.
    if (handle_ && *handle_ && att_) {
        std::lock_guard lock(att_->mutex);
        ISC_STATUS_ARRAY status;
        // A destructor cannot raise; a failed rollback leaves the work to the server.
        if (att_->api->isc_rollback_transaction(status, handle_.get())) *handle_ = 0;
    }
}

// The source is left with null pointers, so its active() is false and its destructor does nothing.
Transaction::Transaction(Transaction&&) noexcept = default;
Transaction& Transaction::operator=(Transaction&& other) noexcept {
    if (this != &other) {
        // old takes over the present transaction and, at the end of this block, rolls it back if
        // it is still active. Without it the handle would be overwritten and that transaction left
        // open.
        Transaction old(std::move(*this));
        att_ = std::move(other.att_);
        tpb_ = std::move(other.tpb_);
        handle_ = std::move(other.handle_);
    }
    return *this;
}

bool Transaction::active() const { return handle_ && *handle_ != 0; }

void Transaction::start() {
    if (active()) throw Error("The transaction is already active");
    std::lock_guard lock(att_->mutex);
    att_->requireAttached();
    // The block points into att_ and tpb_ instead of copying them; it is needed just for the
    // duration of the call.
    Teb teb{&att_->handle, static_cast<int>(tpb_.size()), tpb_.empty() ? nullptr : tpb_.data()};
    ISC_STATUS_ARRAY status;
    att_->api->isc_start_multiple(status, handle_.get(), 1, &teb);
    check(*att_->api, status);
}

namespace {

template <typename Call>
void endCall(detail::Attachment& att, isc_tr_handle* handle, Call call) {
    // A zero handle is refused before the client is called, so a second commit in a row raises an
    // Error here.
    if (!*handle) throw Error("The transaction is not active");
    std::lock_guard lock(att.mutex);
    ISC_STATUS_ARRAY status;
    call(status, handle);
    check(*att.api, status);
}

}  // namespace

void Transaction::commit() {
    endCall(*att_, handle_.get(), [&](ISC_STATUS* s, isc_tr_handle* h) { att_->api->isc_commit_transaction(s, h); });
}

void Transaction::rollback() {
    endCall(*att_, handle_.get(), [&](ISC_STATUS* s, isc_tr_handle* h) { att_->api->isc_rollback_transaction(s, h); });
}

// The retaining calls leave the handle set: the transaction stays active and start must not
// follow.
void Transaction::commitRetaining() {
    endCall(*att_, handle_.get(), [&](ISC_STATUS* s, isc_tr_handle* h) { att_->api->isc_commit_retaining(s, h); });
}

void Transaction::rollbackRetaining() {
    endCall(*att_, handle_.get(), [&](ISC_STATUS* s, isc_tr_handle* h) { att_->api->isc_rollback_retaining(s, h); });
}

namespace {
// Firebird 3's client reads an immediate statement's words before the server does (to find
// CREATE DATABASE) and knows no q'...' literal: one holding a quote fails there as "Missing close
// quote". Such a text goes through prepare and execute, as isql runs it.
bool MayHoldQLiteral(std::string_view sql) {
    // Stopping one short of the end keeps sql[i + 1] in range, and an empty text skips the loop. A
    // plain literal ending in q, such as 'faq', matches too; that merely sends the statement
    // through prepare and execute.
    for (std::size_t i = 0; i + 1 < sql.size(); ++i)
        if ((sql[i] == 'q' || sql[i] == 'Q') && sql[i + 1] == '\'') return true;
    return false;
}
}  // namespace

void Transaction::executeImmediate(std::string_view sql) {
    if (!active()) throw Error("The transaction is not active");
    if (MayHoldQLiteral(sql)) {
        Statement statement(*this, sql, false);
        statement.execute(*this);
        return;
    }
    std::lock_guard lock(att_->mutex);
    att_->requireAttached();
    ISC_STATUS_ARRAY status;
    // Length 0 with a terminated copy: statements longer than 64 KB pass too.
    const std::string text(sql);
    att_->api->isc_dsql_execute_immediate(status, &att_->handle, handle_.get(), 0, text.c_str(),
                                          static_cast<unsigned short>(att_->dialect), nullptr);
    check(*att_->api, status);
}

// The handle lives on the heap, so this address stays the same when the Transaction is moved.
isc_tr_handle* Transaction::handle() const { return handle_.get(); }

}  // namespace fbapi

/*
 * Opens, queries and ends database attachments through the client's function table. attach(),
 * create() and createBySql() each fill a new detail::Attachment with table, handle and dialect,
 * and wrap it in a Database only once the client has reported success. The handle lives in that
 * shared object, so a detach() or drop() is seen by everything else that holds it. Client failures
 * become an Error through check(). info() and ownDialect() decode the same reply format: an item
 * byte, a two-byte length, then the value.
 */
#include "fbapi/database.h"

#include "fbapi/attachment.h"
#include "fbapi/error.h"

namespace fbapi {

namespace detail {

Attachment::Attachment() { registerAttachment(this); }

Attachment::~Attachment() {
    // Comes first: cancelRunningOperations() holds the registry's lock while it visits
    // attachments, so once this returns it can no longer reach this one.
    unregisterAttachment(this);
    if (handle && api) {
        ISC_STATUS_ARRAY status;
        // A destructor cannot raise; the server rolls back what is left open.
        api->isc_detach_database(status, &handle);
    }
}

void Attachment::requireAttached() const {
    if (!handle) throw Error("The database is not attached");
}

}  // namespace detail

namespace {

int ownDialect(const ClientApi& api, isc_db_handle* handle) {
    const char items[] = {isc_info_db_sql_dialect, isc_info_end};
    char buffer[32] = {};
    ISC_STATUS_ARRAY status;
    api.isc_database_info(status, handle, sizeof items, items, sizeof buffer, buffer);
    check(api, status);
    // A reply without the item is taken as dialect 1. A reply of item, 1, 0, 3 has length 1 and
    // gives dialect 3.
    if (buffer[0] != isc_info_db_sql_dialect) return 1;
    const short len = static_cast<short>(api.isc_vax_integer(buffer + 1, 2));
    return static_cast<int>(api.isc_vax_integer(buffer + 3, len));
}

}  // namespace

Database::Database() = default;
Database::~Database() = default;
Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&&) noexcept = default;
Database::Database(std::shared_ptr<detail::Attachment> att) : att_(std::move(att)) {}

Database Database::open(const AttachParams& params, bool create) {
    auto att = std::make_shared<detail::Attachment>();
    att->api = &clientApi(params.clientLibrary);
    att->params = params;
    const std::string dpb = buildDpb(params, create);
    const auto& api = *att->api;
    ISC_STATUS_ARRAY status;
    if (create)
        api.isc_create_database(status, static_cast<short>(params.database.size()), params.database.c_str(),
                                &att->handle, static_cast<short>(dpb.size()), dpb.data(), 0);
    else
        api.isc_attach_database(status, static_cast<short>(params.database.size()), params.database.c_str(),
                                &att->handle, static_cast<short>(dpb.size()), dpb.data());
    // If this throws, the handle is still null and the Attachment's destructor has nothing to
    // detach. If ownDialect() below throws, the destructor detaches the open database.
    check(api, status);
    att->dialect = params.sqlDialect ? params.sqlDialect : ownDialect(api, &att->handle);
    return Database(std::move(att));
}

Database Database::attach(const AttachParams& params) { return open(params, false); }
Database Database::create(const AttachParams& params) { return open(params, true); }

Database Database::createBySql(const std::string& clientLibrary, std::string_view createStatement, int sqlDialect) {
    auto att = std::make_shared<detail::Attachment>();
    att->api = &clientApi(clientLibrary);
    att->params.clientLibrary = clientLibrary;
    const auto& api = *att->api;
    // The statement starts with both handles null, as there is no database or transaction yet; the
    // client sets the database handle when it has created one.
    isc_tr_handle tr = 0;
    ISC_STATUS_ARRAY status;
    const std::string text(createStatement);
    api.isc_dsql_execute_immediate(status, &att->handle, &tr, 0, text.c_str(), static_cast<unsigned short>(sqlDialect),
                                   nullptr);
    check(api, status);
    att->dialect = sqlDialect ? sqlDialect : ownDialect(api, &att->handle);
    return Database(std::move(att));
}

bool Database::attached() const { return att_ && att_->handle; }

// Does nothing when already detached. The client clears the handle only on success, so after a
// failure the database is still attached and detach() can be tried again. att_ is kept, so api()
// and params() still work afterwards.
void Database::detach() {
    if (!attached()) return;
    std::lock_guard lock(att_->mutex);
    ISC_STATUS_ARRAY status;
    att_->api->isc_detach_database(status, &att_->handle);
    check(*att_->api, status);
}

void Database::drop() {
    if (!att_) throw Error("The database is not attached");
    std::lock_guard lock(att_->mutex);
    // Checked under the lock, so a detach() on another thread cannot clear the handle between the
    // check and the drop.
    att_->requireAttached();
    ISC_STATUS_ARRAY status;
    att_->api->isc_drop_database(status, &att_->handle);
    check(*att_->api, status);
    att_->handle = 0;
}

const ClientApi& Database::api() const {
    if (!att_) throw Error("The database is not attached");
    return *att_->api;
}

// Points into the shared Attachment, so it is valid only while something holds that, and the
// handle behind it is null after detach(). Hold lock() while using it.
isc_db_handle* Database::handle() const {
    if (!att_) throw Error("The database is not attached");
    return &att_->handle;
}

const AttachParams& Database::params() const {
    if (!att_) throw Error("The database is not attached");
    return att_->params;
}

int Database::sqlDialect() const { return att_ ? att_->dialect : 3; }

// Changes only the stored value, for everything that shares the attachment, without a client call.
// 0 is refused here, though in the attach parameters it selects the database's own dialect.
void Database::setSqlDialect(int dialect) {
    if (!att_) throw Error("The database is not attached");
    if (dialect != 1 && dialect != 2 && dialect != 3) throw Error("Invalid SQL dialect " + std::to_string(dialect));
    att_->dialect = dialect;
}

DatabaseInfo Database::info() const {
    if (!attached()) throw Error("The database is not attached");
    const char items[] = {isc_info_db_sql_dialect, isc_info_ods_version,   isc_info_ods_minor_version,
                          isc_info_page_size,      isc_info_firebird_version, isc_info_db_read_only,
                          isc_info_forced_writes,  isc_info_num_buffers,   isc_info_sweep_interval,
                          isc_info_db_id,          isc_info_end};
    char buffer[1024] = {};
    const auto& api = *att_->api;
    {
        std::lock_guard lock(att_->mutex);
        ISC_STATUS_ARRAY status;
        api.isc_database_info(status, &att_->handle, sizeof items, items, sizeof buffer, buffer);
        check(api, status);
    }
    DatabaseInfo info;
    info.sqlDialect = 1;
    const char* p = buffer;
    const char* end = buffer + sizeof buffer;
    // Each round needs the three header bytes inside the buffer. A page size of 8192 arrives as
    // item, 4, 0, 0, 32, 0, 0: len is 4, number() gives 8192 and p moves on by 7.
    while (p + 3 <= end && *p != isc_info_end) {
        const char item = *p;
        const short len = static_cast<short>(api.isc_vax_integer(p + 1, 2));
        const char* data = p + 3;
        if (data + len > end) break;
        auto number = [&] { return static_cast<int>(api.isc_vax_integer(data, len)); };
        switch (item) {
            case isc_info_db_sql_dialect: info.sqlDialect = number(); break;
            case isc_info_ods_version: info.odsMajor = number(); break;
            case isc_info_ods_minor_version: info.odsMinor = number(); break;
            case isc_info_page_size: info.pageSize = number(); break;
            case isc_info_db_read_only: info.readOnly = number() != 0; break;
            case isc_info_forced_writes: info.forcedWrites = number() != 0; break;
            case isc_info_num_buffers: info.buffers = number(); break;
            case isc_info_sweep_interval: info.sweepInterval = number(); break;
            case isc_info_firebird_version: {
                // count, then (length, text) pairs: the first is the version string.
                if (len >= 2) {
                    // With a 29-byte version text, data[1] is 29 and len must be at least 31; a
                    // text that does not fit leaves serverVersion empty.
                    const int textLen = static_cast<unsigned char>(data[1]);
                    if (2 + textLen <= len) info.serverVersion.assign(data + 2, textLen);
                }
                break;
            }
            case isc_info_db_id: {
                // count, then (length, text) pairs: the file name, then the site name.
                const int count = len >= 1 ? static_cast<unsigned char>(data[0]) : 0;
                int at = 1;
                // A 6-byte file name and a 4-byte site name make len 13: at goes from 1 to 8 to
                // 13, and each text ends within len. Pairs after the second are ignored.
                for (int i = 0; i < count && i < 2 && at < len; ++i) {
                    const int textLen = static_cast<unsigned char>(data[at]);
                    if (at + 1 + textLen > len) break;
                    (i == 0 ? info.fileName : info.siteName).assign(data + at + 1, textLen);
                    at += 1 + textLen;
                }
                break;
            }
            default: break;
        }
        p = data + len;
    }
    return info;
}

void Database::cancelOperation() {
    if (!attached()) throw Error("The database is not attached");
    // No lock: the statement to stop holds it.
    ISC_STATUS_ARRAY status;
    att_->api->fb_cancel_operation(status, &att_->handle, fb_cancel_raise);
    check(*att_->api, status);
}

// The mutex is recursive, so a thread holding this lock can still call methods such as info() that
// take it themselves.
std::unique_lock<std::recursive_mutex> Database::lock() const {
    if (!att_) throw Error("The database is not attached");
    return std::unique_lock(att_->mutex);
}

}  // namespace fbapi

/*
 * Runs services manager actions over one attached handle. Each action is built as a byte string,
 * handed over by start() and then read to its end by drain(), which also waits until the engine
 * reports the service as no longer running, so that the next action finds the handle free. users()
 * starts an action too but collects and parses a binary answer itself, and serverVersion() is a
 * plain query with no action. The handle and the client's function table live in Impl and are used
 * by all of them, so calls on one object have to follow one another.
 */
#include "fbapi/service.h"

#include "fbapi/error.h"

#include <chrono>
#include <limits>
#include <thread>

namespace fbapi {

namespace {

// A service request: items with 2-byte lengths and 4-byte numbers.
class Request {
public:
    // The action code must be the first byte; the items follow in the order they are added, and
    // some of them refer to the item before.
    explicit Request(char action) { data_ += action; }
    Request& text(char item, const std::string& value) {
        // The length field has two bytes, so 65535 is the longest value it can express.
        if (value.size() > 65535) throw Error("Service parameter too long");
        data_ += item;
        // Low byte first: a length of 300 is written as 44, 1 (44 + 1 * 256).
        data_ += static_cast<char>(value.size() & 0xFF);
        data_ += static_cast<char>((value.size() >> 8) & 0xFF);
        data_ += value;
        return *this;
    }
    Request& number(char item, std::uint32_t value) {
        data_ += item;
        // Also low byte first, independent of the machine's byte order: 1000 is written as 232, 3,
        // 0, 0.
        for (int i = 0; i < 4; ++i) data_ += static_cast<char>((value >> (8 * i)) & 0xFF);
        return *this;
    }
    Request& byte(char item, char value) {
        data_ += item;
        data_ += value;
        return *this;
    }
    Request& flag(char item) {
        data_ += item;
        return *this;
    }
    const std::string& data() const { return data_; }

private:
    std::string data_;
};

// Accepts 0 to 2147483647 and raises on anything else, naming the value through "what". Checking
// before the cast keeps a negative number from turning into a huge unsigned one.
std::uint32_t checkedLength(std::int64_t v, const char* what) {
    if (v < 0 || v > std::numeric_limits<std::int32_t>::max())
        throw Error(std::string("Invalid ") + what + " " + std::to_string(v));
    return static_cast<std::uint32_t>(v);
}

}  // namespace

// Owns the service handle. The api pointer has to be set before the handle is, because the
// destructor detaches through it.
struct ServiceManager::Impl {
    const ClientApi* api = nullptr;
    isc_svc_handle handle = 0;
    std::string securityDatabase;

    ~Impl() {
        // The handle is still 0 when attaching never succeeded, and then there is nothing to
        // detach.
        if (handle) {
            ISC_STATUS_ARRAY status;
            api->isc_service_detach(status, &handle);  // a destructor cannot raise
        }
    }

    void start(const Request& r) {
        // The engine marks an action finished a moment before it lets the
        // handle take the next one: a "busy" answer is retried for a while.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            ISC_STATUS_ARRAY status;
            api->isc_service_start(status, &handle, nullptr, static_cast<unsigned short>(r.data().size()),
                                   r.data().data());
            // Only the "in use" error is retried, every 10 ms. Any other error, or a handle still
            // busy after 30 seconds, falls through to check() and is raised.
            if (status[0] == 1 && status[1] == isc_svc_in_use && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            check(*api, status);
            return;
        }
    }

    // Reads the service's output a line at a time until it ends; the service
    // reports its own failure through the status of these calls.
    void drain(const OutputLine& output) {
        const char items[] = {isc_info_svc_line};
        std::string buffer(32768, '\0');
        for (;;) {
            ISC_STATUS_ARRAY status;
            api->isc_service_query(status, &handle, nullptr, 0, nullptr, sizeof items, items,
                                   static_cast<unsigned short>(buffer.size()), buffer.data());
            check(*api, status);
            // An answer is the item code, a two-byte length and then the text, which is why the
            // line itself starts at offset 3.
            if (buffer[0] != isc_info_svc_line) throw Error("Unexpected answer of the services manager");
            const auto len = static_cast<std::size_t>(api->isc_vax_integer(buffer.data() + 1, 2));
            // A line of length 0 marks the end of the output.
            if (len == 0) break;
            // With an empty callback the lines are read and dropped; they still have to be read
            // for the loop to reach the end.
            if (output) output(buffer.substr(3, len));
        }
        waitFinished();
    }

    // The output can end before the service does; the next request would find it busy.
    void waitFinished() {
        const char items[] = {isc_info_svc_running};
        for (;;) {
            char buffer[16] = {};
            ISC_STATUS_ARRAY status;
            api->isc_service_query(status, &handle, nullptr, 0, nullptr, sizeof items, items, sizeof buffer, buffer);
            check(*api, status);
            // A running value of 0 means the service is over; an answer with another item ends the
            // wait as well.
            if (buffer[0] != isc_info_svc_running || api->isc_vax_integer(buffer + 1, 4) == 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

// Builds the attach block and connects. If this throws, Impl is destroyed with the half-built
// object, and its destructor copes with a handle that was never set.
ServiceManager::ServiceManager(const ServiceParams& params) : d_(std::make_unique<Impl>()) {
    d_->api = &clientApi(params.clientLibrary);
    d_->securityDatabase = params.securityDatabase;
    std::string spb;
    spb += static_cast<char>(isc_spb_version);
    spb += static_cast<char>(isc_spb_current_version);
    // Our strings are UTF-8 whatever the process locale says.
    spb += static_cast<char>(isc_spb_utf8_filename);
    // The item carries no value, so its length byte is 0.
    spb += static_cast<char>(0);
    // Items of the attach block have a one-byte length, unlike the two-byte ones of Request, hence
    // the limit of 255.
    auto add = [&](char item, const std::string& v) {
        // Empty values are left out altogether instead of being sent with length 0.
        if (v.empty()) return;
        if (v.size() > 255) throw Error("Service parameter too long");
        spb += item;
        spb += static_cast<char>(v.size());
        spb += v;
    };
    add(isc_spb_user_name, params.user);
    add(isc_spb_password, params.password);
    add(isc_spb_sql_role_name, params.role);
    // An empty server gives "service_mgr" for the local engine; "host/3050" gives
    // "host/3050:service_mgr".
    const std::string name = params.server.empty() ? "service_mgr" : params.server + ":service_mgr";
    ISC_STATUS_ARRAY status;
    d_->api->isc_service_attach(status, static_cast<unsigned short>(name.size()), name.c_str(), &d_->handle,
                                static_cast<unsigned short>(spb.size()), spb.data());
    check(*d_->api, status);
}

// These are defined here because destroying or moving the pointer's target needs the complete
// Impl. A moved-from object holds no Impl and can just be destroyed or assigned to.
ServiceManager::~ServiceManager() = default;
ServiceManager::ServiceManager(ServiceManager&&) noexcept = default;
ServiceManager& ServiceManager::operator=(ServiceManager&&) noexcept = default;

// Checks its arguments while the request is being built, so a bad file list raises before the
// server has been asked for anything.
void ServiceManager::backup(const std::string& database, const std::vector<BackupFile>& files,
                            const BackupOptions& o, const OutputLine& output) {
    if (files.empty()) throw Error("No backup file given");
    Request r(isc_action_svc_backup);
    r.text(isc_spb_dbname, database);
    for (std::size_t i = 0; i < files.size(); ++i) {
        r.text(isc_spb_bkp_file, files[i].path);
        // The length follows its file's path and belongs to it by that order. With two files the
        // first must have one and the second sends none, even if its length is set, since the last
        // file takes the rest.
        if (i + 1 < files.size()) {
            if (files[i].length <= 0) throw Error("Backup file \"" + files[i].path + "\" needs a length: more files follow");
            // The number has four bytes and is held to the signed range, so a part can be at most
            // 2147483647 bytes long.
            r.number(isc_spb_bkp_length, checkedLength(files[i].length, "backup file length"));
        }
    }
    std::uint32_t options = 0;
    if (o.ignoreChecksums) options |= isc_spb_bkp_ignore_checksums;
    if (o.ignoreLimbo) options |= isc_spb_bkp_ignore_limbo;
    if (o.metadataOnly) options |= isc_spb_bkp_metadata_only;
    if (o.noGarbageCollect) options |= isc_spb_bkp_no_garbage_collect;
    if (o.oldDescriptions) options |= isc_spb_bkp_old_descriptions;
    if (o.nonTransportable) options |= isc_spb_bkp_non_transportable;
    if (o.convertExternalTables) options |= isc_spb_bkp_convert;
    r.number(isc_spb_options, options);
    // Without a callback nobody would see the progress lines, so they are not requested; drain()
    // still waits for the end and reports errors.
    if (output) r.flag(isc_spb_verbose);
    d_->start(r);
    d_->drain(output);
}

// Mirrors backup(): several backup files are read in the order given, and each database file but
// the last needs a length, here in pages.
void ServiceManager::restore(const std::vector<std::string>& backupFiles, const std::vector<RestoreFile>& databaseFiles,
                             const RestoreOptions& o, const OutputLine& output) {
    if (backupFiles.empty()) throw Error("No backup file given");
    if (databaseFiles.empty()) throw Error("No database file given");
    Request r(isc_action_svc_restore);
    for (const auto& f : backupFiles) r.text(isc_spb_bkp_file, f);
    for (std::size_t i = 0; i < databaseFiles.size(); ++i) {
        r.text(isc_spb_dbname, databaseFiles[i].path);
        if (i + 1 < databaseFiles.size()) {
            if (databaseFiles[i].pages <= 0)
                throw Error("Database file \"" + databaseFiles[i].path + "\" needs a length: more files follow");
            r.number(isc_spb_res_length, checkedLength(databaseFiles[i].pages, "database file length"));
        }
    }
    // Zero or a negative value sends no item at all and leaves the choice to the server.
    if (o.pageSize > 0) r.number(isc_spb_res_page_size, checkedLength(o.pageSize, "page size"));
    if (o.buffers > 0) r.number(isc_spb_res_buffers, checkedLength(o.buffers, "page buffers"));
    // Sent just for read-only; otherwise the request says nothing about the access mode.
    if (o.readOnly) r.byte(isc_spb_res_access_mode, isc_spb_res_am_readonly);
    // Exactly one of replace and create is set, and the other bits are added to it.
    std::uint32_t options = o.replace ? isc_spb_res_replace : isc_spb_res_create;
    if (o.deactivateIndexes) options |= isc_spb_res_deactivate_idx;
    if (o.noShadow) options |= isc_spb_res_no_shadow;
    if (o.noValidity) options |= isc_spb_res_no_validity;
    if (o.oneAtATime) options |= isc_spb_res_one_at_a_time;
    if (o.useAllSpace) options |= isc_spb_res_use_all_space;
    if (o.metadataOnly) options |= isc_spb_res_metadata_only;
    r.number(isc_spb_options, options);
    if (output) r.flag(isc_spb_verbose);
    d_->start(r);
    d_->drain(output);
}

namespace {

// Common start of the property changes: the action code and the database it applies to. Each
// caller adds its own items.
Request properties(const std::string& database) {
    Request r(isc_action_svc_properties);
    r.text(isc_spb_dbname, database);
    return r;
}

}  // namespace

// Sends two separate choices: the state the database ends up in, and how the connections that
// still exist are dealt with during the wait.
void ServiceManager::shutdown(const std::string& database, ShutdownMode mode, int waitSeconds, ShutdownState state) {
    Request r = properties(database);
    const char stateCode = state == ShutdownState::Multi    ? isc_spb_prp_sm_multi
                           : state == ShutdownState::Single ? isc_spb_prp_sm_single
                                                            : isc_spb_prp_sm_full;
    r.byte(isc_spb_prp_shutdown_mode, stateCode);
    const char modeItem = mode == ShutdownMode::Forced             ? isc_spb_prp_force_shutdown
                          : mode == ShutdownMode::DenyTransactions ? isc_spb_prp_transactions_shutdown
                                                                   : isc_spb_prp_attachments_shutdown;
    // The item itself names the mode and its number is the wait in seconds. Zero is accepted, a
    // negative wait raises before anything is started.
    r.number(modeItem, checkedLength(waitSeconds, "wait"));
    d_->start(r);
    // The empty callback discards output; the call is needed to learn of a failure and to leave
    // the handle free.
    d_->drain({});
}

void ServiceManager::bringOnline(const std::string& database) {
    Request r = properties(database);
    r.byte(isc_spb_prp_online_mode, isc_spb_prp_sm_normal);
    d_->start(r);
    d_->drain({});
}

// The temporary request lives until the end of the full expression, so the reference that number()
// returns is valid while start() uses it. An interval of 0 passes the check and turns automatic
// sweeps off.
void ServiceManager::setSweepInterval(const std::string& database, int transactions) {
    d_->start(properties(database).number(isc_spb_prp_sweep_interval, checkedLength(transactions, "sweep interval")));
    d_->drain({});
}

// "On" selects synchronous writes, "off" leaves it to the operating system when pages reach the
// disk.
void ServiceManager::setForcedWrites(const std::string& database, bool on) {
    d_->start(properties(database).byte(isc_spb_prp_write_mode, on ? isc_spb_prp_wm_sync : isc_spb_prp_wm_async));
    d_->drain({});
}

void ServiceManager::setReadOnly(const std::string& database, bool on) {
    d_->start(properties(database).byte(isc_spb_prp_access_mode, on ? isc_spb_prp_am_readonly : isc_spb_prp_am_readwrite));
    d_->drain({});
}

void ServiceManager::setPageBuffers(const std::string& database, int buffers) {
    d_->start(properties(database).number(isc_spb_prp_page_buffers, checkedLength(buffers, "page buffers")));
    d_->drain({});
}

// Just 1 and 3 are accepted, so the plain cast below needs no range check; 2 raises here without a
// call to the server.
void ServiceManager::setSqlDialect(const std::string& database, int dialect) {
    if (dialect != 1 && dialect != 3) throw Error("Invalid SQL dialect " + std::to_string(dialect));
    d_->start(properties(database).number(isc_spb_prp_set_sql_dialect, static_cast<std::uint32_t>(dialect)));
    d_->drain({});
}

// Works in two stages, first collecting the raw answer and then parsing it, because a part can end
// in the middle of a user's record.
std::vector<UserInfo> ServiceManager::users() {
    Request r(isc_action_svc_display_user);
    // Without a configured database the item is left out and the server uses its own.
    if (!d_->securityDatabase.empty()) r.text(isc_spb_dbname, d_->securityDatabase);
    d_->start(r);
    const ClientApi& api = *d_->api;
    const char items[] = {isc_info_svc_get_users};
    std::string payload;
    std::string buffer(32768, '\0');
    // The list may come in several parts; an empty part ends it.
    for (;;) {
        ISC_STATUS_ARRAY status;
        api.isc_service_query(status, &d_->handle, nullptr, 0, nullptr, sizeof items, items,
                              static_cast<unsigned short>(buffer.size()), buffer.data());
        check(api, status);
        if (buffer[0] != isc_info_svc_get_users) throw Error("Unexpected answer of the services manager");
        const auto len = static_cast<std::size_t>(api.isc_vax_integer(buffer.data() + 1, 2));
        if (len == 0) break;
        // Skips the item code and the two length bytes, so the payload is one unbroken run of
        // records.
        payload.append(buffer, 3, len);
    }
    // Done before parsing, so a malformed list that raises below does not leave the service
    // unfinished on the handle.
    d_->waitFinished();
    std::vector<UserInfo> users;
    std::size_t p = 0;
    // Reads a two-byte length and that many bytes, checking each against the payload's end first.
    // A five-letter name moves p by 2 + 5 = 7.
    auto text = [&](std::string& out) {
        if (p + 2 > payload.size()) throw Error("Truncated user list from the services manager");
        const auto n = static_cast<std::size_t>(api.isc_vax_integer(payload.data() + p, 2));
        if (p + 2 + n > payload.size()) throw Error("Truncated user list from the services manager");
        out.assign(payload, p + 2, n);
        p += 2 + n;
    };
    auto number = [&]() {
        if (p + 4 > payload.size()) throw Error("Truncated user list from the services manager");
        const auto v = static_cast<int>(api.isc_vax_integer(payload.data() + p, 4));
        p += 4;
        return v;
    };
    // The item code tells how its value is laid out: text items carry a length, numbers always
    // have four bytes.
    while (p < payload.size()) {
        const char item = payload[p++];
        switch (item) {
            // A user name opens a new entry, and the items after it fill that entry until the next
            // name.
            case isc_spb_sec_username: users.emplace_back(); text(users.back().name); break;
            // A field arriving before any name opens a nameless entry, since back() on an empty
            // vector is undefined.
            case isc_spb_sec_firstname: if (users.empty()) users.emplace_back(); text(users.back().firstName); break;
            case isc_spb_sec_middlename: if (users.empty()) users.emplace_back(); text(users.back().middleName); break;
            case isc_spb_sec_lastname: if (users.empty()) users.emplace_back(); text(users.back().lastName); break;
            // The number is read even when there is no user to hold it, because p has to move past
            // it.
            case isc_spb_sec_userid: { const int v = number(); if (!users.empty()) users.back().userId = v; break; }
            case isc_spb_sec_groupid: { const int v = number(); if (!users.empty()) users.back().groupId = v; break; }
            case isc_spb_sec_admin: { const int v = number(); if (!users.empty()) users.back().admin = v != 0; break; }
            // The size of an unknown item's value cannot be told, so the rest of the list cannot
            // be parsed either.
            default: throw Error("Unexpected item " + std::to_string(static_cast<int>(item)) + " in the user list");
        }
    }
    return users;
}

namespace {

// Adds the fields shared by adding and changing a user. With "change" set, empty texts are left
// out so the stored values stay; without it they are sent even when empty.
void userFields(Request& r, const UserInfo& u, bool change) {
    auto opt = [&](char item, const std::string& v) {
        if (!change || !v.empty()) r.text(item, v);
    };
    opt(isc_spb_sec_password, u.password);
    opt(isc_spb_sec_firstname, u.firstName);
    opt(isc_spb_sec_middlename, u.middleName);
    opt(isc_spb_sec_lastname, u.lastName);
    // An id of 0 counts as not given and is never sent.
    if (u.userId) r.number(isc_spb_sec_userid, static_cast<std::uint32_t>(u.userId));
    if (u.groupId) r.number(isc_spb_sec_groupid, static_cast<std::uint32_t>(u.groupId));
    // When changing, the admin item is sent only to grant the right; false leaves the stored
    // setting as it is.
    if (u.admin || !change) r.number(isc_spb_sec_admin, u.admin ? 1 : 0);
}

}  // namespace

// Name and password are required here, whereas changeUser() takes an empty password as "keep the
// old one".
void ServiceManager::addUser(const UserInfo& user) {
    if (user.name.empty()) throw Error("A user needs a name");
    if (user.password.empty()) throw Error("A new user needs a password");
    Request r(isc_action_svc_add_user);
    r.text(isc_spb_sec_username, user.name);
    userFields(r, user, false);
    if (!d_->securityDatabase.empty()) r.text(isc_spb_dbname, d_->securityDatabase);
    d_->start(r);
    d_->drain({});
}

void ServiceManager::changeUser(const UserInfo& user) {
    if (user.name.empty()) throw Error("A user needs a name");
    Request r(isc_action_svc_modify_user);
    r.text(isc_spb_sec_username, user.name);
    userFields(r, user, true);
    if (!d_->securityDatabase.empty()) r.text(isc_spb_dbname, d_->securityDatabase);
    d_->start(r);
    d_->drain({});
}

// The name is the only field the action needs, so userFields() is not involved.
void ServiceManager::deleteUser(const std::string& name) {
    if (name.empty()) throw Error("A user needs a name");
    Request r(isc_action_svc_delete_user);
    r.text(isc_spb_sec_username, name);
    if (!d_->securityDatabase.empty()) r.text(isc_spb_dbname, d_->securityDatabase);
    d_->start(r);
    d_->drain({});
}

// Asks the attached manager directly; no action is started, so there is nothing to drain.
std::string ServiceManager::serverVersion() {
    const char items[] = {isc_info_svc_server_version};
    char buffer[512] = {};
    ISC_STATUS_ARRAY status;
    d_->api->isc_service_query(status, &d_->handle, nullptr, 0, nullptr, sizeof items, items, sizeof buffer, buffer);
    check(*d_->api, status);
    // An answer with another item gives an empty string, not an error.
    if (buffer[0] != isc_info_svc_server_version) return {};
    const auto len = static_cast<std::size_t>(d_->api->isc_vax_integer(buffer + 1, 2));
    // The reported length is capped at the 512 - 3 = 509 bytes the buffer can hold after the
    // header.
    return std::string(buffer + 3, std::min(len, sizeof buffer - 3));
}

}  // namespace fbapi

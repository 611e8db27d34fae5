/*
 * Keeps one Firebird attachment with two transactions on it. open() attaches and starts the read
 * transaction, which the existence tests use; writeTransaction() creates or restarts the other
 * when a command needs it. Statements and transaction steps made through these methods are logged
 * just before they run, while a transaction start is logged after it succeeds. open() has to
 * succeed before a transaction is asked for, since readTransaction() dereferences a pointer that
 * open() fills and close() clears.
 */
#include "corvane/app/core/storage_database.h"

#include "corvane/app/core/error.h"
#include "corvane/app/core/text_util.h"
#include "fbapi/error.h"
#include "fbapi/statement.h"

#include "corvane/app/core/dir_handle.h"

#include <memory>

namespace corvane {

namespace {
// isc_no_priv: at attachment, the file (or its file system) cannot be written.
constexpr long kNoPermission = 335544352;
}  // namespace

// An exception that leaves a destructor ends the program, so whatever close() raises is swallowed
// here.
StorageDatabase::~StorageDatabase() {
    try {
        close();
    } catch (...) {
        // The attachment ends with the process; nothing more can be done here.
    }
}

std::optional<std::string> StorageDatabase::findDatabaseFile(const std::string& programFolder) {
    const std::string folder = programFolder + "/db";
    DirHandle dir(::opendir(folder.c_str()));
    if (!dir) return std::nullopt;
    std::optional<std::string> found;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (!equalsNoCase(name, "storage.fdb")) continue;
        // An exact "STORAGE.FDB" replaces a match found earlier; otherwise the first spelling that
        // readdir gives stays. With "Storage.fdb" and "STORAGE.FDB" both present, the second is
        // returned in either order.
        if (name == "STORAGE.FDB" || !found) found = folder + "/" + name;
    }
    return found;
}

std::string StorageDatabase::databaseFile(const std::string& programFolder) {
    return programFolder + "/db/STORAGE.FDB";
}

void StorageDatabase::open(const std::string& path, const std::string& user, const std::string& password) {
    // Drops the old connection first, so uncommitted writes on it are rolled back. If the attach
    // below then fails, the object stays disconnected with no read transaction.
    close();
    fbapi::AttachParams params;
    params.database = path;
    params.user = user;
    params.password = password;
    params.lcCtype = "UTF8";
    params.sqlDialect = 3;
    try {
        db_ = fbapi::Database::attach(params);
    } catch (const fbapi::Error& e) {
        // The engine says it in English and names no remedy.
        if (e.gdscode() == kNoPermission)
            throw Error("Нет доступа на запись к файлу базы данных " + path +
                        ".\r\nПрограмме нужны права на запись в этот файл.");
        throw;
    }
    read_ = std::make_unique<fbapi::Transaction>(db_, kReadTransactionParams);
    logSql("Start transaction", kReadTransactionParams);
}

// Both transactions must end and their objects go before the detach, as they run on db_.
// Unfinished writes are discarded, not saved. Calling it when nothing is open does nothing.
void StorageDatabase::close() {
    if (write_) rollback(*write_);
    write_.reset();
    if (read_) commit(*read_);
    read_.reset();
    if (db_.attached()) db_.detach();
}

bool StorageDatabase::connected() const { return db_.attached(); }

fbapi::Transaction& StorageDatabase::writeTransaction() {
    // The object outlives commit and rollback, so three cases arise: active is returned as it is,
    // finished is started again, and missing is constructed.
    if (write_ && write_->active()) return *write_;
    if (!write_)
        write_ = std::make_unique<fbapi::Transaction>(db_, kWriteTransactionParams);
    else
        write_->start();
    logSql("Start transaction", kWriteTransactionParams);
    return *write_;
}

fbapi::Statement StorageDatabase::statement(fbapi::Transaction& tr, const std::string& sql, const char* what) {
    logSql(what, sql);
    return fbapi::Statement(tr, sql);
}

void StorageDatabase::executeImmediate(fbapi::Transaction& tr, const std::string& sql) {
    logSql("Execute", sql);
    tr.executeImmediate(sql);
}

void StorageDatabase::commit(fbapi::Transaction& tr) {
    if (!tr.active()) return;
    // The log tells the two transactions apart by address; whatever is not the write transaction
    // is logged with the read parameters.
    logSql("Commit", &tr == write_.get() ? kWriteTransactionParams : kReadTransactionParams);
    tr.commit();
}

void StorageDatabase::rollback(fbapi::Transaction& tr) {
    if (!tr.active()) return;
    logSql("Rollback", &tr == write_.get() ? kWriteTransactionParams : kReadTransactionParams);
    tr.rollback();
}

// params is a bit mask of the values to bind: 1 for text, 2 for id1, 4 for id2. Bound values take
// consecutive placeholders in that order, so the SQL must list its question marks likewise. It
// runs in the read transaction, so rows not yet committed by the write transaction are not found.
bool StorageDatabase::exists(const std::string& sql, const std::string& text, int id1, int id2, int params) {
    if (!connected()) return false;
    fbapi::Statement st = statement(*read_, sql, "Select");
    int i = 0;
    if (params & 1) st.setText(i++, text);
    if (params & 2) st.setInt64(i++, id1);
    if (params & 4) st.setInt64(i++, id2);
    st.execute(*read_);
    const bool found = st.fetch();
    st.close();
    return found;
}

bool StorageDatabase::supplierExists(const std::string& name) {
    return exists("select id from SUPPLIERS where UPPER(NAME) = UPPER(?)", name, 0, 0, 1);
}

bool StorageDatabase::publisherExists(const std::string& name) {
    return exists("select id from PUBLISHERS where UPPER(NAME) = UPPER(?)", name, 0, 0, 1);
}

bool StorageDatabase::synonymExists(const std::string& synonym, int publisherId) {
    // Mask 3 is 1 + 2: the synonym goes to placeholder 0 and publisherId, passed as id1, to
    // placeholder 1.
    return exists("select PUBLISHER_ID from PUB_SYN where (SYNONYM = ?) and (PUBLISHER_ID = ?)", synonym,
                  publisherId, 0, 3);
}

bool StorageDatabase::discountExists(int supplierId, int publisherId) {
    // Mask 6 is 2 + 4: no text is bound, so supplierId takes placeholder 0 and publisherId
    // placeholder 1.
    return exists("select DISCOUNT from DISCOUNTS where (SUPPLIER_ID = ?) and (PUBLISHER_ID = ?)", {}, supplierId,
                  publisherId, 6);
}

}  // namespace corvane

#pragma once
// The program's one connection to its database db/STORAGE.FDB, with the read
// transaction that stays active for the whole run and the write transaction
// that commands start on demand. Opened with lc_ctype UTF8 and dialect 3.
#include "fbapi/database.h"
#include "fbapi/statement.h"
#include "fbapi/transaction.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corvane {

// Parameters of the read and the write transaction.
inline constexpr const char* kReadTransactionParams = "read, nowait, rec_version, read_committed";
inline constexpr const char* kWriteTransactionParams = "write, nowait, concurrency";

class StorageDatabase {
public:
    StorageDatabase() = default;
    ~StorageDatabase();
    StorageDatabase(const StorageDatabase&) = delete;
    StorageDatabase& operator=(const StorageDatabase&) = delete;

    // folder + "/db/STORAGE.FDB"; the file name is found without regard to
    // case, so a "storage.fdb" is taken too. Nothing when there is no such file.
    static std::optional<std::string> findDatabaseFile(const std::string& programFolder);
    static std::string databaseFile(const std::string& programFolder);

    // Attaches and starts the read transaction; raises fbapi::Error.
    void open(const std::string& path, const std::string& user, const std::string& password);
    void close();
    bool connected() const;

    fbapi::Database& database() { return db_; }
    fbapi::Transaction& readTransaction() { return *read_; }
    // The write transaction, started when it is not active.
    fbapi::Transaction& writeTransaction();

    // The program's statements and transaction steps pass here, so that the SQL log
    // (the "sqllog" switch) has every one of them.
    using SqlLog = std::function<void(const std::string& what, const std::string& sql)>;
    void setSqlLog(SqlLog log) { sqlLog_ = std::move(log); }
    void logSql(const std::string& what, const std::string& sql) const {
        if (sqlLog_) sqlLog_(what, sql);
    }
    // Prepared on tr; the text is logged under what ("Execute", "Select", "Open" ...).
    fbapi::Statement statement(fbapi::Transaction& tr, const std::string& sql, const char* what = "Execute");
    void executeImmediate(fbapi::Transaction& tr, const std::string& sql);
    // Each when tr is active.
    void commit(fbapi::Transaction& tr);
    void rollback(fbapi::Transaction& tr);

    // Name tests of the record editors; false when not connected. Names are bound, never pasted.
    bool supplierExists(const std::string& name);
    bool publisherExists(const std::string& name);
    bool synonymExists(const std::string& synonym, int publisherId);
    bool discountExists(int supplierId, int publisherId);

private:
    bool exists(const std::string& sql, const std::string& text, int id1, int id2, int params);

    fbapi::Database db_;
    std::unique_ptr<fbapi::Transaction> read_;
    std::unique_ptr<fbapi::Transaction> write_;
    SqlLog sqlLog_;
};

}  // namespace corvane

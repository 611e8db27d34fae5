#pragma once
// The services manager: backup, restore, database properties, users.
// Every status error is raised as fbapi::Error. Verbose output lines go to
// the caller's callback, called on the caller's thread, one line at a time.
#include "fbapi/client.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fbapi {

struct ServiceParams {
    std::string clientLibrary;  // as in AttachParams
    std::string server;         // "" = local (the embedded engine); "host" or "host/port"
    std::string user = "SYSDBA";
    std::string password;
    std::string role;
    std::string securityDatabase;  // for the user actions: "" = the server's own security database
};

using OutputLine = std::function<void(const std::string& line)>;

struct BackupFile {
    std::string path;
    std::int64_t length = 0;  // bytes; 0 = no limit (only for the last file)
};

struct BackupOptions {
    bool ignoreChecksums = false;
    bool ignoreLimbo = false;
    bool metadataOnly = false;
    bool noGarbageCollect = false;
    bool oldDescriptions = false;
    bool nonTransportable = false;
    bool convertExternalTables = false;
};

struct RestoreFile {
    std::string path;
    std::int64_t pages = 0;  // length in pages; 0 = no limit (only for the last file)
};

struct RestoreOptions {
    bool replace = false;  // replace an existing database; else create (fails when it exists)
    int pageSize = 0;      // 0 = as in the backup
    int buffers = 0;
    bool deactivateIndexes = false;
    bool noShadow = false;
    bool noValidity = false;
    bool oneAtATime = false;
    bool useAllSpace = false;
    bool metadataOnly = false;
    bool readOnly = false;
};

enum class ShutdownMode { Forced, DenyTransactions, DenyAttachments };
enum class ShutdownState { Multi, Single, Full };

struct UserInfo {
    std::string name;
    std::string password;  // only sent, never listed
    std::string firstName;
    std::string middleName;
    std::string lastName;
    int userId = 0;
    int groupId = 0;
    bool admin = false;
};

class ServiceManager {
public:
    explicit ServiceManager(const ServiceParams& params);  // attaches to service_mgr
    ~ServiceManager();
    ServiceManager(ServiceManager&&) noexcept;
    ServiceManager& operator=(ServiceManager&&) noexcept;
    ServiceManager(const ServiceManager&) = delete;
    ServiceManager& operator=(const ServiceManager&) = delete;

    // database is the file part of a connection string (the server is the service's).
    // With a callback the service runs verbose and every line is passed on.
    void backup(const std::string& database, const std::vector<BackupFile>& files, const BackupOptions& options = {},
                const OutputLine& output = {});
    void restore(const std::vector<std::string>& backupFiles, const std::vector<RestoreFile>& databaseFiles,
                 const RestoreOptions& options = {}, const OutputLine& output = {});

    void shutdown(const std::string& database, ShutdownMode mode, int waitSeconds,
                  ShutdownState state = ShutdownState::Multi);
    void bringOnline(const std::string& database);
    void setSweepInterval(const std::string& database, int transactions);
    void setForcedWrites(const std::string& database, bool on);
    void setReadOnly(const std::string& database, bool on);
    void setPageBuffers(const std::string& database, int buffers);
    void setSqlDialect(const std::string& database, int dialect);

    std::vector<UserInfo> users();
    void addUser(const UserInfo& user);
    void changeUser(const UserInfo& user);  // empty fields are left as they are
    void deleteUser(const std::string& name);

    std::string serverVersion();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace fbapi

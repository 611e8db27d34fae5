#pragma once
// Compacts the local database: a saved copy of the live file, a backup
// through the services manager, a test restore of that backup, and the
// tested copy put in place of the live file by rename. The live database is
// never lost: any services-manager error (its status as well as a
// "GBAK: ERROR" line) fails the run, any failure after the rename brings the
// saved copy back, and the saved copy is removed only after the new file
// opened. Nobody may be attached to the live file meanwhile.
#include "corvane/updater/updater_host.h"
#include "fbapi/service.h"

#include <cstdint>
#include <functional>
#include <string>

namespace corvane::updater {

// The administrator password's default; the setting Database/DatabasePassword overrides it.
inline constexpr const char* kDefaultAdminPassword = "quartzfig";

class DatabaseOptimizer {
public:
    DatabaseOptimizer(UpdaterHost& host, std::function<void(const std::string&)> showStep);

    // After an update: records Database/LastOptimizationDate and Time on success.
    void setAutomatic(bool on) { automatic_ = on; }
    // Called with the backup file after the backup (tests damage it here).
    std::function<void(const std::string& backupFile)> afterBackup;

    bool run();

    bool backupDatabase(const std::string& backupFile);
    bool restoreDatabase(const std::string& backupFile, const std::string& target);

    std::string databaseFile() const { return folder_ + "STORAGE.FDB"; }
    std::string savedFile() const { return folder_ + "STORAGE.BAK"; }
    std::string backupFile() const { return folder_ + "STORAGE.FBK"; }
    std::string testFile() const { return folder_ + "STORAGE_TEST.FDB"; }
    // STORAGE.BAK while it is being written: renamed only once whole.
    std::string savingFile() const { return folder_ + "STORAGE.BAK.part"; }

    // At start, with the live database open: removes what a run the program did not
    // finish (killed, a power cut) left beside it. Answers how many files went.
    static int removeLeftovers(UpdaterHost& host);

private:
    bool saveLiveFile();
    bool removeIfExists(const std::string& path);
    bool opens(const std::string& path);
    std::string adminPassword();
    fbapi::ServiceParams serviceParams();

    UpdaterHost& host_;
    std::function<void(const std::string&)> showStep_;
    std::string folder_;
    bool automatic_ = false;
    std::int64_t backupBytes_ = -1;  // as the backup's closing line says
};

}  // namespace corvane::updater

#pragma once
// A temporary database for tests: created by fbapi in a fresh mkdtemp folder,
// attached, and dropped and removed with its folder at the end.
#include "fbapi/database.h"
#include "fbapi/transaction.h"

#include <string>
#include <string_view>

namespace fbapi {

// Ends the embedded engine's threads at exit, before the leak checker stops
// the world (it can crash on a thread the engine is still winding down).
// Every TempDatabase calls it; tests that open databases otherwise call it once.
void endEngineAtExit();

struct TempDatabaseOptions {
    std::string charset = "UTF8";  // DEFAULT CHARACTER SET; "" = NONE
    std::string lcCtype = "UTF8";  // connection character set
    int sqlDialect = 3;
    int pageSize = 0;
    std::string fileName = "test.fdb";
};

class TempDatabase {
public:
    explicit TempDatabase(const TempDatabaseOptions& options = {});
    ~TempDatabase();
    TempDatabase(const TempDatabase&) = delete;
    TempDatabase& operator=(const TempDatabase&) = delete;

    const std::string& path() const { return path_; }      // the database file
    const std::string& folder() const { return folder_; }  // the temporary folder (for backups etc.)
    AttachParams params() const;                           // to attach again
    Database& db() { return db_; }                         // the attachment made at creation
    Database attach() const;                               // a further attachment

    // Runs each statement immediately in a transaction of its own and commits (set-up helper).
    void execute(std::string_view sql);

private:
    void dropFromAFreshAttachment();
    std::string folder_;
    std::string path_;
    TempDatabaseOptions options_;
    Database db_;
};

}  // namespace fbapi

#include "fbapi/testing/temp_database.h"

#include "fbapi/client.h"
#include "fbapi/engine_exit.h"
#include "fbapi/error.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fbapi {

void endEngineAtExit() { endEngineAtExit(clientApi().fb_shutdown); }

TempDatabase::TempDatabase(const TempDatabaseOptions& options) : options_(options) {
    endEngineAtExit();
    std::string pattern = (std::filesystem::temp_directory_path() / "fbapi-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw Error("Cannot create a temporary folder");
    folder_ = pattern;
    path_ = folder_ + "/" + options_.fileName;
    try {
        AttachParams p = params();
        p.pageSize = options_.pageSize;
        p.defaultCharset = options_.charset;
        db_ = Database::create(p);
    } catch (...) {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
        throw;
    }
}

TempDatabase::~TempDatabase() {
    try {
        dropFromAFreshAttachment();
        if (db_.attached()) db_.drop();  // no second attachment was allowed (a shut-down database)
    } catch (const Error&) {
        // Another attachment still open: the file goes with the folder below.
        try {
            db_.detach();
        } catch (const Error&) {
        }
    }
    db_ = Database();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

// The engine joins its event thread while holding the dropping attachment's lock, and that
// thread may still be finishing a delivery that needs the same lock when the dropping
// attachment registered events: so the drop comes from an attachment that never did.
void TempDatabase::dropFromAFreshAttachment() {
    if (!db_.attached()) return;
    Database dropper;
    try {
        dropper = attach();
    } catch (const Error&) {
        return;
    }
    db_.detach();
    dropper.drop();
}

AttachParams TempDatabase::params() const {
    AttachParams p;
    p.database = path_;
    p.user = "SYSDBA";
    p.lcCtype = options_.lcCtype;
    p.sqlDialect = options_.sqlDialect;
    return p;
}

Database TempDatabase::attach() const { return Database::attach(params()); }

void TempDatabase::execute(std::string_view sql) {
    Transaction tr(db_);
    tr.executeImmediate(sql);
    tr.commit();
}

}  // namespace fbapi

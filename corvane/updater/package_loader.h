#pragma once
// Loads update packages into the catalogue inside the load transaction:
// supplier rows into SUPPLIERS_TMP (applied by UPDATE_SUPPLIERS once per
// run), catalogue rows inserted into, deleted from or updated in ITEMS.
//
// Every value is bound as a parameter; only the column list of an update
// row comes from the package, and only from the fixed set of field letters.
// A value that must be a number and is not one refuses the package
// (updater::Error), so the caller rolls the whole load back.
//
// In script mode the same statements are written as SQL text with literal
// values (texts quoted with their quotes doubled, numbers as the checked
// numbers, NULL where no value is bound) and run as one script at the end of
// each package, the supplier rows just before UPDATE_SUPPLIERS: the database
// ends the same as with bound values.
#include "corvane/updater/package_reader.h"
#include "corvane/updater/run_state.h"
#include "corvane/updater/updater_host.h"

#include "fbapi/statement.h"
#include "fbapi/transaction.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>

namespace corvane::updater {

class ScriptRunner;

class PackageLoader {
public:
    PackageLoader(fbapi::Transaction& tr, UpdaterHost& host, ProgressSink& progress, RunState& state);
    ~PackageLoader();

    // False when the file was rejected (root not "p") or the run was stopped;
    // raises fbapi::Error and updater::Error.
    bool loadPackageFile(const std::string& path);
    bool loadPackage(const Package& package, const std::string& fileName);
    // Runs UPDATE_SUPPLIERS once per run and builds the supplier map.
    void applySuppliers(bool final);
    // Script mode: the statements go to `script` (bound to the load transaction).
    void setScript(ScriptRunner* script) { script_ = script; }

    std::int64_t rowsProcessed() const { return rowsProcessed_; }
    std::int64_t rowsSkipped() const { return rowsSkipped_; }

private:
    struct Prepared;
    class Values;
    class BoundValues;
    class LiteralValues;
    Prepared& prepared(const std::string& sql);
    // The values of one statement: bound to it, or written into it in script mode.
    Values& values(const std::string& sql);
    bool stopRequested();
    void supplierRow(const PackageRow& row);
    void insertRow(const PackageRow& row, std::int64_t supplierId);
    void deleteRow(const PackageRow& row, std::int64_t supplierId);
    void updateRow(const PackageRow& row, std::int64_t supplierId);
    bool localSupplier(const PackageRow& row, std::int64_t& id);
    void countRow();

    fbapi::Transaction& tr_;
    UpdaterHost& host_;
    ProgressSink& progress_;
    RunState& state_;
    std::map<std::string, std::unique_ptr<Prepared>> statements_;
    std::unique_ptr<BoundValues> bound_;
    std::unique_ptr<LiteralValues> literal_;
    ScriptRunner* script_ = nullptr;
    std::unordered_map<std::string, std::int64_t> supplierMap_;
    std::int64_t rowsProcessed_ = 0;
    std::int64_t rowsSkipped_ = 0;
    bool catalogueBlockStarted_ = false;
    bool suppliersApplied_ = false;
};

}  // namespace corvane::updater

#pragma once
// One data update of the local catalogue: obtain the packages (from the
// update service, or copied from a local folder), load them in one
// transaction that commits only when the service accepted "fix", reopen the
// catalogue, record the update and optimise the database when that is due.
//
// run() is the worker body: the caller runs it on a thread of its own and
// may call cancel() from another thread meanwhile.
#include "corvane/updater/run_state.h"
#include "corvane/updater/service_client.h"

#include <string>

namespace fbapi {
class Transaction;
}

namespace corvane::updater {

class ServiceProtocol;

class DataUpdater {
public:
    DataUpdater(ServiceLink& link, UpdaterHost& host, ProgressSink& progress, const UpdaterTimes& times = {});
    ~DataUpdater();
    DataUpdater(const DataUpdater&) = delete;
    DataUpdater& operator=(const DataUpdater&) = delete;

    UpdateResult run(UpdateKind kind);
    // The user confirmed the cancellation: the run stops at its next check
    // and a request under way is aborted; a second call also aborts the
    // release of the session that follows a cancel. Once the load is committed
    // or the run has ended there is nothing to cancel: false, and the result stays.
    bool cancel();
    UpdateResult result() const { return state_.result; }

    // The settings dialog's account test (the session is ended before it returns).
    bool testConnection(const std::string& hostName, const std::string& user, const std::string& password,
                        const std::string& valueName, std::string& collTime, std::string& message);
    // Why the last request got no answer (the transport's reason); empty when it got one.
    const std::string& transportError() const;

    // Parts of the run, public for the tests.
    void loadServiceSettings();
    bool copyLocalPackages(const std::string& folder);
    bool loadPackages();
    void reopenCatalogue();
    bool isOptimizationDue();

    RunState& state() { return state_; }

private:
    // True when a package of the run updates or deletes catalogue rows.
    bool packagesChangeRows();
    bool loadInTransaction();
    bool loadAndCommit(fbapi::Transaction& tr, const std::string& id);
    // From here on a cancellation changes nothing, and the Cancel button stays off.
    void settle();
    // settle() unless a cancel came first (then false).
    bool settleUnlessCancelled();
    void enableCancel();

    ServiceLink& link_;
    UpdaterHost& host_;
    ProgressSink& progress_;
    RunState state_;
    ServiceClient client_;
    std::unique_ptr<ServiceProtocol> protocol_;
};

}  // namespace corvane::updater

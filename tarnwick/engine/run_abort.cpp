#include "tarnwick/engine/run_abort.h"

#include "tarnwick/engine/script_executor.h"

#include "fbapi/interrupt.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace tarnwick {

namespace {
std::atomic<bool> abortRequested{false};
std::mutex runningMutex;
std::vector<TpFIBScript*> running;
}  // namespace

void RequestRunAbort() {
    abortRequested.store(true);
    {
        std::lock_guard lock(runningMutex);
        for (TpFIBScript* script : running) script->Abort();
    }
    fbapi::cancelRunningOperations();
}

bool RunAbortRequested() { return abortRequested.load(std::memory_order_relaxed); }

void ClearRunAbort() { abortRequested.store(false); }

void RunStarted(TpFIBScript& script) {
    std::lock_guard lock(runningMutex);
    running.push_back(&script);
    // Asked for before this run (a nested one) began: it does not begin.
    if (abortRequested.load()) script.Abort();
}

void RunEnded(TpFIBScript& script) {
    std::lock_guard lock(runningMutex);
    running.erase(std::remove(running.begin(), running.end(), &script), running.end());
}

}  // namespace tarnwick

#include "tarnwick/engine/run_abort.h"

#include "tarnwick/engine/script_executor.h"

#include "fbapi/interrupt.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace tarnwick {

namespace {
std::atomic<bool> abortRequested{false};
std::mutex runningMutex;
std::vector<TpFIBScript*> running;
std::vector<void (*)(bool)> listeners;  // guarded by runningMutex
std::condition_variable abortCame;       // with runningMutex

void TellListeners(bool aborted) {
    std::vector<void (*)(bool)> told;
    {
        std::lock_guard lock(runningMutex);
        told = listeners;
    }
    for (void (*listener)(bool) : told) listener(aborted);
}
}  // namespace

void RequestRunAbort() {
    {
        std::lock_guard lock(runningMutex);
        abortRequested.store(true);
        // Scripts stop before any wait is woken: a woken wait fails its statement at once, and the
        // script must not go on to the next one.
        for (TpFIBScript* script : running) script->Abort();
        abortCame.notify_all();
    }
    TellListeners(true);
    fbapi::cancelRunningOperations();
}

bool RunAbortRequested() { return abortRequested.load(std::memory_order_relaxed); }

void ClearRunAbort() {
    if (abortRequested.exchange(false)) TellListeners(false);
}

bool WaitUnlessAborted(std::chrono::milliseconds time) {
    std::unique_lock lock(runningMutex);
    return !abortCame.wait_for(lock, time, [] { return abortRequested.load(); });
}

void AddAbortListener(void (*listener)(bool aborted)) {
    std::lock_guard lock(runningMutex);
    if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end()) listeners.push_back(listener);
}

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

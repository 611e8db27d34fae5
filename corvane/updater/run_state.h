#pragma once
// The state of one data-update run that its parts share.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace corvane::updater {

enum class UpdateKind { Incremental = 1, Full = 2 };
enum class UpdateResult { None = 0, Done = 1, Cancelled = 2, Error = 3 };

struct RunState {
    UpdateKind kind = UpdateKind::Incremental;
    std::atomic<UpdateResult> result{UpdateResult::None};
    std::atomic<bool> cancelled{false};
    // The user cancelled again while the session was being released after the first cancel.
    std::atomic<bool> releaseAborted{false};
    // Set once the load is committed or the run has ended: a cancellation then changes
    // nothing (the mutex keeps the user's confirmation and the commit apart).
    std::mutex settleMutex;
    bool settled = false;
    // The fix went out (or the local load is being committed): a cancel is refused for that reason.
    bool delivered = false;
    bool handleClosedByCancel = false;
    bool loggedOn = false;
    std::string user, password;
    int logonAttempts = 6;
    int logonSleepSeconds = 10;
    int packageCount = 0;
    std::int64_t rowCount = 0;
    bool localMode = false;
    // KWService/UseScript: packages are loaded as scripts of literal statements.
    bool scriptMode = false;
};

}  // namespace corvane::updater

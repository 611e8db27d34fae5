#pragma once
// Database events (POST_EVENT). The client library notifies on a thread of
// its own; that thread only copies the counts, under a lock, into a queue.
// The caller takes notifications from the queue with wait() or poll() on its
// own thread; no caller code ever runs on the client's thread.
#include "fbapi/client.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace fbapi {

class Database;

struct EventCount {
    std::string name;
    unsigned long count = 0;  // posts since the previous notification
};

class EventWatcher {
public:
    static constexpr std::size_t kMaxNames = 15;

    // Registers the names (1..15, none empty, each at most 63 bytes) and
    // queues the request. Raises fbapi::Error otherwise.
    EventWatcher(const Database& db, std::vector<std::string> names);
    ~EventWatcher();  // cancels
    EventWatcher(const EventWatcher&) = delete;
    EventWatcher& operator=(const EventWatcher&) = delete;

    const std::vector<std::string>& names() const;

    // The next notification: the names whose count is not 0, in the order of
    // names(). Empty when the time passes or the watcher is cancelled.
    std::vector<EventCount> wait(std::chrono::milliseconds timeout);
    std::vector<EventCount> poll();  // without waiting

    // Stops the request; a wait() in another thread returns empty. Idempotent.
    void cancel();
    bool cancelled() const;

private:
    struct Impl;
    std::shared_ptr<Impl> d_;
};

}  // namespace fbapi

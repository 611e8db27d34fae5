#pragma once
// The database event alerter: names registered on a database, and a handler called on the owner
// thread for every name posted (POST_EVENT), with the number of posts since the last call.
//
// The client library notifies on a thread of its own (fbapi::EventWatcher); a relay thread of the
// alerter takes each notification from the watcher and posts it to the owner thread's event pump,
// so handlers run only inside that thread's waits (EventPump::RunFor, RunUntil). The first
// notification after queueing only carries the counts so far and calls no handler.
#include "tarnwick/block/runtime/block_error.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fbapi {
class Database;
}

namespace tarnwick::block {
class EventPump;
}

namespace tarnwick::block::data {

class EventAlertError : public BlockError {
public:
    explicit EventAlertError(const std::string& message) : BlockError(Kind::Operation, message) {}
};

class EventAlerter {
public:
    static constexpr std::size_t kMaxEvents = 15;
    // Name, posts since the last call, and a flag that stops this notification's further calls
    // and the queueing of the next request.
    using Handler = std::function<void(const std::string& name, unsigned long count, bool& cancelAlerts)>;

    // The database must stay attached while events are registered; the owner is this thread.
    explicit EventAlerter(fbapi::Database& db);
    ~EventAlerter();  // unregisters
    EventAlerter(const EventAlerter&) = delete;
    EventAlerter& operator=(const EventAlerter&) = delete;

    // A blank name, or a 16th, raises EventAlertError (the 16th is not kept). Registered events
    // are registered again with the new list.
    void AddEvent(const std::string& name);
    const std::vector<std::string>& Events() const noexcept { return events_; }
    void SetOnEventAlert(Handler handler) { handler_ = std::move(handler); }

    // Registers the names with the server and queues a request; database errors pass on.
    void RegisterEvents();
    void UnRegisterEvents();
    void QueueEvents();
    void CancelEvents();
    bool Registered() const noexcept { return registered_; }
    bool Queued() const noexcept { return relay_ != nullptr; }

private:
    class Relay;
    void Process(const std::vector<std::pair<std::string, unsigned long>>& counts);
    void StopRelay();

    fbapi::Database& db_;
    std::shared_ptr<EventPump> pump_;
    std::vector<std::string> events_;
    Handler handler_;
    bool registered_ = false;
    bool inHandler_ = false;
    std::unique_ptr<Relay> relay_;
    // What posted work reaches: cleared when the alerter goes, so late work does nothing.
    std::shared_ptr<EventAlerter*> self_;
};

}  // namespace tarnwick::block::data

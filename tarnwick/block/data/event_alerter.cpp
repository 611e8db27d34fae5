#include "tarnwick/block/data/event_alerter.h"

#include "fbapi/database.h"
#include "fbapi/error.h"
#include "fbapi/events.h"
#include "tarnwick/block/runtime/event_pump.h"

#include <chrono>
#include <thread>

namespace tarnwick::block::data {

namespace {

const char* const kInHandlerRegister = "You cannot Register or Unregister events from within an OnEventAlert handler";

// Restores the flag however the handlers end.
class HandlerScope {
public:
    explicit HandlerScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~HandlerScope() { flag_ = false; }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

private:
    bool& flag_;
};

}  // namespace

// One queued request: the watcher and the thread that hands its notifications to the owner's
// pump. A failure of the request (the attachment lost) is raised in the owner's wait.
class EventAlerter::Relay {
public:
    Relay(fbapi::Database& db, const std::vector<std::string>& names, std::shared_ptr<EventPump> pump,
          std::weak_ptr<EventAlerter*> owner)
        : watcher_(db, names), thread_([this, pump = std::move(pump), owner = std::move(owner)] { Run(*pump, owner); }) {}
    ~Relay() {
        try {
            watcher_.cancel();
        } catch (const std::exception&) {
            // The attachment is gone and the request with it.
        }
        thread_.join();
    }
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

private:
    void Run(EventPump& pump, const std::weak_ptr<EventAlerter*>& owner) {
        for (;;) {
            std::vector<fbapi::EventCount> counts;
            try {
                counts = watcher_.wait(std::chrono::hours(1));
            } catch (const std::exception& e) {
                if (watcher_.cancelled()) return;
                pump.Post([message = std::string(e.what())] { throw EventAlertError(message); });
                return;
            }
            if (watcher_.cancelled()) return;
            if (counts.empty()) continue;
            std::vector<std::pair<std::string, unsigned long>> posted;
            for (auto& c : counts) posted.emplace_back(std::move(c.name), c.count);
            pump.Post([owner, posted = std::move(posted)] {
                if (auto self = owner.lock(); self && *self) (*self)->Process(posted);
            });
        }
    }

    fbapi::EventWatcher watcher_;
    std::thread thread_;  // last: it uses the watcher
};

EventAlerter::EventAlerter(fbapi::Database& db)
    : db_(db), pump_(EventPump::ForThisThread()), self_(std::make_shared<EventAlerter*>(this)) {}

EventAlerter::~EventAlerter() {
    *self_ = nullptr;
    StopRelay();
}

void EventAlerter::AddEvent(const std::string& name) {
    if (name.empty()) throw EventAlertError("Invalid blank event added to EventAlerter events list");
    if (events_.size() >= kMaxEvents) throw EventAlertError("You can only register 15 events per EventAlerter");
    events_.push_back(name);
    if (registered_) RegisterEvents();
}

void EventAlerter::RegisterEvents() {
    if (!db_.attached()) throw EventAlertError("Database not connected");
    UnRegisterEvents();
    if (events_.empty()) return;
    registered_ = true;
    QueueEvents();
}

void EventAlerter::UnRegisterEvents() {
    if (inHandler_) throw EventAlertError(kInHandlerRegister);
    CancelEvents();
    registered_ = false;
}

void EventAlerter::QueueEvents() {
    if (!registered_) throw EventAlertError("You must register events before queueing them");
    if (inHandler_) throw EventAlertError("You cannot call QueueEvents from within an OnEventAlert handler");
    if (!relay_) relay_ = std::make_unique<Relay>(db_, events_, pump_, self_);
}

void EventAlerter::CancelEvents() {
    if (inHandler_) throw EventAlertError("You cannot call CancelEvents from within an OnEventAlert handler");
    StopRelay();
}

void EventAlerter::StopRelay() { relay_.reset(); }

// Owner thread, from the pump. The names come in the reverse order of the list, as the
// server's event block lists them.
void EventAlerter::Process(const std::vector<std::pair<std::string, unsigned long>>& counts) {
    if (!relay_) return;  // posted before the request was cancelled
    bool cancel = false;
    {
        HandlerScope scope(inHandler_);
        for (auto it = counts.rbegin(); it != counts.rend() && !cancel && handler_; ++it) {
            try {
                handler_(it->first, it->second, cancel);
            } catch (const std::exception&) {
                // A handler's error ends only that handler; the other names are still reported.
            }
        }
    }
    if (cancel) StopRelay();
}

}  // namespace tarnwick::block::data

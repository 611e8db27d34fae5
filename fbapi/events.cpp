#include "fbapi/events.h"

#include "fbapi/attachment.h"
#include "fbapi/database.h"
#include "fbapi/error.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

namespace fbapi {

struct EventWatcher::Impl {
    std::shared_ptr<detail::Attachment> att;
    std::vector<std::string> names;
    ISC_UCHAR* eventBuffer = nullptr;
    ISC_UCHAR* resultBuffer = nullptr;
    short length = 0;
    ISC_LONG eventId = 0;       // guarded by att->mutex
    bool requestLive = false;   // guarded by att->mutex
    std::atomic<bool> cancelled{false};

    // Guards the rest; the client's thread takes it only to copy the counts.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::vector<EventCount>> queue;
    bool first = true;  // the first notification only reports the counts so far
    bool fired = false; // a notification came: the request must be queued again
    bool lost = false;  // the client ended the request without counts: the connection is gone

    ~Impl() {
        if (eventBuffer) att->api->isc_free(reinterpret_cast<ISC_SCHAR*>(eventBuffer));
        if (resultBuffer) att->api->isc_free(reinterpret_cast<ISC_SCHAR*>(resultBuffer));
    }

    // Runs on the client's event thread: copies the counts into the queue, nothing else.
    static void onEvent(void* arg, ISC_USHORT len, const ISC_UCHAR* updated) {
        auto* self = static_cast<Impl*>(arg);
        std::lock_guard lock(self->mutex);
        if (self->cancelled) return;
        if (!updated || len == 0) {
            self->lost = true;
            self->changed.notify_all();
            return;
        }
        const std::size_t n = std::min<std::size_t>(len, static_cast<std::size_t>(self->length));
        std::memcpy(self->resultBuffer, updated, n);
        ISC_ULONG counts[ISC_STATUS_LENGTH] = {};
        self->att->api->isc_event_counts(counts, self->length, self->eventBuffer, self->resultBuffer);
        if (self->first) {
            self->first = false;
        } else {
            std::vector<EventCount> posted;
            for (std::size_t i = 0; i < self->names.size(); ++i)
                if (counts[i]) posted.push_back({self->names[i], counts[i]});
            if (!posted.empty()) self->queue.push_back(std::move(posted));
        }
        self->fired = true;
        self->changed.notify_all();
    }

    // Caller's thread, without `mutex` held (the event thread may need it meanwhile).
    void queueRequest() {
        std::lock_guard attLock(att->mutex);
        if (cancelled) return;
        att->requireAttached();
        ISC_STATUS_ARRAY status;
        att->api->isc_que_events(status, &att->handle, &eventId, length, eventBuffer, &Impl::onEvent, this);
        check(*att->api, status);
        requestLive = true;
    }

    // Caller's thread, without `mutex` held: raises the client's error when the attachment is gone.
    void checkAlive() {
        std::lock_guard attLock(att->mutex);
        if (cancelled) return;
        att->requireAttached();
        const char items[] = {isc_info_db_sql_dialect, isc_info_end};
        char buffer[32] = {};
        ISC_STATUS_ARRAY status;
        att->api->isc_database_info(status, &att->handle, sizeof items, items, sizeof buffer, buffer);
        check(*att->api, status);
    }
};

EventWatcher::EventWatcher(const Database& db, std::vector<std::string> names) : d_(std::make_shared<Impl>()) {
    d_->att = db.attachment();
    if (!d_->att || !d_->att->handle) throw Error("The database is not attached");
    if (names.empty()) throw Error("No event names given");
    if (names.size() > kMaxNames) throw Error("At most 15 events can be registered at once");
    for (const auto& n : names) {
        if (n.empty()) throw Error("An event name is empty");
        if (n.size() > 63) throw Error("Event name too long: " + n);
    }
    d_->names = std::move(names);
    const char* p[kMaxNames] = {};
    for (std::size_t i = 0; i < d_->names.size(); ++i) p[i] = d_->names[i].c_str();
    const ISC_LONG len = d_->att->api->isc_event_block(&d_->eventBuffer, &d_->resultBuffer,
                                                       static_cast<ISC_USHORT>(d_->names.size()), p[0], p[1], p[2],
                                                       p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11], p[12],
                                                       p[13], p[14]);
    if (len <= 0 || !d_->eventBuffer) throw Error("Cannot build the event parameter block");
    d_->length = static_cast<short>(len);
    d_->queueRequest();
    // The first notification carries the counts so far; once it is in, every
    // post after this constructor returns is reported.
    std::unique_lock lock(d_->mutex);
    if (d_->changed.wait_for(lock, std::chrono::seconds(30), [&] { return !d_->first; })) {
        d_->fired = false;
        lock.unlock();
        d_->queueRequest();
    }
}

EventWatcher::~EventWatcher() {
    try {
        cancel();
    } catch (const Error&) {
        // The attachment is gone; the server dropped the request with it.
    }
    std::lock_guard lock(d_->mutex);  // a notification still running finishes first
}

const std::vector<std::string>& EventWatcher::names() const { return d_->names; }

// Wakes at least once a second to ask the server whether the attachment is still there: a
// connection lost while nothing is posted must end the wait with its error, not at the limit.
std::vector<EventCount> EventWatcher::wait(std::chrono::milliseconds timeout) {
    constexpr auto kAliveCheck = std::chrono::seconds(1);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(d_->mutex);
    for (;;) {
        if (d_->cancelled) return {};
        if (d_->lost) {
            lock.unlock();
            d_->checkAlive();
            throw Error("The connection to the database was lost while waiting for events");
        }
        if (d_->fired) {
            d_->fired = false;
            lock.unlock();
            d_->queueRequest();
            lock.lock();
            continue;
        }
        if (!d_->queue.empty()) {
            auto next = std::move(d_->queue.front());
            d_->queue.pop_front();
            return next;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return {};
        const bool slice = deadline - now > kAliveCheck;
        if (d_->changed.wait_until(lock, slice ? now + kAliveCheck : deadline) == std::cv_status::timeout &&
            d_->queue.empty() && !d_->fired && !d_->lost && !d_->cancelled) {
            if (!slice) return {};
            lock.unlock();
            d_->checkAlive();
            lock.lock();
        }
    }
}

std::vector<EventCount> EventWatcher::poll() { return wait(std::chrono::milliseconds(0)); }

void EventWatcher::cancel() {
    {
        std::lock_guard lock(d_->mutex);
        if (d_->cancelled) return;
        d_->cancelled = true;
        d_->changed.notify_all();
    }
    std::lock_guard attLock(d_->att->mutex);
    if (!d_->requestLive || !d_->att->handle) return;
    d_->requestLive = false;
    ISC_STATUS_ARRAY status;
    d_->att->api->isc_cancel_events(status, &d_->att->handle, &d_->eventId);
    check(*d_->att->api, status);
}

bool EventWatcher::cancelled() const { return d_->cancelled; }

}  // namespace fbapi

/*
 * Hands work from posting threads to the thread that waits, through one queue and one wake flag,
 * both guarded by mutex_. RunUntil alternates between RunPending, the done() test and a sleep
 * until a signal or the deadline, so a zero timeout still runs one batch and tests done() once.
 */
#include "tarnwick/block/runtime/event_pump.h"

namespace tarnwick::block {

std::shared_ptr<EventPump> EventPump::ForThisThread() {
    // Held by the thread and by whoever posts to it; the constructor is private.
    thread_local const std::shared_ptr<EventPump> pump(new EventPump());
    return pump;
}

void EventPump::Post(Work work) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
    }
    signal_.notify_all();
}

void EventPump::Wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    signal_.notify_all();
}

std::size_t EventPump::RunPending() {
    std::deque<Work> batch;
    {
        std::lock_guard lock(mutex_);
        // Swapping lets the work run without the lock, so it may call Post itself; that lands in
        // the next batch.
        batch.swap(queue_);
        // Cleared before the batch runs: a Wake that comes during the work stays set and ends the
        // next wait at once.
        woken_ = false;
    }
    std::size_t run = 0;
    while (!batch.empty()) {
        Work work = std::move(batch.front());
        batch.pop_front();
        try {
            work();
        } catch (...) {
            // Keep what was not run yet in order, ahead of what came meanwhile.
            std::lock_guard lock(mutex_);
            queue_.insert(queue_.begin(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
            throw;
        }
        ++run;
    }
    return run;
}

void EventPump::WaitUntil(Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    signal_.wait_until(lock, deadline, [this] { return woken_ || !queue_.empty(); });
}

bool EventPump::RunUntil(const std::function<bool()>& done, Clock::duration timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        RunPending();
        if (done()) return true;
        if (Clock::now() >= deadline) return false;
        WaitUntil(deadline);
    }
}

}  // namespace tarnwick::block

#pragma once
// One event pump per thread: work that other threads post to a thread, run by that thread while
// it waits (uvac_Pause, a wait for an HTTP answer, a dialog). It stands in for the message queue
// that the design's waits keep processing.
//
//     // On the thread that waits (a block's thread):
//     std::shared_ptr<EventPump> pump = EventPump::ForThisThread();
//     hand `pump` to the worker, then:
//     pump->RunFor(std::chrono::milliseconds(500));   // waits, running posted work meanwhile
//     pump->RunUntil([&] { return done; }, timeout);   // or until a condition holds
//
//     // On any other thread:
//     pump->Post([] { ... runs on the pump's thread, inside its next wait ... });
//
// Posted work runs in the order posted, on the pump's own thread only, and only inside RunFor,
// RunUntil or RunPending. Work that throws is not lost silently: the exception leaves the wait
// that ran it. A pump outlives its thread as long as someone holds it; work posted after the
// thread left is never run and is freed with the pump.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tarnwick::block {

class EventPump {
public:
    using Work = std::function<void()>;
    using Clock = std::chrono::steady_clock;

    // The calling thread's pump, made on first use.
    static std::shared_ptr<EventPump> ForThisThread();

    // Any thread: queues work for the pump's thread and wakes its wait.
    void Post(Work work);
    // Any thread: wakes the wait without work (a condition of RunUntil may have changed).
    void Wake();

    // The pump's thread: runs the work queued now; the number run.
    std::size_t RunPending();
    // The pump's thread: waits for the duration, running posted work as it comes.
    void RunFor(Clock::duration duration) { RunUntil([] { return false; }, duration); }
    // The pump's thread: runs posted work until done() holds (checked after every piece of work
    // and every wake) or the timeout passed; whether done() held.
    bool RunUntil(const std::function<bool()>& done, Clock::duration timeout);

    std::thread::id Owner() const noexcept { return owner_; }

private:
    EventPump() : owner_(std::this_thread::get_id()) {}
    // Waits until work or a wake comes or the deadline passes.
    void WaitUntil(Clock::time_point deadline);

    const std::thread::id owner_;
    std::mutex mutex_;
    std::condition_variable signal_;
    std::deque<Work> queue_;
    bool woken_ = false;
};

}  // namespace tarnwick::block

/*
 * Checks the queue through which other threads hand work to the thread that owns the pump. Posting
 * only stores the work; it runs on the owner's thread during RunUntil, RunFor or RunPending.
 * Together the tests cover order, thread, waiting times and what an exception leaves in the queue.
 */
#include "tarnwick/block/runtime/event_pump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tarnwick::block {
namespace {

using namespace std::chrono_literals;

TEST(EventPump, RunsWorkOtherThreadsPostOnItsOwnThreadInOrderWhileItWaits) {
    std::shared_ptr<EventPump> pump = EventPump::ForThisThread();
    EXPECT_EQ(pump, EventPump::ForThisThread());
    EXPECT_EQ(pump->Owner(), std::this_thread::get_id());

    std::vector<int> ran;
    std::vector<std::thread::id> where;
    std::thread worker([pump, &ran, &where] {
        for (int i = 0; i < 3; ++i)
            pump->Post([i, &ran, &where] {
                ran.push_back(i);
                where.push_back(std::this_thread::get_id());
            });
    });
    // Joining first makes sure that all three items are queued, so the empty list below proves
    // that posting ran none of them.
    worker.join();
    EXPECT_TRUE(ran.empty());  // nothing runs outside a wait
    const auto start = EventPump::Clock::now();
    EXPECT_TRUE(pump->RunUntil([&] { return ran.size() == 3; }, 10s));
    // Far less than the 10 s limit, so the wait ended because its condition came true.
    EXPECT_LT(EventPump::Clock::now() - start, 5s);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    for (auto id : where) EXPECT_EQ(id, std::this_thread::get_id());

    // Another thread has a pump of its own.
    std::shared_ptr<EventPump> other;
    // The shared pointer keeps this pump alive after its thread has ended, so posting to it is
    // still valid.
    std::thread([&other] { other = EventPump::ForThisThread(); }).join();
    EXPECT_NE(other, pump);
    other->Post([] {});  // the thread left: kept, never run, freed with the pump
}

TEST(EventPump, WaitsTheWholeTimeAndWakesForWorkPostedMeanwhile) {
    std::shared_ptr<EventPump> pump = EventPump::ForThisThread();
    std::atomic<bool> done{false};
    std::thread worker([pump, &done] {
        // The delay lets the wait below begin with an empty queue, so the later post has to wake
        // it.
        std::this_thread::sleep_for(50ms);
        pump->Post([&done] { done = true; });
    });
    auto start = EventPump::Clock::now();
    EXPECT_TRUE(pump->RunUntil([&] { return done.load(); }, 10s));
    EXPECT_LT(EventPump::Clock::now() - start, 5s);
    worker.join();

    start = EventPump::Clock::now();
    pump->RunFor(120ms);
    EXPECT_GE(EventPump::Clock::now() - start, 120ms);
    // With no time to wait, a condition that stays false returns false at once.
    EXPECT_FALSE(pump->RunUntil([] { return false; }, 0ms));
}

TEST(EventPump, WorkThatThrowsLeavesTheWaitAndKeepsTheRest) {
    std::shared_ptr<EventPump> pump = EventPump::ForThisThread();
    int after = 0;
    pump->Post([] { throw std::runtime_error("posted failure"); });
    pump->Post([&after] { ++after; });
    EXPECT_THROW(pump->RunFor(10ms), std::runtime_error);
    EXPECT_EQ(after, 0);
    // The count is 1 and nothing is thrown again: the failing item left the queue before its error
    // got out, and the one behind it was kept.
    EXPECT_EQ(pump->RunPending(), 1u);
    EXPECT_EQ(after, 1);
}

}  // namespace
}  // namespace tarnwick::block

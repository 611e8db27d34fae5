/*
 * Checks event delivery through a temporary database. An EventWatcher registers names on one
 * attachment, post() raises events through SQL, and wait() or poll() hands back pairs of name and
 * count. Firebird delivers an event only when the posting transaction commits, so post() commits
 * and the rollback case expects nothing.
 */
#include "fbapi/error.h"
#include "fbapi/events.h"
#include "fbapi/testing/temp_database.h"
#include "fbapi/transaction.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace fbapi;
using namespace std::chrono_literals;

// The caller's text goes between begin and end, so each statement in it needs its own semicolon.
void post(const Database& db, const std::string& block) {
    Transaction tr(db);
    std::string sql = "execute block as begin ";
    sql += block;
    sql += " end";
    tr.executeImmediate(sql);
    tr.commit();
}

TEST(Events, PostedFromASecondAttachmentArriveWithTheirCounts) {
    TempDatabase temp;
    EventWatcher watcher(temp.db(), {"ORDER_DONE", "PRICE_CHANGED", "IDLE"});
    Database other = temp.attach();
    post(other, "post_event 'ORDER_DONE'; post_event 'ORDER_DONE'; post_event 'IDLE';");
    auto got = watcher.wait(5s);
    // PRICE_CHANGED had no post and is left out; the two ORDER_DONE posts merge into one entry
    // with count 2.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].name, "ORDER_DONE");
    EXPECT_EQ(got[0].count, 2u);
    EXPECT_EQ(got[1].name, "IDLE");
    EXPECT_EQ(got[1].count, 1u);

    // Posts while nobody waits are not lost: the request is queued again on the next wait.
    post(other, "post_event 'PRICE_CHANGED';");
    got = watcher.wait(5s);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].name, "PRICE_CHANGED");
    // The wait before consumed the count, so this one runs out empty.
    EXPECT_TRUE(watcher.wait(200ms).empty());

    // An event posted in a transaction that rolls back never arrives.
    {
        Transaction tr(other);
        tr.executeImmediate("execute block as begin post_event 'IDLE'; end");
        tr.rollback();
    }
    EXPECT_TRUE(watcher.poll().empty());
    EXPECT_TRUE(watcher.wait(300ms).empty());
}

TEST(Events, CancelEndsAWaitInAnotherThread) {
    TempDatabase temp;
    EventWatcher watcher(temp.db(), {"E"});
    std::thread canceller([&] {
        // Gives the main thread time to enter wait() first.
        std::this_thread::sleep_for(200ms);
        watcher.cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    // Ended by the cancel, not by its own limit (far off, so a busy machine cannot reach it).
    EXPECT_TRUE(watcher.wait(300s).empty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 150s);
    canceller.join();
    EXPECT_TRUE(watcher.cancelled());
    post(temp.db(), "post_event 'E';");
    // A cancel is lasting: an event committed afterwards is not reported.
    EXPECT_TRUE(watcher.wait(200ms).empty());
}

TEST(Events, NamesAreChecked) {
    TempDatabase temp;
    std::vector<std::string> sixteen;
    for (int i = 0; i < 16; ++i) sixteen.push_back(std::string(1, 'E').append(std::to_string(i)));
    EXPECT_THROW(EventWatcher(temp.db(), sixteen), Error);
    EXPECT_THROW(EventWatcher(temp.db(), {"A", ""}), Error);
    EXPECT_THROW(EventWatcher(temp.db(), {}), Error);
    // Leaves E0 to E14, fifteen names, the largest list accepted here; E14 checks the last slot.
    sixteen.pop_back();
    EventWatcher fifteen(temp.db(), sixteen);
    post(temp.attach(), "post_event 'E14';");
    const auto got = fifteen.wait(5s);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].name, "E14");
}

}  // namespace

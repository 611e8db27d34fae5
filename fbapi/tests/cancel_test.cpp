#include "fbapi/error.h"
#include "fbapi/statement.h"
#include "fbapi/testing/temp_database.h"
#include "fbapi/transaction.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace fbapi;
using namespace std::chrono_literals;

TEST(Cancel, ALongStatementStopsWhenCancelled) {
    TempDatabase temp;
    std::atomic<bool> started{false};
    std::atomic<long> gdscode{0};
    std::chrono::steady_clock::time_point ended;
    std::thread worker([&] {
        Transaction tr(temp.db());
        Statement st(tr, "execute block returns (n bigint) as begin n = 0; "
                         "while (n < 100000000000) do n = n + 1; suspend; end");
        started = true;
        try {
            st.execute(tr);
            st.fetch();
        } catch (const Error& e) {
            gdscode = e.gdscode();
        }
        ended = std::chrono::steady_clock::now();
    });
    while (!started) std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(300ms);
    const auto asked = std::chrono::steady_clock::now();
    // The statement holds the attachment's lock; the cancel must not need it.
    for (;;) {
        try {
            temp.db().cancelOperation();
            break;
        } catch (const Error& e) {
            ASSERT_EQ(e.gdscode(), isc_nothing_to_cancel) << e.what();
            std::this_thread::sleep_for(20ms);
        }
    }
    worker.join();
    EXPECT_EQ(gdscode, isc_cancelled);
    // Left alone it would run for hours; the margin only allows for a loaded machine.
    EXPECT_LT(ended - asked, 20s);

    // The attachment stays usable.
    Transaction tr(temp.db());
    Statement one(tr, "select 1 from rdb$database");
    one.execute(tr);
    EXPECT_TRUE(one.fetch());
}

}  // namespace

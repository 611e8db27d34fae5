// Database events: the alerter and uvac_WaitForEvent on an embedded temporary database, the
// events posted and committed by a second attachment from another thread.
#include "data_fixture.h"

#include "fbapi/testing/temp_database.h"
#include "tarnwick/block/data/event_alerter.h"
#include "tarnwick/block/runtime/event_pump.h"
#include "tarnwick/engine/engine_database.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace tarnwick::block::data {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using testing::call;

// Checks that database events reach a waiting block and the alerter. The test's thread waits or
// runs the event pump on one connection, while a second attachment posts names and commits, either
// at once or after a delay from a worker thread. That attachment is shared by both ways of
// posting, so a test should not post directly while the worker is running.
class Events : public ::testing::Test {
protected:
    void SetUp() override {
        connection = Value::int32(scope.data.AddByParams(2, "DBName=" + temp.path() + ";user=SYSDBA;password=secret"));
        poster = temp.attach();
    }
    // Destroying a std::thread that is still joinable ends the program. The join also keeps the
    // second attachment alive until the worker has finished posting.
    void TearDown() override {
        if (worker.joinable()) worker.join();
    }
    // Posts the names in one transaction of the second attachment and commits.
    void post(std::vector<std::string> names) {
        // Firebird delivers events on commit, so all the names go out together. They are pasted
        // between single quotes and therefore must not contain one.
        std::string sql = "EXECUTE BLOCK AS BEGIN ";
        for (const auto& n : names) sql += "POST_EVENT '" + n + "'; ";
        fbapi::Transaction tr(poster);
        tr.executeImmediate(sql + "END");
        tr.commit();
    }
    // The names are captured by value because the caller's list is gone when the worker wakes.
    // Call it once per test: assigning over a joinable thread ends the program.
    void postLater(milliseconds delay, std::vector<std::string> names) {
        worker = std::thread([this, delay, names] {
            std::this_thread::sleep_for(delay);
            post(names);
        });
    }
    fbapi::Database& database() { return scope.data.ConnectionOf(connection).Database()->Handle(); }

    // Declared first and so destroyed last, after both attachments to its file are gone.
    fbapi::TempDatabase temp;
    testing::DataScope scope;
    Value connection;
    fbapi::Database poster;
    std::thread worker;
};

TEST_F(Events, WaitReturnsAsSoonAsTheEventArrives) {
    post({"ORDER_READY"});  // before the call: never seen
    postLater(milliseconds(300), {"order_ready", "OTHER", "ORDER_READY"});
    const auto start = Clock::now();
    // A time-out of 0 does not return at once: the call waits until the event comes, here after
    // about 300 ms. The lower-case name and OTHER are not what it reports.
    EXPECT_EQ(call("uvac_WaitForEvent", {connection, Value::text("ORDER_READY"), Value::int32(0)}).asText(),
              "ORDER_READY");
    const auto took = Clock::now() - start;
    // The clock starts after the worker, whose sleep may already be running, so the wait can
    // measure slightly less than 300 ms.
    EXPECT_GE(took, milliseconds(290));
    EXPECT_LT(took, milliseconds(290 + 200));  // no polling step: at once, with room for a loaded machine
}

TEST_F(Events, WaitEndsOnTimeWithNull) {
    post({"ORDER_READY"});
    // Names are compared whole and with regard to case, so neither of these ends the wait.
    postLater(milliseconds(100), {"order_ready", "ORDER_READY2"});
    const auto start = Clock::now();
    EXPECT_TRUE(call("uvac_WaitForEvent", {connection, Value::text("ORDER_READY"), Value::int32(500)}).isNull());
    const auto took = Clock::now() - start;
    EXPECT_GE(took, milliseconds(500));
    EXPECT_LT(took, milliseconds(2000));  // ends with its time-out, not a later one; room for a loaded machine
}

TEST_F(Events, WaitRefusesWhatIsNoOpenFirebirdConnection) {
    const std::int32_t closed = scope.data.AddByParams(2, "DBName=" + temp.path() + ";user=SYSDBA");
    scope.data.CloseAndRemove(Value::int32(closed));
    // This connection is live but is not a Firebird one, so it has to be refused like the closed
    // handle.
    const std::int32_t odbc = scope.data.AddByParams(
        0, "DRIVER=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so;Database=" + temp.folder() + "/odbc.sqlite");
    for (const Value& v : {Value(), Value::int32(0), Value::int32(closed), Value::int32(odbc), Value::text("x")}) {
        try {
            call("uvac_WaitForEvent", {v, Value::text("E"), Value::int32(10)});
            ADD_FAILURE() << "no error";
        } catch (const BlockError& e) {
            EXPECT_NE(std::string(e.what()).find("no handle of an open Firebird connection"), std::string::npos)
                << e.what();
        }
    }
}

TEST_F(Events, AlerterReportsEachNameWithItsCountInReverseListOrder) {
    EventAlerter alerter(database());
    // Fifteen names, E0 to E14, fill the alerter; the sixteenth is refused and leaves the list as
    // it was.
    for (int i = 0; i < 15; ++i) alerter.AddEvent("E" + std::to_string(i));
    EXPECT_THROW(alerter.AddEvent("E15"), EventAlertError);
    EXPECT_EQ(alerter.Events().size(), 15u);
    EXPECT_THROW(alerter.QueueEvents(), EventAlertError);  // not registered yet
    std::vector<std::pair<std::string, unsigned long>> calls;
    std::string inHandlerError;
    alerter.SetOnEventAlert([&](const std::string& name, unsigned long count, bool&) {
        calls.emplace_back(name, count);
        // Cancelling from inside the handler raises an error; it is caught here so that it does
        // not escape into the pump.
        try {
            alerter.CancelEvents();
        } catch (const EventAlertError& e) {
            inHandlerError = e.what();
        }
    });
    alerter.RegisterEvents();
    auto pump = EventPump::ForThisThread();
    // E1 is posted twice in one transaction and arrives as one call with count 2. E3 stands later
    // in the list and so is reported first.
    post({"E1", "E3", "E1"});
    pump->RunUntil([&] { return !calls.empty(); }, std::chrono::seconds(5));
    // RunUntil stops once a call has been seen; the extra time would bring any surplus call to
    // light.
    pump->RunFor(milliseconds(50));
    const std::vector<std::pair<std::string, unsigned long>> expected = {{"E3", 1}, {"E1", 2}};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(inHandlerError, "You cannot call CancelEvents from within an OnEventAlert handler");

    // A handler that cancels gets no further names, and nothing more is queued.
    calls.clear();
    alerter.SetOnEventAlert([&](const std::string& name, unsigned long count, bool& cancel) {
        calls.emplace_back(name, count);
        cancel = true;
    });
    // E2 comes first in reverse order and its handler cancels, so E1 is not reported. The later
    // post of E1 adds nothing either, which leaves exactly one call.
    post({"E1", "E2"});
    pump->RunUntil([&] { return !calls.empty(); }, std::chrono::seconds(5));
    post({"E1"});
    pump->RunFor(milliseconds(200));
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_FALSE(alerter.Queued());
    EXPECT_THROW(alerter.AddEvent(""), EventAlertError);
}

}  // namespace
}  // namespace tarnwick::block::data

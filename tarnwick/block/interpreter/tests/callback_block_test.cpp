// Callback blocks: parsed once, run per notification with the event's data as first input,
// texts masked, errors kept by the callback unless the caller asks for them.
#include "tarnwick/block/interpreter/callback_block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwick::block {
namespace {

// The handler captures this, so it goes on writing to the object it was made in; a Caller should
// stay where it was built. The callback blocks are constructed on this block, and their progress
// arrives here.
struct Caller {
    TUVABlock block;
    std::vector<std::string> progress;
    Caller() {
        block.OnProgress = [this](TUVABlock&, const std::string& m) { progress.push_back(m); };
    }
};

// Both forms of Notify must do nothing when Runs is false, so the caller need not ask before
// notifying.
TEST(CallbackBlock, BlankOrBrokenTextNeverRuns) {
    Caller c;
    for (const char* text : {"", "  \r\n ", "EXECUTE UVABLOCK AS BEGIN X = ; END"}) {
        CallbackBlock cb(c.block, text);
        EXPECT_FALSE(cb.Runs()) << text;
        cb.Notify(Value::int32(1));
        cb.Notify("m", 2);
    }
    EXPECT_TRUE(c.progress.empty());
}

// K starts from 0 for every notification, so the count stays at run 1; variables carried over
// would give "row 2 run 2".
TEST(CallbackBlock, EachNotificationRunsAfreshWithItsInput) {
    Caller c;
    CallbackBlock cb(c.block,
                     "EXECUTE UVABLOCK (N INTEGER) AS DECLARE K INTEGER = 0; BEGIN K = K + 1; "
                     "uvac_Progress('row ' || N || ' run ' || K); END");
    ASSERT_TRUE(cb.Runs());
    for (int i = 1; i <= 3; ++i) cb.Notify(Value::int32(i));
    EXPECT_EQ(c.progress, (std::vector<std::string>{"row 1 run 1", "row 2 run 1", "row 3 run 1"}));
}

TEST(CallbackBlock, MessageAndCodeAsValueAndElementOne) {
    Caller c;
    // M used as a value is the message and M[1] is the code, so ("done", -1) prints as -1:done.
    CallbackBlock cb(c.block, "EXECUTE UVABLOCK (M VARIANT) AS BEGIN uvac_Progress(M[1] || ':' || M); END");
    cb.Notify("done", -1);
    cb.Notify("CONNECT 'x' USER 'u' PASSWORD 'secret'; DBName=a;password=secret", 2);
    ASSERT_EQ(c.progress.size(), 2u);
    EXPECT_EQ(c.progress[0], "-1:done");
    EXPECT_EQ(c.progress[1].find("secret"), std::string::npos) << c.progress[1];
    // rfind with position 0 tests only the start of the text, which shows that the code survives
    // the masking.
    EXPECT_EQ(c.progress[1].rfind("2:", 0), 0u);
}

// The notification's value has no parameter to go to and is dropped.
TEST(CallbackBlock, WithoutInputsItStillRuns) {
    Caller c;
    CallbackBlock cb(c.block, "EXECUTE UVABLOCK AS BEGIN uvac_Progress('tick'); END");
    cb.Notify(Value::int32(5));
    EXPECT_EQ(c.progress, (std::vector<std::string>{"tick"}));
}

TEST(CallbackBlock, ErrorsStayWithTheCallbackUnlessAsked) {
    Caller c;
    // EXCEPTION ends the run before uvac_Progress, so 'after' must not be heard from any of the
    // three notifications below.
    const char* text = "EXECUTE UVABLOCK (N INTEGER) AS BEGIN EXCEPTION E1 'bad ' || N; uvac_Progress('after'); END";
    CallbackBlock quiet(c.block, text);
    quiet.Notify(Value::int32(7));
    ASSERT_NE(quiet.LastError(), nullptr);
    EXPECT_EQ(quiet.LastError()->Message, "bad 7");
    quiet.Notify(Value::int32(8));  // the next notification runs again
    EXPECT_EQ(quiet.LastError()->Message, "bad 8");
    EXPECT_TRUE(c.progress.empty());

    CallbackBlock loud(c.block, text, CallbackBlock::RaiseErrors::Yes);
    try {
        loud.Notify(Value::int32(9));
        // Reached only if Notify returned normally; without it a swallowed error would let the
        // test pass.
        FAIL() << "no error";
    } catch (const EUVABlockError& e) {
        EXPECT_STREQ(e.what(), "bad 9");
    }
}

}  // namespace
}  // namespace tarnwick::block

// Nesting limits: a block that runs itself, and texts nested deeper than the parser allows, end
// with their errors on the default stack and on a worker thread's small stack, never in a crash.
#include "tarnwick/block/errors.h"
#include "tarnwick/block/interpreter/block.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>

namespace tarnwick::block {
namespace {

// Runs work on a new thread with the given stack size, as a host's worker thread would.
void OnThread(std::size_t stackSize, const std::function<void()>& work) {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, stackSize), 0);
    pthread_t thread;
    auto body = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&work)), 0);
    pthread_attr_destroy(&attr);
    pthread_join(thread, nullptr);
}

// The error a block's run reported to its host, or the error Prepare raised.
std::string RunBlock(const std::string& text) {
    std::string error;
    try {
        TUVABlock block;
        block.OnError = [&error](TUVABlock&, const TUVAProcStatement*, const std::exception& e, bool dontRaise) {
            if (!dontRaise) error = e.what();
        };
        block.SetText(text);
        block.Prepare();
        if (!block.IsPrepared()) return "parse messages";
        block.Execute();
    } catch (const std::exception& e) {
        error = std::string("raised: ") + e.what();
    }
    return error;
}

const char* const kSelfRunning =
    "EXECUTE UVABLOCK AS\n"
    "DECLARE B VARCHAR(1000) = 'EXECUTE UVABLOCK (S VARCHAR(1000)) AS DECLARE B VARCHAR(1000); "
    "BEGIN B = S; EXECUTE UVABLOCK B (S); END';\n"
    "BEGIN\n"
    "  EXECUTE UVABLOCK B (B);\n"
    "END";

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Texts nested far deeper than any parse may go.
std::string DeepParentheses() {
    return "EXECUTE UVABLOCK AS DECLARE X INTEGER; BEGIN X = " + Repeat("(", 100000) + "1" + Repeat(")", 100000) +
           "; END";
}
std::string DeepBlocks() {
    return "EXECUTE UVABLOCK AS DECLARE X INTEGER; BEGIN " + Repeat("IF (X IS NULL) THEN BEGIN ", 20000) + "X = 1;" +
           Repeat(" END", 20000) + " END";
}
std::string DeepElements() {
    return "EXECUTE UVABLOCK AS DECLARE X VARIANT; BEGIN X = " + Repeat("X[", 20000) + "1" + Repeat("]", 20000) +
           "; END";
}

struct StackCase {
    const char* name;
    std::size_t stackSize;  // 0: the calling thread
};

class NestingTest : public ::testing::TestWithParam<StackCase> {
protected:
    void Run(const std::function<void()>& work) {
        if (GetParam().stackSize == 0) work();
        else OnThread(GetParam().stackSize, work);
    }
};

TEST_P(NestingTest, ABlockRunningItselfEndsWithTheNestingError) {
    std::string error;
    Run([&error] { error = RunBlock(kSelfRunning); });
    EXPECT_NE(error.find("nesting too deep"), std::string::npos) << error;
    EXPECT_EQ(error.rfind("raised: ", 0), std::string::npos) << "the host hears of it as the statement's error";
}

TEST_P(NestingTest, DeepTextsEndWithTheParserStackError) {
    for (const std::string& text : {DeepParentheses(), DeepBlocks(), DeepElements()}) {
        std::string error;
        Run([&error, &text] { error = RunBlock(text); });
        EXPECT_TRUE(error.find("yyparse stack overflow") != std::string::npos ||
                    error.find("Text nesting too deep") != std::string::npos)
            << error;
    }
}

INSTANTIATE_TEST_SUITE_P(Stacks, NestingTest,
                         ::testing::Values(StackCase{"DefaultStack", 0}, StackCase{"Worker1MB", 1024 * 1024},
                                           StackCase{"Worker256KB", 256 * 1024}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnwick::block

#include "tarnwick/block/functions/block_words.h"
#include "tarnwick/block/functions/bodies.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace tarnwick::block {
namespace {

TEST(BodyTable, LookupIgnoresCase) {
    EXPECT_NE(findBody("uvac_Copy"), nullptr);
    EXPECT_EQ(findBody("UVAC_COPY"), findBody("uvac_copy"));
    EXPECT_EQ(findBody("uvac_NoSuchThing"), nullptr);
    std::set<std::string> names;
    for (const auto& e : allBodies()) {
        EXPECT_TRUE(names.insert(std::string(e.name)).second) << "bound twice: " << e.name;
        EXPECT_EQ(findBody(e.name), e.body) << e.name;
    }
}

// Every name bound here is a name the function registry registers, once the registry exists.
TEST(BodyTable, EveryBoundNameIsRegistered) {
    const std::filesystem::path registry = std::filesystem::path(BLOCK_FUNCTIONS_DIR) / "registry.cpp";
    if (!std::filesystem::exists(registry)) GTEST_SKIP() << "no function registry yet";
    std::ifstream in(registry);
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    std::set<std::string> registered;
    const std::regex name("\"(uvac_\\w+)\"");
    for (std::sregex_iterator it(source.begin(), source.end(), name), end; it != end; ++it) registered.insert((*it)[1]);
    ASSERT_FALSE(registered.empty());
    for (const auto& e : allBodies()) EXPECT_TRUE(registered.count(std::string(e.name))) << e.name;
}

TEST(BlockWords, ConstantsAndReservedWords) {
    EXPECT_EQ(blockConstants().size(), 136u);
    EXPECT_EQ(findBlockConstant("fmCreate"), 65535);
    EXPECT_EQ(findBlockConstant("FMCREATE"), 65535);
    EXPECT_EQ(findBlockConstant("HKEY_CLASSES_ROOT"), INT32_MIN);
    EXPECT_EQ(findBlockConstant("HKEY_CURRENT_CONFIG"), static_cast<std::int32_t>(0x80000005u));
    EXPECT_EQ(findBlockConstant("csvEmptyStringAsNull"), 1);
    EXPECT_FALSE(findBlockConstant("HKEY_DYN_DATA"));
    EXPECT_EQ(blockReservedWordList().size(), 286u);
    for (const char* w : {"select", "Select", "SELECT", "yearday"}) EXPECT_TRUE(isBlockReservedWord(w)) << w;
    EXPECT_FALSE(isBlockReservedWord("GROUP_COMMIT_WAIT_TIME"));
    EXPECT_FALSE(isBlockReservedWord("PARTS"));
}

}  // namespace
}  // namespace tarnwick::block

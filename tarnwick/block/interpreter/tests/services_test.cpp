// Backup file sizes, and the service built-ins' results without a server to reach.
#include "tarnwick/block/functions/services.h"
#include "tarnwick/block/runtime/block_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarnwick::block {
namespace {

TEST(BackupSize, UnitsIn64Bits) {
    struct Case {
        const char* text;
        std::int64_t bytes;
    };
    for (const Case& c : {Case{"2048", 2048}, Case{"2K", 2048}, Case{" 100m ", 104857600}, Case{"64K", 65536},
                          Case{"3G", 3221225472}, Case{"2147483647", 2147483647}, Case{"8192G", 8796093022208}})
        EXPECT_EQ(BackupSizeOf(c.text), c.bytes) << c.text;
    for (const char* bad : {"", "K", "12X", "1.5M", "-1K", "99999999999999999999", "9223372036854775807G"})
        EXPECT_THROW(BackupSizeOf(bad), BlockError) << bad;
}

Value call(const char* name, std::vector<Value> args) {
    // From the group itself: the runtime's lookup is built once, perhaps by an earlier test.
    const auto group = serviceBodies();
    const auto entry = std::find_if(group.begin(), group.end(), [&](const BodyEntry& e) { return e.name == name; });
    if (entry == group.end()) throw std::runtime_error(std::string("no body ") + name);
    Body body = entry->body;
    std::vector<ArgItem> items;
    for (Value& v : args) items.push_back(ArgItem{v, nullptr});
    Value result = Value::text("untouched");
    CallContext c{items, result, nullptr};
    body(c);
    return result;
}

TEST(ServiceBodies, RefusalsComeBackAsTheResult) {
    const Value none;
    // A first file over 2 GB is refused before anything is attached; so is a size that is no number.
    EXPECT_NE(call("uvac_BackupDatabase", {Value::text("/x.fdb"), Value::text("a.fbk=3G; b.fbk"), none, none})
                  .asText()
                  .find("2147483647"),
              std::string::npos);
    EXPECT_NE(call("uvac_BackupDatabase", {Value::text("/x.fdb"), Value::text("a.fbk=1Q; b"), none, none}).asText().find("1Q"),
              std::string::npos);
    EXPECT_NE(call("uvac_ShutdownDatabase", {Value::text("\\\\host\\x.fdb"), Value::text("PASSWORD=pw9")})
                  .asText()
                  .find("Named pipe"),
              std::string::npos);
    EXPECT_NE(call("uvac_CreateUser", {Value::text("Server=far;Protocol=SPX;PASSWORD=pw9"), Value::text("UserName=u")})
                  .asText()
                  .find("SPX"),
              std::string::npos);
}

}  // namespace
}  // namespace tarnwick::block

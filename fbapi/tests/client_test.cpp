/*
 * Checks how a requested client library name becomes the one that is loaded, and that names
 * resolving alike share one function table.
 */
#include "fbapi/client.h"
#include "fbapi/error.h"

#include <gtest/gtest.h>

namespace {

TEST(ClientLibrary, WindowsNamesMeanTheDefault) {
    // Case and surrounding blanks don't matter for the Windows names, while a Linux name passes
    // unchanged.
    const struct { const char* given; const char* loaded; } cases[] = {
        {"", "libfbclient.so.2"},
        {"gds32.dll", "libfbclient.so.2"},
        {"  FBCLIENT.DLL ", "libfbclient.so.2"},
        {"libfbclient.so", "libfbclient.so"},
    };
    for (const auto& c : cases) EXPECT_EQ(fbapi::resolveClientLibraryName(c.given), c.loaded) << c.given;
}

TEST(ClientLibrary, LoadsOneTablePerName) {
    const auto& a = fbapi::clientApi();
    const auto& b = fbapi::clientApi("fbclient.dll");
    // Compares addresses: equal contents would not be enough.
    EXPECT_EQ(&a, &b);
    EXPECT_NE(a.isc_attach_database, nullptr);
}

TEST(ClientLibrary, MissingLibraryIsNamedInTheError) {
    try {
        fbapi::clientApi("libno-such-client.so");
        FAIL() << "no error";
    } catch (const fbapi::Error& e) {
        EXPECT_NE(std::string(e.what()).find("libno-such-client.so"), std::string::npos) << e.what();
    }
}

}  // namespace

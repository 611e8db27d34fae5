// The new-version check against the fake service.
#include "corvane/updater/version_check.h"

#include "fake_update_service.h"
#include "updater_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace corvane::updater::testing {
namespace {

// One row: the program's version and the service's raw answer, then what query(),
// newVersionFound(), serverVersion() and serverMessage() must give.
struct VersionCase {
    std::string current, answer;
    bool completed, newer;
    std::string serverVersion, message;
};

TEST(VersionCheck, ComparesTheServiceVersionPartByPart) {
    const std::vector<VersionCase> cases{
        {"1.2.3.4", "<version><major>1</major><minor>2</minor><patch>3</patch><revision>5</revision></version>", true,
         true, "1.2.3.5", ""},
        {"2.0.0.0", "<version><major>1</major><minor>5</minor></version>", true, false, "1.5.0.0", ""},
        // Without a declaration an answer that is no UTF-8 is in the service's code page (windows-1251) ...
        {"1.0.0.0",
         "<version><major>3</major><message>\xCD\xEE\xE2\xE0\xFF \xE2\xE5\xF0\xF1\xE8\xFF</message>"
         "<minor>x</minor></version>",
         true, true, "3.0.0.0", "Новая версия"},
        // ... unless a byte-order mark says UTF-8, or its bytes are valid UTF-8.
        {"1.0.0.0", "\xEF\xBB\xBF<version><major>3</major><message>Новая версия</message></version>", true, true,
         "3.0.0.0", "Новая версия"},
        {"1.0.0.0", "<?xml version=\"1.0\"?><version><major>3</major><message>Новая версия</message></version>", true,
         true, "3.0.0.0", "Новая версия"},
        // The service writes its message in the encoding the declaration names.
        {"1.0.0.0",
         "<?xml version=\"1.0\" encoding=\"windows-1251\"?><version><major>2</major>"
         "<message>\xCD\xEE\xE2\xE0\xFF \xE2\xE5\xF0\xF1\xE8\xFF</message></version>",
         true, true, "2.0.0.0", "Новая версия"},
        {"", "<version><revision>1</revision></version>", true, true, "0.0.0.1", ""},  // no version: four zeros
        {"1.0.0.0", "", true, false, "", ""},
        {"1.0.0.0", "failure no product", false, false, "", ""},
        {"1.0.0.0", "<versions/>", false, false, "", ""},
    };
    for (const auto& c : cases) {
        // A new service and host for each row, so the request list and updates folder hold nothing
        // from the row before.
        FakeUpdateService service;
        service.versionAnswer = c.answer;
        TestHost host;
        host.version = c.current;
        host.set("KWService/DMode", service.hostPort());
        ServiceLink link;
        VersionCheck check(link, host);
        EXPECT_EQ(check.query(), c.completed) << c.answer;
        EXPECT_EQ(check.newVersionFound(), c.newer) << c.answer;
        EXPECT_EQ(check.serverVersion(), c.serverVersion) << c.answer;
        EXPECT_EQ(check.serverMessage(), c.message) << c.answer;
        const std::string sent = c.current.empty() ? "0.0.0.0" : c.current;
        // Comparing the whole list also proves that one query sends exactly one request.
        EXPECT_EQ(service.requests(), std::vector<std::string>{"version " + sent});
        const std::string file = host.updatesFolder() + "updateinfo.dat";
        // The file depends on the answer's text, not on query() succeeding: "<versions/>" is saved
        // though the check fails, while an empty answer or one beginning with "failure" leaves no
        // file.
        EXPECT_EQ(std::filesystem::exists(file), !c.answer.empty() && c.answer.rfind("failure", 0) != 0) << c.answer;
        if (c.newer) {
            // The saved bytes are the answer as received plus a line end, so a windows-1251 answer
            // stays unconverted on disk even though serverMessage() returns UTF-8.
            EXPECT_EQ(readFile(file), c.answer + "\r\n");
        }
    }
}

}  // namespace
}  // namespace corvane::updater::testing

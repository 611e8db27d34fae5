/*
 * Drives ServiceManager against real database files and checks the outcome with Firebird's own
 * command-line tools, so that a mistake shared by the library's writing and reading sides still
 * shows. The fixture fills a table, commits and detaches, after which the services and tools work
 * on the file by path. Backup and restore results are compared through isql and gbak, header
 * settings through fbstat or a fresh attachment. The user test stands apart, with a temporary
 * database as its security database.
 */
#include "fbapi/error.h"
#include "fbapi/service.h"
#include "fbapi/statement.h"
#include "fbapi/testing/temp_database.h"
#include "fbapi/transaction.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

using namespace fbapi;
namespace fs = std::filesystem;

// Standard error is merged into the returned text, so a tool's failure message shows up in the
// comparisons. The exit status is dropped by the pipe's deleter, so callers can judge by the
// output alone.
std::string run(const std::string& cmd) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((cmd + " 2>&1").c_str(), "r"), pclose);
    std::string out;
    std::array<char, 512> buf;
    while (std::fgets(buf.data(), buf.size(), pipe.get())) out += buf.data();
    return out;
}

// Row count and total text length act as a cheap fingerprint of the table: two databases match
// when isql prints the same text for both.
std::string isqlCount(const std::string& path) {
    return run("echo 'set heading off; select count(*), sum(char_length(s)) from t;' | isql-fb -q -user SYSDBA '" +
               path + "'");
}

int pageSize(const std::string& path) {
    const std::string header = run("fbstat -h '" + path + "'");
    const auto p = header.find("Page size");
    // Takes the first digit after the label, and atoi stops at the end of the number; a header
    // without the label gives 0.
    return p == std::string::npos ? 0 : std::atoi(header.c_str() + header.find_first_of("0123456789", p));
}

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        temp.execute("create table t (id integer, s varchar(200))");
        Transaction tr(temp.db());
        Statement ins(tr, "insert into t values (:id, :s)");
        for (int i = 0; i < 3000; ++i) {
            ins.setInt64(0, i);
            // Lengths run from 100 to 199 and letters from a to z, so rows differ: row 27 is 127
            // times 'b'. The total is 448500 characters, enough to spill past the first backup
            // file's limit.
            ins.setText(1, std::string(100 + i % 100, static_cast<char>('a' + i % 26)));
            ins.execute(tr);
        }
        tr.commit();
        temp.db().detach();  // the tools below open the file in their own processes
    }
    TempDatabase temp;
    ServiceManager svc{ServiceParams{}};
};

TEST_F(ServiceTest, BackupToSeveralFilesAndRestoreAreReadByGbakAndIsql) {
    const std::string f1 = temp.folder() + "/part1.fbk", f2 = temp.folder() + "/part2.fbk";
    std::vector<std::string> lines;
    // The first file is limited to 100000 bytes; the 0 on the last file means no limit, so it
    // takes the rest.
    svc.backup(temp.path(), {{f1, 100000}, {f2, 0}}, {}, [&](const std::string& l) { lines.push_back(l); });
    ASSERT_TRUE(fs::exists(f1) && fs::exists(f2));
    EXPECT_LE(fs::file_size(f1), 100000u);
    EXPECT_GT(fs::file_size(f2), 0u);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find("gbak:"), std::string::npos) << lines.front();
    // Each line reaches the callback without its line break.
    EXPECT_EQ(lines.back().find('\n'), std::string::npos);

    // Taken from the source before the restores, as the reference for both copies.
    const std::string expected = isqlCount(temp.path());
    EXPECT_NE(expected.find("3000"), std::string::npos) << expected;

    // gbak itself reads our two-part backup.
    const std::string byGbak = temp.folder() + "/by_gbak.fdb";
    // gbak prints nothing on success without its verbose switch, so empty output is the success
    // check.
    EXPECT_EQ(run("gbak -c -user SYSDBA '" + f1 + "' '" + f2 + "' '" + byGbak + "'"), "");
    EXPECT_EQ(isqlCount(byGbak), expected);

    // Our restore into a new file with another page size, then over it with replace.
    const std::string restored = temp.folder() + "/restored.fdb";
    RestoreOptions options;
    options.pageSize = 16384;
    svc.restore({f1, f2}, {{restored, 0}}, options);
    EXPECT_EQ(isqlCount(restored), expected);
    EXPECT_EQ(pageSize(restored), 16384);
    EXPECT_THROW(svc.restore({f1, f2}, {{restored, 0}}), Error);  // create does not overwrite
    options.replace = true;
    options.pageSize = 8192;
    svc.restore({f1, f2}, {{restored, 0}}, options);
    // The changed page size proves that the file was really rebuilt and not left as it was.
    EXPECT_EQ(pageSize(restored), 8192);
}

TEST_F(ServiceTest, ServiceFailuresAreRaised) {
    try {
        svc.backup(temp.folder() + "/missing.fdb", {{temp.folder() + "/x.fbk", 0}});
        FAIL() << "no error";
    } catch (const Error& e) {
        // The server's message must survive into what(), including the path it complains about.
        EXPECT_NE(std::string(e.what()).find("missing.fdb"), std::string::npos) << e.what();
    }
    EXPECT_THROW(svc.restore({temp.folder() + "/none.fbk"}, {{temp.folder() + "/r.fdb", 0}}), Error);
    // Only the last file may go without a size; here the first has 0, so the second could never be
    // reached.
    EXPECT_THROW(svc.backup(temp.path(), {{temp.folder() + "/a.fbk", 0}, {temp.folder() + "/b.fbk", 0}}), Error);
}

TEST_F(ServiceTest, ShutdownModesAndOnlineShowInTheHeader) {
    // Reads the header afresh at each call and returns its text from "Attributes" to the end of
    // that line, or an empty string when the label is absent.
    auto attributes = [&] {
        const std::string h = run("fbstat -h '" + temp.path() + "'");
        const auto p = h.find("Attributes");
        return p == std::string::npos ? std::string() : h.substr(p, h.find('\n', p) - p);
    };
    svc.shutdown(temp.path(), ShutdownMode::Forced, 0);
    EXPECT_NE(attributes().find("multi-user maintenance"), std::string::npos) << attributes();
    svc.bringOnline(temp.path());
    EXPECT_EQ(attributes().find("maintenance"), std::string::npos) << attributes();
    svc.shutdown(temp.path(), ShutdownMode::DenyAttachments, 0, ShutdownState::Full);
    EXPECT_NE(attributes().find("full shutdown"), std::string::npos) << attributes();
    // Full shutdown refuses this attachment too, so the database must be brought online before the
    // settings below can be read back through one.
    EXPECT_THROW(temp.attach(), Error);
    svc.bringOnline(temp.path());
    svc.setSweepInterval(temp.path(), 5000);
    svc.setForcedWrites(temp.path(), false);
    svc.setPageBuffers(temp.path(), 500);
    svc.setReadOnly(temp.path(), true);
    svc.setSqlDialect(temp.path(), 1);
    {
        // A new attachment reads the values from the database itself, not from anything the
        // service object remembers.
        const DatabaseInfo info = temp.attach().info();
        EXPECT_EQ(info.sweepInterval, 5000);
        EXPECT_FALSE(info.forcedWrites);
        EXPECT_EQ(info.buffers, 500);
        EXPECT_TRUE(info.readOnly);
        EXPECT_EQ(info.sqlDialect, 1);
    }
    // Read-only mode is undone as well, which shows that the switch works in both directions.
    svc.setReadOnly(temp.path(), false);
    EXPECT_FALSE(temp.attach().info().readOnly);
    EXPECT_THROW(svc.setSqlDialect(temp.path(), 2), Error);
}

TEST(ServiceUsers, AddListChangeDelete) {
    TempDatabase security;
    ServiceParams params;
    // Users live in this fresh database, so the list starts empty, the exact counts below hold,
    // and the accounts of the machine's server stay untouched.
    params.securityDatabase = security.path();
    ServiceManager svc(params);
    UserInfo user;
    user.name = "BUYER";
    user.password = "secret";
    user.firstName = "Иван";
    user.lastName = "Petrov";
    svc.addUser(user);
    auto users = svc.users();
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].name, "BUYER");
    EXPECT_EQ(users[0].firstName, "Иван");
    EXPECT_EQ(users[0].lastName, "Petrov");
    EXPECT_THROW(svc.addUser(user), Error);  // exists already

    // Only the name and the field to change are filled in. Fields left unset keep their stored
    // values, which the check on firstName confirms after middleName becomes "M".
    UserInfo change;
    change.name = "BUYER";
    change.middleName = "M";
    svc.changeUser(change);
    users = svc.users();
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].middleName, "M");
    EXPECT_EQ(users[0].firstName, "Иван");

    svc.deleteUser("BUYER");
    EXPECT_TRUE(svc.users().empty());
    EXPECT_THROW(svc.deleteUser("BUYER"), Error);
}

}  // namespace

// The exported C interface, loaded with dlopen as a host loads it.
#include "tarnwick.h"

#include "fbapi/statement.h"
#include "fbapi/testing/temp_database.h"
#include "fbapi/transaction.h"

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Lib {
    void* handle = dlopen(TARNWICK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    decltype(&::Connect) connect = Sym<decltype(&::Connect)>("Connect");
    decltype(&::Disconnect) disconnect = Sym<decltype(&::Disconnect)>("Disconnect");
    decltype(&::ExecScriptText) execText = Sym<decltype(&::ExecScriptText)>("ExecScriptText");
    decltype(&::ExecScriptText2) execText2 = Sym<decltype(&::ExecScriptText2)>("ExecScriptText2");
    decltype(&::ExecScriptFile) execFile = Sym<decltype(&::ExecScriptFile)>("ExecScriptFile");
    template <class F>
    F Sym(const char* name) {
        return handle ? reinterpret_cast<F>(dlsym(handle, name)) : nullptr;
    }
};

Lib& L() {
    static Lib lib;
    return lib;
}

std::vector<std::string> seen;
int32_t errorResult = 0, beforeResult = 0;

void OnMessage(const char* m) { seen.push_back(std::string("message ") + m); }
int32_t OnError(const char* text, const char* m) {
    seen.push_back(std::string("error ") + m + " | " + text);
    return errorResult;
}
int32_t OnBefore(const char* text, const char*) {
    seen.push_back(std::string("before ") + text);
    if (beforeResult == 99) {   // calls made from inside a callback are refused
        L().execText("SELECT 1 FROM RDB$DATABASE", OnError, nullptr, nullptr);
        seen.push_back("connect " + std::to_string(L().connect("db_name=x", OnMessage)));
    }
    return 0;
}
int32_t OnAfter(const char* text, int32_t ok) {
    seen.push_back(std::string(ok ? "ok " : "failed ") + text);
    return 0;
}

bool Has(const std::string& prefix) {
    for (const auto& s : seen)
        if (s.rfind(prefix, 0) == 0) return true;
    return false;
}

}  // namespace

TEST(Exports, ConnectFailureAndDisconnectResults) {
    ASSERT_TRUE(L().handle) << dlerror();
    seen.clear();
    EXPECT_EQ(L().connect("db_name=/nonexistent/dir/none.fdb;user_name=SYSDBA", OnMessage), -902);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].find("/nonexistent/dir/none.fdb"), std::string::npos);
    EXPECT_EQ(L().disconnect(), 0);   // the database object stays after a failed Connect
    EXPECT_EQ(L().disconnect(), -1);
}

TEST(Exports, ManualDisconnectKeepsTheConnection) {
    fbapi::TempDatabase temp;
    seen.clear();
    std::string params = "db_name=\"" + temp.path() + "\"; user_name=SYSDBA; lc_ctype=UTF8; disconnect=manual";
    ASSERT_EQ(L().connect(params.c_str(), OnMessage), 0);
    // The unknown plug-in fails the statement before the security database is opened: the engine's
    // one security3.fdb is shared by every test run on the machine, and only the masking matters.
    L().execText("CREATE TABLE T (A INT); CREATE USER TW_U PASSWORD 'secret' USING PLUGIN TW_NONE;", OnError, OnBefore,
                 OnAfter);
    L().execText("INSERT INTO T VALUES (1);", OnError, OnBefore, OnAfter);
    EXPECT_TRUE(Has("ok INSERT INTO T VALUES (1)"));   // still connected for the second run
    EXPECT_FALSE(Has("before CREATE USER TW_U PASSWORD 'secret'"));
    for (const auto& s : seen) EXPECT_EQ(s.find("secret"), std::string::npos) << s;
    EXPECT_EQ(L().disconnect(), 0);
    EXPECT_EQ(L().disconnect(), -1);

    params = "db_name=" + temp.path() + ";user_name=SYSDBA;disconnect=auto";
    ASSERT_EQ(L().connect(params.c_str(), OnMessage), 0);
    L().execText("SELECT 1 FROM RDB$DATABASE;", OnError, OnBefore, OnAfter);
    EXPECT_EQ(L().disconnect(), -1);   // released at the end of the run
}

TEST(Exports, VersionHistoryOfScriptsRunAfterTheHostsConnect) {
    fbapi::TempDatabase temp;
    temp.execute(
        "CREATE TABLE UVA$VERSION_HISTORY (UVA$VH_ID BIGINT, UVA$VH_OBJECT_TYPE INTEGER, UVA$VH_OBJECT_NAME VARCHAR(64), "
        "UVA$VH_BODY BLOB SUB_TYPE TEXT, UVA$VH_USER_NAME VARCHAR(64), UVA$VH_MODIFY_DATE TIMESTAMP)");
    temp.execute("CREATE GENERATOR UVA$VERSION_HISTORY_ID_GEN");
    seen.clear();
    std::string params = "db_name=" + temp.path() + ";user_name=SYSDBA;lc_ctype=UTF8;disconnect=manual";
    ASSERT_EQ(L().connect(params.c_str(), OnMessage), 0);
    L().execText("CREATE PROCEDURE P1 AS BEGIN END;", OnError, nullptr, nullptr);
    L().execText("CREATE VIEW V1 AS SELECT 1 A FROM RDB$DATABASE;", OnError, nullptr, nullptr);
    EXPECT_EQ(L().disconnect(), 0);
    EXPECT_TRUE(seen.empty()) << seen.front();
    fbapi::Database d = temp.attach();
    fbapi::Transaction tr(d);
    fbapi::Statement st(tr, "SELECT LIST(UVA$VH_OBJECT_NAME, ',') FROM "
                            "(SELECT UVA$VH_OBJECT_NAME FROM UVA$VERSION_HISTORY ORDER BY UVA$VH_ID)");
    st.execute(tr);
    ASSERT_TRUE(st.fetch());
    EXPECT_EQ(st.isNull(0) ? std::string("<none>") : st.getText(0), "P1,V1");
}

TEST(Exports, OverlappingCallsAreRefused) {
    seen.clear();
    beforeResult = 99;
    L().execText("SELECT 1 FROM RDB$DATABASE;", OnError, OnBefore, OnAfter);
    beforeResult = 0;
    EXPECT_TRUE(Has("error The script library is busy"));
    EXPECT_TRUE(Has("connect 1"));
    EXPECT_TRUE(Has("message The script library is busy"));
}

TEST(Exports, MissingFileAndNullArguments) {
    seen.clear();
    L().execFile("/nonexistent/script.sql", OnError, nullptr, nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"error Cannot open file: /nonexistent/script.sql | "}));
    L().execText(nullptr, nullptr, nullptr, nullptr);
    L().execText2("SELECT 1 FROM RDB$DATABASE;", nullptr, nullptr, nullptr, nullptr);
}

TEST(Exports, NullConnectParameters) {
    EXPECT_LT(L().connect(nullptr, nullptr), 0);   // no database name: the server says so
}

// The host of the test below: connects, keeps the connection and exits
// without Disconnect; the library closes it at exit.
int NeverDisconnectingHost(const std::string& path) {
    void* h = dlopen(TARNWICK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    auto connect = reinterpret_cast<decltype(&::Connect)>(dlsym(h, "Connect"));
    auto exec = reinterpret_cast<decltype(&::ExecScriptText)>(dlsym(h, "ExecScriptText"));
    exec(("CREATE DATABASE '" + path + "' USER 'SYSDBA';").c_str(), nullptr, nullptr, nullptr);
    int rc = connect(("db_name=" + path + ";user_name=SYSDBA;disconnect=MANUAL").c_str(), nullptr);
    exec("CREATE TABLE KEPT (A INT);", nullptr, nullptr, nullptr);
    return rc == 0 ? 0 : 3;
}

TEST(Exports, HostThatNeverDisconnectsExitsCleanly) {
    // The embedded engine opens a database file for one process only, so the
    // host makes its own.
    char folder[] = "/tmp/tw_host_XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    std::string path = std::string(folder) + "/kept.fdb";
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    pid_t child = fork();
    if (child == 0) {   // a fresh process: Firebird's threads do not survive fork
        ::setenv("TW_NEVER_DISCONNECTING_HOST", path.c_str(), 1);
        execl(self.c_str(), self.c_str(), static_cast<char*>(nullptr));
        std::_Exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::filesystem::remove_all(folder);
}

int main(int argc, char** argv) {
    if (const char* path = std::getenv("TW_NEVER_DISCONNECTING_HOST"))
        std::exit(NeverDisconnectingHost(path));   // exit handlers run, as for any host
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The client's threads started before the library was loaded carry dynamic
// TLS entries that LeakSanitizer misreads (its checker crashes on them);
// leaks are still found, only thread-local storage is no root.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }

// The exported C interface, loaded with dlopen as a host loads it.
#include "tarnwick.h"

#include "fbapi/statement.h"
#include "fbapi/testing/temp_database.h"
#include "fbapi/transaction.h"

#include <dlfcn.h>
#include <ibase.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Lib {
    void* handle = dlopen(TARNWICK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    decltype(&::Connect) connect = Sym<decltype(&::Connect)>("Connect");
    decltype(&::Disconnect) disconnect = Sym<decltype(&::Disconnect)>("Disconnect");
    decltype(&::ExecScriptText) execText = Sym<decltype(&::ExecScriptText)>("ExecScriptText");
    decltype(&::ExecScriptText2) execText2 = Sym<decltype(&::ExecScriptText2)>("ExecScriptText2");
    decltype(&::ExecScriptFile) execFile = Sym<decltype(&::ExecScriptFile)>("ExecScriptFile");
    decltype(&::AbortScript) abort = Sym<decltype(&::AbortScript)>("AbortScript");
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

// Before any connection exists (none made, or the script's CONNECT failed) the host still gets
// UTF-8: the script's texts are read in the set it names, as isql-fb reads them; a text that is no
// text of that set passes as it stands.
TEST(Exports, TextsBeforeAConnectionComeInTheScriptsSet) {
    const std::string cp1251 = "\xcf\xf0\xe8\xe2\xe5\xf2";   // Привет
    const std::string utf8 = "Привет";
    struct Case {
        const char* what;
        std::string connect;   // a host Connect that fails first, or none
        std::string script;
        std::string seenText;
    };
    const std::string failing = "CONNECT '/nonexistent/dir/none.fdb' USER 'SYSDBA';\n";
    const Case cases[] = {
        {"SET NAMES WIN1251", "", "SET NAMES WIN1251;\n" + failing + "SELECT '" + cp1251 + "' FROM RDB$DATABASE;",
         "SELECT '" + utf8 + "' FROM RDB$DATABASE"},
        {"lc_ctype of the host's Connect", "db_name=/nonexistent/dir/none.fdb;user_name=SYSDBA;lc_ctype=WIN1251",
         "SELECT '" + cp1251 + "' FROM RDB$DATABASE;", "SELECT '" + utf8 + "' FROM RDB$DATABASE"},
        {"no set: UTF-8", "", failing + "SELECT '" + utf8 + "' FROM RDB$DATABASE;",
         "SELECT '" + utf8 + "' FROM RDB$DATABASE"},
        {"no text of UTF-8", "", failing + "SELECT '" + cp1251 + "' FROM RDB$DATABASE;",
         "SELECT '" + cp1251 + "' FROM RDB$DATABASE"},
    };
    for (const Case& c : cases) {
        seen.clear();
        if (!c.connect.empty()) {
            EXPECT_NE(L().connect(c.connect.c_str(), OnMessage), 0) << c.what;
        }
        L().execText(c.script.c_str(), OnError, OnBefore, OnAfter);
        EXPECT_TRUE(Has("before " + c.seenText)) << c.what << ": " << ::testing::PrintToString(seen);
        EXPECT_TRUE(Has("failed " + c.seenText)) << c.what << ": " << ::testing::PrintToString(seen);
        L().disconnect();
    }
}

// A host's own abort, from another thread: a block that loops without end stops and the call returns.
TEST(Exports, AbortScriptFromAnotherThreadEndsALoopingBlock) {
    ASSERT_TRUE(L().abort);
    L().abort();   // without a run: nothing to stop, and the next run is not hit
    seen.clear();
    L().execText("SHELL exit 0;", OnError, nullptr, OnAfter);
    EXPECT_TRUE(Has("ok SHELL exit 0")) << ::testing::PrintToString(seen);
    seen.clear();
    std::thread run([] {
        L().execText("EXECUTE UVABLOCK AS DECLARE I INTEGER; BEGIN I = 0; WHILE (1 = 1) DO I = I + 1; END;\n"
                     "SHELL exit 0;",
                     OnError, OnBefore, OnAfter);
    });
    // Until the run has ended: an abort that came before the run began is not kept.
    std::atomic<bool> ended{false};
    std::thread stopper([&] {
        while (!ended) {
            L().abort();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    run.join();
    ended = true;
    stopper.join();
    EXPECT_FALSE(Has("before SHELL")) << ::testing::PrintToString(seen);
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

// A host whose connection the client shuts down under the run (fb_shutdown, as on a signal
// before): every error the run's end reports names the statement it belongs to.
int ShutDownHost(const std::string& path) {
    void* h = dlopen(TARNWICK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    auto exec = reinterpret_cast<decltype(&::ExecScriptText)>(dlsym(h, "ExecScriptText"));
    exec(("CREATE DATABASE '" + path + "' USER 'SYSDBA'; CREATE TABLE T (A INT);").c_str(), nullptr, nullptr,
         nullptr);
    static std::vector<std::string> errors;
    auto onError = [](const char* text, const char* message) -> int32_t {
        errors.push_back(std::string(text) + " | " + message);
        return 0;
    };
    auto onAfter = [](const char* text, int32_t) -> int32_t {
        if (std::string(text).rfind("INSERT", 0) != 0) return 0;
        void* client = dlopen("libfbclient.so.2", RTLD_NOW | RTLD_NOLOAD);
        auto shutdown = reinterpret_cast<int (*)(unsigned, int)>(dlsym(client, "fb_shutdown"));
        shutdown(0, fb_shutrsn_app_stopped);
        return 0;
    };
    exec(("CONNECT '" + path + "' USER 'SYSDBA'; SET AUTODDL OFF; INSERT INTO T VALUES (1);").c_str(), onError,
         nullptr, onAfter);
    bool commit = false;
    for (const std::string& e : errors) {
        std::fprintf(stderr, "%s\n", e.c_str());
        if (e.rfind(" | ", 0) == 0) return 5;
        commit = commit || e.rfind("COMMIT | ", 0) == 0;
    }
    return commit ? 0 : 6;
}

TEST(Exports, ErrorsOfTheRunsEndAfterAShutdownNameTheirStatement) {
    char folder[] = "/tmp/tw_host_XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    pid_t child = fork();
    if (child == 0) {   // a fresh process: the shutdown ends its engine
        ::setenv("TW_SHUT_DOWN_HOST", (std::string(folder) + "/shut.fdb").c_str(), 1);
        execl(self.c_str(), self.c_str(), static_cast<char*>(nullptr));
        std::_Exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "5: an error without its statement; 6: no COMMIT error";
    std::filesystem::remove_all(folder);
}

int main(int argc, char** argv) {
    if (const char* path = std::getenv("TW_SHUT_DOWN_HOST")) std::exit(ShutDownHost(path));
    if (const char* path = std::getenv("TW_NEVER_DISCONNECTING_HOST"))
        std::exit(NeverDisconnectingHost(path));   // exit handlers run, as for any host
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The client's threads started before the library was loaded carry dynamic
// TLS entries that LeakSanitizer misreads (its checker crashes on them);
// leaks are still found, only thread-local storage is no root.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }

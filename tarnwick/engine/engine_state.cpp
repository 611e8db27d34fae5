/*
 * Carries a host call through the script engine. InitScriptEngine creates what is absent, links
 * the executor to the connection and wires its events to the sink, which masks the texts and turns
 * the host's answers into skip, abort or ignore. RunScriptText or RunScriptFile then runs the
 * script, and DoneScriptEngine drops the executor and, unless manualDisconnect is set, the
 * connection. Connect leaves its objects in place for the following run. The state is one shared
 * instance without a lock, so callers must keep calls from overlapping.
 */
#include "tarnwick/engine/engine_state.h"

#include "tarnwick/engine/keyword_list.h"
#include "tarnwick/engine/script_error.h"
#include "tarnwick/engine/text_routines.h"

#include "fbapi/client.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

namespace tarnwick {

namespace {
// The host takes UTF-8: a text of the script (a statement, a block's message) is taken from the
// set the script is written in, also before a connection exists, and passwords never reach the
// host in the clear, whatever the statement.
std::string Masked(const std::string& text) {
    // Converts before masking; with no executor there is no script charset to convert from, and
    // the text is masked as it stands.
    const Engine& e = Engine::Instance();
    return MaskPasswords(e.executor ? e.executor->ScriptCharset().ToUtf8OrAsIs(text) : text);
}
}  // namespace

void THackClass::BeforeExecuteStatement(TScriptStatement& statement) {
    Engine& e = Engine::Instance();
    std::string progress = GetStatementProgressText(statement);
    if (e.beforeStatement &&
        e.beforeStatement(Masked(statement.text).c_str(), Masked(progress).c_str()) != 0)
        statement.skip = true;
}

void THackClass::AfterExecuteStatement(TScriptStatement&, const std::string& source, bool succeeded) {
    Engine& e = Engine::Instance();
    if (e.afterStatement && e.afterStatement(Masked(source).c_str(), succeeded ? 1 : 0) != 0 &&
        e.executor)
        e.executor->Abort();
}

// Counts the error even when the host gave no callback. An answer of 1 aborts the run, 2 sets
// IgnoreError, and other values leave the executor's own handling in place.
void THackClass::ScriptError(EScriptError& error) {
    ++errorCount;
    Engine& e = Engine::Instance();
    if (!e.onError) return;
    std::int32_t r = e.onError(Masked(error.statementText).c_str(), Masked(error.what()).c_str());
    if (!e.executor) return;
    if (r == 1) e.executor->Abort();
    else if (r == 2) e.executor->IgnoreError = true;
}

void THackClass::ScriptProgress(const std::string& message) {
    Engine& e = Engine::Instance();
    // A block's own progress text may carry a connection text: its password never leaves in the clear.
    if (e.onProgress) e.onProgress(Masked(message).c_str());
}

std::string UnquoteConnectValue(const std::string& value) {
    std::string v = Trim(value);
    if (!v.empty() && v[0] == '"') v = Trim(v.size() >= 2 ? v.substr(1, v.size() - 2) : std::string());
    return v;
}

ConnectParams ParseConnectParams(const std::string& text) {
    std::string t = text;
    for (char& c : t)
        if (c == ';') c = '\n';
    ConnectParams p;
    for (const std::string& raw : SplitLines(Trim(t))) {
        std::string line = Trim(raw);
        // Only the first "=" separates, so password=a=b gives the value a=b. Lines without one are
        // skipped, and a repeated key overwrites the earlier value.
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);   // a blank before "=" makes a key of its own
        std::string value = line.substr(eq + 1);
        if (SameText(key, "db_name")) {
            p.hasDbName = true;
            p.dbName = UnquoteConnectValue(value);
        } else if (SameText(key, "clientlib")) {
            p.hasClientLib = !Trim(value).empty();
            p.clientLib = UnquoteConnectValue(value);
        } else if (SameText(key, "user_name")) {
            p.user = value;
        } else if (SameText(key, "password")) {
            p.password = value;
        } else if (SameText(key, "lc_ctype")) {
            p.lcCtype = value;
        } else if (SameText(key, "sql_role_name")) {
            p.hasRole = !value.empty();
            p.role = value;
        } else if (SameText(key, "sql_dialect")) {
            p.hasDialect = !value.empty();
            std::string v = Trim(value);
            int d = 0;
            bool ok = !v.empty();
            for (char c : v) ok = ok && c >= '0' && c <= '9';
            // The length limit keeps stoi within int: "3" gives 3, "3x" gives 1, and nine or more
            // digits leave 0.
            if (ok && v.size() < 9) d = std::stoi(v);
            p.dialect = ok ? d : 1;
        } else if (SameText(key, "disconnect")) {
            p.hasDisconnect = !value.empty();
            p.manualDisconnect = SameText(Trim(value), "MANUAL");
        }
    }
    return p;
}

Engine& Engine::Instance() {
    static Engine engine;
    return engine;
}

// Objects left by an earlier Connect are reused. The callback slots are emptied at the end, so the
// caller must fill them after this call.
void Engine::InitScriptEngine() {
    if (!sink) sink = std::make_unique<THackClass>();
    if (!database) database = std::make_unique<ScriptDatabase>();
    if (!executor) {
        executor = std::make_unique<TpFIBScript>();
        executor->Keywords = KeywordList(ScriptReservedWords());
    }
    executor->SetDatabase(database.get());
    // The handlers hold a plain pointer to the sink, so the executor must raise no event once the
    // sink is gone.
    THackClass* s = sink.get();
    executor->OnError = [s](EScriptError& e) { s->ScriptError(e); };
    executor->OnBeforeExecuteStatement = [s](TScriptStatement& st) { s->BeforeExecuteStatement(st); };
    executor->OnAfterExecuteStatement = [s](TScriptStatement& st, const std::string& src, bool ok) {
        s->AfterExecuteStatement(st, src, ok);
    };
    executor->OnProgress = [s](TpFIBScript&, const std::string& m) { s->ScriptProgress(m); };
    executor->AbortOnError = false;
    onMessage = nullptr;
    onError = nullptr;
    beforeStatement = nullptr;
    afterStatement = nullptr;
    onProgress = nullptr;
}

void Engine::DoneScriptEngine() {
    sink.reset();
    executor.reset();
    if (!manualDisconnect) database.reset();
    ReleaseAtExit();
}

namespace {
// The default client library when it is loaded, else null (a handle to close).
void* LoadedClientLibrary() {
    // RTLD_NOLOAD finds the library only when it is already in the process. A non-null result adds
    // a reference, which the caller gives back with dlclose.
    return dlopen(fbapi::resolveClientLibraryName({}).c_str(), RTLD_NOW | RTLD_NOLOAD);
}
}  // namespace

void Engine::ReleaseAtExit() {
    // Registered once the client library is loaded, so it runs before the
    // client's own clean-up at exit; registered from this library, so dlclose
    // runs it too.
    static bool registered = false;
    if (registered) return;
    void* client = LoadedClientLibrary();
    // registered stays false here, so a later call tries again once the client has been loaded.
    if (!client) return;
    dlclose(client);
    registered = true;
    std::atexit([] { Engine::Instance().Release(); });
}

void Engine::Release() {
    sink.reset();
    executor.reset();
    database.reset();
}

void Engine::RunScriptText(const std::string& text) {
    executor->ScriptText = text;
    executor->KeepConnection = manualDisconnect;
    executor->ExecuteScript();
}

// BaseDir is the folder of a regular file: /work/a.sql gives /work. A bare a.sql has no parent
// path and falls back to the current folder. The error_code arguments keep file system errors from
// being thrown.
void Engine::RunScriptFile(const std::string& fileName) {
    std::error_code ec;
    std::string folder;
    // A pipe (/dev/stdin) works in the current folder, not in /dev.
    if (std::filesystem::is_regular_file(fileName, ec))
        folder = Trim(std::filesystem::path(fileName).parent_path().string());
    if (folder.empty()) folder = std::filesystem::current_path(ec).string();
    executor->BaseDir = folder;
    executor->KeepConnection = manualDisconnect;
    executor->ExecuteFile(fileName);
}

// The client library and dialect keep their earlier values when the text does not name them; user,
// password and character set are replaced, even by empty values.
std::int32_t Engine::Connect(const std::string& text) {
    ConnectParams p = ParseConnectParams(text);
    if (database->Connected()) database->Close();
    database->Params.clear();
    database->DatabaseName = p.dbName;
    if (p.hasClientLib) database->ClientLibName = p.clientLib;
    database->Params.push_back("user_name=" + p.user);
    database->Params.push_back("password=" + p.password);
    database->Params.push_back("lc_ctype=" + p.lcCtype);
    if (p.hasRole) database->Params.push_back("sql_role_name=" + p.role);
    if (p.hasDialect) database->SQLDialect = p.dialect;
    if (p.hasDisconnect) manualDisconnect = p.manualDisconnect;
    // A destructor does this so that it also happens when Open throws, since a failed attach can
    // already have loaded the client library.
    struct AfterAttempt {
        Engine& e;
        ~AfterAttempt() { e.ReleaseAtExit(); }
    } after{*this};
    database->Open();
    return 0;
}

std::int32_t Engine::Disconnect() {
    // Unlinks the executor before the database object is destroyed, so that it keeps no stale
    // pointer.
    if (executor) executor->SetDatabase(nullptr);
    if (!database) return -1;
    if (database->Connected()) database->Close();
    database.reset();
    return 0;
}

}  // namespace tarnwick

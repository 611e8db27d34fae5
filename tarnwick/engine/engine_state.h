#pragma once
// The engine of the loaded library: one database connection object, one
// script executor, the event sink that forwards the executor's events to the
// host's callbacks, and the five callback slots. The exported functions are
// thin wrappers around this.
#include "tarnwick.h"
#include "tarnwick/engine/engine_database.h"
#include "tarnwick/engine/script_executor.h"

#include <memory>
#include <string>

namespace tarnwick {

// Forwards the executor's events to the host's callbacks.
class THackClass {
public:
    void BeforeExecuteStatement(TScriptStatement& statement);
    void AfterExecuteStatement(TScriptStatement& statement, const std::string& source, bool succeeded);
    void ScriptError(EScriptError& error);
    void ScriptProgress(const std::string& message);
    std::int32_t errorCount = 0;
};

struct ConnectParams {
    bool hasDbName = false, hasClientLib = false, hasRole = false, hasDialect = false,
         hasDisconnect = false;
    std::string dbName, clientLib, user, password, lcCtype, role;
    int dialect = 0;
    bool manualDisconnect = false;
};
// Pairs "key=value" separated by ";"; keys without regard to case.
ConnectParams ParseConnectParams(const std::string& text);
// Trimmed; a value that starts with a double quote loses its first and last character.
std::string UnquoteConnectValue(const std::string& value);

class Engine {
public:
    static Engine& Instance();

    void InitScriptEngine();
    void DoneScriptEngine();
    void RunScriptText(const std::string& text);
    void RunScriptFile(const std::string& fileName);
    std::int32_t Connect(const std::string& params);   // raises on failure
    std::int32_t Disconnect();                         // raises on failure
    void FreeScriptDatabase() { database.reset(); }
    // A connection that outlives a call is closed at exit (or unload) before
    // the client library tears itself down.
    void ReleaseAtExit();
    void Release();

    std::unique_ptr<ScriptDatabase> database;
    std::unique_ptr<TpFIBScript> executor;
    std::unique_ptr<THackClass> sink;
    ScriptMessageCallback onMessage = nullptr;
    ScriptErrorCallback onError = nullptr;
    BeforeStatementCallback beforeStatement = nullptr;
    AfterStatementCallback afterStatement = nullptr;
    ScriptMessageCallback onProgress = nullptr;
    bool manualDisconnect = false;
    std::string scriptFileName;
};

}  // namespace tarnwick

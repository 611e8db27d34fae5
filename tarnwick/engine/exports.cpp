// The exported functions. Each runs to its end on the caller's thread,
// refuses a call that overlaps another one, and lets no exception out;
// AbortScript alone may come from anywhere, the run's own callbacks too.
#include "tarnwick.h"
#include "tarnwick/engine/engine_state.h"
#include "tarnwick/engine/library_init.h"
#include "tarnwick/engine/run_abort.h"

#include "fbapi/error.h"

#include <atomic>
#include <exception>
#include <string>

using tarnwick::Engine;

namespace {

constexpr const char* kBusy = "The script library is busy: another call is running.";

// Atomic because calls can come from several threads. As a flag and not a mutex, it refuses a
// callback that calls back into the library at once, where a lock would wait for its own caller.
std::atomic<bool> busy{false};

// Marks the library busy for one exported call; the second of two
// overlapping calls gets no guard.
class CallGuard {
public:
    // exchange sets the flag and returns its old value in one step, so only one of two
    // simultaneous calls reads false and becomes the owner.
    CallGuard() : owned_(!busy.exchange(true)) {
        if (owned_) tarnwick::InitLibraryExtensions();
    }
    // Only the owner clears the flag; a refused call doing so would admit a third one while the
    // first still runs.
    ~CallGuard() {
        if (owned_) busy.store(false);
    }
    bool owned() const { return owned_; }

private:
    bool owned_;
};

// Connect and Disconnect return 0 for success, so an error without an SQL code becomes 1; a code
// of -902 is passed on as it is.
int32_t FailureCode(const std::exception& e) {
    if (auto* db = dynamic_cast<const fbapi::Error*>(&e)) return db->sqlcode() != 0 ? db->sqlcode() : 1;
    return 1;
}

// Brackets the run with InitScriptEngine and DoneScriptEngine and reports an escaped exception
// through onError. The guard is held to the end, so onError cannot start another run.
void RunScript(const char* source, bool isFile, ScriptErrorCallback onError,
               BeforeStatementCallback before, AfterStatementCallback after,
               ScriptMessageCallback onProgress) {
    CallGuard guard;
    if (!guard.owned()) {
        if (onError) onError("", kBusy);
        return;
    }
    // Cleared only after the guard is won, or a refused call would wipe out an abort meant for the
    // running script.
    tarnwick::ClearRunAbort();
    Engine& e = Engine::Instance();
    std::string text = source ? source : "";
    std::string failure;
    std::string failedText;
    try {
        e.InitScriptEngine();
        e.onError = onError;
        e.beforeStatement = before;
        e.afterStatement = after;
        e.onProgress = onProgress;
        if (isFile) {
            e.scriptFileName = text;
            e.RunScriptFile(text);
        } else {
            e.RunScriptText(text);
        }
    } catch (const std::exception& ex) {
        failure = ex.what();
        // Read now, since DoneScriptEngine destroys the executor that holds the statement text.
        if (e.executor) failedText = tarnwick::MaskPasswords(e.executor->CurrentStatementText());
    } catch (...) {
        failure = "Unknown failure in the script library.";
    }
    try {
        e.DoneScriptEngine();
    } catch (const std::exception& ex) {
        // The first failure wins; an error while closing is reported only if the run itself had
        // none.
        if (failure.empty()) failure = ex.what();
    }
    // A failure that a statement let through still reaches the host.
    if (!failure.empty() && onError) onError(failedText.c_str(), failure.c_str());
}

}  // namespace

extern "C" {

// Calls no DoneScriptEngine, so the connection waits for the next script call or Disconnect.
TARNWICK_API int32_t Connect(const char* params, ScriptMessageCallback onMessage) {
    CallGuard guard;
    if (!guard.owned()) {
        if (onMessage) onMessage(kBusy);
        return 1;
    }
    Engine& e = Engine::Instance();
    try {
        e.InitScriptEngine();
        e.onMessage = onMessage;
        return e.Connect(params ? params : "");
    } catch (const std::exception& ex) {
        if (onMessage) onMessage(ex.what());
        return FailureCode(ex);
    } catch (...) {
        if (onMessage) onMessage("Unknown failure in the script library.");
        return 1;
    }
}

// With no callback, the code is all the host learns: 0 when done, -1 when there was no database
// object, 1 when busy, otherwise the failure's code.
TARNWICK_API int32_t Disconnect(void) {
    CallGuard guard;
    if (!guard.owned()) return 1;
    try {
        return Engine::Instance().Disconnect();
    } catch (const std::exception& ex) {
        return FailureCode(ex);
    } catch (...) {
        return 1;
    }
}

TARNWICK_API void ExecScriptText(const char* scriptText, ScriptErrorCallback onError,
                                 BeforeStatementCallback beforeStatement,
                                 AfterStatementCallback afterStatement) {
    RunScript(scriptText, false, onError, beforeStatement, afterStatement, nullptr);
}

TARNWICK_API void ExecScriptFile(const char* fileName, ScriptErrorCallback onError,
                                 BeforeStatementCallback beforeStatement,
                                 AfterStatementCallback afterStatement) {
    RunScript(fileName, true, onError, beforeStatement, afterStatement, nullptr);
}

TARNWICK_API void ExecScriptText2(const char* scriptText, ScriptErrorCallback onError,
                                  BeforeStatementCallback beforeStatement,
                                  AfterStatementCallback afterStatement,
                                  ScriptMessageCallback onProgress) {
    RunScript(scriptText, false, onError, beforeStatement, afterStatement, onProgress);
}

TARNWICK_API void ExecScriptFile2(const char* fileName, ScriptErrorCallback onError,
                                  BeforeStatementCallback beforeStatement,
                                  AfterStatementCallback afterStatement,
                                  ScriptMessageCallback onProgress) {
    RunScript(fileName, true, onError, beforeStatement, afterStatement, onProgress);
}

// Takes no guard, since the running script holds it. RunScript clears the request as it starts, so
// an abort sent between runs does not reach the next one.
TARNWICK_API void AbortScript(void) { tarnwick::RequestRunAbort(); }

}  // extern "C"

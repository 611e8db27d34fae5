// COMMIT, ROLLBACK, EXIT and QUIT.
#include "tarnwick/engine/statements/families.h"

#include "tarnwick/engine/script_executor.h"
#include "tarnwick/engine/statement_kinds.h"
#include "tarnwick/engine/text_routines.h"

#include "fbapi/error.h"

namespace tarnwick {

namespace {

// Reports a malformed form; true when that error stopped the run.
bool FormErrorStops(TpFIBScript& script, TScriptStatement& st, const char* pattern,
                    const char* message) {
    const std::string text = script.GetStatementText(st, true);
    // The patterns demand a blank at the end, so one is added after trimming: "COMMIT" is tested
    // as "COMMIT " and fits, while "COMMIT WORKS " does not.
    if (script.MatchRegExpr(Trim(text) + " ", pattern)) return false;
    // False here means the run goes on, and the caller then carries out the statement despite its
    // form.
    return script.ReportError(&st, message, text);
}

void ExecCommit(TpFIBScript& script, TScriptStatement& st) {
    if (FormErrorStops(script, st, R"(^[\x01-\x20]*(?i)COMMIT([\x01-\x20]+WORK)?[\x01-\x20]+$)",
                       "Incorrect COMMIT (WORK) statement!"))
        return;
    if (!script.Transaction.Active()) return;
    try {
        script.Transaction.Commit();
        script.FireAfterExecute(st, "COMMIT", true);
        // Reached only once Commit has returned, so a failed commit leaves the count as it was.
        script.UncommittedCount = 0;
        script.StartTransaction();
    } catch (const fbapi::Error& e) {
        bool stopped = script.ReportException(&st, e, "COMMIT");
        script.FireAfterExecute(st, "COMMIT", false);
        if (stopped) return;
    }
    script.AfterCommitWork();
}

// Nothing is caught here: an error from Rollback leaves before the event fires and before the
// count is cleared.
void ExecRollback(TpFIBScript& script, TScriptStatement& st) {
    if (FormErrorStops(script, st, R"(^[\x01-\x20]*(?i)ROLLBACK([\x01-\x20]+WORK)?[\x01-\x20]+$)",
                       "Incorrect ROLLBACK (WORK) statement!"))
        return;
    if (!script.Transaction.Active()) return;
    script.Transaction.Rollback();   // a failing rollback ends the run
    script.FireAfterExecute(st, "ROLLBACK", true);
    script.StartTransaction();
    script.UncommittedCount = 0;
}

// Acts only in state 2; in any other state both the state and the connection are left alone.
void StopRun(TpFIBScript& script) {
    if (script.RunState != 2) return;
    script.RunState = 0;
    script.CloseConnection();
}

// EXIT keeps the open work by committing it before the run stops, and unlike QUIT it fires no
// after-execute event here.
void ExecExit(TpFIBScript& script, TScriptStatement& st) {
    if (script.Transaction.Active()) {
        try {
            script.Transaction.Commit();
            script.UncommittedCount = 0;
            script.StartTransaction();
        } catch (const fbapi::Error& e) {
            if (script.ReportException(&st, e, "EXIT")) return;
        }
        script.AfterCommitWork();
    }
    StopRun(script);
}

// QUIT discards the open work. Its event comes last, after StopRun, and fires even when no
// transaction was active.
void ExecQuit(TpFIBScript& script, TScriptStatement& st) {
    if (script.Transaction.Active()) {
        script.Transaction.Rollback();   // a failing rollback ends the run
        script.StartTransaction();
        script.UncommittedCount = 0;
    }
    StopRun(script);
    script.FireAfterExecute(st, "QUIT", true);
}

}  // namespace

// The handlers are local to this file, so they are reached through these entries, one for each
// statement kind.
void RegisterTransactionStatements(HandlerRegistry& r) {
    r.Set(kind::Commit, ExecCommit);
    r.Set(kind::Rollback, ExecRollback);
    r.Set(kind::Exit, ExecExit);
    r.Set(kind::Quit, ExecQuit);
}

}  // namespace tarnwick

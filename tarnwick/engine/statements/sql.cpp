// Plain SQL statements and DROP DATABASE.
#include "tarnwick/engine/statements/families.h"
#include "tarnwick/engine/statements/sql_text.h"

#include "tarnwick/engine/connection_charset.h"
#include "tarnwick/engine/engine_database.h"
#include "tarnwick/engine/script_executor.h"
#include "tarnwick/engine/statement_kinds.h"
#include "tarnwick/engine/text_routines.h"

#include "fbapi/error.h"

namespace tarnwick {

// Text is rewritten only when the script's Utf8ScriptText extension is on and the connection has
// no set; otherwise it goes out unchanged.
std::string SqlToServer(TpFIBScript& script, const std::string& text) {
    if (!script.Extension<Utf8ScriptText>().on) return text;
    const ConnectionCharset set = script.TextCharset();
    if (set.HasSet()) return text;   // the script's text is in the connection's set already
    const ScriptDatabase* db = script.Database();
    // Dialect 3 stands in when there is no database or it reports no positive dialect.
    const int dialect = db && db->ConnectionDialect() > 0 ? db->ConnectionDialect() : 3;
    return set.SqlFromUtf8(text, dialect);
}

namespace {

// Create, alter and recreate of one kind of object share a number. Zero means that no history is
// kept, which ExecuteSQL relies on when it tests the result.
int HistoryObjectType(std::uint8_t k) {
    switch (k) {
        case kind::CreateProcedure: case kind::AlterProcedure: case kind::RecreateProcedure: return 1;
        case kind::CreateTrigger: case kind::AlterTrigger: case kind::RecreateTrigger: return 2;
        case kind::CreateView: case kind::AlterView: case kind::RecreateView: return 3;
        default: return 0;
    }
}

void ExecuteSQL(TpFIBScript& script, TScriptStatement& st) {
    const std::string text = Trim(script.GetStatementText(st, false));
    if (int type = HistoryObjectType(st.kind))
        script.PendingHistory.push_back({type, st.objectName, text});
    try {
        script.StartTransaction();
        script.Transaction.ExecuteImmediate(SqlToServer(script, text));
        ++script.UncommittedCount;
        // With AutoDDL on, each successful statement is committed at once, so the count goes from
        // 1 back to 0 and a new transaction is opened for the next one. With it off, the work
        // stays open and the count keeps growing.
        if (script.AutoDDL) {
            script.Transaction.Commit();
            script.UncommittedCount = 0;
            script.AfterCommitWork();
            script.StartTransaction();
        }
        script.FireAfterExecute(st, text, true);
    } catch (const std::exception& e) {
        // The error report gets the text without its comments, while FireAfterExecute gets the
        // full trimmed text.
        script.ReportException(&st, e, Trim(RemoveSQLComments(text, false)));
        // Whatever the host answered, the failed statement takes the uncommitted work with it.
        if (script.Transaction.Active()) script.Transaction.Rollback();
        script.FireAfterExecute(st, text, false);
    }
}

// Without a connected database this returns silently. An open transaction is rolled back before
// the drop, so uncommitted work is not kept.
void ExecDropDatabase(TpFIBScript& script, TScriptStatement&) {
    ScriptDatabase* db = script.Database();
    if (!db || !db->Connected()) return;
    try {
        if (script.Transaction.Active()) script.Transaction.Rollback();
        db->Drop();
    } catch (const fbapi::Error& e) {
        script.ReportExceptionWithoutCode(nullptr, e, {});
    }
}

}  // namespace

void RegisterSqlStatements(HandlerRegistry& r) {
    r.Set(kind::Plain, ExecuteSQL);
    r.Set(kind::DropDatabase, ExecDropDatabase);
}

}  // namespace tarnwick

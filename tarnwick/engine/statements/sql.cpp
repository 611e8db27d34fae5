// Plain SQL statements and DROP DATABASE; the stand-in for data statements
// and for the engine's own statements whose families are not in yet.
#include "tarnwick/engine/statements/families.h"

#include "tarnwick/engine/script_executor.h"
#include "tarnwick/engine/statement_kinds.h"
#include "tarnwick/engine/text_routines.h"

#include "fbapi/error.h"
#include "fbapi/statement.h"

namespace tarnwick {

namespace {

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
        script.Transaction.ExecuteImmediate(text);
        ++script.UncommittedCount;
        if (script.AutoDDL) {
            script.Transaction.Commit();
            script.UncommittedCount = 0;
            script.AfterCommitWork();
            script.StartTransaction();
        }
        script.FireAfterExecute(st, text, true);
    } catch (const std::exception& e) {
        script.ReportException(&st, e, Trim(RemoveSQLComments(text, false)));
        // Whatever the host answered, the failed statement takes the uncommitted work with it.
        if (script.Transaction.Active()) script.Transaction.Rollback();
        script.FireAfterExecute(st, text, false);
    }
}

void ExecDropDatabase(TpFIBScript& script, TScriptStatement&) {
    ScriptDatabase* db = script.Database();
    if (!db || !db->Connected()) return;
    try {
        if (script.Transaction.Active()) script.Transaction.Rollback();
        db->Drop();
    } catch (const fbapi::Error& e) {
        script.ReportException(nullptr, e, {});
    }
}

// Data statements run as they stand: immediate, or prepared and fetched
// when they return rows; no commit of their own.
void ExecDataStatement(TpFIBScript& script, TScriptStatement& st) {
    const std::string text = Trim(script.GetStatementText(st, false));
    try {
        script.StartTransaction();
        bool rows = st.kind == kind::Select || st.kind == kind::With ||
                    st.kind == kind::ExecuteProcedure || st.kind == kind::ExecuteBlock;
        if (rows) {
            fbapi::Statement q(script.Transaction.Handle(), text, false);
            q.execute(script.Transaction.Handle());
            while (q.cursorOpen() && q.fetch()) {
            }
            q.close();
        } else {
            script.Transaction.ExecuteImmediate(text);
        }
        script.FireAfterExecute(st, text, true);
        ++script.UncommittedCount;
    } catch (const std::exception& e) {
        script.ReportException(&st, e, text);
        script.FireAfterExecute(st, text, false);
    }
}

void NotSupported(TpFIBScript& script, TScriptStatement& st) {
    std::string text = Trim(script.GetStatementText(st, true));
    std::string head = text.substr(0, text.find_first_of(" \t\r\n("));
    script.ReportError(&st, "Statement not supported: " + UpperCase(head), text);
}

}  // namespace

void RegisterSqlStatements(HandlerRegistry& r) {
    r.Set(kind::Plain, ExecuteSQL);
    r.Set(kind::DropDatabase, ExecDropDatabase);
    for (std::uint8_t k : {kind::Insert, kind::Update, kind::Delete, kind::Merge, kind::UpdateOrInsert,
                           kind::ExecuteProcedure, kind::ExecuteBlock, kind::Select, kind::With})
        r.Set(k, ExecDataStatement);
    for (std::uint8_t k : {kind::Shutdown, kind::Online, kind::SetBlobFile, kind::SetParamFile,
                           kind::ExecuteUVABlock, kind::Input, kind::InsertEx, kind::Reinsert,
                           kind::Shell, kind::Output, kind::Display, kind::BatchStart,
                           kind::BatchExecute})
        r.Set(k, NotSupported);
    for (std::uint8_t k = kind::DescribeDomain; k <= kind::DescribeParameter; ++k) r.Set(k, NotSupported);
}

}  // namespace tarnwick

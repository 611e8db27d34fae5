// Data statements: INSERT, UPDATE, MERGE, UPDATE OR INSERT, DELETE, EXECUTE
// PROCEDURE, SELECT, WITH, EXECUTE BLOCK and REINSERT. Statements with
// parameters bind them from the parameter file and the blob side file;
// the rows of a SELECT go to the OUTPUT file when one is open.
#include "tarnwick/engine/reg_expr.h"
#include "tarnwick/engine/script_executor.h"
#include "tarnwick/engine/statement_kinds.h"
#include "tarnwick/engine/statements/data_state.h"
#include "tarnwick/engine/statements/families.h"
#include "tarnwick/engine/statements/output.h"
#include "tarnwick/engine/statements/sql_text.h"
#include "tarnwick/engine/text_routines.h"

#include "fbapi/statement.h"

#include <optional>

namespace tarnwick {

namespace {

std::string RawText(TpFIBScript& script, TScriptStatement& st) { return Trim(script.GetStatementText(st, false)); }

void Failed(TpFIBScript& script, TScriptStatement& st, const std::string& text, const std::exception& e) {
    script.ReportException(&st, e, text);
    script.FireAfterExecute(st, text, false);
}

// Prepared with parameters when the text has a colon (or always, for
// procedures); else sent as one immediate statement.
void RunModify(TpFIBScript& script, TScriptStatement& st, const std::string& text, bool prepared) {
    try {
        script.StartTransaction();
        if (prepared || script.ColonSeen()) {
            fbapi::Statement q(script.Transaction.Handle(), SqlToServer(script, text), true);
            BindParameters(script, q);
            q.execute(script.Transaction.Handle());
            q.close();
        } else {
            script.Transaction.ExecuteImmediate(SqlToServer(script, text));
        }
    } catch (const std::exception& e) {
        Failed(script, st, text, e);
        return;
    }
    script.FireAfterExecute(st, text, true);
    ++script.UncommittedCount;
}

void ExecModify(TpFIBScript& script, TScriptStatement& st) {
    const std::string text = RawText(script, st);
    if (st.kind == kind::Insert) {
        RegMatch m = CachedRegExpr(R"([\x01-\x20]+(?i)VALUES[\x01-\x20]+)").Find(text);
        if (m.found) script.Extension<DataStatementState>().insertHead = text.substr(0, m.start + 1);
    }
    RunModify(script, st, text, false);
}

void ExecProcedure(TpFIBScript& script, TScriptStatement& st) {
    RunModify(script, st, RawText(script, st), st.kind == kind::ExecuteProcedure);
}

void ExecReinsert(TpFIBScript& script, TScriptStatement& st) {
    std::string values = CachedRegExpr(R"(^(?i)REINSERT)").ReplaceAll(RawText(script, st), "");
    RunModify(script, st, script.Extension<DataStatementState>().insertHead + " VALUES " + values, false);
}

void WriteRows(TpFIBScript& script, OutputState& out, fbapi::Statement& q) {
    while (q.fetch()) {
        if (!out.Active()) continue;
        if (out.settings.format == 0) WriteTextRow(script, out, q);
        else WriteStatementRow(script, out, q);
    }
    if (out.Active() && out.settings.format != 0) out.settings.stream->WriteText(kCommitWork);
}

// Runs a prepared statement that returns rows.
void RunSelect(TpFIBScript& script, TScriptStatement& st, const std::string& text, fbapi::Statement& q) {
    auto& out = script.Extension<OutputState>();
    out.BeginSelect();
    try {
        BindParameters(script, q);
        q.execute(script.Transaction.Handle());
        WriteRows(script, out, q);
        q.close();
    } catch (const std::exception& e) {
        out.BeginSelect();
        Failed(script, st, text, e);
        return;
    }
    script.FireAfterExecute(st, text, true);
    out.BeginSelect();
    ++script.UncommittedCount;
}

// Prepares the statement in the script's transaction; a failure is reported and gives none.
std::optional<fbapi::Statement> PrepareOrReport(TpFIBScript& script, TScriptStatement& st, const std::string& text) {
    try {
        script.StartTransaction();
        return fbapi::Statement(script.Transaction.Handle(), SqlToServer(script, text), true);
    } catch (const std::exception& e) {
        Failed(script, st, text, e);
        return std::nullopt;
    }
}

void ExecSelect(TpFIBScript& script, TScriptStatement& st) {
    const std::string text = RawText(script, st);
    std::optional<fbapi::Statement> q = PrepareOrReport(script, st, text);
    if (q) RunSelect(script, st, text, *q);
}

// A block that returns rows runs as a SELECT, any other as a procedure.
void ExecBlock(TpFIBScript& script, TScriptStatement& st) {
    const std::string text = RawText(script, st);
    std::optional<fbapi::Statement> q = PrepareOrReport(script, st, text);
    if (!q) return;
    if (q->type() == fbapi::StatementType::SelectableBlock) {
        RunSelect(script, st, text, *q);
        return;
    }
    q.reset();
    RunModify(script, st, text, true);
}

}  // namespace

void RegisterDataStatements(HandlerRegistry& registry) {
    for (std::uint8_t k : {kind::Insert, kind::Update, kind::Merge, kind::UpdateOrInsert})
        registry.Set(k, ExecModify);
    registry.Set(kind::Delete, ExecProcedure);
    registry.Set(kind::ExecuteProcedure, ExecProcedure);
    registry.Set(kind::Select, ExecSelect);
    registry.Set(kind::With, ExecSelect);
    registry.Set(kind::ExecuteBlock, ExecBlock);
    registry.Set(kind::Reinsert, ExecReinsert);
}

}  // namespace tarnwick

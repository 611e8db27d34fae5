// SET AUTODDL, SET STOPONERROR, SET TRPARAMS and SET GARBAGE_COLLECT.
#include "tarnwick/engine/statements/families.h"

#include "tarnwick/engine/option_lists.h"
#include "tarnwick/engine/reg_expr.h"
#include "tarnwick/engine/script_executor.h"
#include "tarnwick/engine/statement_kinds.h"
#include "tarnwick/engine/text_routines.h"

#include "fbapi/error.h"

namespace tarnwick {

namespace {

// ON, OFF or a bare toggle of a flag; anything else reports the message.
void SwitchOption(TpFIBScript& script, TScriptStatement& st, const std::string& word, bool& flag,
                  const char* message) {
    const std::string text = script.GetStatementText(st, true);
    const std::string head = R"(^[\x01-\x20]*(?i)SET[\x01-\x20]+)" + word;
    // The word is a piece of a pattern, not plain text: "AUTO(DDL)?" accepts both AUTO and
    // AUTODDL. A text that fits none of the three forms leaves the flag as it was.
    if (script.MatchRegExpr(text, head + R"([\x01-\x20]+ON[\x01-\x20]+$)")) flag = true;
    else if (script.MatchRegExpr(text, head + R"([\x01-\x20]+OFF[\x01-\x20]+$)")) flag = false;
    else if (script.MatchRegExpr(text, head + R"([\x01-\x20]+$)")) flag = !flag;
    else script.ReportError(&st, message, text);
}

void ExecSetAutoDDL(TpFIBScript& script, TScriptStatement& st) {
    SwitchOption(script, st, "AUTO(DDL)?", script.AutoDDL, "Incorrect SET AUTO DDL statement.");
}

void ExecSetGarbageCollect(TpFIBScript& script, TScriptStatement& st) {
    // The script stores the opposite of what the statement says, so ON and OFF act on an inverted
    // copy. After a wrong statement the copy is unchanged and writing it back has no effect.
    bool collect = !script.NoGarbageCollect;
    SwitchOption(script, st, R"(GARBAGE\_COLLECT)", collect, "Incorrect SET GARBAGE_COLLECT statement.");
    script.NoGarbageCollect = !collect;
}

void ExecSetStopOnError(TpFIBScript& script, TScriptStatement& st) {
    const std::string text = script.GetStatementText(st, true);
    TMyStringList items;
    // Comments are removed before splitting, or their words would count as items. "SET STOPONERROR
    // ON" gives three items, the bare toggle two.
    items.SetCommaItems(Trim(UpperCase(RemoveSQLComments(text, true))));
    // The count is checked first, so the items are indexed only when they exist.
    bool ok = (items.Count() == 2 || items.Count() == 3) && items[0] == "SET" &&
              items[1] == "STOPONERROR" &&
              (items.Count() == 2 || items[2] == "ON" || items[2] == "OFF");
    if (!ok) {
        script.ReportError(&st, "Incorrect SET STOPONERROR statement.", text);
        return;
    }
    script.AbortOnError = items.Count() == 2 ? !script.AbortOnError : items[2] == "ON";
}

void ExecSetTRParams(TpFIBScript& script, TScriptStatement& st) {
    const std::string text = script.GetStatementText(st, true);
    std::string params =
        Trim(CachedRegExpr(R"(^[\x01-\x20]*(?i)SET[\x01-\x20]+TRPARAMS?[\x01-\x20]+)").ReplaceAll(text, ""));
    if (!params.empty() && (params[0] == '"' || params[0] == '\'')) params = DequoteString(params, params[0]);
    // Semicolons become commas, so parameters may be listed with either.
    for (char& c : params)
        if (c == ';') c = ',';
    script.TRParamsText = params;
    if (script.Transaction.Active()) {
        // The running transaction is committed under its old parameters before the new ones are
        // set. Without an active transaction they are only marked as pending, with their text kept
        // in TRParamsText.
        script.Transaction.Commit();   // a failing commit ends the run
        script.Transaction.SetParams(params);
        script.TRParamsPending = false;
    } else {
        script.TRParamsPending = true;
    }
}

}  // namespace

void RegisterSetOptionStatements(HandlerRegistry& r) {
    r.Set(kind::SetAutoDDL, ExecSetAutoDDL);
    r.Set(kind::SetGarbageCollect, ExecSetGarbageCollect);
    r.Set(kind::SetStopOnError, ExecSetStopOnError);
    r.Set(kind::SetTRParams, ExecSetTRParams);
}

}  // namespace tarnwick

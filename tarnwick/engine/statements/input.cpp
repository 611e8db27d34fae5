// INPUT: runs another script file through a nested executor that works in
// this executor's connection, transaction and OUTPUT file.
#include "tarnwick/engine/connection_charset.h"
#include "tarnwick/engine/script_executor.h"
#include "tarnwick/engine/statement_kinds.h"
#include "tarnwick/engine/statements/data_state.h"
#include "tarnwick/engine/statements/families.h"
#include "tarnwick/engine/statements/input_recoding.h"
#include "tarnwick/engine/statements/output.h"
#include "tarnwick/engine/statements/script_files.h"
#include "tarnwick/engine/statements/text_sets.h"
#include "tarnwick/engine/text_routines.h"

#include <filesystem>
#include <system_error>

namespace tarnwick {

namespace {

// Scripts that include each other would otherwise recurse without end.
constexpr int kMaxInputDepth = 16;

struct InputDepth : ScriptExtension {
    int depth = 0;
};

// A file whose head says the set it is written in (as OUTPUT's statements do) is read in the
// connection's set. Over a connection without one its bytes pass as they are, as isql-fb -ch NONE sends them.
void ReadInConnectionSet(TpFIBScript& script, TpFIBScript& nested, const std::string& fileName) {
    // A FIFO or device is read once: its head cannot be looked at before the script reads it.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec)) return;
    const ConnectionCharset set = script.TextCharset();
    if (!set.HasSet()) return;
    const std::string names = NamesAtHeadOfFile(fileName);
    if (names.empty() || names == "NONE") return;
    const int from = CharsetId(names);
    if (from <= kCharsetOctets || from == set.Id()) return;
    nested.Extension<DataStatementState>().fileCharset = from;
    nested.ReadFileThrough = [from, to = set.Id(), fileName](std::unique_ptr<TStream64> source) {
        return std::unique_ptr<TStream64>(std::make_unique<RecodingStream>(std::move(source), from, to, fileName));
    };
}

void CopyOutput(TpFIBScript& from, TpFIBScript& to) {
    to.Extension<OutputState>().settings = from.Extension<OutputState>().settings;
}

void ExecInput(TpFIBScript& script, TScriptStatement& st) {
    const std::string text = script.GetStatementText(st, true);
    std::string name = UnquoteFileName(CutHead(text, R"(^[\x01-\x20]*(?i)INPUT[\x01-\x20]+)"));
    if (name.empty()) {
        script.ReportError(&st, "Invalid file name in input directive!", text);
        return;
    }
    std::string fileName = ResolveScriptPath(script, name);
    if (!ScriptSourceExists(fileName)) {
        script.ReportError(&st, "Cannot open file: " + fileName, text);
        return;
    }
    int depth = script.Extension<InputDepth>().depth;
    if (depth >= kMaxInputDepth) {
        script.ReportError(&st, "INPUT files nested too deeply: " + fileName, text);
        return;
    }

    TpFIBScript nested;
    nested.Extension<InputDepth>().depth = depth + 1;
    nested.SetDatabase(script.Database());
    nested.KeepConnection = true;
    nested.SharedOutput = true;
    nested.SharedTransaction = true;
    nested.ClientLibName = script.ClientLibName;
    nested.BaseDir = script.BaseDir;   // a FIFO's names resolve as its caller's; a file's against its folder
    CopyOutput(script, nested);
    try {
        ReadInConnectionSet(script, nested, fileName);
    } catch (const CharsetError& e) {
        script.ReportError(&st, e.what(), text);   // its set cannot be told: none of it runs
        return;
    }
    // The host answers through this executor: an abort or an ignored error
    // there applies to the nested run.
    nested.OnBeforeExecuteStatement = script.OnBeforeExecuteStatement;
    nested.OnAfterExecuteStatement = [&](TScriptStatement& s, const std::string& source, bool ok) {
        script.FireAfterExecute(s, source, ok);
        if (script.RunState != 2) nested.Abort();
    };
    nested.OnError = [&](EScriptError& e) {
        if (script.OnError) script.OnError(e);
        if (script.IgnoreError) {
            script.IgnoreError = false;
            nested.IgnoreError = true;
        }
        if (script.RunState != 2) nested.Abort();
    };
    nested.AfterCommit = script.AfterCommit;

    struct Share {
        TpFIBScript& script;
        TpFIBScript& nested;
        Share(TpFIBScript& s, TpFIBScript& n) : script(s), nested(n) {
            nested.Transaction.ExchangeWith(script.Transaction);
            // the sources wait for the commit of the shared transaction, wherever it comes
            nested.PendingHistory.swap(script.PendingHistory);
        }
        ~Share() {
            nested.Transaction.ExchangeWith(script.Transaction);
            nested.PendingHistory.swap(script.PendingHistory);
            CopyOutput(nested, script);
        }
    };
    {
        Share share(script, nested);
        try {
            nested.ExecuteFile(fileName);
        } catch (const CharsetError& e) {
            // what was read before the line runs; the rest of the file cannot be read in the connection's set
            script.ReportError(&st, e.what(), text);
            return;
        }
    }
    if (nested.ErrorCount > 0 && script.AbortOnError) {
        if (script.RunState == 2) {
            script.RunState = 0;
            script.CloseConnection();
        }
        if (script.RollbackOnAbort && script.Transaction.Active()) script.Transaction.Rollback();
    }
}

}  // namespace

void RegisterInputStatements(HandlerRegistry& registry) { registry.Set(kind::Input, ExecInput); }

}  // namespace tarnwick

#include "tarnwick/block/interpreter/execute_uvablock.h"

#include "tarnwick/block/interpreter/block.h"
#include "tarnwick/block/interpreter/block_output.h"
#include "tarnwick/engine/connection_charset.h"
#include "tarnwick/engine/script_executor.h"
#include "tarnwick/engine/statement_kinds.h"
#include "tarnwick/engine/statements/output.h"
#include "tarnwick/engine/text_routines.h"

#include <optional>

namespace tarnwick::block {

namespace {

std::string ParseErrorText(const TUVABlock& block) {
    const TParseContext& parsed = *block.Parsed();
    for (int i = 0; i < parsed.Errors.Count(); ++i) {
        if (parsed.Errors[i].Warning) continue;
        int line = 0, column = 0;
        block.GetErrorPosition(i, line, column);
        std::string text;
        if (line >= 0 && column >= 0)
            text = "At line " + std::to_string(line) + ", column " + std::to_string(column) + ":\r\n";
        return text + GetParserMessage(parsed.Errors[i]);
    }
    return {};
}

// The block's texts are UTF-8: its source is read from the set the script is written in (its
// connection's, as isql-fb reads it; UTF-8 without one), and what it reports goes back to the
// script in that set. Bytes that are no text of the set stay as they are.
std::string SourceToUtf8(const ConnectionCharset& set, const std::string& text) {
    if (!set.HasSet()) return text;
    try {
        return set.ToUtf8(text);
    } catch (const CharsetError&) {
        return text;
    }
}
std::string ToScript(const ConnectionCharset& set, const std::string& text) {
    if (!set.HasSet() || !IsUtf8(text)) return text;
    try {
        return set.FromUtf8(text);
    } catch (const CharsetError&) {
        return text;
    }
}

void ExecUVABlock(TpFIBScript& script, TScriptStatement& st) {
    const std::string text = script.GetStatementText(st, false);
    const ConnectionCharset scriptSet = script.TextCharset();
    auto& output = script.Extension<OutputState>();
    std::optional<TBlockOutputInfo> rows;

    TUVABlock block;
    block.Tag = &st;
    // The after-event says whether the block failed: an error that no EXCEPT part took. An error
    // its own EXCEPT part handles leaves the block a success.
    bool failed = false;
    block.OnError = [&script, &st, &failed, &scriptSet](TUVABlock& sender, const TUVAProcStatement* statement,
                                            const std::exception& e, bool dontRaise) {
        // Once the script stopped (its work rolled back, its connection closed), what the block
        // still reports is only the fallout of that.
        if (dontRaise || sender.Stopped()) return;
        failed = true;
        if (script.ReportError(&st, ToScript(scriptSet, e.what()),
                               statement ? ToScript(scriptSet, Trim(GetProcStatementText(*statement))) : std::string()))
            sender.Stop();
    };
    block.OnSuspend = [&](TUVABlock& sender) {
        if (!output.Active()) return;
        if (!rows) rows.emplace(script, output, sender);
        rows->WriteRow();
    };
    block.OnProgress = [&script, &scriptSet](TUVABlock&, const std::string& message) {
        if (script.OnProgress) script.OnProgress(script, ToScript(scriptSet, message));
    };
    block.SetText(SourceToUtf8(scriptSet, text));
    try {
        block.Prepare();  // a DEFAULT value that does not fit its variable raises here
    } catch (const std::exception& e) {
        script.ReportError(&st, ToScript(scriptSet, e.what()), text);
        script.FireAfterExecute(st, text, false);
        return;
    }
    if (!block.IsPrepared()) {
        script.ReportError(&st, ToScript(scriptSet, ParseErrorText(block)), text);
        script.FireAfterExecute(st, text, false);
        return;
    }
    try {
        // The script's database and transaction serve the block only while it runs.
        ConnectionPlug plug(block.GetCurrentConnection(), script.Database(), &script.Transaction);
        block.Execute();
    } catch (...) {
        script.FireAfterExecute(st, text, false);
        throw;
    }
    if (output.Active() && output.settings.format >= 1 && output.settings.format <= 4) {
        output.settings.stream->Seek(0, soEnd);
        output.settings.stream->WriteText(kCommitWork);
    }
    script.FireAfterExecute(st, text, !failed);
}

}  // namespace

void RegisterBlockStatements() { RegisterStatementHandler(kind::ExecuteUVABlock, ExecUVABlock); }

}  // namespace tarnwick::block

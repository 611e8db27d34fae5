// uvac_ExecSQLScript: a whole SQL script (a text or a file) run by the engine's executor on a
// connection of the block, or on a database of the call's own that the script connects itself;
// every statement, error and executor message goes to an optional progress block.
#include "tarnwick/block/data/block_data.h"
#include "tarnwick/block/functions/database_code.h"
#include "tarnwick/block/interpreter/callback_block.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/engine/keyword_list.h"
#include "tarnwick/engine/script_executor.h"
#include "tarnwick/engine/statement_kinds.h"
#include "tarnwick/engine/statements/sql_text.h"
#include "tarnwick/engine/text_routines.h"

#include <array>
#include <filesystem>
#include <utility>

namespace tarnwick::block {

namespace {

constexpr const char* kCrLf = "\r\n";

std::string TextOrEmpty(const Value& v) { return v.isNull() ? std::string() : toText(v); }

// The server kinds the executor knows, by the names scripts give them.
std::uint8_t ServerKindFromName(const std::string& name) {
    static constexpr std::array<std::pair<const char*, std::uint8_t>, 13> kinds{{
        {"IB5X", 1}, {"IB61", 2}, {"IB65", 3}, {"IB70", 7}, {"IB71", 7}, {"IB75", 10}, {"IB2007", 11},
        {"FB10", 4}, {"FB15", 5}, {"FB20", 9}, {"FB21", 12}, {"FB25", 13}, {"YA10", 6},
    }};
    const std::string upper = UpperCase(Trim(name));
    for (const auto& [n, kind] : kinds)
        if (upper == n) return kind;
    throw BlockError(BlockError::Kind::Argument,
                     "Unknown server version: " + upper +
                         ". Known versions are: IB5X, IB61, IB65, IB70, IB71, IB75, IB2007, FB10, FB15, FB20, "
                         "FB21, FB25, YA10.");
}

bool NamesExistingFile(const std::string& text) {
    if (text.size() >= 1000) return false;
    const std::string name = Trim(text);
    if (name.empty()) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(name, ec);
}

// The report of one failed statement; passwords masked whatever the script's protection.
std::string ErrorReport(const EScriptError& e) {
    std::string text;
    if (!e.statementText.empty()) {
        text = "Error occurred while executing following statement";
        if (e.statement) text += " (line " + std::to_string(e.statement->line - 1) + ")";
        text += std::string(":") + kCrLf + "--------  STATEMENT ----------" + kCrLf + MaskPasswords(e.statementText);
    }
    text += std::string(kCrLf) + "--------  ERROR ----------" + kCrLf + MaskPasswords(e.what()) + kCrLf;
    return text;
}

void uvac_ExecSQLScript(CallContext& c) {
    c.result = Value();
    const std::string script = TextOrEmpty(c.arg(1));
    const std::string options = TextOrEmpty(c.arg(2));
    const std::string progressText = TextOrEmpty(c.arg(3));

    data::BlockConnection* connection = nullptr;
    if (!c.arg(0).isNull()) {
        connection = data::DataOf(c.block).Handles().find<data::BlockConnection>(c.arg(0));
        if (connection && (!connection->IsFirebird() || !connection->Database())) connection = nullptr;
    }

    bool abortOnError = true;
    std::uint8_t serverKind = 0;
    if (!Trim(options).empty()) {
        TMyStringList list;
        list.SetOptionsText(options);
        const std::string version = list.Value("ServerVersion");
        if (!Trim(version).empty()) serverKind = ServerKindFromName(version);
        if (list.IndexOfName("StopOnError") >= 0) {
            const std::string stop = UpperCase(Trim(list.Value("StopOnError")));
            if (stop == "0" || stop == "FALSE") abortOnError = false;
        }
    }

    std::unique_ptr<ScriptDatabase> own;
    TpFIBScript executor;
    executor.Keywords = KeywordList(ScriptReservedWords());
    if (connection) {
        executor.SetDatabase(connection->Database());
        executor.UseCurrentConnect = true;
    } else {
        own = std::make_unique<ScriptDatabase>();
        executor.SetDatabase(own.get());
        executor.UseCurrentConnect = false;
    }
    CallbackBlock progress(*c.block, progressText);
    executor.AbortOnError = abortOnError;
    executor.SetServerVersion(serverKind);

    // The executor's texts are its connection's; the block's are UTF-8.
    const auto utf8 = [&executor](const std::string& text) { return executor.TextCharset().ToUtf8OrAsIs(text); };
    std::string pending;  // the line of the statement that runs, until the next one
    std::string errors;
    executor.OnBeforeExecuteStatement = [&](TScriptStatement& st) {
        pending.clear();
        const std::string text = GetStatementProgressText(st);
        if (text.empty()) return;
        pending = "(Line: " + std::to_string(st.line - 1) + ") : " + utf8(text);
        if (st.kind == kind::ExecuteUVABlock) {
            progress.Notify(pending, 1);
            pending.clear();
        }
    };
    executor.OnAfterExecuteStatement = [&](TScriptStatement&, const std::string&, bool succeeded) {
        if (pending.empty()) return;
        pending += succeeded ? " Successful" : " FAILED!";
        progress.Notify(pending, 2);
    };
    executor.OnProgress = [&](TpFIBScript&, const std::string& message) { progress.Notify(utf8(message), 3); };
    executor.OnError = [&](EScriptError& e) {
        const std::string report = utf8(ErrorReport(e));
        errors += report + kCrLf + kCrLf;
        progress.Notify(report, -1);
    };

    struct Cleanup {
        TpFIBScript& executor;
        ScriptDatabase* own;
        ~Cleanup() {
            executor.SetDatabase(nullptr);
            if (own && own->Connected()) own->Close();
        }
    } cleanup{executor, own.get()};
    if (NamesExistingFile(script)) {
        executor.ExecuteFile(Trim(script));
    } else {
        // The text goes in the set of the connection it runs on (a file runs as it is written);
        // a script that connects itself takes the block's UTF-8.
        // Over a connection without a set its literals say they are UTF-8, as a block's SQL does.
        try {
            const bool recode = connection && connection->Charset().HasSet() && IsUtf8(script);
            executor.ScriptText = recode ? connection->Charset().FromUtf8(script) : script;
            executor.Extension<Utf8ScriptText>().on = IsUtf8(script);
        } catch (const CharsetError& e) {
            throw BlockError(BlockError::Kind::Conversion, std::string("The script's text: ") + e.what());
        }
        executor.ExecuteScript();
    }
    if (!errors.empty()) c.result = Value::text(errors);
}

constexpr BodyEntry kBodies[] = {
    {"uvac_ExecSQLScript", uvac_ExecSQLScript},
};

}  // namespace

std::span<const BodyEntry> scriptBodies() { return kBodies; }

}  // namespace tarnwick::block

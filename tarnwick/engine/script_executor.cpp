#include "tarnwick/engine/script_executor.h"

#include "tarnwick/engine/db_helpers.h"
#include "tarnwick/engine/reg_expr.h"
#include "tarnwick/engine/run_abort.h"
#include "tarnwick/engine/statement_kinds.h"
#include "tarnwick/engine/stream64.h"
#include "tarnwick/engine/text_routines.h"

#include "fbapi/error.h"

#include <chrono>
#include <filesystem>

namespace tarnwick {

TpFIBScript::TpFIBScript() { RebuildKeywords(); }

TpFIBScript::~TpFIBScript() {
    try {
        Transaction.SetDatabase(nullptr);
    } catch (const fbapi::Error&) {
        // an attachment the server has ended (SHUTDOWN) cannot roll back; the server already has
    }
}

void TpFIBScript::SetDatabase(ScriptDatabase* database) {
    if (database == database_) return;
    database_ = database;
    Transaction.SetDatabase(database);
    if (database_ && database_->Connected())
        if (ScriptHook hook = FindConnectedHook()) hook(*this);
}

void TpFIBScript::ExecuteScript() {
    fromFile_ = false;
    splitter_.reader.SetText(ScriptText);
    RunScript();
}

void TpFIBScript::ExecuteFile(const std::string& fileName) {
    // A pipe or device (/dev/stdin) is read as a stream like any file: the reader's statement limit
    // bounds one without end. Its names stay relative to the current folder, not to /dev.
    std::error_code ec;
    const auto status = std::filesystem::status(fileName, ec);
    std::string folder = Trim(std::filesystem::path(fileName).parent_path().string());
    if (!folder.empty() && std::filesystem::is_regular_file(status)) BaseDir = folder;
    if (ec || !std::filesystem::exists(status) || std::filesystem::is_directory(status)) {
        ReportError(nullptr, "Cannot open file: " + fileName, {});
        return;
    }
    try {
        scriptStream_ = std::make_unique<TFileStream64>(fileName, fmOpenRead | fmShareDenyWrite);
        if (ReadFileThrough) scriptStream_ = ReadFileThrough(std::move(scriptStream_));
    } catch (const EStreamError& e) {
        ReportError(nullptr, e.what(), {});
        return;
    }
    struct Done {
        TpFIBScript& s;
        ~Done() {
            s.fromFile_ = false;
            s.scriptStream_.reset();
        }
    } done{*this};
    fromFile_ = true;
    splitter_.reader.SetStream(scriptStream_.get(), fileName);
    RunScript();
}

void TpFIBScript::RunScript() {
    splitter_.ResetRun();
    Statements.Clear();
    auto started = splitter_.reader.Start();
    if (started == ScriptReader::StartResult::NeedsPassword) {
        ReportError(nullptr, "Script is password-protected but no password specified!", {}, 0, true);
        return;
    }
    if (started == ScriptReader::StartResult::Empty) return;
    UncommittedCount = 0;
    // A host that connected the database after binding it to the executor,
    // or a table created since the last run: look again at every run.
    if (database_ && database_->Connected())
        if (ScriptHook hook = FindConnectedHook()) hook(*this);
    for (auto& [type, ext] : extensions_) ext->RunStarted(*this);

    auto t0 = std::chrono::steady_clock::now();
    const auto stopClock = [&] {
        ElapsedTime = static_cast<std::int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                    std::chrono::steady_clock::now() - t0).count());
    };
    RunState = 2;
    RunStarted(*this);
    struct Known {
        TpFIBScript& s;
        ~Known() { RunEnded(s); }
    } known{*this};
    bool stopped = false;
    try {
        splitter_.Run(*this);
    } catch (const EStatementTooLong& e) {
        // The rest of the file cannot be split: the run stops as an escaping failure does.
        ReportError(nullptr, e.what(), {}, 0, true);
        stopped = true;
    } catch (...) {
        stopClock();
        EndRun(true);
        throw;
    }
    stopClock();
    EndRun(stopped);
}

void TpFIBScript::EndRun(bool escaped) {
    ServerKindKnown = false;
    splitter_.reader.terminator.assign(1, ';');
    Executing = true;
    // Like isql at the end of its input: a finished run commits, a stopped one rolls back.
    if (Transaction.Active() && !SharedTransaction) {
        if (RunState == 2 && !escaped) {
            try {
                Transaction.Commit();
                UncommittedCount = 0;
                AfterCommitWork();
            } catch (const fbapi::Error& e) {
                ReportException(nullptr, e, "COMMIT");
                // Left open by the failed commit: a connection the server ended cannot roll it
                // back either, and that failure is the one just reported.
                try {
                    if (Transaction.Active()) Transaction.Rollback();
                } catch (const fbapi::Error&) {
                    Transaction.Forget();
                }
            }
        } else {
            try {
                Transaction.Rollback();
            } catch (const fbapi::Error& e) {
                if (!escaped) ReportException(nullptr, e, "ROLLBACK");
                // with an escaping failure on its way, that failure is the one the caller sees
            }
        }
    }
    if (AfterScriptExecuted) AfterScriptExecuted(*this);
    if (RunState == 2) {
        RunState = 0;
        // The disconnect that ends the run reports its failure as a statement of its own.
        try {
            if (!KeepConnection) CloseConnection();
        } catch (const fbapi::Error& e) {
            ReportException(nullptr, e, "DISCONNECT");
        }
    }
    for (auto& [type, ext] : extensions_) ext->RunEnded(*this);
}

void TpFIBScript::CloseConnection() {
    if (!UseCurrentConnect && !SharedTransaction && database_ && database_->Connected())
        database_->Close();
}

void TpFIBScript::DoError(EScriptError& error, bool fatal) {
    LastErrorMessage = error.what();
    LastErrorCode = error.code;
    LastErrorGDSCode = pendingGDSCode_;
    pendingGDSCode_ = 0;
    ++ErrorCount;
    if (OnError) OnError(error);
    if (IgnoreError) {
        IgnoreError = false;
        return;
    }
    if (!fatal && !AbortOnError) return;
    error.aborted = true;
    if (RunState == 2) {
        RunState = 0;
        CloseConnection();
    }
    if (RollbackOnAbort && !SharedTransaction && Transaction.Active()) Transaction.Rollback();
}

bool TpFIBScript::ReportError(TScriptStatement* statement, const std::string& message,
                              const std::string& statementText, std::int32_t code, bool fatal) {
    EScriptError error(statement, message, statementText, code);
    DoError(error, fatal);
    return error.aborted;
}

bool TpFIBScript::ReportException(TScriptStatement* statement, const std::exception& e,
                                  const std::string& statementText, bool fatal) {
    return ReportExceptionAs(statement, e, statementText, fatal, true);
}

bool TpFIBScript::ReportExceptionWithoutCode(TScriptStatement* statement, const std::exception& e,
                                             const std::string& statementText) {
    return ReportExceptionAs(statement, e, statementText, false, false);
}

bool TpFIBScript::ReportExceptionWith(TScriptStatement* statement, const std::exception& e,
                                      const std::string& appended, const std::string& statementText) {
    return ReportExceptionAs(statement, e, statementText, false, true, appended);
}

bool TpFIBScript::ReportExceptionAs(TScriptStatement* statement, const std::exception& e,
                                    const std::string& statementText, bool fatal, bool withCode,
                                    const std::string& appended) {
    const auto* db = dynamic_cast<const fbapi::Error*>(&e);
    pendingGDSCode_ = db ? db->gdscode() : 0;
    const std::int32_t code = db && withCode ? db->sqlcode() : 0;
    if (!db || db->lines().empty()) return ReportError(statement, e.what() + appended, statementText, code, fatal);
    // The message lines as isql prints them: the first plain, the others after "-".
    std::string message = db->lines().front();
    for (std::size_t i = 1; i < db->lines().size(); ++i) message += "\n-" + db->lines()[i];
    return ReportError(statement, message + appended, statementText, code, fatal);
}

void TpFIBScript::ReportError(const std::string& message, bool fatal) {
    ReportError(nullptr, message, std::string(), 0, fatal);
}

void TpFIBScript::FireAfterExecute(TScriptStatement& statement, const std::string& source,
                                   bool succeeded) {
    if (OnAfterExecuteStatement) OnAfterExecuteStatement(statement, source, succeeded);
}

void TpFIBScript::StartTransaction() {
    if (Transaction.Active()) return;
    if (TRParamsPending) {
        Transaction.SetParams(TRParamsText);
        TRParamsPending = false;
    }
    Transaction.Start();
}

void TpFIBScript::AfterCommitWork() {
    if (ScriptHook hook = FindAfterCommitHook()) hook(*this);
    else PendingHistory.clear();
    if (AfterCommit) AfterCommit(*this);
}

bool TpFIBScript::MatchRegExpr(const std::string& text, const std::string& pattern) const {
    return CachedRegExpr(pattern).Matches(text);
}

void TpFIBScript::ProbeServerKind() {
    if (ServerKindKnown || !database_ || !database_->Connected()) return;
    ServerKindKnown = true;   // one probe a run, also when it fails
    try {
        ServerCapabilities caps = ProbeServerCapabilities(database_->Handle());
        if (caps.serverKind != 0) {
            // the server's words for the database's dialect, whatever the list held before
            ServerKind = caps.serverKind;
            RebuildKeywords();
        }
    } catch (const fbapi::Error&) {
        // a catalogue the probe cannot read leaves the server kind unknown;
        // the statement itself reports what is wrong with the connection
    }
}

void TpFIBScript::SetServerVersion(std::uint8_t kind) {
    if (ServerKind == kind) return;
    ServerKind = kind;
    RebuildKeywords();
    ServerKindKnown = true;
}

void TpFIBScript::RebuildKeywords() {
    Keywords.Clear();
    Keywords.AddAll(ScriptReservedWords());
    if (KeywordProvider provider = FindKeywordProvider()) {
        int dialect = database_ && database_->Connected() ? database_->ConnectionDialect() : 3;
        Keywords.AddAll(provider(ServerKind, dialect));
    }
}

std::string TpFIBScript::GetStatementText(const TScriptStatement&, bool stripComments) const {
    const std::string& raw = splitter_.StatementText();
    if (!stripComments) return raw;
    return RemoveSQLComments(raw, false) + " ";
}

// The statements of a file run are deleted as soon as they have run, so a
// script file is never held in memory.
struct TpFIBScript::ForgetAfterRun {
    TpFIBScript& script;
    int index;
    ~ForgetAfterRun() {
        if (script.fromFile_) script.Statements.Delete(index);
    }
};

void TpFIBScript::StatementComplete(const SplitStatement& s) {
    int index = Statements.Add(s.kind, s.start, this, s.line, s.objectName, s.end);
    Statements[index].details = s.details;
    ForgetAfterRun forget{*this, index};
    ExecuteStatement(index);
}

// As isql-fb says it, with the line a script's author looks for.
void TpFIBScript::StatementCutOff(const SplitStatement& s) {
    int index = Statements.Add(s.kind, s.start, this, s.line, s.objectName, s.end);
    ForgetAfterRun forget{*this, index};
    if (!Executing) return;   // a held-back section runs nothing, so it fails nothing either
    const std::string text = Trim(splitter_.StatementText());
    ReportError(&Statements[index],
                "Expected end of statement, encountered EOF (the statement from line " + std::to_string(s.line) +
                    " is not complete)",
                text, 0, false);
    FireAfterExecute(Statements[index], text, false);
}

void TpFIBScript::DirectiveRead(const SplitStatement& s) {
    int index = Statements.Add(kind::Directive, s.start, this, s.line, {}, s.end);
    ForgetAfterRun forget{*this, index};
    const std::string& text = splitter_.StatementText();
    if (DirectiveHandler handler = FindDirectiveHandler()) {
        handler(*this, Statements[index], text);
        return;
    }
    std::string body = text.size() >= 3 ? text.substr(2, text.size() - 3) : std::string();
    std::size_t end = 0;
    while (end < body.size() && static_cast<unsigned char>(body[end]) > 32) ++end;
    ReportError(&Statements[index], "Unknown directive: " + UpperCase(body.substr(0, end)), text, 0,
                true);
}

void TpFIBScript::ExecuteStatement(int index) {
    struct ClearColon {
        ScriptReader& reader;
        ~ClearColon() { reader.colonSeen = false; }
    } clearColon{splitter_.reader};
    TScriptStatement& statement = Statements[index];
    ProbeServerKind();
    LastErrorMessage.clear();
    LastErrorCode = 0;
    LastErrorGDSCode = 0;
    if (!Executing) return;
    for (auto& [type, ext] : extensions_)
        if (ext->Intercept(*this, statement)) return;
    statement.text = GetStatementText(statement, true);
    if (statement.kind != kind::Connect && OnBeforeExecuteStatement) OnBeforeExecuteStatement(statement);
    statement.text.clear();
    if (statement.skip) return;
    if (statement.kind == kind::SetOther) {
        const std::string text = GetStatementText(statement, true);
        if (SameText(Trim(text).substr(0, 5), "BATCH"))
            ReportError(&statement, "Invalid BATCH statement: must be BATCH START or BATCH EXECUTE.", text);
        return;
    }
    StatementHandler handler = FindStatementHandler(statement.kind);
    if (!handler) handler = FindStatementHandler(kind::Plain);
    handler(*this, statement);
}

tarnwick::ConnectionCharset TpFIBScript::TextCharset() const {
    if (!database_ || !database_->Connected()) return {};
    try {
        return tarnwick::ConnectionCharset::Of(database_->Handle());
    } catch (const CharsetError&) {
        return {};  // a set the server took under a name we do not know: its texts read as UTF-8
    }
}

tarnwick::ConnectionCharset TpFIBScript::ScriptCharset() const {
    if (database_ && database_->Connected()) return TextCharset();
    std::string names = ConnectionCharset;
    if (names.empty() && database_)
        for (const std::string& param : database_->Params)
            if (param.rfind("lc_ctype=", 0) == 0) names = Trim(param.substr(9));
    try {
        return tarnwick::ConnectionCharset(names);
    } catch (const CharsetError&) {
        return {};  // a set we do not know: its texts read as UTF-8
    }
}

}  // namespace tarnwick

#pragma once
// TpFIBScript, the script executor: reads a script (a text or a file), cuts
// it into statements and executes each as soon as it is complete, on one
// database through one transaction of its own. Statement handlers (see
// statement_handlers.h) use the services below: transaction start, error
// reporting, statement texts, pattern matching, the after-statement event.
#include "tarnwick/engine/connection_charset.h"
#include "tarnwick/engine/engine_database.h"
#include "tarnwick/engine/keyword_list.h"
#include "tarnwick/engine/option_lists.h"
#include "tarnwick/engine/script_error.h"
#include "tarnwick/engine/script_splitter.h"
#include "tarnwick/engine/statement_handlers.h"
#include "tarnwick/engine/statements.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>

namespace tarnwick {

class TStream64;

// A procedure, trigger or view source waiting for the version history.
struct PendingHistoryRecord {
    int objectType = 0;   // 1 procedure, 2 trigger, 3 view
    std::string objectName;
    std::string text;
};

class TpFIBScript : private SplitterSink {
public:
    TpFIBScript();
    ~TpFIBScript() override;
    TpFIBScript(const TpFIBScript&) = delete;
    TpFIBScript& operator=(const TpFIBScript&) = delete;

    // Published properties.
    bool IsProtected() const { return splitter_.reader.IsProtected(); }
    bool ConsoleMode = false;
    ScriptDatabase* Database() const { return database_; }
    void SetDatabase(ScriptDatabase* database);
    std::string ScriptText;
    bool UseCurrentConnect = false;
    bool AbortOnError = false;
    bool RollbackOnAbort = false;

    // Published events.
    std::function<void(TScriptStatement&)> OnBeforeExecuteStatement;
    std::function<void(TScriptStatement&, const std::string& source, bool succeeded)> OnAfterExecuteStatement;
    std::function<void(EScriptError&)> OnError;
    std::function<void(TScriptStatement&, int)> OnProgressUpdate;
    std::function<void(TpFIBScript&)> AfterCommit;
    std::function<void(TpFIBScript&)> AfterScriptExecuted;
    std::function<void(TpFIBScript&)> AfterReconnect;
    std::function<void(TScriptStatement&, bool& allow)> BeforeConnectOrCreateDB;
    std::function<void(TScriptStatement&, const std::string& fileName, bool& handled)> OnDisplay;
    std::function<void(TpFIBScript&, const std::string& message)> OnProgress;
    // A script file's bytes pass through the stream it gives before they are read (INPUT's recoding).
    std::function<std::unique_ptr<TStream64>(std::unique_ptr<TStream64>)> ReadFileThrough;

    // Owned objects.
    ScriptTransaction Transaction{"isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait"};
    TScriptStatements Statements;
    TScriptParams Params;
    KeywordList Keywords;
    std::vector<PendingHistoryRecord> PendingHistory;

    // Fields.
    std::int32_t ElapsedTime = 0;
    std::string ClientLibName = "gds32.dll";
    bool HistoryTableExists = false;
    std::int32_t UncommittedCount = 0;
    std::string LastErrorMessage;
    std::int32_t LastErrorCode = 0;
    long LastErrorGDSCode = 0;           // of the last database error, for IFGDSCODE
    std::int32_t ErrorCount = 0;
    bool AutoDDL = true;
    // 2 while a run goes on; set to 0 by an abort that may come from another thread (run_abort.h).
    std::atomic<std::uint8_t> RunState{0};
    std::string BaseDir;
    bool Executing = true;
    bool IgnoreError = false;
    std::uint8_t ServerKind = 0;
    bool ServerKindKnown = false;
    bool KeepConnection = false;
    bool SharedOutput = false;
    // Set on the nested executor of INPUT: the transaction belongs to the
    // caller, so neither the end of the nested run nor an abort in it ends it.
    bool SharedTransaction = false;
    // Settings of the connection statements and SET options.
    std::string ConnectionCharset;       // SET NAMES
    int NewDatabaseDialect = 1;          // SET SQL DIALECT, for CREATE DATABASE
    bool NoGarbageCollect = false;       // SET GARBAGE_COLLECT OFF
    std::string TRParamsText;            // SET TRPARAMS
    bool TRParamsPending = false;

    // Reading state the handlers read.
    std::int32_t LineNumber() const { return splitter_.reader.lineNumber; }
    bool ColonSeen() const { return splitter_.reader.colonSeen; }
    bool CreateOrAlter() const { return splitter_.createOrAlter; }
    bool HasConnectStatement() const { return splitter_.hasConnectStatement; }
    const std::string& CurrentDatabaseName() const { return splitter_.currentDatabaseName; }
    const std::string& LastInsertTarget() const { return splitter_.lastInsertTarget; }
    int UVABlockCount() const { return splitter_.uvaBlockCount; }
    int ExecuteBlockCount() const { return splitter_.executeBlockCount; }
    const std::string& Terminator() const { return splitter_.reader.terminator; }
    bool FromFile() const { return fromFile_; }
    // The text collected for the statement being executed (raw).
    const std::string& CurrentStatementText() const { return splitter_.StatementText(); }

    // Operations.
    void ExecuteScript();
    void ExecuteFile(const std::string& fileName);
    void Abort() { RunState = 0; }
    void DoError(EScriptError& error, bool fatal);
    // Builds the error and reports it; true when it stopped the run.
    bool ReportError(TScriptStatement* statement, const std::string& message,
                     const std::string& statementText, std::int32_t code = 0, bool fatal = false);
    // Reports a caught exception: its message (a database error's lines as
    // isql prints them) and the SQL code of a database error.
    bool ReportException(TScriptStatement* statement, const std::exception& e,
                         const std::string& statementText, bool fatal = false);
    // The same with a text after the message (INSERTEX's source line).
    bool ReportExceptionWith(TScriptStatement* statement, const std::exception& e, const std::string& appended,
                             const std::string& statementText);
    // The same with code 0, as the connection statements and DROP DATABASE
    // report their failures (IFERROR reads the code).
    bool ReportExceptionWithoutCode(TScriptStatement* statement, const std::exception& e,
                                    const std::string& statementText);
    void FireAfterExecute(TScriptStatement& statement, const std::string& source, bool succeeded);
    void StartTransaction();
    void AfterCommitWork();
    bool MatchRegExpr(const std::string& text, const std::string& pattern) const;
    void ProbeServerKind();
    void SetServerVersion(std::uint8_t kind);
    void RebuildKeywords();
    // The raw text (comments kept) or the stripped text (block comments
    // removed, one blank appended) of the statement being executed.
    std::string GetStatementText(const TScriptStatement& statement, bool stripComments) const;
    void ExecuteStatement(int index);
    // Closes the database unless UseCurrentConnect is set.
    void CloseConnection();
    // The set the open connection sends and takes texts in (UTF-8 while none is open).
    tarnwick::ConnectionCharset TextCharset() const;
    // The set the script's own texts are in, as isql-fb reads them: the open connection's; before
    // one (or after a CONNECT that failed) the SET NAMES the script gave, else the lc_ctype the
    // connection is to be made with; UTF-8 without any.
    tarnwick::ConnectionCharset ScriptCharset() const;

    // Per-family state, created on first use.
    template <class T>
    T& Extension() {
        auto& slot = extensions_[std::type_index(typeid(T))];
        if (!slot) slot = std::make_unique<T>();
        return static_cast<T&>(*slot);
    }

private:
    struct ForgetAfterRun;
    void RunScript();
    void EndRun(bool escaped);
    // SplitterSink
    bool IsRunning() const override { return RunState == 2; }
    bool IsExecuting() const override { return Executing; }
    void StatementComplete(const SplitStatement& statement) override;
    void DirectiveRead(const SplitStatement& statement) override;
    void ReportError(const std::string& message, bool fatal) override;
    void StatementCutOff(const SplitStatement& statement) override;
    bool ReportExceptionAs(TScriptStatement* statement, const std::exception& e,
                           const std::string& statementText, bool fatal, bool withCode,
                           const std::string& appended = {});

    ScriptDatabase* database_ = nullptr;
    ScriptSplitter splitter_;
    bool fromFile_ = false;
    long pendingGDSCode_ = 0;   // handed from ReportException to DoError
    std::unique_ptr<TStream64> scriptStream_;
    std::map<std::type_index, std::unique_ptr<ScriptExtension>> extensions_;
};

}  // namespace tarnwick

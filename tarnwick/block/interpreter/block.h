#pragma once
// TUVABlock, the interpreter of one procedural block: it parses its text (Prepare), then runs the
// parsed statements one at a time (Execute), moving a current-statement pointer through the
// statement list. Run-time errors go to OnError and the error list; a TRY around the failing
// statement takes them. Progress and messages reach the host only through the events.
//
// Calling order: set Text and the events, Prepare, check the parse messages (IsPrepared), plug
// the DEFAULT connection's database in, assign inputs, Execute, read outputs and errors; for
// another run of the same text ResetForRun (or Reprepare after a new Text), then Execute again.
// A block runs on its caller's thread; nothing is shared between blocks.
#include "tarnwick/block/interpreter/block_error.h"
#include "tarnwick/block/interpreter/connection.h"
#include "tarnwick/block/interpreter/sql_runner.h"
#include "tarnwick/block/parse_context.h"
#include "tarnwick/block/runtime/block_vars.h"
#include "tarnwick/block/runtime/expression.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick::block {

class TUVABlock {
public:
    TUVABlock();
    ~TUVABlock();
    TUVABlock(const TUVABlock&) = delete;
    TUVABlock& operator=(const TUVABlock&) = delete;

    // Published properties.
    const std::string& Text() const { return text_; }
    void SetText(std::string text);  // state 0; does not parse
    std::string LastStatementText;   // the SQL last sent to a server; cleared by SUSPEND
    bool DebugMode = false;          // kept for the host
    const TUVABlockError* LastError() const { return errors_.Last(); }
    void* Tag = nullptr;             // the caller's (the script statement)
    // The block that runs this one (a nested or callback block): its objects' handles are
    // found from here too. Set before Execute; nullptr for a block the script runs.
    TUVABlock* Parent = nullptr;
    int Dialect = 3;

    std::function<void(TUVABlock& sender)> OnSuspend;
    // dontRaise: an EXCEPT part of the block will take the error (the host need not hear of it).
    std::function<void(TUVABlock& sender, const TUVAProcStatement* statement, const std::exception& e,
                       bool dontRaise)>
        OnError;
    std::function<void(TUVABlock& sender, const std::string& message)> OnProgress;

    void Prepare();
    bool IsPrepared() const { return state_ == 1; }
    void Unprepare();
    void Reprepare();
    void ResetForRun();
    // Runs the prepared block. A block run inside kMaxNesting others on the same thread (nested,
    // callback and script blocks alike), or with the thread's stack nearly used up, raises
    // EUVABlockError "UVABlock nesting too deep" instead of running.
    void Execute();
    static constexpr int kMaxNesting = 1000;

    // The parse result (nullptr before Prepare) and the variables' run-time values.
    const TParseContext* Parsed() const { return parsed_.get(); }
    TParseContext* Parsed() { return parsed_.get(); }
    // The run-time value of a variable of this block's parse.
    VarValue& Value(const TVar& var);
    VarValue* FindValue(std::string_view name);
    // Variables of kind 1 (inputs) and 2 (outputs) in declaration order.
    std::vector<TVar*> GetInputParams() const { return ParamsOfKind(1); }
    std::vector<TVar*> GetOutputParams() const { return ParamsOfKind(2); }
    // Assigns the target's input parameters from position `first` on from the source's
    // variables of the same names; the number assigned.
    static int CopyInputsByName(TUVABlock& source, TUVABlock& target, int first);

    // The DEFAULT connection, whatever USE made current.
    TUVABlockConnection* GetCurrentConnection();
    // The SQL part of this block (made on first use).
    TUVABlockSqlRunner& SqlRunner() { return Sql(); }

    // Line (line feeds before it) and column (characters since the last line feed, that line
    // feed counted) of a parser message; -1 and -1 when there is no such message or offset.
    void GetErrorPosition(int index, int& line, int& column) const;
    void ReportProgress(const std::string& message);

    // Rows affected by the block's last INSERT, UPDATE or DELETE (ROW_COUNT).
    std::int64_t RowCount() const { return evalContext_.rowsAffected; }
    void SetRowCount(std::int64_t rows) { evalContext_.rowsAffected = rows; }

    // For statement handlers (the control flow here, the SQL part through its runner).
    Evaluator& Eval() { return *evaluator_; }
    TUVAProcStatement* CurrentStatement = nullptr;
    // CurrentStatement := the statement that follows a finished statement.
    void GoOn(TUVAProcStatement& statement);
    TUVAProcStatement* NextStatement(TUVAProcStatement& statement);
    // Records an error reported without raising (a handler that then goes on overrides the
    // cleared CurrentStatement).
    void ReportBlockError(const std::exception& e, std::exception_ptr original, const TUVAProcStatement* statement,
                          bool dontRaise);
    // Whether the run came to a loop statement from outside its body (a fresh start of the loop)
    // rather than from its body's end or a CONTINUE.
    bool EnteredFromOutside(const TUVAProcStatement& loop) const;
    // Reports an error that skips its statement: the host hears of it and the run goes on with the
    // statement that follows.
    void ReportAndSkip(const std::exception& e, TUVAProcStatement& statement);
    // Records an error that a built-in reports without raising: the host hears of it (its
    // statement fails), it joins the error list (the error functions read it), and the run goes
    // on with no EXCEPT part entered.
    void ReportRuntimeError(const std::exception& e);
    TUVABlockErrorList& Errors() { return errors_; }
    // The host ends the run (its script stopped on an error the block reported): no further
    // statement of the block runs.
    void Stop() { stopped_ = true; }
    bool Stopped() const { return stopped_; }
    bool ErrorPending() const { return errorPending_; }
    // The statement that was running before the current one.
    const TUVAProcStatement* PreviousStatement() const { return previous_; }

private:
    friend class ControlFlow;
    void RunStatement(TUVAProcStatement& statement);
    void Dispatch(TUVAProcStatement& statement);
    void HandleError(TUVAProcStatement& statement, const std::exception& e, std::exception_ptr original);
    TUVAProcStatement* Resolve(TUVAProcStatement* next);
    TUVAProcStatement* HandlerStart(TUVAProcStatement* tryStatement);
    // The nearest TRY from `from` outward whose body (not its EXCEPT or FINALLY part) holds `inner`.
    TUVAProcStatement* FindHandler(TUVAProcStatement* from, const TUVAProcStatement* inner, bool finallyOnly) const;
    TUVAProcStatement* FinallyStart(TUVAProcStatement* tryStatement) const;
    bool ExceptAround(TUVAProcStatement* from, const TUVAProcStatement* inner) const;
    void ResetRunState();
    std::vector<TVar*> ParamsOfKind(int kind) const;
    void BindValues();
    TUVABlockSqlRunner& Sql();

    std::string text_;
    std::uint8_t state_ = 0;  // 0 not prepared, 1 prepared, 3 running
    bool errorPending_ = false;
    bool exitPending_ = false;
    bool stopped_ = false;
    const TUVAProcStatement* failedStatement_ = nullptr;
    const TUVAProcStatement* previous_ = nullptr;
    std::unique_ptr<TParseContext> parsed_;
    std::unique_ptr<BlockVars> vars_;
    EvalContext evalContext_;
    std::unique_ptr<Evaluator> evaluator_;
    TUVABlockErrorList errors_;
    std::vector<std::unique_ptr<TUVABlockConnection>> connections_;
    std::unique_ptr<TUVABlockSqlRunner> sql_;
    // Nested blocks by their statement and name; they live as long as the parse.
    std::map<std::pair<const TUVAProcStatement*, std::string>, std::unique_ptr<TUVABlock>> nested_;
};

}  // namespace tarnwick::block

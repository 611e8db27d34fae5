/*
 * Prepares a block's text into a statement list and runs it by moving CurrentStatement until it is
 * null, the host stops it or an abort is requested. Each statement goes to the control flow first
 * and to the SQL runner if that declines. A thrown error is reported, then the nearest suitable
 * TRY chooses the next statement. The state_, errorPending_ and exitPending_ fields steer that
 * path, and Resolve reads the last two at the end of each FINALLY part. After a run state_ is 0,
 * so another needs ResetForRun or a new Prepare.
 */
#include "tarnwick/block/interpreter/block.h"

#include "tarnwick/block/interpreter/block_functions.h"
#include "tarnwick/block/interpreter/control_flow.h"
#include "tarnwick/block/parse.h"
#include "tarnwick/block/runtime/statement_eval.h"
#include "tarnwick/block/stack_room.h"
#include "tarnwick/engine/run_abort.h"

#include <atomic>

namespace tarnwick::block {

namespace {

std::atomic<SqlRunnerFactory> sqlRunnerFactory{nullptr};

// Blocks running on this thread, each inside the one before.
thread_local int runningBlocks = 0;

// Stands in for the SQL part while none is registered: every server statement is an error
// that names it, never a statement silently skipped.
class NoSqlRunner final : public TUVABlockSqlRunner {
public:
    void Run(TUVABlock&, TUVAProcStatement& statement) override { Refuse(statement); }
    bool Condition(TUVABlock&, TUVAProcStatement& statement) override { Refuse(statement); }
    void Reset(TUVABlock&) override {}

private:
    // Being noreturn lets Condition end without a return value. The exception is caught in
    // RunStatement like that of any other failing statement, so a TRY in the block can take it.
    [[noreturn]] static void Refuse(const TUVAProcStatement& statement) {
        throw EUVABlockError("SQL statements inside blocks are not available: " + GetProcStatementText(statement),
                             &statement, statement.Text);
    }
};

}  // namespace

void RegisterBlockSqlRunner(SqlRunnerFactory factory) { sqlRunnerFactory.store(factory); }
SqlRunnerFactory FindBlockSqlRunner() { return sqlRunnerFactory.load(); }

TUVABlock::TUVABlock() : evalContext_{{}, BlockFunctionTable(), this} {}

TUVABlock::~TUVABlock() { Unprepare(); }

void TUVABlock::SetText(std::string text) {
    text_ = std::move(text);
    state_ = 0;
}

// The runner is chosen once and kept, even through Unprepare, so a factory registered later does
// not reach a block that already has one.
TUVABlockSqlRunner& TUVABlock::Sql() {
    if (!sql_) {
        SqlRunnerFactory factory = FindBlockSqlRunner();
        sql_ = factory ? factory() : std::make_unique<NoSqlRunner>();
    }
    return *sql_;
}

// Takes things down in order of dependence: the runner resets while connections and parse still
// exist, and the evaluator and the context's variables go before vars_, from which they were set
// up.
void TUVABlock::Unprepare() {
    if (sql_) sql_->Reset(*this);
    nested_.clear();
    connections_.clear();
    CurrentStatement = nullptr;
    evaluator_.reset();
    evalContext_.vars = {};
    vars_.reset();
    parsed_.reset();
    state_ = 0;
}

void TUVABlock::Reprepare() {
    // Neither Unprepare nor Prepare touches these three, and failedStatement_ would otherwise
    // point into the parse that is about to be freed.
    errorPending_ = false;
    exitPending_ = false;
    failedStatement_ = nullptr;
    Unprepare();
    Prepare();
}

void TUVABlock::BindValues() {
    vars_ = std::make_unique<BlockVars>(*parsed_);
    evalContext_.vars = vars_->values();
    evalContext_.rowsAffected = 0;
    evaluator_ = std::make_unique<Evaluator>(evalContext_);
}

void TUVABlock::ResetRunState() {
    errors_.Clear();
    connections_.clear();
    // DEFAULT has to be the first connection, because GetCurrentConnection looks only at the front
    // of the list.
    connections_.push_back(std::make_unique<TUVABlockConnection>("DEFAULT"));
    previous_ = nullptr;
    CurrentStatement = parsed_->GetItem(0);
    state_ = 1;
}

void TUVABlock::Prepare() {
    Unprepare();
    parsed_ = ParseUVABlock(text_, Dialect, 0);
    // The parse is kept so that its messages can be read, but state_ stays 0 and no values exist,
    // so Execute does nothing.
    if (parsed_->Errors.GetErrorCount() > 0) return;
    BindValues();
    InitValues(*parsed_, *vars_, *evaluator_);
    parsed_->FinalizeTexts(text_);
    ResetRunState();
}

// Starts over on the same parse, without parsing again: the values are cleared and initialised
// anew and the per-statement results of the last run are wiped. Without a good parse it changes
// nothing.
void TUVABlock::ResetForRun() {
    if (!parsed_ || !vars_ || parsed_->Errors.GetErrorCount() > 0) return;
    errorPending_ = false;
    exitPending_ = false;
    failedStatement_ = nullptr;
    if (sql_) sql_->Reset(*this);
    vars_->clear();
    evalContext_.rowsAffected = 0;
    InitValues(*parsed_, *vars_, *evaluator_);
    for (auto& s : parsed_->Statements) {
        s->RunCount = 0;
        s->Outcome = false;
        if (s->Kind == sk::ForTo) s->DatasetName.clear();
    }
    ResetRunState();
}

void TUVABlock::Execute() {
    errorPending_ = false;
    stopped_ = false;
    if (state_ != 1) return;
    // The count covers blocks already running, so with 1000 of them the next one is refused. This
    // check and the stack check come before state_ changes, which leaves a refused block prepared.
    if (runningBlocks >= kMaxNesting)
        throw EUVABlockError("UVABlock nesting too deep: more than " + std::to_string(kMaxNesting) + " levels",
                             nullptr, {});
    if (StackRoomLow())
        throw EUVABlockError("UVABlock nesting too deep: the thread's stack is nearly used up", nullptr, {});
    state_ = 3;
    // Restores the state and the thread's count on every way out, including the cancellation error
    // thrown below.
    struct StateGuard {
        std::uint8_t& state;
        ~StateGuard() {
            state = 0;
            --runningBlocks;
        }
    } guard{state_};
    ++runningBlocks;
    while (CurrentStatement && !stopped_ && !RunAbortRequested()) RunStatement(*CurrentStatement);
    // Stopped by an abort, not finished: the run must not report the block as done.
    if (CurrentStatement && !stopped_) throw EUVABlockError("Operation was cancelled", CurrentStatement, {});
}

VarValue& TUVABlock::Value(const TVar& var) { return (*vars_)[static_cast<std::size_t>(var.ListIndex)]; }

VarValue* TUVABlock::FindValue(std::string_view name) {
    // A failed parse leaves vars_ null, so a lookup then gives nullptr even for a declared name.
    if (!parsed_ || !vars_) return nullptr;
    const TVar* var = parsed_->FindVar(name);
    return var ? &Value(*var) : nullptr;
}

std::vector<TVar*> TUVABlock::ParamsOfKind(int kind) const {
    std::vector<TVar*> out;
    if (parsed_)
        for (const auto& v : parsed_->Vars)
            if (v->VarKind == kind) out.push_back(v.get());
    return out;
}

// An input with no namesake in the source keeps its value and is not counted. With inputs A, B and
// C, first 1 and a source holding A and C, only C is assigned and the result is 1.
int TUVABlock::CopyInputsByName(TUVABlock& source, TUVABlock& target, int first) {
    int n = 0;
    const std::vector<TVar*> inputs = target.GetInputParams();
    for (std::size_t i = first < 0 ? 0 : static_cast<std::size_t>(first); i < inputs.size(); ++i) {
        VarValue* from = source.FindValue(inputs[i]->Name);
        if (!from) continue;
        target.Value(*inputs[i]).assign(from->value());
        ++n;
    }
    return n;
}

TUVABlockConnection* TUVABlock::GetCurrentConnection() {
    return !connections_.empty() && connections_.front()->Name == "DEFAULT" ? connections_.front().get() : nullptr;
}

void TUVABlock::GetErrorPosition(int index, int& line, int& column) const {
    line = -1;
    column = -1;
    if (!parsed_ || index < 0 || index >= parsed_->Errors.Count()) return;
    const int offset = parsed_->Errors[index].Offset;
    if (offset <= 0) return;
    line = 0;
    column = 0;
    int seen = 0;
    for (std::size_t i = 0; i < text_.size() && seen < offset; ++i) {
        const auto c = static_cast<unsigned char>(text_[i]);
        if ((c & 0xC0) == 0x80) continue;  // inside a code point
        ++seen;
        if (c == '\n') {
            ++line;
            column = 0;
        }
        ++column;
    }
}

void TUVABlock::ReportProgress(const std::string& message) {
    if (OnProgress) OnProgress(*this, message);
}

void TUVABlock::ReportBlockError(const std::exception& e, std::exception_ptr original,
                                 const TUVAProcStatement* statement, bool dontRaise) {
    // The host is called before the record is added, so LastError still gives the earlier error
    // during OnError.
    if (OnError) OnError(*this, statement, e, dontRaise);
    errors_.Add(std::make_unique<TUVABlockError>(e, std::move(original), statement));
    if (!dontRaise) errors_.MarkLastHeard();
    // Ends the run unless the caller sets CurrentStatement and state_ again, as ReportAndSkip and
    // HandleError do.
    CurrentStatement = nullptr;
    state_ = 0;
}

void TUVABlock::ReportAndSkip(const std::exception& e, TUVAProcStatement& statement) {
    ReportBlockError(e, nullptr, &statement, false);
    state_ = 3;
    GoOn(statement);
}

// Unlike ReportBlockError, this leaves CurrentStatement and state_ alone, so the statement that
// called the built-in carries on.
void TUVABlock::ReportRuntimeError(const std::exception& e) {
    // Not raised, so no EXCEPT part takes it: the host hears of it as of any error left unhandled.
    if (OnError) OnError(*this, CurrentStatement, e, false);
    errors_.Add(std::make_unique<TUVABlockError>(e, nullptr, CurrentStatement));
    errors_.MarkLastHeard();
}

void TUVABlock::RunStatement(TUVAProcStatement& statement) {
    try {
        Dispatch(statement);
    } catch (const std::exception& e) {
        HandleError(statement, e, std::current_exception());
    }
    // Set after a failure too, so that EnteredFromOutside can tell where the run came from.
    previous_ = &statement;
}

void TUVABlock::Dispatch(TUVAProcStatement& statement) {
    if (ControlFlow::Run(*this, statement)) return;
    Sql().Run(*this, statement);
}

// Compares list positions: with the loop at 3 and the statement after it at 7, a previous
// statement at 5 was in the body, while one at 2 or 8 was outside. When nothing follows the loop,
// every later position counts as body.
bool TUVABlock::EnteredFromOutside(const TUVAProcStatement& loop) const {
    if (!previous_ || previous_->ListIndex <= loop.ListIndex) return true;
    const TUVAProcStatement* after = parsed_->NextAtOrAbove(&loop);
    return after && previous_->ListIndex >= after->ListIndex;
}

// The first statement of a TRY's EXCEPT part, or of its FINALLY part (its end marker when empty).
TUVAProcStatement* TUVABlock::HandlerStart(TUVAProcStatement* t) {
    return t->Kind == sk::TryExcept ? t->Branch2 : FinallyStart(t);
}

// An empty FINALLY part has no Branch3, so its end marker stands for it and Resolve carries on
// from there.
TUVAProcStatement* TUVABlock::FinallyStart(TUVAProcStatement* t) const {
    if (t->Branch3) return t->Branch3;
    for (int i = t->ListIndex + 1; i < static_cast<int>(parsed_->Statements.size()); ++i) {
        TUVAProcStatement* s = parsed_->GetItem(i);
        if (s->Kind == sk::FinallyEnd && s->Parent == t) return s;
    }
    return nullptr;
}

TUVAProcStatement* TUVABlock::FindHandler(TUVAProcStatement* from, const TUVAProcStatement* inner,
                                          bool finallyOnly) const {
    for (TUVAProcStatement* t = from; t; t = t->Parent) {
        const bool isTry = t->Kind == sk::TryFinally || (!finallyOnly && t->Kind == sk::TryExcept);
        if (!isTry) continue;
        // An error of a handler part is never taken by that part again.
        const TUVAProcStatement* part = t->Kind == sk::TryExcept ? t->Branch2 : FinallyStart(t);
        // A handler part lies after the body in the list. If EXCEPT starts at 6, an error at 5 is
        // taken here and one at 7 goes on to an outer TRY.
        if (part && inner->ListIndex >= part->ListIndex) continue;
        return t;
    }
    return nullptr;
}

// Whether an EXCEPT part will take an error of `inner` raised inside `from`: the host hears only
// of errors that nothing in the block handles.
bool TUVABlock::ExceptAround(TUVAProcStatement* from, const TUVAProcStatement* inner) const {
    // Each step restarts outside the TRY just found, so a FINALLY on the way does not hide an
    // EXCEPT farther out.
    for (TUVAProcStatement* t = FindHandler(from, inner, false); t; t = FindHandler(t->Parent, t, false))
        if (t->Kind == sk::TryExcept) return true;
    return false;
}

// The handler is the nearest TRY of either sort, while handled asks for an EXCEPT at any level.
// With only a FINALLY around, the host therefore hears of the error as unhandled and the FINALLY
// part still runs.
void TUVABlock::HandleError(TUVAProcStatement& s, const std::exception& e, std::exception_ptr original) {
    errorPending_ = true;
    failedStatement_ = &s;
    TUVAProcStatement* handler = FindHandler(s.Parent, &s, false);
    const bool handled = ExceptAround(s.Parent, &s);
    if (s.Kind == sk::Raise) {
        // The error raised again was reported already when nothing was going to handle it.
        const TUVABlockError* last = LastError();
        // Read before ReportBlockError adds a new record, which then becomes the last one and has
        // to be marked as heard in its turn.
        const bool heard = last && last->HostHeard;
        ReportBlockError(e, original, last && last->Statement ? last->Statement : &s, handled || heard);
        if (heard) errors_.MarkLastHeard();
        state_ = 3;
        if (!handler) {
            CurrentStatement = s.Parent ? nullptr : parsed_->NextStatement(&s);
            return;
        }
    } else {
        ReportBlockError(e, original, &s, handled);
        // ReportBlockError has already cleared CurrentStatement, so the loop in Execute ends
        // without a cancellation error.
        if (!handler) return;
        state_ = 3;
    }
    // EXCEPT settles the error, even with an empty part. FINALLY leaves errorPending_ set, so that
    // Resolve passes the error outward when the part ends.
    if (handler->Kind == sk::TryExcept) {
        errorPending_ = false;
        CurrentStatement = handler->Branch2 ? handler->Branch2 : Resolve(parsed_->NextStatement(handler));
    } else {
        CurrentStatement = Resolve(FinallyStart(handler));
    }
}

// Replaces a FINALLY end marker with the statement to run next. A pending error goes to the next
// TRY outward, a pending exit visits FINALLY parts only, and otherwise the run continues in order.
// It loops because an outer FINALLY may be empty and give its own marker; null ends the run.
TUVAProcStatement* TUVABlock::Resolve(TUVAProcStatement* next) {
    while (next && next->Kind == sk::FinallyEnd) {
        TUVAProcStatement* t = next->Parent;
        if (errorPending_) {
            TUVAProcStatement* h = t ? FindHandler(t->Parent, t, false) : nullptr;
            if (!h) return nullptr;
            if (h->Kind == sk::TryExcept) {
                errorPending_ = false;
                next = h->Branch2 ? h->Branch2 : parsed_->NextStatement(h);
            } else {
                next = FinallyStart(h);
            }
        } else if (exitPending_) {
            TUVAProcStatement* h = t ? FindHandler(t->Parent, t, true) : nullptr;
            next = h ? FinallyStart(h) : nullptr;
        } else {
            next = parsed_->NextStatement(next);
        }
    }
    return next;
}

// Relies on the Outcome left by the statement just run. An IF whose chosen branch is empty falls
// through to the statement that follows it.
TUVAProcStatement* TUVABlock::NextStatement(TUVAProcStatement& s) {
    TUVAProcStatement* next = nullptr;
    if (s.Kind == sk::If) {
        next = s.Outcome ? s.Branch1 : s.Branch2;
        if (!next) next = parsed_->NextStatement(&s);
    } else if (sk::IsLoop(s.Kind) && s.Outcome && s.Branch1) {
        next = s.Branch1;
    } else {
        next = parsed_->NextStatement(&s);
    }
    return Resolve(next);
}

void TUVABlock::GoOn(TUVAProcStatement& statement) { CurrentStatement = NextStatement(statement); }

}  // namespace tarnwick::block

/*
 * Runs the statements that need no server, one per call of Run, which picks the handler by the
 * statement's kind. A handler does its work and then names the next statement, either by setting
 * CurrentStatement or through GoOn, for which conditions and loops first store their result in
 * Outcome. A loop's progress is kept in its own statement between passes: DatasetName marks a
 * numeric FOR as started, RunCount holds the next position of a FOREACH. When Run returns false,
 * it has left the statement untouched for the SQL runner.
 */
#include "tarnwick/block/interpreter/control_flow.h"

#include "tarnwick/block/interpreter/block.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/runtime/operators.h"
#include "tarnwick/block/runtime/statement_eval.h"

namespace tarnwick::block {

namespace {

bool Holds(const Value& v) {
    // NULL counts as not fulfilled, so IF takes its other way and WHILE ends.
    if (v.isNull()) return false;
    if (v.type() == ValueType::Boolean) return v.asBoolean();
    return toBoolean(v);
}

void Condition(TUVABlock& block, TUVAProcStatement& s, TUVABlockSqlRunner& sql) {
    s.Outcome = s.IsLocallyEvaluated() ? Holds(EvaluateStatementCode(s, block.Eval())) : sql.Condition(block, s);
    block.GoOn(s);
}

VarValue* Target(TUVABlock& block, const TUVAProcStatement& s, std::size_t i) {
    // Gives nullptr both for a target that was not written and for one left empty; callers decide
    // whether that is an error.
    return i < s.Targets.size() && s.Targets[i] ? &block.Value(*s.Targets[i]) : nullptr;
}

void ForTo(TUVABlock& block, TUVAProcStatement& s) {
    VarValue* v = Target(block, s, 0);
    if (!v) throw EUVABlockError("FOR needs a loop variable", &s, s.Text);
    // A loop that the run enters from outside starts afresh, also after an error left it.
    if (block.EnteredFromOutside(s)) s.DatasetName.clear();
    // An empty DatasetName means the first pass. A loop from 1 to 3 assigns 1 and sets the marker,
    // later passes add 1, and at 4 the loop ends, leaving the variable at 4.
    if (s.DatasetName.empty()) {
        v->assign(EvaluateStatementCode(s, block.Eval()));
        s.DatasetName = "*";
    } else {
        v->assign(add(v->value(), Value::int32(1)));
    }
    // The end value is computed again on every pass, so a body that changes it changes the number
    // of passes. A NULL start or end stops the loop.
    const Value end = EvaluateStatementCode(s, block.Eval(), &s.ValueCode);
    s.Outcome = !v->value().isNull() && !end.isNull() && compare(v->value(), end) <= 0;
    if (!s.Outcome) s.DatasetName.clear();
    block.GoOn(s);
}

void ForEach(TUVABlock& block, TUVAProcStatement& s) {
    VarValue* array = Target(block, s, 0);
    VarValue* v = Target(block, s, 1);
    VarValue* key = Target(block, s, 2);
    if (!array || !v) throw EUVABlockError("FOREACH needs an array and a variable", &s, s.Text);
    if (block.EnteredFromOutside(s)) s.RunCount = 0;
    std::size_t pos = static_cast<std::size_t>(s.RunCount);
    // The length is read on each pass, so elements that the body appends are visited too.
    const std::size_t count = array->elementLength();
    if (s.Flags & sf::SkipNulls)
        while (pos < count && array->getElementAt(static_cast<std::int64_t>(pos)).isNull()) ++pos;
    s.Outcome = pos < count;
    if (s.Outcome) {
        v->assign(array->getElementAt(static_cast<std::int64_t>(pos)));
        if (key) key->assign(Value::integer(static_cast<std::int64_t>(pos)));
        // Stores the position after the one just used. For 5, NULL, 7 with SkipNulls the passes
        // see positions 0 and 2, RunCount goes 1, 3, and the key receives 0 and 2.
        s.RunCount = static_cast<int>(pos + 1);
    } else {
        s.RunCount = 0;
    }
    block.GoOn(s);
}

// The loop that BREAK, LEAVE [label] or CONTINUE leaves or repeats.
TUVAProcStatement* EnclosingLoop(const TUVAProcStatement& s) {
    // Searches outwards: without a label the nearest loop matches, with one only the loop whose
    // Label equals it.
    for (TUVAProcStatement* p = s.Parent; p; p = p->Parent)
        if (sk::IsLoop(p->Kind) && (s.Name.empty() || p->Label == s.Name)) return p;
    return nullptr;
}

void Break(TUVABlock& block, TUVAProcStatement& s) {
    TUVAProcStatement* loop = EnclosingLoop(s);
    if (!loop) {
        // Outside a loop there is nothing to leave, so no statement follows.
        block.CurrentStatement = nullptr;
        return;
    }
    // Puts the loop into the state it has after its last pass, so that GoOn continues behind it
    // and a later entry starts afresh.
    loop->DatasetName.clear();
    loop->RunCount = 0;
    loop->Outcome = false;
    block.GoOn(*loop);
}

void Raise(TUVABlock& block, TUVAProcStatement& s) {
    const TUVABlockError* last = block.LastError();
    // Throws the original exception object again, which keeps its type. Without a recorded
    // original, RAISE does nothing and the block goes on.
    if (last && last->Original) std::rethrow_exception(last->Original);
    block.GoOn(s);
}

void Exception(TUVABlock& block, TUVAProcStatement& s) {
    if (s.Name.empty() && s.Code.Empty()) {  // EXCEPTION; raises the last error again
        Raise(block, s);
        return;
    }
    std::string message;
    if (s.HasMessage && !s.Code.Empty()) {
        const Value v = EvaluateStatementCode(s, block.Eval());
        // A NULL message leaves the text empty; the exception is still thrown under its name.
        if (!v.isNull()) message = toText(v);
    }
    throw EUVABlockError(message, &s, s.Text, s.Name);
}

void Call(TUVABlock& block, TUVAProcStatement& s) {
    if (!s.IsLocallyEvaluated()) throw EUVABlockError("Unknown function.", &s, s.Text);
    // The function's result is dropped; the call is made for its effect.
    EvaluateStatementCode(s, block.Eval());
    block.GoOn(s);
}

void Suspend(TUVABlock& block, TUVAProcStatement& s) {
    block.LastStatementText.clear();
    if (block.OnSuspend) block.OnSuspend(block);
    block.GoOn(s);
}

[[noreturn]] void NotExecuted(const TUVAProcStatement& s) {
    std::string what = s.Kind == sk::PostEvent    ? "POST_EVENT"
                       : s.Kind == sk::Autonomous ? "IN AUTONOMOUS TRANSACTION"
                                                  : StatementKindKeyword(s.Kind);
    if (what.empty()) what = "This statement";
    throw EUVABlockError(what + " is not supported inside blocks", &s, s.Text);
}

}  // namespace

bool ControlFlow::Run(TUVABlock& block, TUVAProcStatement& s) {
    switch (s.Kind) {
        case sk::Assignment:
            if (!s.IsLocallyEvaluated()) return false;
            ExecuteAssignment(s, *block.vars_, block.Eval());
            block.GoOn(s);
            return true;
        case sk::If:
        case sk::While: Condition(block, s, block.Sql()); return true;
        case sk::ForTo: ForTo(block, s); return true;
        case sk::ForEach: ForEach(block, s); return true;
        case sk::Break: Break(block, s); return true;
        // The loop's own handler runs next and moves it on by one pass. Without an enclosing loop
        // this gives nullptr, as in Break.
        case sk::Continue: block.CurrentStatement = EnclosingLoop(s); return true;
        case sk::TryFinally:
        case sk::TryExcept:
            // Entering a TRY empties the error list, so what is found there later was recorded
            // after this point.
            block.Errors().Clear();
            if (s.Branch1) block.CurrentStatement = s.Branch1;
            else if (s.Kind == sk::TryFinally) block.CurrentStatement = block.Resolve(block.FinallyStart(&s));
            else block.GoOn(s);  // nothing to try: the EXCEPT part never runs
            return true;
        case sk::Raise: Raise(block, s); return true;
        case sk::Exception: Exception(block, s); return true;
        case sk::Exit: {
            block.exitPending_ = true;
            // EXIT does not skip clean-up: when FindHandler yields a statement, its FINALLY part
            // runs next, otherwise no statement follows.
            TUVAProcStatement* t = block.FindHandler(s.Parent, &s, true);
            block.CurrentStatement = t ? block.Resolve(block.FinallyStart(t)) : nullptr;
            return true;
        }
        case sk::Suspend: Suspend(block, s); return true;
        case sk::Call: Call(block, s); return true;
        case sk::NestedBlock: NestedBlock(block, s); return true;
        case sk::CloseDataset:
            // With an SQL part registered, closing is the runner's work; without one the statement
            // is simply passed over.
            if (FindBlockSqlRunner()) return false;
            block.GoOn(s);
            return true;
        case 30:                   // a jump
        case 31:                   // CREATE DATASET (the parser makes none)
        case sk::FinallyEnd: block.GoOn(s); return true;
        case sk::When:
        case sk::PostEvent:        // only a procedure or trigger can post an event
        case sk::SetStatistics:
        case sk::Case:
        case 39:                   // LABEL
        case 46:
        // NotExecuted always throws, so these cases cannot fall through to the default.
        case sk::Autonomous: NotExecuted(s);
        default: return false;     // the server's statements
    }
}

}  // namespace tarnwick::block

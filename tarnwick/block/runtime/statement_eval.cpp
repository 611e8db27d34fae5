/*
 * Runs the code streams a statement carries and stores what they yield. An assignment evaluates
 * its right side first and only then resolves the variable or element it goes to. The two Evaluate
 * functions lend the statement's SecondName to the evaluator's context for one run. DEFAULT code
 * goes through the same evaluator, with variables matched by position.
 */
#include "tarnwick/block/runtime/statement_eval.h"

#include "tarnwick/block/runtime/convert.h"

namespace tarnwick::block {

namespace {

// Joins the texts itself because || would turn the whole result NULL. Here NULL followed by "a"
// gives "a", and two NULLs give an empty text rather than NULL.
Value appended(const Value& old, const Value& added) {
    return Value::text((old.isNull() ? std::string() : toText(old)) + (added.isNull() ? std::string() : toText(added)));
}

}  // namespace

void ExecuteAssignment(const TUVAProcStatement& statement, BlockVars& vars, Evaluator& evaluator) {
    Value v = evaluator.evaluate(statement.ValueCode);
    const bool append = (statement.Flags & sf::Append) != 0;
    if (statement.Code.Empty()) {
        if (statement.Targets.empty()) return;
        VarValue* target = vars.find(statement.Targets.front());
        if (!target) return;
        target->assign(append ? appended(target->value(), v) : v);
        return;
    }
    const auto& code = statement.Code.Bytes();
    // The element form is the opcode, then the variable's index, then the key's code. Reading the
    // index must move pos, because the key is evaluated from there.
    if (code[0] != op::Element) return;
    std::size_t pos = 1;
    const auto index = static_cast<std::uint32_t>(ReadInt32(code, pos));
    // The unsigned cast turns a negative index into a huge one, so this single test rejects both
    // ends of the range.
    if (index >= vars.size()) return;
    const Value key = evaluator.evaluate(code, pos);
    VarValue& target = vars[index];
    if (append) v = appended(target.getElement(key), v);
    target.setElement(key, std::move(v));
    target.Changed = true;
}

namespace {

// Points the evaluator's function-name slot at the statement while its code runs.
class SecondNameScope {
public:
    SecondNameScope(EvalContext& context, TUVAProcStatement& statement)
        : context_(context), saved_(context.calledFunction) {
        context_.calledFunction = &statement.SecondName;
    }
    // Restoring in the destructor also covers an evaluation that throws. Otherwise the context
    // would keep pointing into this statement.
    ~SecondNameScope() { context_.calledFunction = saved_; }
    SecondNameScope(const SecondNameScope&) = delete;
    SecondNameScope& operator=(const SecondNameScope&) = delete;

private:
    EvalContext& context_;
    std::string* saved_;
};

}  // namespace

void InitValues(const TParseContext& context, BlockVars& vars, Evaluator& evaluator) {
    // Defaults run in declaration order, so those before a failing one are already stored when its
    // error leaves the loop.
    for (std::size_t i = 0; i < context.Vars.size() && i < vars.size(); ++i) {
        const TVar& var = *context.Vars[i];
        if (!var.DefaultCode.Empty()) vars[i].assign(evaluator.evaluate(var.DefaultCode));
    }
}

Value EvaluateStatementCode(TUVAProcStatement& statement, Evaluator& evaluator, const TCodeStream* stream) {
    SecondNameScope scope(evaluator.context(), statement);
    return evaluator.evaluate(stream ? *stream : statement.Code);
}

std::vector<ArgItem> EvaluateStatementArgs(TUVAProcStatement& statement, Evaluator& evaluator) {
    SecondNameScope scope(evaluator.context(), statement);
    return evaluator.evaluateAll(statement.Code);
}

}  // namespace tarnwick::block

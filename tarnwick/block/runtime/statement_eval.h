#pragma once
// A statement's expression code run for the interpreter: its value, a call's arguments, and the
// assignment statement.
#include "tarnwick/block/runtime/block_vars.h"
#include "tarnwick/block/runtime/expression.h"
#include "tarnwick/block/statement.h"

namespace tarnwick::block {

// Evaluates the statement's ValueCode and stores it: with an empty Code into its first target
// (converted to the declared type; an array value becomes its elements), else into the element
// that Code addresses (6, the variable, the index code, 0). With the append flag (".=") the value
// is the old value's text followed by the new one's, a NULL counting as the empty text.
// Errors of the evaluation and of the conversion pass on; the target then keeps its old value.
void ExecuteAssignment(const TUVAProcStatement& statement, BlockVars& vars, Evaluator& evaluator);

// The value of the statement's Code (or of another of its streams) from its start. The name of
// each built-in function it calls is left in the statement's SecondName.
Value EvaluateStatementCode(TUVAProcStatement& statement, Evaluator& evaluator, const TCodeStream* stream = nullptr);
// The values of the argument expressions in the statement's Code (a nested block's call), each with
// the variable it was read from.
std::vector<ArgItem> EvaluateStatementArgs(TUVAProcStatement& statement, Evaluator& evaluator);

// Gives every variable that has a DEFAULT its value, converted to the declared type, as a block
// does when it is prepared and before each run (after clearing the variables). A value that does
// not fit stops there with the error.
void InitValues(const TParseContext& context, BlockVars& vars, Evaluator& evaluator);

// A value stored into a variable the way statements store them (see VarValue::assign).
inline void StoreVarValue(VarValue& variable, const Value& value) { variable.assign(value); }

}  // namespace tarnwick::block

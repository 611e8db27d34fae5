#pragma once
// The assignment statement: its value code evaluated and stored in its target variable or element.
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

}  // namespace tarnwick::block

#pragma once
// The evaluation of expression code (code_stream.h): a postfix byte stream run on a stack of values,
// each with the variable it was read from, so that built-in functions can write to their variable
// arguments.
#include "tarnwick/block/code_stream.h"
#include "tarnwick/block/runtime/call.h"
#include "tarnwick/block/runtime/function_table.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarnwick::block {

// What expression code refers to while it runs.
struct EvalContext {
    std::span<VarValue> vars;                 // run-time values by the variables' index in the context
    std::span<const BoundFunction> functions = boundFunctions();  // by registration index
    TUVABlock* block = nullptr;               // handed to the bodies
    std::int64_t rowsAffected = 0;            // ROW_COUNT: rows of the block's last SQL statement
    std::string* calledFunction = nullptr;    // receives the name of each function called (SecondName)
};

class Evaluator {
public:
    explicit Evaluator(EvalContext& context) : ctx_(context) {}

    // Evaluates code from its start to its end (or its first End byte) and gives the value left on
    // top; NULL for empty code. Errors of conversions, operators and bodies pass on.
    Value evaluate(const TCodeStream& code);
    // The same from pos, which is left behind the End byte that ended the expression.
    Value evaluate(const std::vector<std::uint8_t>& code, std::size_t& pos);
    // Evaluates code and gives every value it leaves (a call's arguments), each with its variable.
    std::vector<ArgItem> evaluateAll(const TCodeStream& code);

    EvalContext& context() noexcept { return ctx_; }

private:
    // Runs code from pos until End or the end of the code; the values stay on the stack.
    void run(const std::vector<std::uint8_t>& code, std::size_t& pos);
    // Runs one sub-expression on the stack and takes its top off (NULL when it left nothing).
    Value subExpression(const std::vector<std::uint8_t>& code, std::size_t& pos);
    void applyOperator(std::uint8_t op, const std::vector<std::uint8_t>& code, std::size_t& pos);
    void call(const std::vector<std::uint8_t>& code, std::size_t& pos);
    VarValue* variable(std::uint32_t index);
    Value pop();

    EvalContext& ctx_;
    std::vector<ArgItem> stack_;
    Value result_;  // the calls' shared result, as one expression's calls have always shared it
};

}  // namespace tarnwick::block

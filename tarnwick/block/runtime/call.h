#pragma once
// How a built-in function's body receives its arguments and gives its result.
//
// The evaluator evaluates the arguments from left to right; a body sees them in that order, each
// with the variable it was read from (a plain variable, or the array variable of an element) so that
// "var" and array parameters can work on the variable itself. The argument count is the span's size
// (the count that the design pushes for functions with a variable number of arguments is implied).
// The body stores its value in `result`; a body documented as giving no value leaves it untouched.
// Errors are thrown (BlockError or the host's own); the running statement reports them.
#include "tarnwick/block/runtime/value.h"
#include "tarnwick/block/runtime/var_value.h"

#include <cstddef>
#include <span>
#include <string_view>

namespace tarnwick::block {

class TUVABlock;  // the running block, for bodies that need more than their arguments

struct ArgItem {
    Value value;
    VarValue* source = nullptr;
};

struct CallContext {
    std::span<ArgItem> args;
    Value& result;
    TUVABlock* block = nullptr;

    std::size_t count() const noexcept { return args.size(); }
    const Value& arg(std::size_t i) const { return args[i].value; }
    // The variable of argument i, or nullptr when the argument was no variable.
    VarValue* var(std::size_t i) const { return args[i].source; }
    // The variable of argument i; raises an error naming the function when it is no variable.
    VarValue& requireVar(std::size_t i, std::string_view function) const;
};

using Body = void (*)(CallContext& call);

}  // namespace tarnwick::block

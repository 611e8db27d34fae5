/*
 * Raises an Argument error when a function's argument has no variable behind it, counting from one
 * in the message: index 0 reads "argument 1".
 */
#include "tarnwick/block/runtime/call.h"

#include "tarnwick/block/runtime/block_error.h"

namespace tarnwick::block {

VarValue& CallContext::requireVar(std::size_t i, std::string_view function) const {
    if (VarValue* v = var(i)) return *v;
    throw BlockError(BlockError::Kind::Argument, std::string(function) + ": argument " + std::to_string(i + 1) +
                                                     " must be a variable");
}

}  // namespace tarnwick::block

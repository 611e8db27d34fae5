#pragma once
// The function table a block's expression code calls: the run time's bodies, plus the bodies
// that need the calling block (progress, the recorded errors).
#include "tarnwick/block/runtime/function_table.h"

#include <span>

namespace tarnwick::block {

std::span<const BoundFunction> BlockFunctionTable();

}  // namespace tarnwick::block

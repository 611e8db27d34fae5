#pragma once
// The registry's rows joined with the bodies bound by name: what a call in expression code
// (which refers to a row by its registration index) runs.
#include "tarnwick/block/runtime/call.h"

#include <string_view>
#include <vector>

namespace tarnwick::block {

struct BoundFunction {
    std::string_view name;  // as registered
    int paramCount = 0;     // the registry's count: n exactly, -n at least n
    Body body = nullptr;    // nullptr while the function has no body
};

// One entry per registry row, by registration index. Built once.
const std::vector<BoundFunction>& boundFunctions();

}  // namespace tarnwick::block

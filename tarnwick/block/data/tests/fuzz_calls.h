#pragma once
// For the fuzzers of block built-ins: one BlockData for the whole run, and a call of a body by
// name with plain values as its arguments.
#include "tarnwick/block/data/block_data.h"
#include "tarnwick/block/functions/bodies.h"

#include <vector>

namespace tarnwick::block::fuzz {

inline data::BlockData& Data() {
    static data::BlockData d;
    return d;
}

inline Value Call(const char* name, std::vector<Value> args) {
    std::vector<ArgItem> items;
    for (Value& v : args) items.push_back(ArgItem{v, nullptr});
    Value result;
    CallContext c{items, result, nullptr};
    findBody(name)(c);
    return result;
}

}  // namespace tarnwick::block::fuzz

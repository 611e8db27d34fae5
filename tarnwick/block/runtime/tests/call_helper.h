#pragma once
// Calls a built-in body as the evaluator does: arguments in written order, variables beside them.
#include "tarnwick/block/functions/bodies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwick::block::testing {

// An argument that is a variable: its value is read from it, and the body may write to it.
struct VarArg {
    VarValue* var;
};

struct Arg {
    Arg(Value v) : value(std::move(v)) {}
    Arg(VarArg v) : value(v.var->value()), var(v.var) {}
    Arg(const char* s) : value(Value::text(s)) {}
    Arg(std::string s) : value(Value::text(std::move(s))) {}
    Arg(int i) : value(Value::int32(i)) {}
    Arg(double d) : value(Value::real(d)) {}
    Value value;
    VarValue* var = nullptr;
};

inline Value call(std::string_view name, std::vector<Arg> args) {
    Body body = findBody(name);
    if (!body) throw std::runtime_error("no body bound to " + std::string(name));
    std::vector<ArgItem> items;
    for (auto& a : args) items.push_back(ArgItem{a.value, a.var});
    Value result;
    CallContext ctx{items, result, nullptr};
    body(ctx);
    return result;
}

inline Value null() { return Value(); }
inline Value text(const char* s) { return Value::text(s); }

}  // namespace tarnwick::block::testing

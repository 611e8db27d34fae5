#pragma once
// Test helpers: a block's data reached through the registered resolver, calls of bound bodies by
// name, and running a command-line tool to read what a test wrote.
#include "tarnwick/block/data/block_data.h"
#include "tarnwick/block/data/bodies_data.h"
#include "tarnwick/block/runtime/block_error.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick::block::data::testing {

// The data every body call of the test sees.
inline BlockData*& currentData() {
    static BlockData* data = nullptr;
    return data;
}

class DataScope {
public:
    DataScope() {
        RegisterDataBodies();
        RegisterBlockDataResolver([](TUVABlock*) { return currentData(); });
        currentData() = &data;
    }
    ~DataScope() { currentData() = nullptr; }
    BlockData data;
};

struct Arg {
    Arg(Value v) : value(std::move(v)) {}  // NOLINT: an expression
    Arg(VarValue& v) : value(v.value()), var(&v) {}
    Value value;
    VarValue* var = nullptr;
};

inline Value call(const char* name, std::vector<Arg> args, Value start = Value::text("untouched")) {
    Body body = findBody(name);
    if (!body) throw std::runtime_error(std::string("no body for ") + name);
    std::vector<ArgItem> items;
    for (Arg& a : args) items.push_back(ArgItem{a.value, a.var});
    Value result = std::move(start);
    CallContext c{items, result, nullptr};
    body(c);
    return result;
}

// The message of the error a call raises; "no error" when it raises none.
inline std::string errorOf(const char* name, std::vector<Arg> args) {
    try {
        call(name, std::move(args));
    } catch (const BlockError& e) {
        return e.what();
    }
    return "no error";
}

// The standard output of a shell command.
inline std::string run(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(command.c_str(), "r"), pclose);
    char buf[4096];
    for (std::size_t n; p && (n = fread(buf, 1, sizeof buf, p.get())) > 0;) out.append(buf, n);
    return out;
}

}  // namespace tarnwick::block::data::testing

#pragma once
// BATCH START ... BATCH EXECUTE: with a client library that executes a list
// of immediate statements in one call, the statements between the two are
// collected and sent together; without one (Firebird's own client) they run
// one by one as usual.
#include "tarnwick/engine/statement_handlers.h"

#include <functional>
#include <string>
#include <vector>

namespace tarnwick {

class BatchState : public ScriptExtension {
public:
    bool supported = false;
    bool mode = false;
    std::vector<std::string> list;
    // Whether the connection's client library has the batch call, and the
    // call itself; both default to the client library's entry point.
    std::function<bool(TpFIBScript&)> probe;
    std::function<void(TpFIBScript&, const std::vector<std::string>&)> send;

    bool Intercept(TpFIBScript& script, TScriptStatement& statement) override;
};

}  // namespace tarnwick

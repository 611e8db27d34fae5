#pragma once
// Registration of the engine's statement families, one function per file
// under statements/; statements/registry.cpp calls them all.
#include "tarnwick/engine/statement_handlers.h"

namespace tarnwick {

void RegisterSqlStatements(HandlerRegistry& registry);         // sql.cpp
void RegisterConnectStatements(HandlerRegistry& registry);     // connect.cpp
void RegisterTransactionStatements(HandlerRegistry& registry); // transaction.cpp
void RegisterSetOptionStatements(HandlerRegistry& registry);   // set_options.cpp

}  // namespace tarnwick

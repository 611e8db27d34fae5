#pragma once
// Registration of the engine's statement families, one function per file
// under statements/; statements/registry.cpp calls them all.
#include "tarnwick/engine/statement_handlers.h"

namespace tarnwick {

void RegisterSqlStatements(HandlerRegistry& registry);         // sql.cpp
void RegisterConnectStatements(HandlerRegistry& registry);     // connect.cpp
void RegisterTransactionStatements(HandlerRegistry& registry); // transaction.cpp
void RegisterSetOptionStatements(HandlerRegistry& registry);   // set_options.cpp
void RegisterDirectiveStatements(HandlerRegistry& registry);   // directives.cpp
void RegisterDataStatements(HandlerRegistry& registry);        // data_statements.cpp
void RegisterParamFileStatements(HandlerRegistry& registry);   // param_files.cpp
void RegisterVersionHistory(HandlerRegistry& registry);        // version_history.cpp
void RegisterInsertExStatements(HandlerRegistry& registry);    // insertex.cpp
void RegisterInputStatements(HandlerRegistry& registry);       // input.cpp
void RegisterOutputStatements(HandlerRegistry& registry);      // output.cpp
void RegisterShellStatements(HandlerRegistry& registry);       // shell.cpp
void RegisterDescribeStatements(HandlerRegistry& registry);    // describe.cpp
void RegisterBatchStatements(HandlerRegistry& registry);       // batch.cpp
void RegisterServiceStatements(HandlerRegistry& registry);     // shutdown.cpp

}  // namespace tarnwick

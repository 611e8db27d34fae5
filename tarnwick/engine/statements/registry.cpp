#include "tarnwick/engine/statements/families.h"

namespace tarnwick {

// Every kind without a handler of its own runs as plain SQL. A new family
// adds its file and one line here; later lines replace earlier handlers.
void RegisterBuiltinStatements(HandlerRegistry& registry) {
    RegisterSqlStatements(registry);
    RegisterConnectStatements(registry);
    RegisterTransactionStatements(registry);
    RegisterSetOptionStatements(registry);
    RegisterDirectiveStatements(registry);
    RegisterDataStatements(registry);
    RegisterParamFileStatements(registry);
    RegisterVersionHistory(registry);
    RegisterInsertExStatements(registry);
    RegisterInputStatements(registry);
    RegisterOutputStatements(registry);
    RegisterShellStatements(registry);
    RegisterDescribeStatements(registry);
    RegisterBatchStatements(registry);
    RegisterServiceStatements(registry);
}

}  // namespace tarnwick

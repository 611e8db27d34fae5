#include "tarnwick/engine/library_init.h"

#include "tarnwick/block/functions/database_code.h"
#include "tarnwick/block/functions/outside_jobs.h"
#include "tarnwick/block/interpreter/execute_uvablock.h"
#include "tarnwick/block/keywords.h"
#include "tarnwick/block/sql/sql_statements.h"
#include "tarnwick/engine/run_abort.h"
#include "tarnwick/engine/statement_handlers.h"

#include "fbapi/interrupt.h"

#include <mutex>

namespace tarnwick {

namespace {
// The server's SQL words, so that generated SQL quotes a column named ROWS or CASE. The list is
// built inside the block library: a std::map made here would be exported from the shared object.
std::vector<std::string> ServerKeywords(std::uint8_t serverKind, int dialect) {
    return block::SQLKeywords(serverKind, dialect);
}
}  // namespace

// Each library that extends the script language adds one call here, e.g. the
// block language registering its EXECUTE UVABLOCK handler.
void InitLibraryExtensions() {
    static std::once_flag once;
    std::call_once(once, [] {
        block::RegisterBlockStatements();
        block::RegisterBlockSql();
        block::RegisterDatabaseCodeBodies();
        block::RegisterOutsideJobBodies();
        RegisterKeywordProvider(ServerKeywords);
        // Ctrl+C or SIGTERM under a run: the client would shut every connection down and the
        // script would go on against dead ones; the run is aborted and rolled back instead.
        fbapi::handleShutdownSignals(&RequestRunAbort);
    });
}

}  // namespace tarnwick

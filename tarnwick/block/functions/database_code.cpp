/*
 * Adds seven groups of built-in bodies to the runtime's lookup in one call; the once flag makes
 * repeated or concurrent calls harmless, so no group is added twice.
 */
#include "tarnwick/block/functions/database_code.h"

#include "tarnwick/block/functions/model_script.h"

#include <mutex>

namespace tarnwick::block {

void RegisterDatabaseCodeBodies() {
    static std::once_flag once;
    std::call_once(once, [] {
        AddBodyGroup(scriptBodies());
        AddBodyGroup(copyDataBodies());
        AddBodyGroup(recompileBodies());
        AddBodyGroup(psqlBodies());
        AddBodyGroup(processBodies());
        AddBodyGroup(cubeBodies());
        AddBodyGroup(modelScriptBodies());
    });
}

}  // namespace tarnwick::block

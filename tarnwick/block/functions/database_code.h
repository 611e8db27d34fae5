#pragma once
// The built-ins that work on database code and bulk data: running SQL scripts
// (uvac_ExecSQLScript), copying table data (uvac_CopyData), recompiling procedures and triggers
// (uvac_RecompileProcedure, uvac_RecompileTrigger, uvac_IBTriggerTypeToStr) and parsing PSQL
// sources (uvac_psql_), building cubes (uvac_BuildCube). They reach the calling block's connections through its BlockData.
#include "tarnwick/block/functions/bodies.h"

#include <span>

namespace tarnwick::block {

std::span<const BodyEntry> scriptBodies();
std::span<const BodyEntry> copyDataBodies();
std::span<const BodyEntry> recompileBodies();
std::span<const BodyEntry> psqlBodies();
// uvac_ExtractMetadata, uvac_GetObjectScript, uvac_GetViewRecreateScript: the metadata extractor.
std::span<const BodyEntry> extractBodies();
// uvac_Exec: programs run with their output read line by line.
std::span<const BodyEntry> processBodies();
// uvac_BuildCube: a cube of a query's rows saved to a file.
std::span<const BodyEntry> cubeBodies();

// uvac_CompareMetadata: the schema comparer's script.
std::span<const BodyEntry> compareMetadataBodies();
// Message boxes, input dialogs and HTML user forms (user_interface.h).
std::span<const BodyEntry> dialogBodies();
std::span<const BodyEntry> userFormBodies();

// uvac_CompareTables: table data made equal by script (the table comparer).
std::span<const BodyEntry> compareTablesBodies();

// Adds the groups to the runtime's lookup; call once before the first block runs.
void RegisterDatabaseCodeBodies();

}  // namespace tarnwick::block

#pragma once
// The built-in bodies of the data side: datasets (uvac_ds_), cursors (uvac_cr_), connections and database events.
// They reach the calling block's objects through DataOf (block_data.h).
#include "tarnwick/block/functions/bodies.h"

#include <span>

namespace tarnwick::block::data {

std::span<const BodyEntry> datasetBodies();
std::span<const BodyEntry> cursorBodies();
std::span<const BodyEntry> connectionBodies();
std::span<const BodyEntry> eventBodies();

// Adds the groups to the runtime's lookup; call once before the first block runs.
void RegisterDataBodies();

}  // namespace tarnwick::block::data

#pragma once
// The options text of uvac_CompareMetadata as it sets up a comparer.
#include <string>

#include "tarnwick/DBComparer/comparer.h"

namespace tarnwick::block {

// ServerVersion, then Omit<Kind> (bare) or <Kind>=0 for each kind left out of CompareObjects.
void ApplyCompareMetadataOptions(const std::string& text, dbc::TDBComparer& cmp);

}  // namespace tarnwick::block

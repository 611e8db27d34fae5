#pragma once
// The numbered successor of a script or blob file name: script.sql, script.0001.sql,
// script.0002.sql ... (at least four digits; after 9999 the counter grows).
#include <string>

namespace tarnwick {

// withFolder false drops the folder of path from the result (names relative to an output folder).
std::string NextNumberedName(const std::string& path, bool withFolder = true);

// Joins a folder and a name with "/" (nothing when the folder is empty or already ends in one).
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace tarnwick

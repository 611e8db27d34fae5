#pragma once
// File names made from object names. A quoted Firebird name may hold any character, so the
// characters a file name cannot hold (or that would lead out of the folder: "/", "\", control
// characters) and a leading dot are written as %XX, and "%" itself too so no two names meet.
#include <string>

namespace tarnwick {

// The object name as one file name with its extension ("A/B", "tbl" -> "A%2FB.tbl").
// Throws EExtractError when the name is empty or the file name would exceed 255 bytes.
std::string ObjectFileName(const std::string& object, const std::string& ext);

// folder + fileName, after checking that fileName is one plain entry of that folder.
std::string PathInFolder(const std::string& folder, const std::string& fileName);

}  // namespace tarnwick

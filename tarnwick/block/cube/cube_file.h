#pragma once
// The cube file. A name ending in ".xml" (any case) gets the XML document (UTF-8, root element
// "PivotCube."; its schema is cube.xsd beside this file); any other name our compact form: the
// signature "TWCUBE", the version as two bytes (little-endian, 1) and that same document compressed
// by zlib (RFC 1950). Either is written whole: a temporary file renamed over the name.
#include "tarnwick/block/cube/cube_model.h"

#include <string>

namespace tarnwick::block::cube {

constexpr char kCompactSignature[] = "TWCUBE";
constexpr int kFileVersion = 1;

std::string cubeXml(const Cube& cube, const std::string& selectSql);
std::string compactCube(const std::string& xml);

// Raises BlockError " Could not write to file " + fileName when the file cannot be written.
void saveCube(const Cube& cube, const std::string& selectSql, const std::string& fileName);

}  // namespace tarnwick::block::cube

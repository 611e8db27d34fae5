#pragma once
// A structure as sorted text lines: one per object, attribute set and
// dependency, so that two readings of one schema can be compared with diff.
#include <string>
#include <string_view>
#include <vector>

#include "tarnwick/DBComparer/objs.h"

namespace tarnwick::dbc {

std::vector<std::string> DumpStructure(const TObjs& objs);
// "COLUMN EMPLOYEE.EMP_NO", "PROCEDURE ADD_EMP_PROJ", "CONSTRAINT ON T PRIMARY KEY (A)".
std::string ObjectLabel(const TDbObj& obj);
// The character set of an introducer ("_UTF8") that r ends with, or "".
std::string IntroducerAtEnd(std::string_view r);
// Runs of blanks and line ends as one blank, none inside parentheses' edges.
std::string NormalizeSpace(const std::string& text);

}  // namespace tarnwick::dbc

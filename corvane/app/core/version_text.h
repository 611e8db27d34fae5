#pragma once
// The program's version as four numbers joined by ".", from the project version.
#include <string>

namespace corvane {

std::string fileVersionString();

}  // namespace corvane

#pragma once
// The reason a file operation failed, said in Russian as the program's other
// messages are (the C library's own texts are English whatever the desktop).
#include <string>

namespace corvane {

// The text for an errno value; a value without a text of its own is named by its number.
std::string systemErrorText(int error);

}  // namespace corvane

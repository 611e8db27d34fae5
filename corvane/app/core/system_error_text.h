#pragma once
// The reason a file operation failed, said in Russian as the program's other
// messages are (the C library's own texts are English whatever the desktop).
#include <string>
#include <string_view>

namespace corvane {

// The text for an errno value; a value without a text of its own is named by its number.
std::string systemErrorText(int error);

// A text that ends with the C library's English reason (as std::error_code gives it) ends with
// the Russian one instead; any other text is returned as it is.
std::string withRussianSystemReason(std::string_view text);
// The same for a text whose reason is known to be that of the errno value error (any value).
std::string withRussianSystemReason(std::string_view text, int error);

}  // namespace corvane

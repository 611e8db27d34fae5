#pragma once
// Small tests of texts that the import and the editors use.
#include <string_view>

namespace corvane {

// Every character is one of "0".."9" (true for the empty text).
bool isDigits(std::string_view text);

// Whether the text can stand for a network address (web, mail, ftp or a
// dotted IPv4 address) instead of a local file.
bool isValidAddress(std::string_view text);

}  // namespace corvane

#pragma once
// Text routines that several built-in functions share.

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick::block {

// The text without leading and trailing characters of code 32 and below.
std::string_view trimControls(std::string_view text);
// The character of an 8-bit code (the lowest 8 bits of code): 0-127 ASCII, 128-255 the characters
// of the 8-bit code page CP1251.
std::string characterOf(std::int64_t code);
// The 8-bit code (0-255) of the first character of text, 0 for the empty text: its code in CP1251;
// a character CP1251 lacks gives the code of "?".
int codeOfFirstCharacter(std::string_view text);
// Upper-case hexadecimal digits of v, without leading zeros ("0" for 0).
std::string hexDigits(std::uint64_t v);
// text in quote, each quote inside doubled.
std::string quoteWith(std::string_view text, std::string_view quote);
// The identifier in double quotes (inner ones doubled) when it begins with "$", a digit or "_", or
// holds a character other than "$", digits, "A" to "Z" and "_"; else (and the empty text) unchanged.
std::string quoteBlockIdentifier(std::string_view identifier);
// Replaces the first (or every) occurrence of what by with; an empty what changes nothing.
std::string replaceText(std::string_view text, std::string_view what, std::string_view with, bool all, bool ignoreCase);
// The text of a double-quoted field: up to the next single quote, doubled quotes made one.
std::string dequote(std::string_view text, std::string_view quote);

}  // namespace tarnwick::block

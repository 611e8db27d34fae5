#pragma once
// UTF-8 text helpers that count code points and fold the letter case of
// Latin and Cyrillic letters without touching the process locale.
#include <cstddef>
#include <string>
#include <string_view>

namespace corvane {

std::u32string toUtf32(std::string_view text);  // invalid bytes become U+FFFD
std::string toUtf8(std::u32string_view text);

std::string upperCase(std::string_view text);
std::string lowerCase(std::string_view text);
bool equalsNoCase(std::string_view a, std::string_view b);

// Leading and trailing blanks and control characters removed.
std::string trimmed(std::string_view text);

std::size_t codePointCount(std::string_view text);
std::string leftCodePoints(std::string_view text, std::size_t count);

bool startsWithNoCase(std::string_view text, std::string_view prefix);

}  // namespace corvane

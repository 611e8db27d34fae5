#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Small UTF-8 helpers of the block language: lengths count code points, case changes touch
// ASCII letters only (identifiers are ASCII; quoted names keep their case).
namespace tarnwick::block {

// Number of code points in a UTF-8 text.
std::size_t CodePointCount(std::string_view text);
// The part of text from the 0-based code point offset `start`, `count` code points long.
std::string_view CodePointSlice(std::string_view text, std::size_t start, std::size_t count);
std::string AsciiUpper(std::string_view text);
std::string AsciiLower(std::string_view text);
bool SameTextNoCase(std::string_view a, std::string_view b);

}  // namespace tarnwick::block

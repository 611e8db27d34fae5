#pragma once
// UTF-8 text by characters (code points): counting, cutting, searching and letter case.
// Invalid bytes count as one character each and come back unchanged, so no text is lost.
#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick::block::utf8 {

// Decodes the character at pos and moves pos past it; an invalid byte gives U+FFFD and one byte.
char32_t decode(std::string_view text, std::size_t& pos);
void append(std::string& out, char32_t cp);
std::string fromCodePoint(char32_t cp);

std::size_t length(std::string_view text);
// Byte offset of the character with 0-based index; text.size() when the text is shorter.
std::size_t offsetOf(std::string_view text, std::size_t index);
// At most count characters from the 0-based character index.
std::string_view substr(std::string_view text, std::size_t index, std::size_t count);
// 1-based character position of the first occurrence of what in text, 0 when none or what is empty.
std::size_t find(std::string_view what, std::string_view text);

char32_t upper(char32_t cp);
char32_t lower(char32_t cp);
std::string toUpper(std::string_view text);
std::string toLower(std::string_view text);
// Equality without regard to letter case.
bool equalNoCase(std::string_view a, std::string_view b);

}  // namespace tarnwick::block::utf8

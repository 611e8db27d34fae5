#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 text by characters (code points) for the parser and the runtime alike. Counting and
// cutting step over bytes that continue a character, the way the scanner counts positions, so a
// byte that continues nothing stays with the character before it. Letter case comes in two kinds:
// ASCII only (identifiers are ASCII; quoted names keep their case) and by Unicode letters (text
// values). Invalid bytes come back unchanged, so no text is lost.
namespace tarnwick::block {

// Number of code points in a UTF-8 text.
std::size_t CodePointCount(std::string_view text);
// The part of text from the 0-based code point offset `start`, `count` code points long.
std::string_view CodePointSlice(std::string_view text, std::size_t start, std::size_t count);
std::string AsciiUpper(std::string_view text);
std::string AsciiLower(std::string_view text);
bool SameTextNoCase(std::string_view a, std::string_view b);

}  // namespace tarnwick::block

namespace tarnwick::block::utf8 {

// Decodes the character at pos and moves pos past it; an invalid byte gives U+FFFD and one byte.
char32_t decode(std::string_view text, std::size_t& pos);
void append(std::string& out, char32_t cp);
std::string fromCodePoint(char32_t cp);

// 1-based character position of the first occurrence of what in text, 0 when none or what is empty.
std::size_t find(std::string_view what, std::string_view text);

char32_t upper(char32_t cp);
char32_t lower(char32_t cp);
std::string toUpper(std::string_view text);
std::string toLower(std::string_view text);
// Equality without regard to letter case.
bool equalNoCase(std::string_view a, std::string_view b);

}  // namespace tarnwick::block::utf8

#pragma once
// The service's 8-bit code page and the conversions to and from it (iconv).
#include <string>
#include <string_view>

namespace corvane::updater {

// The code page of the service's texts when an answer declares none.
inline constexpr const char* kServiceCodePage = "WINDOWS-1251";

// Converts text from an 8-bit encoding to UTF-8; raises updater::Error for an
// encoding iconv does not know or a byte the encoding does not define.
std::string convertToUtf8(std::string_view bytes, const std::string& encoding);

// The same, never raising: a byte the encoding does not define becomes U+FFFD,
// an encoding iconv does not know is read as the service's code page.
std::string convertToUtf8Lenient(std::string_view bytes, const std::string& encoding);

// UTF-8 text in an 8-bit encoding; false when a character has no place in it
// (or the text is no UTF-8), and then bad gets the first such character.
bool convertFromUtf8(std::string_view text, const std::string& encoding, std::string& out, std::string* bad = nullptr);

// Latin letters in lower case, every other byte as it is (encoding and field names).
std::string lowerAscii(std::string_view s);

// True when bytes are well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// The encoding of a service text that names none (no byte-order mark, no declaration): UTF-8
// when its bytes are valid UTF-8, else the service's code page. Cyrillic windows-1251 text is
// practically never valid UTF-8, so neither kind is misread.
const char* undeclaredEncoding(std::string_view bytes);

// True for the names of Unicode encodings (UTF-8, UTF-16 ...), and for "".
bool isUnicodeEncodingName(std::string_view encoding);

}  // namespace corvane::updater

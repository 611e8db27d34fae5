/*
 * Counts, cuts, searches and changes the case of UTF-8 text held in byte strings, with no state
 * kept between calls. Counting and cutting ask only whether a byte has the form 10xxxxxx and do
 * not check the sequence. The Unicode case functions go through decode, which does check it, and
 * map one code point to one code point; toUpper and toLower then write the result back with
 * append. The ASCII functions work byte by byte and leave bytes from 0x80 up alone.
 */
#include "tarnwick/block/utf8.h"

namespace tarnwick::block {

std::size_t CodePointCount(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// The view points into text, so it is valid only as long as the bytes behind it. A start past the
// end gives an empty view, and start 1 with count 5 on "abc" gives "bc".
std::string_view CodePointSlice(std::string_view text, std::size_t start, std::size_t count) {
  std::size_t i = 0, cp = 0;
  // Both calls share i and cp, so the second goes on where the first stopped. For "Привет, мир"
  // with start 8 and count 3 they stop at bytes 14 and 20.
  auto advanceTo = [&](std::size_t target) {
    while (i < text.size() && cp < target) {
      ++i;
      while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
      ++cp;
    }
  };
  advanceTo(start);
  const std::size_t from = i;
  advanceTo(start + count);
  return text.substr(from, i - from);
}

std::string AsciiUpper(std::string_view text) {
  std::string r(text);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

std::string AsciiLower(std::string_view text) {
  std::string r(text);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

bool SameTextNoCase(std::string_view a, std::string_view b) {
  // ASCII case never changes a length, so unequal sizes settle the answer.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace tarnwick::block

namespace tarnwick::block::utf8 {

char32_t decode(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // The first byte is read without a check, so pos must be below text.size().
  const unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int extra = 0;
  char32_t cp = 0;
  // The smallest code point that needs this many bytes; a lower result is an overlong form. 0xC0
  // 0xAF decodes to 0x2F, below 0x80, and is refused.
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) { extra = 1; cp = b0 & 0x1F; min = 0x80; }
  else if ((b0 & 0xF0) == 0xE0) { extra = 2; cp = b0 & 0x0F; min = 0x800; }
  else if ((b0 & 0xF8) == 0xF0) { extra = 3; cp = b0 & 0x07; min = 0x10000; }
  else {
    ++pos;
    return 0xFFFD;
  }
  if (pos + extra >= text.size()) {
    ++pos;
    return 0xFFFD;
  }
  for (int i = 1; i <= extra; ++i) {
    const unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) {
      // One byte is skipped, not the whole sequence, so the next call can start at the byte that
      // broke it. 0xE2 0x82 'z' thus takes three calls, while CodePointCount sees two characters.
      ++pos;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return 0xFFFD;
  }
  pos += extra + 1;
  return cp;
}

void append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // The upper five bits go first, then the lower six: U+0436 becomes 0xD0 0xB6.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string fromCodePoint(char32_t cp) {
  std::string s;
  append(s, cp);
  return s;
}

std::size_t find(std::string_view what, std::string_view text) {
  // string_view::find would report an empty string at offset 0, which would come out as position
  // 1.
  if (what.empty()) return 0;
  const std::size_t at = text.find(what);
  if (at == std::string_view::npos) return 0;
  // The byte offset is turned into characters: "мир" in "Привет, мир" starts at byte 14 with 8
  // characters before it, which gives 9.
  return CodePointCount(text.substr(0, at)) + 1;
}

namespace {

// Pairs where the capital has an even code and the small letter follows it.
bool evenPairBlock(char32_t cp) {
  return (cp >= 0x100 && cp <= 0x137) || (cp >= 0x14A && cp <= 0x177) || (cp >= 0x460 && cp <= 0x481) ||
         (cp >= 0x48A && cp <= 0x4BF) || (cp >= 0x4D0 && cp <= 0x52F) || (cp >= 0x1E00 && cp <= 0x1EFF);
}

// Pairs where the capital has an odd code.
bool oddPairBlock(char32_t cp) {
  return (cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E) || (cp >= 0x4C1 && cp <= 0x4CE);
}

}  // namespace

char32_t upper(char32_t cp) {
  if (cp < 0x80) return (cp >= 'a' && cp <= 'z') ? cp - 32 : cp;
  // 0xF7 is the division sign, which has no case. The letter ß, 0xDF, lies below the range and
  // stays as it is.
  if ((cp >= 0xE0 && cp <= 0xFE && cp != 0xF7)) return cp - 32;
  if (cp == 0xFF) return 0x178;
  if (cp >= 0x3B1 && cp <= 0x3C9 && cp != 0x3C2) return cp - 32;
  // Final sigma shares its capital with the ordinary sigma, so lower cannot restore it: 0x3C2 goes
  // to 0x3A3 and back to 0x3C3.
  if (cp == 0x3C2) return 0x3A3;
  if (cp >= 0x430 && cp <= 0x44F) return cp - 32;
  if (cp >= 0x450 && cp <= 0x45F) return cp - 80;
  if (evenPairBlock(cp) && (cp & 1)) return cp - 1;
  if (oddPairBlock(cp) && !(cp & 1)) return cp - 1;
  return cp;
}

char32_t lower(char32_t cp) {
  if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
  if ((cp >= 0xC0 && cp <= 0xDE && cp != 0xD7)) return cp + 32;
  if (cp == 0x178) return 0xFF;
  if (cp >= 0x391 && cp <= 0x3A9 && cp != 0x3A2) return cp + 32;
  if (cp >= 0x410 && cp <= 0x42F) return cp + 32;
  if (cp >= 0x400 && cp <= 0x40F) return cp + 80;
  if (evenPairBlock(cp) && !(cp & 1)) return cp + 1;
  if (oddPairBlock(cp) && (cp & 1)) return cp + 1;
  return cp;
}

namespace {

template <typename Map>
std::string mapCase(std::string_view text, Map map) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t cp = decode(text, pos);
    // A genuine U+FFFD in the text takes three bytes, so a length of one marks a failed decode.
    if (cp == 0xFFFD && pos - start == 1 && static_cast<unsigned char>(text[start]) >= 0x80)
      out.append(text.substr(start, 1));  // keep an invalid byte as it was
    else
      append(out, map(cp));
  }
  return out;
}

}  // namespace

std::string toUpper(std::string_view text) { return mapCase(text, upper); }
std::string toLower(std::string_view text) { return mapCase(text, lower); }

bool equalNoCase(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size())
    if (upper(decode(a, i)) != upper(decode(b, j))) return false;
  // The loop stops when either text runs out, so a mere prefix such as "ёлк" of "ёлка" is told
  // apart only here.
  return i == a.size() && j == b.size();
}

}  // namespace tarnwick::block::utf8

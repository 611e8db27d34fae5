#include <gtest/gtest.h>

#include "tarnwick/block/utf8.h"

namespace tarnwick::block {
namespace {

// The parser cuts statement texts by the scanner's positions and the runtime cuts values with the
// same functions, so both must agree also where the text holds bytes that are not UTF-8.
TEST(Utf8, CountsCutsAndFindsByCharacters) {
  struct Case {
    std::string_view text;
    std::size_t count;
    std::size_t start, length;
    std::string_view slice;
  };
  const Case cases[] = {
      {"", 0, 0, 3, ""},
      {"abc", 3, 1, 5, "bc"},
      {"Привет, мир", 11, 8, 3, "мир"},
      {"a\xF0\x9F\x98\x80z", 3, 1, 1, "\xF0\x9F\x98\x80"},
      {"a\x80" "b", 2, 0, 1, "a\x80"},  // a stray continuation byte stays with the one before
      {"\xE2\x82z", 2, 1, 1, "z"},      // a cut-off sequence is one character
      {"\xFF" "ab", 3, 1, 2, "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(CodePointCount(c.text), c.count);
    EXPECT_EQ(CodePointSlice(c.text, c.start, c.length), c.slice);
  }
  EXPECT_EQ(utf8::find("мир", "Привет, мир"), 9u);
  EXPECT_EQ(utf8::find("b", "a\x80" "b"), 2u);
  EXPECT_EQ(utf8::find("", "abc"), 0u);
  EXPECT_EQ(utf8::find("x", "abc"), 0u);
}

TEST(Utf8, LetterCaseAsciiForNamesUnicodeForValues) {
  EXPECT_EQ(AsciiUpper("abc ёж"), "ABC ёж");
  EXPECT_TRUE(SameTextNoCase("Default", "DEFAULT"));
  EXPECT_FALSE(SameTextNoCase("ёж", "ЁЖ"));
  EXPECT_EQ(utf8::toUpper("abc ёж straße"), "ABC ЁЖ STRAßE");
  EXPECT_EQ(utf8::toLower("ÀÉ ΣΑ ЁЖ"), "àé σα ёж");
  EXPECT_EQ(utf8::toUpper("a\xFF" "b\x80"), "A\xFF" "B\x80");  // invalid bytes kept as they were
  EXPECT_TRUE(utf8::equalNoCase("Ёлка", "ёЛКА"));
  EXPECT_FALSE(utf8::equalNoCase("ёлка", "ёлк"));
  std::string s;
  utf8::append(s, U'ж');
  utf8::append(s, U'\U0001F600');
  std::size_t pos = 0;
  EXPECT_EQ(utf8::decode(s, pos), U'ж');
  EXPECT_EQ(utf8::decode(s, pos), U'\U0001F600');
  EXPECT_EQ(pos, s.size());
  pos = 0;
  EXPECT_EQ(utf8::decode("\xC0\xAF", pos), U'\uFFFD');  // overlong form
  EXPECT_EQ(pos, 1u);
}

}  // namespace
}  // namespace tarnwick::block

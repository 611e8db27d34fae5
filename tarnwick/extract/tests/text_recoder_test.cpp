#include "tarnwick/extract/text_recoder.h"

#include "tarnwick/extract/compare_error.h"

#include <gtest/gtest.h>

namespace tarnwick::extract {
namespace {

constexpr int kNone = 0, kOctets = 1, kUtf8 = 4, kWin1251 = 52;

TEST(TextRecoder, TextsGoIntoTheTargetsSet) {
    const std::string utf8 = "\xD0\x81\xD0\xB6\xD0\xB8\xD0\xBA 'x'";   // Ёжик 'x'
    const std::string win = "\xA8\xE6\xE8\xEA 'x'";
    EXPECT_EQ(TextRecoder(kUtf8, kWin1251).Recode(utf8), win);
    EXPECT_EQ(TextRecoder(kWin1251, kUtf8).Recode(win), utf8);
    // The same set, NONE or OCTETS on either side: the bytes as they are.
    for (const auto& [from, to] : {std::pair{kUtf8, kUtf8}, std::pair{kNone, kUtf8}, std::pair{kWin1251, kOctets}}) {
        const TextRecoder same(from, to);
        EXPECT_FALSE(same.Active());
        EXPECT_EQ(same.Recode(win), win);
    }
    // A character WIN1251 lacks (Greek omega) cannot be written through a WIN1251 connection.
    EXPECT_THROW(TextRecoder(kUtf8, kWin1251).Recode("\xCE\xA9"), CompareError);
    // Bytes that are no UTF-8 text.
    EXPECT_THROW(TextRecoder(kUtf8, kWin1251).Recode("\xFF\xFE"), CompareError);
}

}  // namespace
}  // namespace tarnwick::extract

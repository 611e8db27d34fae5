// Date-time masks as users write them: the minutes after an hour or before seconds, nn, letters
// in any case, quoted text.
#include "tarnwick/engine/date_format.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(DateFormat, MaskCases) {
    const fbapi::Date d{2024, 6, 15};
    const fbapi::Time t{9, 7, 5, 1230};
    const struct {
        const char* mask;
        const char* text;
    } cases[] = {
        {"hh:mm", "09:07"},
        {"h:m", "9:7"},
        {"mm:ss", "07:05"},
        {"m:s", "7:5"},
        {"mmss", "0705"},
        {"nn", "07"},
        {"hh:nn:ss", "09:07:05"},
        {"hh:mm:ss", "09:07:05"},
        {"hh.mm", "09.07"},
        {"hhmm", "0907"},
        {"dd.mm.yyyy hh:mm:ss", "15.06.2024 09:07:05"},
        {"DD.MM.YYYY HH:MM:SS", "15.06.2024 09:07:05"},
        {"yyyy-mm-dd hh:nn:ss.zzz", "2024-06-15 09:07:05.123"},
        {"mm/dd/yyyy", "06/15/2024"},
        {"m/d/yy", "6/15/24"},
        {"dd.mm.yyyy", "15.06.2024"},
        {"mm", "06"},
        {"hh 'mm' mm", "09 mm 07"},          // quoted text is copied and leaves the hour behind it
        {"mm \"at\" hh:mm", "06 at 09:07"},
        {"hh:mm dd.mm", "09:07 15.06"},      // a day between them: the month again
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.mask, d, t), c.text) << c.mask;
}

TEST(DateFormat, YearsKeepTheirLeadingZeros) {
    const fbapi::Time t{0, 0, 0, 0};
    const struct {
        int year;
        const char* full;
        const char* two;
    } cases[] = {{1, "01.01.0001", "01.01.01"}, {99, "01.01.0099", "01.01.99"},
                 {999, "01.01.0999", "01.01.99"}, {2005, "01.01.2005", "01.01.05"},
                 {9999, "01.01.9999", "01.01.99"}};
    for (const auto& c : cases) {
        const fbapi::Date d{c.year, 1, 1};
        EXPECT_EQ(FormatDateTime("dd.mm.yyyy", d, t), c.full) << c.year;
        EXPECT_EQ(FormatDateTime("DD.MM.YY", d, t), c.two) << c.year;
    }
}

}  // namespace
}  // namespace tarnwick

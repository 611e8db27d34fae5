/*
 * Checks the settings file class on real files in temporary folders, and then the two functions
 * that write default settings through it. Values go in through the typed writers and come back
 * both through the typed readers and as the raw text of the file, so the stored format is fixed as
 * well as the round trip. Other tests start from a hand-written file to try input the class would
 * not write itself. Where writes fail, a second object on the same path tells what is on disk from
 * what the first one merely remembers.
 */
#include "corvane/app/core/ini_file.h"
#include "corvane/app/core/settings_defaults.h"
#include "first_run_settings.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

using corvane::IniFile;
using corvane::testing::readFile;
using corvane::testing::TempFolder;
using corvane::testing::writeFile;

TEST(IniFile, TypedValuesReadBackAndMissingKeysGiveTheirDefaults) {
    TempFolder dir;
    IniFile ini(dir.file("Corvane.ini"));
    // Constructing the object does not create the file; reads from a file that is absent give the
    // defaults, and the first write makes it.
    EXPECT_FALSE(ini.exists());
    EXPECT_EQ(ini.readInteger("A", "missing"), 0);
    EXPECT_FALSE(ini.readBool("A", "missing"));
    EXPECT_EQ(ini.readString("A", "missing"), "");
    EXPECT_EQ(ini.readFloat("A", "missing"), 0.0);
    EXPECT_EQ(ini.readDateTime("A", "missing"), 0.0);

    ini.writeInteger("Sec", "Int", -42);
    ini.writeBool("Sec", "Yes", true);
    ini.writeFloat("Sec", "Real", 12.5);
    // A date-time is a number of days whose fraction is the time of day: .5 is noon.
    ini.writeDateTime("Sec", "When", 45000.5);  // 15.03.2023 12:00:00
    // The value holds an equals sign of its own, so only the first one on the line may separate
    // key from value.
    ini.write("Sec", "Text", "Поставщики = все");
    EXPECT_TRUE(ini.exists());
    EXPECT_EQ(ini.readInteger("sec", "int"), -42);  // names without regard to case
    EXPECT_TRUE(ini.readBool("SEC", "YES"));
    EXPECT_DOUBLE_EQ(ini.readFloat("Sec", "Real"), 12.5);
    EXPECT_DOUBLE_EQ(ini.readDateTime("Sec", "When"), 45000.5);
    EXPECT_EQ(ini.readString("Sec", "When"), "15.03.2023 12:00:00");
    EXPECT_EQ(ini.readString("Sec", "Text"), "Поставщики = все");
    // The file keeps names as they were first written and keys in the order of writing, although
    // lookups ignore case.
    EXPECT_EQ(readFile(ini.path()), "[Sec]\nInt=-42\nYes=1\nReal=12.5\nWhen=15.03.2023 12:00:00\nText=Поставщики = все\n");
}

TEST(IniFile, IntegersReadDecimalAndHexAndNothingElse) {
    TempFolder dir;
    // A value must be a number as a whole: 12abc gives the default and not 12. Spaces around 7 are
    // ignored, and an empty value counts as no number.
    writeFile(dir.file("a.ini"), "[S]\nA=$1F\nB=0x10\nC=12abc\nD= 7 \nE=\n[Секция]\nКлюч=5\n");
    IniFile ini(dir.file("a.ini"));
    EXPECT_EQ(ini.readInteger("S", "A"), 31);
    EXPECT_EQ(ini.readInteger("S", "B"), 16);
    EXPECT_EQ(ini.readInteger("S", "C", -1), -1);
    EXPECT_EQ(ini.readInteger("S", "D"), 7);
    EXPECT_EQ(ini.readInteger("S", "E", 3), 3);
    EXPECT_EQ(ini.readInteger("секция", "КЛЮЧ"), 5);  // Cyrillic names fold too
}

TEST(IniFile, NumbersTakeOneSignAndTheWhole64BitRange) {
    // One sign is allowed and it stands before the hex prefix, so -$10 is -16 but $-1 is nothing.
    // The magnitude 8000000000000000 fits only with a minus; without it the value is refused, not
    // wrapped to a negative number.
    const struct {
        const char* text;
        std::optional<std::int64_t> value;
    } cases[] = {
        {"-9223372036854775808", INT64_MIN}, {"9223372036854775807", INT64_MAX}, {"+5", 5}, {"-$10", -16},
        {"-0x10", -16}, {"$7FFFFFFFFFFFFFFF", INT64_MAX}, {"-0x8000000000000000", INT64_MIN},
        {"9223372036854775808", std::nullopt}, {"-9223372036854775809", std::nullopt},
        {"--9223372036854775808", std::nullopt}, {"--5", std::nullopt}, {"+-5", std::nullopt},
        {"-0x-10", std::nullopt}, {"$-1", std::nullopt}, {"0x+1", std::nullopt}, {"-", std::nullopt},
        {"$8000000000000000", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(IniFile::parseInteger(c.text), c.value) << c.text;
}

TEST(IniFile, DateTimesWithSignedOrOutOfRangePartsGiveTheDefault) {
    TempFolder dir;
    writeFile(dir.file("a.ini"), "[S]\nA=01.02.2023 -5:-7:-9\nB=01.02.2023 05:07:09\nC=-01.02.2023\n"
                                 "D=01.02.2023 24:00\nE=01.02.2023 +5:07\nF=01.-2.2023\n");
    IniFile ini(dir.file("a.ini"));
    // 44958 is 01.02.2023, 42 days before the 45000 used above, and 05:07:09 is 18429 seconds of
    // the 86400 in a day.
    EXPECT_DOUBLE_EQ(ini.readDateTime("S", "B", -1), 44958 + (5 * 3600 + 7 * 60 + 9) / 86400.0);
    // One bad part spoils the whole value: the default comes back even where the date before a
    // wrong time is good. Hours end at 23, so 24:00 is out of range.
    for (const char* key : {"A", "C", "D", "E", "F"}) EXPECT_EQ(ini.readDateTime("S", key, -1), -1) << key;
}

TEST(IniFile, LongTextsReadBackWholeAndLineBreaksStayInOneLine) {
    TempFolder dir;
    IniFile ini(dir.file("a.ini"));
    const std::string filter(3000, 'x');
    ini.write("Поставщики_Params", "FilterCriteras", filter);
    EXPECT_EQ(ini.readString("Поставщики_Params", "FilterCriteras"), filter);
    // CR and LF each become a space, hence two spaces between a and b. Written raw, the break
    // would put b on a line of its own in the file.
    ini.write("S", "Two", "a\r\nb");
    ini.write("S", "After", "c");
    EXPECT_EQ(ini.readString("S", "Two"), "a  b");
    EXPECT_EQ(ini.readString("S", "After"), "c");
}

TEST(IniFile, WritesFromManyThreadsAreAllKeptAndLeaveNoTemporaryFiles) {
    TempFolder dir;
    IniFile ini(dir.file("a.ini"));
    std::vector<std::thread> threads;
    // All eight threads share one object and one file, each with its own section. A write has to
    // keep what the others stored, so reading the file, changing it and putting it back must not
    // interleave, or some of the 200 keys would be lost.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&ini, t] {
            for (int i = 0; i < 25; ++i) ini.writeInteger("T" + std::to_string(t), "K" + std::to_string(i), i);
        });
    for (auto& th : threads) th.join();
    for (int t = 0; t < 8; ++t)
        for (int i = 0; i < 25; ++i)
            ASSERT_EQ(ini.readInteger("T" + std::to_string(t), "K" + std::to_string(i), -1), i);
    // Only a.ini may be left in the folder.
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1);
}

// What could not be written reads back while the object lives, and goes to the file with
// the first write that succeeds.
TEST(IniFile, AnUnwritableFileKeepsWhatWasWrittenForTheSession) {
    TempFolder dir;
    const std::string path = dir.file("missing-folder/a.ini");
    // The parent folder does not exist, so each write fails until it is created further down.
    IniFile ini(path);
    EXPECT_FALSE(ini.writeInteger("S", "K", 1));
    EXPECT_FALSE(ini.write("S", "Name", "Книжный дом"));
    EXPECT_FALSE(ini.write("T", "Gone", "x"));
    // An erase is remembered like a write: T was set and erased before anything reached the disk,
    // so it is missing from the sections now and from the stored file later.
    EXPECT_FALSE(ini.eraseSection("T"));
    EXPECT_EQ(ini.readInteger("S", "K"), 1);
    EXPECT_EQ(ini.readString("S", "Name"), "Книжный дом");
    EXPECT_EQ(ini.sections(), std::vector<std::string>{"S"});
    EXPECT_FALSE(ini.exists());
    EXPECT_FALSE(IniFile(path).read("S", "K"));  // nothing reached the disk
    std::filesystem::create_directory(dir.file("missing-folder"));
    EXPECT_TRUE(ini.writeInteger("S", "K", 2));
    // A fresh object remembers nothing, so what it reads is on disk: the new 2 in place of the
    // pending 1, and the name from the earlier failed write.
    const IniFile stored(path);
    EXPECT_EQ(stored.readInteger("S", "K"), 2);
    EXPECT_EQ(stored.readString("S", "Name"), "Книжный дом");
    EXPECT_EQ(stored.sections(), std::vector<std::string>{"S"});
}

TEST(IniFile, EraseKeyAndSection) {
    TempFolder dir;
    IniFile ini(dir.file("a.ini"));
    ini.writeInteger("A", "x", 1);
    ini.writeInteger("A", "y", 2);
    ini.writeInteger("B", "z", 3);
    ini.eraseKey("a", "X");
    EXPECT_EQ(ini.keys("A"), std::vector<std::string>{"y"});
    ini.eraseSection("A");
    EXPECT_EQ(ini.sections(), std::vector<std::string>{"B"});
}

TEST(SettingsDefaults, FirstRunWritesEveryDefaultInTheDesignedOrder) {
    TempFolder dir;
    IniFile ini(dir.file("Corvane.ini"));
    corvane::writeFirstRunDefaults(ini);
    // The comparison is on the raw text, so the order of sections and keys and the blank lines
    // between sections count too.
    EXPECT_EQ(readFile(ini.path()), kFirstRunSettings);
}

TEST(SettingsDefaults, AnEmptyDatabaseSectionGetsItsTwoDefaults) {
    TempFolder dir;
    // A section whose header is there but which has no keys counts as empty.
    writeFile(dir.file("a.ini"), "[Database]\n[View]\nStatusBar=0\n");
    IniFile ini(dir.file("a.ini"));
    corvane::writeDatabaseDefaultsWhenEmpty(ini);
    EXPECT_TRUE(ini.readBool("Database", "AutoOptimizationDDB"));
    EXPECT_EQ(ini.readInteger("Database", "NumberUpdates"), 3);
    // Once the section has keys, a further call must leave the user's value alone.
    ini.writeInteger("Database", "NumberUpdates", 9);
    corvane::writeDatabaseDefaultsWhenEmpty(ini);
    EXPECT_EQ(ini.readInteger("Database", "NumberUpdates"), 9);
}

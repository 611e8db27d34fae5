#include "tarnwick/engine/connection_charset.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

const std::string kUtf8 = "\xD0\x81\xD0\xB6 'x'";  // Ёж 'x'
const std::string kWin = "\xA8\xE6 'x'";
const std::string kDos = "\xF0\xA6 'x'";            // CP866

// What a text of a column of a set (-1: a name, a statement) arrives as, over each kind of
// connection, and what it reads as in UTF-8.
TEST(ConnectionCharset, TheConnectionsSetOrTheColumnsOwnDecides) {
    struct Case {
        const char* lcCtype;
        int column;
        std::string sent;
    } cases[] = {
        {"UTF8", kCharsetWin1251, kUtf8},   // the server converts into the connection's set
        {"WIN1251", kCharsetUtf8, kWin},
        {"win1251", -1, kWin},
        {"DOS866", kCharsetWin1251, kDos},
        {"NONE", kCharsetWin1251, kWin},    // without a set: the column's own bytes
        {"", kCharsetWin1251, kWin},
        {"", 48, kDos},
        {"NONE", kCharsetUtf8, kUtf8},
        {"NONE", -1, kUtf8},                // names and sources: system tables, UTF-8
        {"", kCharsetUnicodeFss, kUtf8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lcCtype) + " column " + std::to_string(c.column));
        const ConnectionCharset set(c.lcCtype);
        EXPECT_EQ(set.ToUtf8(c.sent, c.column), kUtf8);
        EXPECT_EQ(set.FromUtf8(kUtf8, c.column), c.sent);
    }
    // Bytes of no set pass as they are.
    for (const char* lcCtype : {"NONE", "", "WIN1251", "UTF8"})
        EXPECT_EQ(ConnectionCharset(lcCtype).ToUtf8("\xFF\x01", kCharsetOctets), "\xFF\x01");
    EXPECT_EQ(ConnectionCharset("NONE").ToUtf8("\xFF\x01", kCharsetNone), "\xFF\x01");
}

TEST(ConnectionCharset, BetweenTwoConnections) {
    const ConnectionCharset utf8("UTF8"), win("WIN1251"), none("NONE");
    EXPECT_EQ(utf8.To(win, kUtf8), kWin);
    EXPECT_EQ(win.To(utf8, kWin), kUtf8);
    // Into a WIN1251 column over a connection without a set: its own bytes.
    EXPECT_EQ(utf8.To(none, kUtf8, kCharsetUtf8, kCharsetWin1251), kWin);
    EXPECT_EQ(none.To(utf8, kWin, kCharsetWin1251, kCharsetUtf8), kUtf8);
    // A NONE column of the target takes the bytes unchanged.
    EXPECT_EQ(utf8.To(none, kUtf8, kCharsetUtf8, kCharsetNone), kUtf8);
}

TEST(ConnectionCharset, TextsThatCannotCrossAreRefusedNamingBothSets) {
    const ConnectionCharset win("WIN1251");
    try {
        win.FromUtf8("\xCE\xA9");  // Greek omega
        FAIL() << "no error";
    } catch (const CharsetError& e) {
        EXPECT_STREQ(e.what(), "Character set WIN1251 has no character \"\xCE\xA9\" (U+03A9)");
    }
    EXPECT_THROW(ConnectionCharset("UTF8").To(win, "\xFF\xFE"), CharsetError);     // no UTF-8
    EXPECT_THROW(ConnectionCharset("NONE").ToUtf8("\xD0", kCharsetUtf8), CharsetError);
    EXPECT_THROW(ConnectionCharset("KLINGON"), CharsetError);
}

TEST(ConnectionCharset, NamesAndIds) {
    EXPECT_EQ(CharsetId("win1251"), kCharsetWin1251);
    EXPECT_EQ(CharsetId("UTF-8"), kCharsetUtf8);
    EXPECT_EQ(CharsetId("NONE"), kCharsetNone);
    EXPECT_EQ(CharsetId("WIN_1251"), kCharsetWin1251);
    EXPECT_EQ(CharsetId("iso-8859-1"), 21);
    EXPECT_EQ(CharsetId("nonsense"), -1);
    EXPECT_FALSE(ConnectionCharset("").HasSet());
    EXPECT_FALSE(ConnectionCharset(" none ").HasSet());
    EXPECT_EQ(ConnectionCharset("").Name(), "NONE");
    EXPECT_TRUE(ConnectionCharset().IsUtf8());
    EXPECT_TRUE(ConnectionCharset("UNICODE_FSS").IsUtf8());
    // Long texts grow the buffer as often as needed.
    std::string longWin(100000, '\xE6'), longUtf8;
    for (int i = 0; i < 100000; ++i) longUtf8 += "\xD0\xB6";
    EXPECT_EQ(ConnectionCharset("WIN1251").ToUtf8(longWin), longUtf8);
}

}  // namespace
}  // namespace tarnwick

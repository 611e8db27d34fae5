/*
 * Checks how blob values are laid out in side files and how follow-on files are named. The blob
 * tests write into a temporary folder, compare the returned references and script text, then close
 * the file and read the bytes back, since unflushed data might otherwise be missed.
 */
#include "tarnwick/extract/blob_side_file.h"
#include "tarnwick/extract/numbered_name.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tarnwick {
namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct TempFolder {
    TempFolder() {
        // mkdtemp replaces the X's in place, so the template has to be a writable array and not a
        // string literal.
        char t[] = "/tmp/extract-blobXXXXXX";
        path = mkdtemp(t);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::string path;
};

TEST(NumberedName, CountsOnFromTheLastNumber) {
    struct Case { const char* path; const char* next; };
    // Here a number counts on only with four digits and above zero: 9999 becomes 10000, but 10000
    // and 0000 are kept as part of the name and get ".0001" after them.
    const Case cases[] = {
        {"/tmp/x/script.sql", "/tmp/x/script.0001.sql"},
        {"/tmp/x/script.0001.sql", "/tmp/x/script.0002.sql"},
        {"data.lob", "data.0001.lob"},
        {"script.9999.sql", "script.10000.sql"},
        {"script.10000.sql", "script.10000.0001.sql"},
        {"script.0000.sql", "script.0000.0001.sql"},
        {"noext", "noext.0001"},
    };
    for (const auto& c : cases) EXPECT_EQ(NextNumberedName(c.path), c.next) << c.path;
    EXPECT_EQ(NextNumberedName("/tmp/x/a.sql", false), "a.0001.sql");
    EXPECT_EQ(JoinPath("/tmp/x", "a"), "/tmp/x/a");
    EXPECT_EQ(JoinPath("/tmp/x/", "a"), "/tmp/x/a");
    EXPECT_EQ(JoinPath("", "a"), "a");
}

TEST(BlobSideFile, ReferencesAreOffsetAndLengthInHex) {
    EXPECT_EQ(BlobReference(0, 10), ":h0_A");
    EXPECT_EQ(BlobReference(0xABCDEF012345ULL, 0), ":hABCDEF012345_0");
    EXPECT_EQ(SetBlobFileStatement("it's.lob"), "\r\nSET BLOBFILE 'it''s.lob';\r\n\r\n");

    TempFolder dir;
    BlobSideFile file(dir.path);
    EXPECT_EQ(file.Open("data.lob"), "\r\nSET BLOBFILE 'data.lob';\r\n\r\n");
    auto a = file.Append("0123456789");
    auto b = file.Append("");
    // An empty value takes no room, so this one starts at the same offset, A (10). The explicit
    // length keeps the zero byte in the string.
    auto c = file.Append(std::string("\0\xff", 2));
    EXPECT_EQ(a.reference, ":h0_A");
    EXPECT_EQ(b.reference, ":hA_0");
    EXPECT_EQ(c.reference, ":hA_2");
    EXPECT_TRUE(a.scriptText.empty() && c.scriptText.empty());
    file.Close();
    EXPECT_EQ(ReadAll(dir.path + "/data.lob"), std::string("0123456789\0\xff", 12));
}

TEST(BlobSideFile, ContinuesInNumberedFilesOverTheLimit) {
    TempFolder dir;
    BlobSideFile file(dir.path, 10);
    file.Open("d.lob");
    EXPECT_EQ(file.Append("123456").reference, ":h0_6");
    // With a limit of 10, 6 + 6 = 12 bytes do not fit, so the value moves to a new file and its
    // offset starts again at 0.
    auto moved = file.Append("abcdef");
    EXPECT_EQ(moved.reference, ":h0_6");
    EXPECT_EQ(moved.scriptText, "\r\n\r\nSET BLOBFILE 'd.0001.lob';\r\n\r\n");
    EXPECT_EQ(file.Name(), "d.0001.lob");
    // A value larger than the limit still goes whole into a file of its own.
    auto big = file.Append(std::string(25, 'z'));
    // 25 bytes are 19 in hex.
    EXPECT_EQ(big.reference, ":h0_19");
    EXPECT_EQ(file.Name(), "d.0002.lob");
    file.Close();
    EXPECT_EQ(ReadAll(dir.path + "/d.lob"), "123456");
    EXPECT_EQ(ReadAll(dir.path + "/d.0001.lob"), "abcdef");
    EXPECT_EQ(ReadAll(dir.path + "/d.0002.lob"), std::string(25, 'z'));
}

}  // namespace
}  // namespace tarnwick

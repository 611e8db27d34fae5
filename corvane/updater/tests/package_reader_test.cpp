// Reading update packages: structure, encodings, malformed files.
#include "corvane/updater/code_page.h"
#include "corvane/updater/package_reader.h"
#include "corvane/updater/updater_error.h"

#include <gtest/gtest.h>

namespace corvane::updater {
namespace {

TEST(PackageReader, BlocksRowsAndFieldsInDocumentOrder) {
    const auto p = readPackage(
        "<?xml version=\"1.0\"?><p><s><r i=\"1\" l=\"x\"><c>mail</c></r><row i=\"2\"/>text</s><!-- c --><x/></p>");
    EXPECT_EQ(p.rootName, "p");
    ASSERT_EQ(p.blocks.size(), 2u);
    EXPECT_EQ(p.blocks[0].name, "s");
    ASSERT_EQ(p.blocks[0].rows.size(), 1u);  // "row" is passed over
    const auto& f = p.blocks[0].rows[0].fields;
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].name + f[1].name + f[2].name, "ilc");
    EXPECT_EQ(f[2].text, "mail");
    EXPECT_EQ(p.blocks[0].rows[0].find("I")->text, "1");
    EXPECT_EQ(p.blocks[1].name, "x");
}

TEST(PackageReader, DeclaredEightBitEncodingsAreConverted) {
    const auto cp1251 = readPackage("<?xml version='1.0' encoding='windows-1251'?><p><i><r a=\"\xCA\xED\xE8\xE3\xE0\"/></i></p>");
    EXPECT_EQ(cp1251.blocks[0].rows[0].fields[0].text, "Книга");
    const auto koi8 = readPackage("<?xml version=\"1.0\" encoding=\"KOI8-R\"?><p><i><r a=\"\xEB\xCE\xC9\xC7\xC1\"/></i></p>");
    EXPECT_EQ(koi8.blocks[0].rows[0].fields[0].text, "Книга");
    const auto utf8 = readPackage("<?xml version=\"1.0\" encoding=\"UTF-8\"?><p><i><r a=\"Книга\"/></i></p>");
    EXPECT_EQ(utf8.blocks[0].rows[0].fields[0].text, "Книга");
    EXPECT_EQ(declaredEncoding("<?xml version=\"1.0\" encoding=\"cp866\"?><p/>"), "cp866");
}

// Without a byte-order mark or a declared encoding a package is UTF-8 when its bytes are valid
// UTF-8, else in the service's code page.
TEST(PackageReader, UndeclaredPackagesAreUtf8WhenValidElseTheServicesCodePage) {
    const struct {
        const char* bytes;
        const char* text;
    } cases[] = {
        {"<p><i><r a=\"\xCA\xED\xE8\xE3\xE0\"/></i></p>", "Книга"},
        {"<?xml version=\"1.0\"?><p><i><r a=\"\xCA\xED\xE8\xE3\xE0 \xAB\xA8\xE6\xBB\"/></i></p>", "Книга «Ёж»"},
        {"<p><i><r a=\"Книга «Ёж»\"/></i></p>", "Книга «Ёж»"},
        {"<?xml version='1.0'?><p><i><r a=\"Книга\"/></i></p>", "Книга"},
        {"\xEF\xBB\xBF<p><i><r a=\"Книга\"/></i></p>", "Книга"},
        // One byte that is no UTF-8 makes the whole text windows-1251.
        {"<p><i><r a=\"Книга\" b=\"\xB9\"/></i></p>", "РљРЅРёРіР°"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readPackage(c.bytes).blocks[0].rows[0].fields[0].text, c.text) << c.bytes;
}

TEST(PackageReader, Utf8Validity) {
    EXPECT_TRUE(isValidUtf8(""));
    EXPECT_TRUE(isValidUtf8("ascii Ёж \xF0\x9F\x98\x80 \xEF\xBF\xBD"));
    for (const char* bad : {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xD0", "\xD0 ",
                            "\xC2\xC2", "\xF8\x88\x80\x80\x80", "\xCA\xED\xE8\xE3\xE0"})
        EXPECT_FALSE(isValidUtf8(bad)) << bad;
}

TEST(PackageReader, RefusesMalformedFiles) {
    EXPECT_THROW(readPackage("<p><i><r a=\"1\"></i></p>"), Error);
    EXPECT_THROW(readPackage(""), Error);
    EXPECT_THROW(readPackage("<?xml version=\"1.0\" encoding=\"no-such-code\"?><p/>"), Error);
    EXPECT_THROW(readPackageFile("/nonexistent/pkg0.udb"), Error);
    EXPECT_EQ(readPackage("<P><i/></P>").rootName, "P");  // the loader rejects it
}

}  // namespace
}  // namespace corvane::updater

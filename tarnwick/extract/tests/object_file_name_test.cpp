// File names made from object names stay single entries of the output folder.
#include "tarnwick/extract/extractor.h"
#include "tarnwick/extract/object_file_name.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(ObjectFileName, UnsafeCharactersAndLeadingDots) {
    const struct {
        const char* object;
        const char* file;
    } cases[] = {
        {"ORDERS", "ORDERS.tbl"},
        {"Order Lines", "Order Lines.tbl"},
        {"../escaped", "%2E.%2Fescaped.tbl"},
        {"a/b", "a%2Fb.tbl"},
        {"a\\b", "a%5Cb.tbl"},
        {".hidden", "%2Ehidden.tbl"},
        {"..", "%2E..tbl"},
        {".", "%2E.tbl"},
        {"%2F", "%252F.tbl"},   // "%" itself is written out, so it meets no mapped name
        {"tab\there", "tab%09here.tbl"},
        {"Ёж", "Ёж.tbl"},
    };
    for (const auto& c : cases) EXPECT_EQ(ObjectFileName(c.object, "tbl"), c.file) << c.object;
}

TEST(ObjectFileName, LengthLimitAndEmptyName) {
    EXPECT_EQ(ObjectFileName(std::string(251, 'x'), "tbl").size(), 255u);
    EXPECT_THROW(ObjectFileName(std::string(252, 'x'), "tbl"), EExtractError);
    EXPECT_THROW(ObjectFileName(std::string(90, '/'), "tbl"), EExtractError);   // 270 bytes once mapped
    EXPECT_THROW(ObjectFileName("", "tbl"), EExtractError);
}

TEST(ObjectFileName, PathInFolderTakesOnlyPlainEntries) {
    EXPECT_EQ(PathInFolder("/out/", "a.tbl"), "/out/a.tbl");
    EXPECT_EQ(PathInFolder("/out", "%2E..tbl"), "/out/%2E..tbl");
    for (const char* bad : {"", ".", "..", "a/b.tbl", "../x.tbl"})
        EXPECT_THROW(PathInFolder("/out/", bad), EExtractError) << bad;
}

}  // namespace
}  // namespace tarnwick

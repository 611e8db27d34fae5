#include "tarnwick/extract/type_of_column.h"

#include <gtest/gtest.h>

namespace tarnwick::extract {
namespace {

TEST(TypeOfColumn, ViewColumnsTakeTheirTypes) {
    const ColumnTypes types = {{{"V", "NAME"}, "VARCHAR(20)"}, {{"My View", "a\"b"}, "INTEGER"}};
    struct Case {
        const char* header;
        const char* expected;   // "" when nothing is replaced
    };
    const Case cases[] = {
        {"BEGIN FUNCTION G (X TYPE OF COLUMN V.NAME) RETURNS INTEGER; END",
         "BEGIN FUNCTION G (X VARCHAR(20)) RETURNS INTEGER; END"},
        {"PROCEDURE P (X type  of\r\ncolumn v . name, Y TYPE OF COLUMN \"My View\".\"a\"\"b\")",
         "PROCEDURE P (X VARCHAR(20), Y INTEGER)"},
        // A table column, a quoted name in another case and a plain domain stay as written.
        {"FUNCTION F (A TYPE OF COLUMN T.NAME, B TYPE OF COLUMN \"v\".NAME, C TYPE OF D) RETURNS INT;", ""},
        {"TYPE OF COLUMN V.", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ReplaceTypeOfColumn(c.header, types), c.expected) << c.header;
    EXPECT_EQ(ReplaceTypeOfColumn("X TYPE OF COLUMN V.NAME", {}), "");
}

}  // namespace
}  // namespace tarnwick::extract

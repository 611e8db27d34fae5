// The filter tree, its WHERE body, its files and the stored sort order.
#include "corvane/app/core/filter_condition.h"
#include "corvane/app/tests/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace corvane {
namespace {

// The last member marks text fields. With case off, SUPPLIERS.NAME and ITEMS.TITLE are wrapped in
// UPPER, while ITEMS.PRICE stays bare because folding a number makes no sense.
const FilterFields kFields = {{"SUPPLIERS.NAME", "Поставщик", true},
                              {"ITEMS.TITLE", "Название", true},
                              {"ITEMS.PRICE", "Цена", false}};

TEST(FilterCondition, TreeGivesQuotedCaseFollowingWhereBody) {
    Filter f;
    // The first argument of a group joins its children with AND when true and with OR when false.
    // A trailing true on a group or condition negates it, which prints as NOT (...).
    f.root = FilterNode::group(true, {FilterNode::condition("SUPPLIERS.NAME", "LIKE", "O'Brien%"),
                                      FilterNode::group(false, {FilterNode::condition("ITEMS.PRICE", ">", "10.5"),
                                                                FilterNode::condition("ITEMS.TITLE", "IS NULL", "")},
                                                        true),
                                      FilterNode::condition("ITEMS.PRICE", "=", "1; DROP", true)});
    // Values are written by their content: 10.5 reads as a number and stays bare, while "1; DROP"
    // does not and becomes a quoted literal even for a numeric field. The quote inside O'Brien is
    // doubled so it cannot end the literal.
    EXPECT_EQ(filterText(f, kFields),
              "SUPPLIERS.NAME LIKE 'O''Brien%' AND NOT (ITEMS.PRICE > 10.5 OR ITEMS.TITLE IS NULL) AND "
              "NOT (ITEMS.PRICE = '1; DROP')");
    // Case is a setting of the whole filter, not of a node, so the same tree is printed again.
    // UPPER goes on both sides of a text comparison; IS NULL has no value, so just the field gets
    // it.
    f.caseSensitive = false;
    EXPECT_EQ(filterText(f, kFields),
              "UPPER(SUPPLIERS.NAME) LIKE UPPER('O''Brien%') AND NOT (ITEMS.PRICE > 10.5 OR UPPER(ITEMS.TITLE) IS NULL) "
              "AND NOT (ITEMS.PRICE = '1; DROP')");
    // Empty groups vanish; nothing at all gives no text.
    EXPECT_EQ(filterText(Filter{FilterNode::group(true, {FilterNode::group(false)})}, kFields), "");
    // Emptiness looks through nested groups: a root whose sole child is a group without conditions
    // counts as empty.
    EXPECT_TRUE(Filter{FilterNode::group(true, {FilterNode::group(false)})}.empty());
}

TEST(FilterCondition, UnknownFieldsAndOperatorsAreRefused) {
    // A field name goes into the SQL unquoted, so it must be one of the listed fields.
    EXPECT_THROW(filterText(Filter{FilterNode::group(true, {FilterNode::condition("ITEMS.SECRET", "=", "1")})}, kFields),
                 FilterError);
    // The operator is unquoted too. Taken as it stands, "= 1 OR 1" would add a condition of its
    // own to the WHERE body.
    EXPECT_THROW(filterText(Filter{FilterNode::group(true, {FilterNode::condition("ITEMS.TITLE", "= 1 OR 1", "1")})}, kFields),
                 FilterError);
}

TEST(FilterCondition, TextsTheBuilderMakesReadBackTheSame) {
    // Each text is already in the form filterText gives, so reading and printing must return it
    // letter for letter. The last one has redundant double brackets, which must survive as well.
    for (const std::string text : {
             "ITEMS.TITLE = 'a'",
             "UPPER(ITEMS.TITLE) CONTAINING UPPER('it''s') OR ITEMS.PRICE <= -2",
             "(ITEMS.TITLE STARTING WITH 'x' AND ITEMS.PRICE IS NOT NULL) OR NOT (ITEMS.TITLE NOT LIKE '%y')",
             "NOT (ITEMS.TITLE = 'a' AND ITEMS.PRICE <> 3)",
             "((ITEMS.TITLE >= 'a'))",
         }) {
        const Filter f = parseFilterText(text, kFields);
        EXPECT_EQ(filterText(f, kFields), text);
    }
    // The text carries no case flag; the setting is recovered from whether the text fields are
    // wrapped in UPPER.
    EXPECT_FALSE(parseFilterText("UPPER(ITEMS.TITLE) = UPPER('a')", kFields).caseSensitive);
    EXPECT_TRUE(parseFilterText("ITEMS.TITLE = 'a'", kFields).caseSensitive);
    // Blank text means no filter and is not an error.
    EXPECT_TRUE(parseFilterText("  ", kFields).empty());
}

TEST(FilterCondition, TextsCarryingOtherSqlAreRefused) {
    // Besides foreign SQL, the list has near misses of the builder's own form: AND and OR mixed on
    // one level without brackets, an unclosed quote, UPPER on one side only, and a field compared
    // with a field. The hundred nested brackets check that the depth of nesting is limited.
    for (const std::string& text : std::vector<std::string>{
             "ITEMS.TITLE = 'a' OR 1=1",
             "ITEMS.TITLE = 'a'; DELETE FROM ITEMS",
             "ITEMS.TITLE = 'a' -- x",
             "ITEMS.TITLE IN (SELECT NAME FROM RDB$RELATIONS)",
             "ITEMS.SECRET = 1",
             "ITEMS.TITLE = 'a' AND ITEMS.PRICE = 1 OR ITEMS.PRICE = 2",
             "ITEMS.TITLE = 'open",
             "UPPER(ITEMS.TITLE) = 'a'",
             "ITEMS.TITLE = ITEMS.PRICE",
             std::string(100, '(') + "ITEMS.TITLE = 'a'" + std::string(100, ')'),
         })
        EXPECT_THROW(parseFilterText(text, kFields), FilterError) << text;
}

TEST(FilterCondition, FilesKeepTheTreeAndTheCaseAndRefuseOthers) {
    testing::TempFolder folder;
    Filter f{FilterNode::group(false, {FilterNode::condition("ITEMS.TITLE", "LIKE", "Война и мир"),
                                       FilterNode::condition("ITEMS.PRICE", "<", "100")}),
             false};
    const std::string path = folder.file("Каталог.vf");
    saveFilterFile(path, f, kFields);
    const Filter back = loadFilterFile(path, kFields);
    EXPECT_FALSE(back.caseSensitive);
    EXPECT_EQ(filterText(back, kFields), filterText(f, kFields));
    // The header and CASE line are valid here, so the refusal must come from the WHERE body: a
    // file gets the same check as any other text.
    std::ofstream(path, std::ios::trunc) << "CORVANE-FILTER 1\nCASE 1\nWHERE ITEMS.TITLE = 'a' OR 1=1\n";
    EXPECT_THROW(loadFilterFile(path, kFields), FilterError);
    // In turn: no header line, a file cut off before its WHERE line, and a CASE value other than 0
    // or 1.
    for (const char* bad : {"ITEMS.TITLE = 'a'\n", "CORVANE-FILTER 1\nCASE 1", "CORVANE-FILTER 1\nCASE 2\nWHERE \n"}) {
        std::ofstream(path, std::ios::trunc) << bad;
        EXPECT_THROW(loadFilterFile(path, kFields), FilterError) << bad;
    }
    // Failures to open a file for reading or writing also arrive as FilterError, so a caller has
    // one type to catch.
    EXPECT_THROW(loadFilterFile(folder.file("none.flt"), kFields), FilterError);
    EXPECT_THROW(saveFilterFile(folder.file("no/such/folder.flt"), f, kFields), FilterError);
}

TEST(FilterCondition, StoredSortOrderTakesOnlyKnownOriginsAndDesc) {
    const std::vector<std::string> origins = {"ITEMS.TITLE", "SUPPLIERS.NAME"};
    // The order of the stored text is kept, not that of the origins list; the space after the
    // comma goes and desc becomes upper case.
    EXPECT_EQ(checkedOrderString("SUPPLIERS.NAME, ITEMS.TITLE desc", origins), "SUPPLIERS.NAME,ITEMS.TITLE DESC");
    EXPECT_EQ(checkedOrderString("", origins), "");
    // A bare 1 is refused although SQL would take it as a column position, and so are the empty
    // parts left by extra commas.
    for (const char* bad : {"ITEMS.TITLE; DROP TABLE ITEMS", "ITEMS.SECRET", "ITEMS.TITLE ASC NULLS", "1", "ITEMS.TITLE,,"})
        EXPECT_THROW(checkedOrderString(bad, origins), FilterError) << bad;
}

}  // namespace
}  // namespace corvane

/*
 * Checks that the table of function bodies and the registry of function names agree. Two tests
 * start from the bodies and look for duplicates and for the registry row of each. The last starts
 * from a written list of names, which finds a registered function that has no body.
 */
#include "tarnwick/block/functions/bodies.h"
#include "tarnwick/block/functions/registry.h"
#include "tarnwick/block/runtime/function_table.h"

#include <gtest/gtest.h>

#include <set>

namespace tarnwick::block {
namespace {

TEST(BodyTable, LookupIgnoresCase) {
    EXPECT_NE(findBody("uvac_Copy"), nullptr);
    EXPECT_EQ(findBody("UVAC_COPY"), findBody("uvac_copy"));
    EXPECT_EQ(findBody("uvac_NoSuchThing"), nullptr);
    std::set<std::string> names;
    for (const auto& e : allBodies()) {
        // The set catches only exact repeats. Names that differ just in case would pass it, but
        // the lookup below fails for one of them if their bodies differ.
        EXPECT_TRUE(names.insert(std::string(e.name)).second) << "bound twice: " << e.name;
        EXPECT_EQ(findBody(e.name), e.body) << e.name;
    }
}

TEST(BodyTable, EveryBoundNameIsRegisteredUnderItsOwnSpelling) {
    for (const auto& e : allBodies()) {
        const TBlockFunc* row = BlockFunctions().Find(e.name);
        ASSERT_NE(row, nullptr) << e.name;
        // Finding a row does not prove the spelling, so the row's own name is compared as well.
        EXPECT_EQ(row->Name, e.name);
        // The row's Index is the position in the bound table, and at() throws if the table is too
        // short for it.
        EXPECT_EQ(boundFunctions().at(static_cast<std::size_t>(row->Index)).body, e.body) << e.name;
    }
}

TEST(BodyTable, EveryFunctionOfTheValueFamiliesHasABody) {
    // A new function of these families has to be added here by hand, since the loops over bodies
    // cannot notice one that is absent.
    for (const char* name :
         {"uvac_mod", "uvac_div", "uvac_Copy", "uvac_Trim", "uvac_Chr", "uvac_Ord", "uvac_Length", "uvac_AnsiUpperCase",
          "uvac_AnsiLowerCase", "uvac_IntToHex", "uvac_QuotedStr", "uvac_CRLF", "uvac_Concat", "uvac_Format",
          "uvac_FormatFloat", "uvac_Pos", "uvac_StringReplace", "uvac_FormatIdent", "uvac_IIF", "uvac_CmpVals",
          "uvac_GUID", "uvac_IBTypeToStr", "uvac_Random", "uvac_Random2", "uvac_RandomChar", "uvac_RandomString",
          "uvac_RandomVal", "uvac_GetTickCount", "uvac_Date", "uvac_Now", "uvac_Time", "uvac_DayOfWeek",
          "uvac_DecodeDate", "uvac_EncodeDate", "uvac_Array", "uvac_Explode", "uvac_High", "uvac_SetLength",
          "uvac_ShiftRecord", "uvac_CmpRecords", "uvac_CmpRecords2", "uvac_IndexOfValue", "uvac_ParseCSVLine"}) {
        const TBlockFunc* row = BlockFunctions().Find(name);
        ASSERT_NE(row, nullptr) << name;
        EXPECT_NE(boundFunctions().at(static_cast<std::size_t>(row->Index)).body, nullptr) << name;
    }
}

}  // namespace
}  // namespace tarnwick::block

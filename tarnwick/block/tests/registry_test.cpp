/*
 * Pins down three lookup tables of the block language: built-in functions, named constants and
 * reserved words. Sample names are looked up first, then the function tests walk all rows, so that
 * name, index, parameter count and parameter text have to agree for rows that no sample mentions.
 * Table sizes are fixed numbers, so adding or removing an entry means changing the count here as
 * well. Look-ups ignore case and answer an unknown name with a result that tests as false.
 */
#include <gtest/gtest.h>

#include "tarnwick/block/functions/constants.h"
#include "tarnwick/block/functions/registry.h"

namespace tarnwick::block {
namespace {

TEST(Registry, HoldsEveryFunctionWithItsCountAndKind) {
  const auto& r = BlockFunctions();
  ASSERT_EQ(r.Count(), 246);
  EXPECT_EQ(r.Rows().front().Name, "uvac_mod");
  EXPECT_EQ(r.Rows().back().Name, "uvac_uva_EditDBObject");
  struct Case {
    const char* name;
    int count;
  };
  // The first element names its type because the loop could not deduce one from bare braces. Three
  // spellings of one function show that case does not matter; the negative counts belong to
  // functions with a variable number of parameters.
  for (const Case& c : {Case{"uvac_Copy", 3}, {"UVAC_COPY", 3}, {"uvac_copy", 3},
                        {"uvac_Concat", -1}, {"uvac_GetUsers", -2}, {"uvac_preg_Match", -2},
                        {"uvac_smtp_SendMail", 14}, {"uvac_IBTypeToStr", 8},
                        {"uvac_GetTickCount", 0}, {"uvac_uva_GetActiveDatabaseID", 0}}) {
    const TBlockFunc* f = r.Find(c.name);
    ASSERT_NE(f, nullptr) << c.name;
    EXPECT_EQ(f->ParamCount, c.count) << c.name;
  }
  EXPECT_EQ(r.Find("uvac_nosuch"), nullptr);
  int kindZero = 0;
  for (const auto& f : r.Rows()) {
    // Comparing addresses shows that the look-up ends at this very row, so two rows with the same
    // name would fail.
    EXPECT_EQ(r.Find(f.Name), &f);
    EXPECT_EQ(r.ByIndex(f.Index), &f);
    if (f.Kind == 0) ++kindZero;
  }
  EXPECT_EQ(kindZero, 2);
  EXPECT_EQ(r.Find("uvac_EnableFeature")->Kind, 0);
  EXPECT_TRUE(IsBlockFunctionName("Uvac_Trim"));
}

TEST(Registry, ParameterDescriptionsNameEveryParameter) {
  const auto& r = BlockFunctions();
  EXPECT_EQ(r.Find("uvac_Copy")->ParamDescription, R"("S : string", "Index : Integer", "Count : Integer")");
  EXPECT_EQ(r.Find("uvac_RandomString")->ParamDescription,
            R"("MinLength : integer", "MaxLength : integer", "MinOrdValue : integer", "MaxOrdValue : integer")");
  EXPECT_EQ(r.Find("uvac_ds_Last")->ParamDescription, R"("Dataset : variant")");
  EXPECT_EQ(r.Find("uvac_Concat")->ParamDescription, "");
  int described = 0;
  for (const auto& f : r.Rows()) {
    // An empty description is allowed even where parameters exist, as for uvac_Concat; the total
    // at the end keeps rows from losing theirs unnoticed.
    if (f.ParamDescription.empty()) continue;
    ++described;
    // "Name : type" items in double quotes, ", " between them; optional ones in brackets
    int items = 0, optional = 0;
    // For two items of seven characters each, quotes included, the closing quote is at 6, the
    // separator at 7 and 8, and the next item starts at 9.
    std::size_t at = 0;
    while (at < f.ParamDescription.size()) {
      ASSERT_EQ(f.ParamDescription[at], '"') << f.Name;
      const std::size_t end = f.ParamDescription.find('"', at + 1);
      // This has to stop the test: end + 1 would wrap to 0 without a closing quote and the walk
      // would begin again.
      ASSERT_NE(end, std::string::npos) << f.Name;
      const std::string item = f.ParamDescription.substr(at + 1, end - at - 1);
      EXPECT_NE(item.find(':'), std::string::npos) << f.Name;
      ++items;
      if (item.front() == '[') ++optional;
      at = end + 1;
      if (at < f.ParamDescription.size()) {
        ASSERT_EQ(f.ParamDescription.compare(at, 2, ", "), 0) << f.Name;
        at += 2;
      }
    }
    // A negative count gives the number of required parameters by its size: three items with one
    // in brackets make 3 - 1 = 2, which fits -2.
    EXPECT_EQ(items - optional, f.ParamCount < 0 ? -f.ParamCount : f.ParamCount) << f.Name;
  }
  EXPECT_EQ(described, 214);
}

TEST(Constants, AllOfThemWithTheirValues) {
  ASSERT_EQ(BlockConstants().size(), 136u);
  EXPECT_EQ(*FindBlockConstant("fmCreate"), 65535);
  EXPECT_EQ(*FindBlockConstant("FMCREATE"), 65535);
  // Written as a difference because 2147483648 does not fit a 32-bit int, so the plain negative
  // literal would have a wider type.
  EXPECT_EQ(*FindBlockConstant("HKEY_CLASSES_ROOT"), -2147483647 - 1);
  EXPECT_EQ(*FindBlockConstant("svFB25"), 13);
  EXPECT_EQ(*FindBlockConstant("atJar"), 8);
  EXPECT_FALSE(FindBlockConstant("nosuch"));
}

TEST(ReservedWords, TestIgnoresCaseAndNeverFindsTheEntryWithABlank) {
  ASSERT_EQ(BlockReservedWords().size(), 286u);
  for (const char* w : {"select", "Select", "SELECT", "YEARDAY", "action"})
    EXPECT_TRUE(IsBlockReservedWord(w)) << w;
  EXPECT_FALSE(IsBlockReservedWord("GROUP_COMMIT_WAIT_TIME"));
  EXPECT_FALSE(IsBlockReservedWord("RDB$DB_KEY"));
  EXPECT_FALSE(IsBlockReservedWord("CUSTOMER"));
}

}  // namespace
}  // namespace tarnwick::block

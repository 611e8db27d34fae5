// A domain whose check reads a table: the whole script makes it without the check, which follows
// the rows; one object's text keeps the check in the domain's statement.
#include "tarnwick/extract/extractor.h"

#include "fbapi/testing/temp_database.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(ExtractorDomainChecks, CheckThatReadsATableFollowsTheRowsButInOneObjectsText) {
    fbapi::TempDatabase db;
    // The order matters: the domain's check selects from CODES, so that table comes first, and
    // code 1 must be there before the ITEMS row that uses it.
    for (const char* sql : {"CREATE TABLE CODES (ID INTEGER NOT NULL PRIMARY KEY)",
                            "CREATE DOMAIN D_CODE AS INTEGER CHECK (VALUE IN (SELECT ID FROM CODES))",
                            "CREATE DOMAIN D_POSITIVE AS INTEGER CHECK (VALUE > 0)",
                            "CREATE TABLE ITEMS (ID D_POSITIVE NOT NULL PRIMARY KEY, CODE D_CODE)",
                            "INSERT INTO CODES VALUES (1)", "INSERT INTO ITEMS VALUES (1, 1)"})
        db.execute(sql);
    auto run = [&](TpFIBExtract& x) {
        x.OmitHeader = true;
        x.SetDatabase(&db.db());
        std::vector<std::string> lines;
        x.ExtractToStrings(lines);
        std::string t;
        for (const auto& l : lines) t += l + "\n";
        return t;
    };
    TpFIBExtract whole;
    whole.Options = kDefaultExtractOptions | Bit(eopExtractData);
    for (int kind = 0; kind <= 9; ++kind) whole.SetExtractAll(kind, true);
    const std::string s = run(whole);
    // The semicolon straight after INTEGER is part of the searched text, so this matches only a
    // domain written without its check.
    const std::size_t domain = s.find("CREATE DOMAIN D_CODE AS\nINTEGER;"), table = s.find("CREATE TABLE ITEMS"),
                      rows = s.find("INSERT INTO ITEMS"),
                      check = s.find("ALTER DOMAIN D_CODE ADD CHECK (VALUE IN (SELECT ID FROM CODES));");
    ASSERT_NE(domain, std::string::npos) << s;
    EXPECT_LT(domain, table) << s;
    EXPECT_LT(rows, check) << s;
    // A text that is not found gives npos, the largest size_t, which would satisfy the comparison
    // above, so the check's presence is tested by itself.
    EXPECT_NE(check, std::string::npos) << s;
    EXPECT_NE(s.find("CHECK (VALUE > 0);"), std::string::npos) << s;  // reads nothing: stays with its domain
    EXPECT_EQ(s.find("ALTER DOMAIN D_POSITIVE"), std::string::npos) << s;

    TpFIBExtract one;
    // Options is assigned rather than added to, so the default bits are off here.
    one.Options = Bit(eopSingleObject) | Bit(eopUseDomainDefault);
    one.AddObjectName(ekDomain, "D_CODE");
    const std::string o = run(one);
    EXPECT_NE(o.find("CHECK (VALUE IN (SELECT ID FROM CODES));"), std::string::npos) << o;
    // The text found above could also be the tail of an ALTER DOMAIN statement; ruling that
    // statement out proves that the check stands in the CREATE.
    EXPECT_EQ(o.find("ALTER DOMAIN"), std::string::npos) << o;
}

}  // namespace
}  // namespace tarnwick

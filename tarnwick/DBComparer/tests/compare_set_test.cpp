// The compare set: its members keep the numbers hosts pass, master conversions leave out what the
// target kind cannot hold, and grants go by their category's member.
#include <gtest/gtest.h>

#include <algorithm>

#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/master_conversion.h"
#include "tarnwick/DBComparer/script_reader.h"

namespace tarnwick::dbc {
namespace {

using enum TDatabaseType;

// Starts from the full set and clears the bit at each listed member's number, so
// Without({coDomain}) clears bit 0 and gives 0x7FFFFE. A kind listed twice changes nothing, and an
// empty list leaves the full set.
TCmpObjSetType Without(std::initializer_list<TCmpObjType> kinds) {
    TCmpObjSetType set = kAllCmpObjTypes;
    for (TCmpObjType k : kinds) set &= ~(TCmpObjSetType{1} << k);
    return set;
}

// The array's order is the expected numbering, so an enum member inserted or moved in between
// fails here even if the count still fits.
TEST(CompareSet, MembersKeepTheirNumbers) {
    const TCmpObjType members[] = {coDomain,  coFunction, coGenerator,   coException,  coTable,     coView,
                                   coProcedure, coTrigger, coIndex,      coRole,       coGrant,     coRoleGrant,
                                   coUserGrant, coObjGrant, coPrimaryKey, coForeignKey, coUnique,   coCheck,
                                   coRule,    coDefault,  coCtrDefault,  coPackage,    coDescription};
    // This has to stop the test on failure: the loop below indexes the array up to
    // kCmpObjTypeCount and would read past its end if the enum had grown.
    ASSERT_EQ(std::size(members), std::size_t(kCmpObjTypeCount));
    for (int i = 0; i < kCmpObjTypeCount; ++i) EXPECT_EQ(int(members[i]), i);
    EXPECT_EQ(kAllCmpObjTypes, 0x7FFFFFu);  // bits 0 to 22
    EXPECT_EQ(TDBComparer().CompareObjects, kAllCmpObjTypes);
}

TEST(CompareSet, ConversionsLeaveOutWhatTheTargetKindCannotHold) {
    struct Case {
        TDatabaseType master, target;
        TCmpObjSetType left;
    };
    // The sets are compared bit for bit. Where only coGrant is listed, as for MySQL, the role,
    // user and object grant members must stay set; the MSSQL and PostgreSQL targets lose all four.
    const Case cases[] = {
        {dbMSSQL, dbInterBase, Without({coFunction, coView, coProcedure, coTrigger, coGrant, coDefault, coCtrDefault})},
        {dbInterBase, dbMySQL,
         Without({coDomain, coFunction, coGenerator, coException, coView, coProcedure, coTrigger, coRole, coGrant})},
        {dbInterBase, dbMSSQL,
         Without({coFunction, coGenerator, coException, coProcedure, coTrigger, coGrant, coRoleGrant, coUserGrant,
                  coObjGrant})},
        {dbInterBase, dbSybaseASA,
         Without({coFunction, coGenerator, coException, coView, coProcedure, coTrigger, coGrant})},
        {dbInterBase, dbPostgreSQL,
         Without({coFunction, coGenerator, coException, coView, coProcedure, coTrigger, coRole, coGrant, coRoleGrant,
                  coUserGrant, coObjGrant})},
    };
    for (const Case& c : cases) {
        TObjs master, target;
        master.DatabaseType = c.master;
        target.DatabaseType = c.target;
        // ConvertMaster narrows the set in place, so each pair starts again from the full one.
        TCmpObjSetType set = kAllCmpObjTypes;
        ConvertMaster(master, target, set, nullptr);
        // The target's number is enough to tell which case failed, as no two cases share a target.
        EXPECT_EQ(set, c.left) << int(c.target);
    }
}

// Both sides read from scripts; the grant statements of the run.
std::vector<std::string> GrantTexts(const std::string& master, const std::string& target, TCmpObjSetType set) {
    // The comparer is given pointers to both structures, so they are declared before it and
    // outlive it.
    TDBStructure ms, ts;
    // The pairs hold addresses, so the loop fills ms and ts themselves and not copies.
    for (auto [structure, text] : {std::pair{&ms, &master}, std::pair{&ts, &target}}) {
        TIBScriptExtract reader;
        reader.DBStructure = structure;
        EXPECT_TRUE(reader.ExtractTexts({{"s.sql", "SET SQL DIALECT 3;\n" + *text}}));
    }
    // No connection is given to it: the statements are read back from it once Compare has run.
    TIBSQLExec exec;
    TDBComparer cmp;
    cmp.DBStructureMaster = &ms;
    cmp.DBStructureTarget = &ts;
    cmp.SQLExec = &exec;
    cmp.CompareObjects = set;
    cmp.Compare();
    std::vector<std::string> out;
    for (const auto& st : exec.Statements())
        if (st->Text.starts_with("GRANT ") || st->Text.starts_with("REVOKE ")) out.push_back(st->Text);
    return out;
}

TEST(CompareSet, GrantsGoByTheirCategorysMember) {
    const std::string base =
        "CREATE TABLE T (ID INTEGER);\n"
        "CREATE ROLE R;\n"
        "SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN INSERT INTO T (ID) VALUES (1); END^\nSET TERM ; ^\n";
    // Each grant has a privilege of its own, which keeps the three texts apart. CLERK counts as a
    // user because the base creates no role of that name.
    const std::string grants =
        "GRANT SELECT ON T TO R;\n"                 // to a role
        "GRANT UPDATE ON T TO CLERK;\n"             // to a user
        "GRANT INSERT ON T TO PROCEDURE P;\n";      // to an object
    const std::string role = "GRANT SELECT ON T TO R", user = "GRANT UPDATE ON T TO CLERK",
                      object = "GRANT INSERT ON T TO PROCEDURE P";
    // All four grant members are off here; the lambda below copies this set and turns on only the
    // kinds it is given.
    const TCmpObjSetType noGrants = Without({coGrant, coRoleGrant, coUserGrant, coObjGrant});
    auto with = [&](std::initializer_list<TCmpObjType> kinds) {
        TCmpObjSetType set = noGrants;
        for (TCmpObjType k : kinds) set |= TCmpObjSetType{1} << k;
        return set;
    };
    using Lines = std::vector<std::string>;
    struct Case {
        TCmpObjSetType set;
        Lines granted;
    };
    const Case cases[] = {
        {kAllCmpObjTypes, {role, user, object}},
        {Without({coObjGrant}), {role, user}},
        {Without({coRoleGrant, coUserGrant}), {object}},
        // The phase runs on coGrant, coRoleGrant or coUserGrant; coObjGrant alone does not start it.
        {with({coRoleGrant, coObjGrant}), {role, object}},
        {with({coObjGrant}), {}},
        {noGrants, {}},
    };
    for (const Case& c : cases) {
        // Only the master holds the grants, so each one the set lets through must appear as a
        // GRANT.
        Lines granted = GrantTexts(base + grants, base, c.set);
        // Both lists are sorted, so the order of the statements in the run does not count here:
        // INSERT, SELECT, UPDATE is the order compared.
        std::sort(granted.begin(), granted.end());
        Lines want = c.granted;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(granted, want) << std::hex << c.set;
    }
    // Revokes likewise: with coObjGrant off the object grant stays.
    EXPECT_EQ(GrantTexts(base, base + grants, Without({coObjGrant})),
              (Lines{"REVOKE SELECT ON T FROM R", "REVOKE UPDATE ON T FROM CLERK"}));
}

}  // namespace
}  // namespace tarnwick::dbc

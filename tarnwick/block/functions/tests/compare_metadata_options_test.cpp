// uvac_CompareMetadata's options as users write them give the compare set's bits by their numbers.
#include <gtest/gtest.h>

#include "tarnwick/block/functions/compare_metadata.h"

namespace tarnwick::block {
namespace {

using dbc::TCmpObjSetType;

TCmpObjSetType SetOf(const std::string& options) {
    dbc::TDBComparer cmp;
    ApplyCompareMetadataOptions(options, cmp);
    return cmp.CompareObjects;
}

TCmpObjSetType AllBut(std::initializer_list<int> bits) {
    TCmpObjSetType set = 0x7FFFFF;
    for (int b : bits) set &= ~(TCmpObjSetType{1} << b);
    return set;
}

TEST(CompareMetadataOptions, KindsLeaveTheirBits) {
    // Bit numbers: 0 domains ... 9 roles, 10 grants, 11 role grants, 12 user grants,
    // 13 object grants, 14 primary keys ... 17 checks, 22 descriptions.
    const std::pair<const char*, TCmpObjSetType> cases[] = {
        {"", AllBut({})},
        {"OmitDomains", AllBut({0})},
        {"udfs=0", AllBut({1})},
        {"OMITGENERATORS", AllBut({2})},
        {" Exceptions=0 ", AllBut({3})},
        {"omitTables", AllBut({4})},
        {"Views=0;Procedures=0", AllBut({5, 6})},
        {"OmitTriggers ; OmitIndices", AllBut({7, 8})},
        {"omitroles", AllBut({9})},
        {"OmitGrants", AllBut({10, 11, 12, 13})},
        {"Grants=0", AllBut({10, 11, 12, 13})},
        {"omitRoleGrants", AllBut({11})},
        {"  UserGrants=0  ;  ObjectGrants=0", AllBut({12, 13})},
        {"OmitObjectGrants", AllBut({13})},
        {"PrimaryKeys=0; foreignkeys=0; OmitUniques; OMITCHECKS", AllBut({14, 15, 16, 17})},
        {"OmitDescriptions", AllBut({22})},
        // Only the bare Omit item or the value 0 leaves a kind out.
        {"Triggers=1; Views=; OmitTriggers=0; Omit Views; ServerVersion=FB25", AllBut({})},
    };
    for (const auto& [options, want] : cases)
        EXPECT_EQ(SetOf(options), want) << "'" << options << "' gives " << std::hex << SetOf(options);
}

}  // namespace
}  // namespace tarnwick::block

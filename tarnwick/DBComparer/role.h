#pragma once
// A role (kind 0), login (1) or user (2).
#include "tarnwick/DBComparer/db_obj.h"

namespace tarnwick::dbc {

class TRolData : public TDbObj {
public:
    explicit TRolData(TObjs* objs) : TDbObj(objs, ok::Role) {}
    std::uint8_t RoleKind = 0;
    std::string Owner;
    std::string LoginName;
    bool AppRole = false;  // MS SQL application role
    std::string GetDDL() const override { return RoleKind == 0 ? "CREATE ROLE " + GetQuotedName() : std::string(); }
    // A login and a user may share a role's name: each kind is listed, and
    // matched, apart.
    std::string GetKey() const override {
        static const char* const kWords[] = {"Role: ", "Login: ", "User: "};
        return (RoleKind < 3 ? kWords[RoleKind] : "") + Name;
    }
};

}  // namespace tarnwick::dbc

#pragma once
// A grant: privileges on one object (or a role) to one grantee.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tarnwick/DBComparer/db_obj.h"

namespace tarnwick::dbc {

namespace priv {
constexpr int Insert = 2, Update = 4, Delete = 8, Select = 16, Execute = 32, References = 64;
constexpr int All = Insert | Update | Delete | Select | References;
constexpr int Usage = 128;  // Firebird 3: USAGE on a sequence or exception
// Firebird 3's DDL privileges: GRANT CREATE | ALTER ANY | DROP ANY <kind>, one a grant.
constexpr int DdlCreate = 256, DdlAlter = 512, DdlDrop = 1024, Ddl = DdlCreate | DdlAlter | DdlDrop;
}

// The kinds of RDB$USER_PRIVILEGES (object and grantee types) a grant is compared for.
namespace gk {
constexpr int Table = 0, View = 1, Trigger = 2, Procedure = 5, Exception = 7, User = 8, Group = 12, Role = 13,
              Generator = 14, Function = 15, Package = 18;
}
// The word a grant writes before an object or grantee of the kind ("PROCEDURE", "SEQUENCE" ...);
// empty for tables, views, users and roles; "GROUP" for a Unix group. grantee: the form after TO.
const char* GrantKindWord(int kind, bool grantee);
// The kinds above: the others (domains, character sets) are not compared.
bool KnownGrantKind(int kind);
// A DDL privilege's object is the server's name of the kind it is on ("SQL$TABLES", object type
// 21): the kind's words for that name ("TABLE"), "" for another name; the name and type for the
// words (SEQUENCE for GENERATOR too), {"", -1} for other words.
std::string DdlKindWords(const std::string& sqlName);
std::pair<std::string, int> DdlKindOf(const std::string& words);

class TGntData : public TDbObj {
public:
    explicit TGntData(TObjs* objs) : TDbObj(objs, ok::Grant) {}
    std::string GrantObject;   // the object granted on, or the role granted
    int GrantObjectKind = -1;  // a gk:: kind (13 a role granted); -1 unknown
    std::string Grantee;
    std::string Grantor;       // who granted it (GRANTED BY); empty: who grants where none is named
    int GranteeKind = 8;       // a gk:: kind
    int Privileges = 0;
    bool GrantOption = false;
    int Category = 10;         // 10 undetermined, 11 role grant, 12 user grant, 13 object grant
                               // (coGrant, coRoleGrant, coUserGrant, coObjGrant)
    int Line = 0;
    std::vector<std::string> Columns;  // a column privilege's columns
    std::vector<std::string> NamedPrivileges;  // Oracle system and MS SQL database privileges ("CREATE TABLE")
    bool OwnerGrant = false;  // what the server gave a table's or view's owner by itself, no GRANT of its own

    // A grant of the same object, grantee and option with one privilege on the columns.
    std::unique_ptr<TGntData> ColumnGrant(int privilege, std::vector<std::string> columns) const;
    std::string PrivilegeText() const;  // "ALL", "SELECT, INSERT", "EXECUTE"
    std::string GetDDL() const override;  // the other kinds' own form where they have one
    // GRANTED BY where the grantor is not who grants unnamed (DefaultGrantor), as isql-fb -x writes it.
    std::string GetFirebirdDDL() const;
    // The Firebird text with GRANTED BY grantor, none for an empty one.
    std::string FirebirdText(const std::string& grantor) const;
    // Who made it: the grantor read, else who grants where none is named.
    std::string EffectiveGrantor() const;
    // Firebird: the text with its grantor, whoever it is, so that the same privileges granted
    // by someone else are another grant.
    std::string GetKey() const override;
    // Same object, grantee, option and grantor (as read, or who made them): the privileges of both
    // can be one grant.
    bool SameTarget(const TGntData& o, bool effectiveGrantor = false) const;
};

class TObjs;
// Who grants where a grant names no grantor: the owner of a database read (isql-fb -x names every
// other grantor); for a script, the owner of the database on the other side, else its user.
std::string DefaultGrantor(const TObjs& objs);
// Once the sides know each other: grants that name no grantor and grants that name who grants
// unnamed are one grant, filed under their key; a plain grant gives up what the same grantor gives
// WITH GRANT OPTION.
void SettleGrantors(TObjs& objs);
// The rights the server gives an owner by itself are made again with the object by whoever makes
// it: never compared, on either side (the owners of the two sides may differ).
bool Compared(const TGntData& grant);

static_assert(coGrant == 10 && coRoleGrant == 11 && coUserGrant == 12 && coObjGrant == 13,
              "a grant's category is its compare set member");

}  // namespace tarnwick::dbc

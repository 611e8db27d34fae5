#pragma once
// Kinds, codes and version names the comparer's readers, objects and
// statement collector share.
#include <cstdint>

namespace tarnwick::dbc {

// Numbered as hosts and stored settings know them.
enum class TDatabaseType : std::uint8_t {
    dbAbstract, dbInterBase, dbSybaseASA, dbMySQL, dbOracle, dbMSSQL, dbPostgreSQL, dbDB2, dbSybaseASE,
    dbPervasiveSQL, dbMSAccess, dbParadox, dbDBASE, dbCustomOLEDB
};

// The object kinds a comparison may take part in (the compare set). Numbered as hosts pass the
// set: member n is bit n. A grant's category holds coGrant (undetermined), coRoleGrant,
// coUserGrant or coObjGrant.
enum TCmpObjType : std::uint8_t {
    coDomain, coFunction, coGenerator, coException, coTable, coView, coProcedure, coTrigger, coIndex,
    coRole, coGrant, coRoleGrant, coUserGrant, coObjGrant, coPrimaryKey, coForeignKey, coUnique,
    coCheck, coRule, coDefault, coCtrDefault, coPackage, coDescription
};
constexpr int kCmpObjTypeCount = 23;
using TCmpObjSetType = std::uint32_t;  // bit per TCmpObjType, bits 0 to 22
constexpr TCmpObjSetType kAllCmpObjTypes = (1u << kCmpObjTypeCount) - 1;
inline bool HasKind(TCmpObjSetType set, TCmpObjType k) { return (set >> k) & 1u; }

// InterBase/Firebird server versions; Firebird 3 follows the others.
enum TIBSQLServerVersionType : std::uint8_t {
    st_InterBase_4x, st_InterBase_5x, st_InterBase_6x, st_FireBird_1x, st_Yaffil_1x,
    st_FireBird_15, st_InterBase_7x, st_Firebird_20, st_Firebird_21, st_Firebird_25,
    st_InterBase_75, st_Firebird_30
};
inline bool IsFirebird2x(TIBSQLServerVersionType v) {
    return v == st_Firebird_20 || v == st_Firebird_21 || v == st_Firebird_25 || v == st_Firebird_30;
}

// Object kind codes (TDbObj::ObjectKind).
namespace ok {
constexpr std::uint8_t Domain = 100, Table = 101, Field = 102, View = 103, Index = 104,
                       Procedure = 105, Trigger = 106, Generator = 107, Exception = 108,
                       Function = 109, Role = 110, Grant = 111, Depend = 112, PrimaryKey = 113,
                       ForeignKey = 114, Unique = 115, Check = 116, Rule = 117, Default = 118, CtrDefault = 119, References = 122,
                       Package = 120, Collation = 123, PsqlFunction = 124, NotSet = 150, Database = 250;
}

// Statement kinds of collected statements.
enum class StmtKind : std::uint8_t {
    Connect, ReConnect, CreateDb, Set, BlobFile, Commit, Statement, Comment, Procedure, Trigger,
    SetNames, CharSet, SqlDialect, Description, Select, Insert, Update, Delete, Package
};

// Statement actions.
namespace act {
constexpr std::uint8_t None = 0, Create = 1, Alter = 2, Drop = 3, EmptyBody = 4, RestoreBody = 5,
                       CreateEmpty = 6, EmptyBeforeDrop = 7, Set = 8, Commit = 9, Comment = 10,
                       Describe = 11, Insert = 12, Update = 13, Delete = 14;
}

// Statement object types.
namespace ot {
constexpr std::uint8_t None = 0, Table = 1, Procedure = 2, Trigger = 3, Function = 4,
                       Exception = 5, Index = 6, Domain = 7, View = 8, Generator = 9, Field = 11,
                       Parameter = 12, Database = 13, TableConstraint = 14, PrimaryKey = 15,
                       ForeignKey = 16, Unique = 17, Check = 18, Role = 21, Grant = 22,
                       Collation = 23, CharSet = 24, Package = 25;
}

}  // namespace tarnwick::dbc

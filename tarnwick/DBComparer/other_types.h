#pragma once
// Column types as the other server kinds write them: the type names by code,
// the type text that decides whether two columns differ, and each kind's
// type definition. Firebird keeps TFldData::TypeText.
#include <string>

#include "tarnwick/DBComparer/field.h"

namespace tarnwick::dbc {

// More type codes (the numbering of field.h goes on up to 93).
namespace dt {
constexpr int TinyInt = 7, Number = 10, VarChar2 = 16, TimeTz = 20, TimestampTz = 21, SmallDateTime = 22,
              Clob = 38, Binary = 40, Text = 44, NChar = 45, NVarChar = 46, NVarChar2 = 47, NText = 48,
              Quad = 51, NationalChar = 53, Raw = 54, URowId = 56, DateTime = 59, Enum = 66, Set = 67,
              Bit = 68, Money = 70, SmallMoney = 71, VarBinary = 73, Image = 74, UniqueIdentifier = 76,
              SysName = 77, SqlVariant = 78, Table = 81, Xml = 82, IntervalYM = 83, IntervalDS = 84;
constexpr int LastNamed = 93;
}

// The name of a type code ("? DataType" for 0, empty past the table).
const std::string& DataTypeName(int code);

// The default as written, a "double-quoted" one given as a string literal.
std::string DefaultValueText(const TFldData& f);

// The text two columns are compared by, for the database kind.
std::string OtherTypeText(const TFldData& f, TDatabaseType kind);

// The type definition with default, nullability and collation as the kind's
// CREATE TABLE writes it (the kinds without their own form take Firebird's).
std::string OtherTypeDef(const TFldData& f, TDatabaseType kind);

// DB2: "(START WITH s, INCREMENT BY i, CACHE c)" of an identity column whose sequence was read.
std::string Db2IdentityOptions(const TFldData& f);

// Name and type definition, as in CREATE TABLE of that kind.
std::string OtherFieldDDL(const TFldData& f, TDatabaseType kind);

}  // namespace tarnwick::dbc

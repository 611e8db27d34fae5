#pragma once
#include <memory>
#include <string>
#include <vector>

#include "tarnwick/block/code_stream.h"

// One variable, parameter or context variable (NEW.x, OLD.x, INSERTING ...) of a parsed block
// or PSQL module. The parser fills the declaration data; the interpreter adds the run-time value
// and elements in its own structures keyed by the variable.
namespace tarnwick::block {

// UseFlags bits.
namespace vf {
constexpr int Assigned = 0x8;       // assigned by some statement, or declared with a value
constexpr int Read = 0x10;          // read by some statement
constexpr int Domain = 0x20;        // typed by a domain
constexpr int TypeOf = 0x40;        // TYPE OF ...
constexpr int NotNull = 0x80;       // NOT NULL
constexpr int TypeOfColumn = 0x100; // TYPE OF COLUMN table.column
}  // namespace vf

// DeclaredType codes (the server's field type numbers).
namespace dt {
constexpr int None = 0, Variant = 1, SmallInt = 7, Integer = 8, Float = 10, Date = 12,
              Time = 13, Char = 14, BigInt = 16, Boolean = 17, Double = 27, Timestamp = 35,
              VarChar = 37, Blob = 261, Dataset = 1000, Enum = 1002;
}

struct TVar {
  std::string DeclaredName;  // the name as written
  std::string Name;          // the lookup name: NEW./OLD. names as built, others normalised
  int VarKind = 0;           // 0 local variable, 1 input parameter, 2 output parameter
  int DeclaredType = 0;      // dt:: code; 0 when the declaration gives no type
  int Scale = 0;             // -s of NUMERIC(p, s), DECIMAL(p, s) and the money types
  int DeclaredLength = 0;    // characters of CHAR and VARCHAR
  int Precision = 0;         // p of NUMERIC(p, s) and DECIMAL(p, s); p of FLOAT(p)
  int SubType = 0;           // 1 NUMERIC, 2 DECIMAL, 4 and 5 the two money types; BLOB sub type
  std::string SubTypeName;   // BLOB SUB_TYPE given by name
  int SegmentLength = 0;     // BLOB segment size (80 unless given)
  std::string CharSet;       // CHARACTER SET name; "+" for NCHAR without one
  std::string Collation;     // COLLATE name
  std::string TypeOfName;    // domain name, or the column of TYPE OF COLUMN
  std::string TypeOfTable;   // table of TYPE OF COLUMN
  std::string Comment;       // COMMENT 'text' of a block declaration
  std::vector<std::string> EnumValues;  // allowed values of an ENUM variable
  bool Supplied = false;                // declared "= ? name": a supplied parameter
  std::string SuppliedName;
  int DeclPos = 0;  // 1-based position of the declared name
  int DeclLen = 0;  // its length in characters
  bool Referenced = false;
  bool Changed = true;
  int UseFlags = 0;           // vf:: bits
  int DeclStart = 0;          // 1-based span of the DEFAULT value's text
  int DeclEnd = 0;
  std::string DeclText;       // the DEFAULT value's text, cut from the source after the parse
  TCodeStream DefaultCode;    // expression code of the DEFAULT value (blocks only)
  int ListIndex = -1;         // index in the context's Vars: the reference code carries
};

using TVars = std::vector<std::unique_ptr<TVar>>;

}  // namespace tarnwick::block

#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Expression code: a postfix byte stream, little-endian, that the parser writes for every value
// and condition a block can compute itself and the evaluator reads back.
//
//   0 end of a sub-expression          1 ref   variable value
//   3 ext10 decimal literal            4 len bytes  text literal
//   5 NULL                             6 ref index-code 0   array element
//   8 rows affected                    9 false    10 true
//  11 int32 literal                   12 int64 literal
//  22 op  operator (op codes below)  100 row [count]  built-in call
//
// A variable reference is the 32-bit index of the variable in its context's `Vars`
// (kNoVariable: none); a function reference is the 32-bit registration index of the row in
// the function registry. The count follows a call only for rows with a negative ParamCount.
namespace tarnwick::block {

namespace op {
constexpr std::uint8_t End = 0, Var = 1, Float = 3, Text = 4, Null = 5, Element = 6,
                       RowCount = 8, False = 9, True = 10, Int32 = 11, Int64 = 12,
                       Operator = 22, Call = 100;
// Operator codes after Operator.
constexpr std::uint8_t Add = 20, Sub = 21, Div = 22, Mul = 23, Concat = 24, Neg = 25, Plus = 26,
                       Lt = 40, Le = 41, Gt = 42, Ge = 43, Ne = 44, Eq = 45, Not = 46, And = 47,
                       Or = 48, NotLt = 49, NotGt = 50, IsNull = 51, IsNotNull = 52, In = 53;
}  // namespace op

constexpr std::uint32_t kNoVariable = 0xFFFFFFFFu;

class TCodeStream {
 public:
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  std::size_t Size() const { return bytes_.size(); }
  bool Empty() const { return bytes_.empty(); }
  void Clear() { bytes_.clear(); }

  void EmitOpcode(std::uint8_t code) { bytes_.push_back(code); }
  void EmitOperator(std::uint8_t code) {
    bytes_.push_back(op::Operator);
    bytes_.push_back(code);
  }
  void EmitInt32(std::int32_t v);
  void EmitInt64(std::int64_t v);
  // The 10-byte x87 extended-precision form of v.
  void EmitFloat(double v);
  // The length as 4 bytes, then the bytes.
  void EmitString(const std::string& s);
  // Overwrites 4 bytes at a position written before (the end offset of an IN list).
  void PatchInt32(std::size_t at, std::int32_t v);
  // Drops the last n bytes (an array element takes over the variable reference just written).
  void Truncate(std::size_t n) { bytes_.resize(bytes_.size() - n); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Reading helpers for the evaluator; they read at `pos` and move it on.
std::int32_t ReadInt32(const std::vector<std::uint8_t>& b, std::size_t& pos);
std::int64_t ReadInt64(const std::vector<std::uint8_t>& b, std::size_t& pos);
double ReadFloat(const std::vector<std::uint8_t>& b, std::size_t& pos);

}  // namespace tarnwick::block

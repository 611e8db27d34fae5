#pragma once
#include <string>
#include <string_view>
#include <vector>

// The registry of the block language's 246 built-in functions (names all begin with uvac_).
// Built once, on first use, and read-only afterwards; lookups ignore case.
//
// Calling convention: the evaluator pushes the evaluated arguments left to right onto an
// argument stack (TVarItem: value and the variable it came from) and, for a row whose
// ParamCount is negative, the actual argument count last, as an integer. The routine takes its
// arguments off the top (count first, then the last argument ... the first), sets the result
// and returns; the result's value becomes the value of the call.
//
// ParamCount: n >= 0 takes exactly n arguments (0: not checked); -n takes at least n.
namespace tarnwick::block {

class Variant;
class TUVABlock;
struct TVarItem;
using TArgStack = std::vector<TVarItem>;
using BuiltinRoutine = void (*)(TArgStack& args, TUVABlock& block, Variant& result);

struct TBlockFunc {
  std::string Name;          // as registered, e.g. uvac_Copy
  int ParamCount = 0;
  BuiltinRoutine Routine = nullptr;  // bound by the interpreter's function bodies
  std::string ParamDescription;      // shown to users only; not read by the library
  int Kind = 1;                      // 0 for uvac_EnableFeature and uvac_DisableFeature
  int Index = 0;                     // registration index (0-based); the code's reference
};

class TUVABlockFunctions {
 public:
  // The rows in registration order.
  const std::vector<TBlockFunc>& Rows() const { return rows_; }
  // The row of a name, compared without regard to case; nullptr when none.
  const TBlockFunc* Find(std::string_view name) const;
  const TBlockFunc* ByIndex(int index) const;
  int Count() const { return static_cast<int>(rows_.size()); }
  // The names sorted without regard to case.
  std::vector<std::string> SortedNames() const;

 private:
  friend const TUVABlockFunctions& BlockFunctions();
  TUVABlockFunctions();
  std::vector<TBlockFunc> rows_;
  std::vector<int> sorted_;  // row indexes sorted by upper-case name
  std::vector<std::string> upperNames_;
};

// The process-wide registry.
const TUVABlockFunctions& BlockFunctions();
// Whether the registry holds the name (without regard to case).
bool IsBlockFunctionName(std::string_view name);

}  // namespace tarnwick::block

#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The block language's 136 predefined constants (written in a block as two underscores and the
// name, e.g. __fmCreate, and compiled into literals) and its 286 reserved words (read when an
// identifier must be quoted). Both are built once and read-only afterwards.
namespace tarnwick::block {

struct TBlockConstant {
  std::string Name;
  std::int32_t Value = 0;  // every constant is a 32-bit signed integer
};

// The constants in the order they are added.
const std::vector<TBlockConstant>& BlockConstants();
// The value of a constant by name (without the underscores), ignoring case.
std::optional<std::int32_t> FindBlockConstant(std::string_view name);

// The reserved words in the order they are added (one entry holds a blank and never matches).
const std::vector<std::string>& BlockReservedWords();
// Whether a word is reserved, ignoring case.
bool IsBlockReservedWord(std::string_view word);

}  // namespace tarnwick::block

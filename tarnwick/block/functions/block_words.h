#pragma once
// The predefined constants that block expressions name with two leading underscores (__fmCreate),
// and the reserved words that make uvac_FormatIdent quote an identifier.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tarnwick::block {

struct BlockConstant {
    std::string_view name;
    std::int32_t value;
};

// All 136, in the order they are defined.
const std::vector<BlockConstant>& blockConstants();
// The value of a constant by name (without the underscores), compared without regard to case.
std::optional<std::int32_t> findBlockConstant(std::string_view name);

// The 286 words in the order they are defined.
const std::vector<std::string_view>& blockReservedWordList();
// Whether the word is reserved, compared without regard to case.
bool isBlockReservedWord(std::string_view word);

}  // namespace tarnwick::block

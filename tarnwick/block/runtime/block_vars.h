#pragma once
// The run-time values of a parsed block's variables, kept beside the parse by the index that
// expression code uses, each with the declaration data its conversions need.
#include "tarnwick/block/parse_context.h"
#include "tarnwick/block/runtime/var_value.h"

#include <span>
#include <unordered_map>
#include <vector>

namespace tarnwick::block {

class BlockVars {
public:
    explicit BlockVars(const TParseContext& context);

    std::span<VarValue> values() noexcept { return values_; }
    std::size_t size() const noexcept { return values_.size(); }
    VarValue& operator[](std::size_t index) { return values_[index]; }
    // The value of a parsed variable; nullptr for a variable of another context.
    VarValue* find(const TVar* var);

    // Before another run: every variable's elements cleared and its value NULL.
    void clear();

private:
    std::vector<VarValue> values_;
    std::unordered_map<const TVar*, std::size_t> index_;
};

// ", "-joined ":Param_<i>_" for each element slot of the variable: the parameters an INSERT of
// an array variable's elements binds; empty when it has none.
std::string ElementParamList(const VarValue& var);

}  // namespace tarnwick::block

/*
 * Copies each variable's declaration data into a value at the same index and maps the parsed
 * variable's address to that index, so the context's variables must stay where they are for find
 * to work.
 */
#include "tarnwick/block/runtime/block_vars.h"

namespace tarnwick::block {

BlockVars::BlockVars(const TParseContext& context) {
    values_.resize(context.Vars.size());
    for (std::size_t i = 0; i < context.Vars.size(); ++i) {
        const TVar& v = *context.Vars[i];
        VarValue& r = values_[i];
        r.Name = v.Name;
        // A declaration without a type leaves 0 here and becomes a Variant.
        r.DeclaredType = v.DeclaredType == 0 ? declared_type::Variant : v.DeclaredType;
        r.DeclaredLength = v.DeclaredLength;
        r.Scale = v.Scale;
        r.EnumValues = v.EnumValues;
        index_.emplace(&v, i);
    }
}

VarValue* BlockVars::find(const TVar* var) {
    auto it = index_.find(var);
    return it == index_.end() ? nullptr : &values_[it->second];
}

void BlockVars::clear() {
    for (VarValue& v : values_) v.clearElements(false);
}

std::string ElementParamList(const VarValue& var) {
    std::string out;
    // Two slots give ":Param_0_,:Param_1_".
    for (std::size_t i = 0; i < var.slotCount(); ++i) {
        if (i) out += ",";
        out += ":Param_" + std::to_string(i) + "_";
    }
    return out;
}

}  // namespace tarnwick::block

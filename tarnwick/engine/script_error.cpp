#include "tarnwick/engine/script_error.h"

#include "tarnwick/engine/reg_expr.h"

namespace tarnwick {

std::string MaskPasswords(const std::string& text) {
    if (text.find_first_of("pP") == std::string::npos) return text;
    return CachedRegExpr(R"([\x01-\x20]*(?i)PASSWORD[\x01-\x20]+'([^']|'')*')")
        .ReplaceAll(text, " PASSWORD '********'");
}

void MaskPasswords(EScriptError& error) { error.statementText = MaskPasswords(error.statementText); }

}  // namespace tarnwick

#include "tarnwick/engine/script_error.h"

#include "tarnwick/engine/reg_expr.h"

namespace tarnwick {

std::string MaskPasswords(const std::string& text) {
    if (text.find_first_of("pP") == std::string::npos) return text;
    const std::string literals = CachedRegExpr(R"([\x01-\x20]*(?i)PASSWORD[\x01-\x20]+'([^']|'')*')")
                                     .ReplaceAll(text, " PASSWORD '********'");
    // Connection texts (uvac_CreateConnection, ODBC strings) carry password=value items: the value
    // runs to ";", a quote or the line end. A quoted value is SQL (SET password = 'x') and stays.
    return CachedRegExpr(R"((?i)(?<![A-Za-z0-9_$])(?:PASSWORD|PWD)[\x01-\x20]*=[\x01-\x20]*\K(?![\x01-\x20'])[^;'"\r\n]+)")
        .ReplaceAll(literals, "********");
}

void MaskPasswords(EScriptError& error) { error.statementText = MaskPasswords(error.statementText); }

}  // namespace tarnwick

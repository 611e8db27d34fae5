#include "tarnwick/engine/script_error.h"

#include "tarnwick/engine/reg_expr.h"

namespace tarnwick {

std::string MaskPasswords(const std::string& text) {
    if (text.find_first_of("pP") == std::string::npos) return text;
    // A q-literal (q'{...}', q'!...!') hides its password as well.
    const std::string qLiterals =
        CachedRegExpr(R"((?s)[\x01-\x20]*(?i)PASSWORD[\x01-\x20]+q'(?:\{.*?\}|\(.*?\)|\[.*?\]|<.*?>|(.).*?\1)')")
            .ReplaceAll(text, " PASSWORD '********'");
    // The literal may itself stand inside a quoted text (a script in a block's string), its
    // quotes doubled: the closing run of quotes matches the opening one.
    const std::string literals = CachedRegExpr(R"([\x01-\x20]*(?i)PASSWORD[\x01-\x20]+('+)(?:[^']|\1\1)*?\1(?!'))")
                                     .ReplaceAll(qLiterals, " PASSWORD '********'");
    // Connection texts (uvac_CreateConnection, ODBC strings) carry password=value items: the value
    // runs to ";", a quote or the line end. A quoted value is SQL (SET password = 'x') and stays.
    return CachedRegExpr(R"((?i)(?<![A-Za-z0-9_$])(?:PASSWORD|PWD)[\x01-\x20]*=[\x01-\x20]*\K(?![\x01-\x20'])[^;'"\r\n]+)")
        .ReplaceAll(literals, "********");
}

void MaskPasswords(EScriptError& error) { error.statementText = MaskPasswords(error.statementText); }

}  // namespace tarnwick

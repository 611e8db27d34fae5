/*
 * Turns names and texts taken from script statements into usable file paths, checks what those
 * paths point to and writes numbers as hexadecimal, with the running script's BaseDir as the only
 * state it reads.
 */
#include "tarnwick/engine/statements/script_files.h"

#include "tarnwick/engine/reg_expr.h"
#include "tarnwick/engine/script_executor.h"
#include "tarnwick/engine/text_routines.h"

#include <filesystem>

namespace tarnwick {

std::string ResolveScriptPath(const TpFIBScript& script, const std::string& name) {
    if (name.empty() || name[0] == '/' || script.BaseDir.empty()) return name;
    std::string base = script.BaseDir;
    if (base.back() != '/') base += '/';
    return base + name;
}

std::string CutHead(std::string_view text, std::string_view pattern) {
    return Trim(CachedRegExpr(pattern).ReplaceAll(text, ""));
}

std::string UnquoteFileName(const std::string& name) {
    if (!name.empty() && (name[0] == '\'' || name[0] == '"')) return DequoteString(name, name[0]);
    return name;
}

bool FileExists(const std::string& name) {
    // The error code overload makes an unreadable path count as absent instead of throwing.
    std::error_code ec;
    return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

bool ScriptSourceExists(const std::string& name) {
    std::error_code ec;
    const auto status = std::filesystem::status(name, ec);
    return !name.empty() && !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

std::string HexDigits(unsigned long long value, int minDigits) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The loop runs at least once, so zero gives "0" before padding. minDigits is a lower bound: a
    // longer value keeps all its digits.
    do {
        out.insert(out.begin(), digits[value & 15]);
        value >>= 4;
    } while (value != 0);
    if (static_cast<int>(out.size()) < minDigits) out.insert(0, static_cast<std::size_t>(minDigits) - out.size(), '0');
    return out;
}

}  // namespace tarnwick

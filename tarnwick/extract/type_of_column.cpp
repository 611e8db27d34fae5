/*
 * Scans a header text from left to right for TYPE OF COLUMN references, looks each up by its names
 * in stored form, and builds a copy in which the known ones give way to their type texts.
 */
#include "tarnwick/extract/type_of_column.h"

#include "tarnwick/engine/reg_expr.h"
#include "tarnwick/engine/text_routines.h"

#include <string_view>

namespace tarnwick::extract {

namespace {

// A name as the server keeps it: a quoted one without its quotes, any other upper-cased.
std::string StoredName(std::string_view id) {
    if (id.size() < 2 || id.front() != '"') return UpperCase(std::string(id));
    std::string name;
    // The loop stops before the closing quote and takes a doubled quote once: "a""b" gives a"b.
    for (std::size_t i = 1; i + 1 < id.size(); ++i) {
        name += id[i];
        if (id[i] == '"') ++i;
    }
    return name;
}

}  // namespace

std::string ReplaceTypeOfColumn(const std::string& header, const ColumnTypes& types) {
    if (types.empty()) return {};
    const RegExpr& typeOf = CachedRegExpr(R"((?i)TYPE\s+OF\s+COLUMN\s+("(?:[^"]|"")*"|[A-Z0-9_$]+)\s*\.\s*)"
                                          R"(("(?:[^"]|"")*"|[A-Z0-9_$]+))");
    const std::string_view text(header);
    std::string out;
    std::size_t at = 0;
    bool replaced = false;
    for (auto g = typeOf.FindGroups(text); !g.empty(); g = typeOf.FindGroups(text, g[0].start + g[0].length)) {
        const auto it = types.find({StoredName(text.substr(g[1].start, g[1].length)),
                                    StoredName(text.substr(g[2].start, g[2].length))});
        // at stays where it is, so an unknown reference is copied unchanged with the text before
        // the next replacement or with the tail.
        if (it == types.end()) continue;
        out += header.substr(at, g[0].start - at) + it->second;
        at = g[0].start + g[0].length;
        replaced = true;
    }
    return replaced ? out + header.substr(at) : std::string();
}

}  // namespace tarnwick::extract

/*
 * Gives the comparer its statement names and terminators, and reads whole numbers from text
 * without throwing.
 */
#include "tarnwick/DBComparer/type_texts.h"

#include <charconv>

namespace tarnwick::dbc {

// Holds only while Package is the last kind; it checks the count, not the order.
static_assert(kStatementKindNames.size() == static_cast<std::size_t>(StmtKind::Package) + 1);

std::string_view StatementKindName(StmtKind kind) {
    const auto i = static_cast<std::size_t>(kind);
    return i < kStatementKindNames.size() ? kStatementKindNames[i] : std::string_view();
}

std::string StatementTerminator(TDatabaseType kind) {
    switch (kind) {
        case TDatabaseType::dbMSSQL: return "\nGO\n";
        case TDatabaseType::dbSybaseASA: case TDatabaseType::dbSybaseASE: return "\ngo\n";
        default: return ";\n";
    }
}

// "+5" gives 5, but "+-5" keeps its plus and fails.
bool IsWholeInteger(std::string_view text, long long& value) {
    // from_chars takes a minus but no plus.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    long long v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    // Rejects "12a" and overflow, leaving value untouched.
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
    value = v;
    return true;
}

}  // namespace tarnwick::dbc

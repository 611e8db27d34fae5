// A WHERE clause's 8-bit string literals taken out as parameters: over a connection without a set a
// literal has no set either, and compares its bytes with a column's; a parameter takes the column's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::extract {

struct ClauseLiterals {
    std::string text;                   // the clause with "?" where such a literal stood
    std::vector<std::string> literals;  // their texts, quotes undone, in order
};

// Only literals holding a byte above 127 and without an introducer (_SET '...'), a hexadecimal
// (X'...') or alternative (Q'...') form move; quoted names and comments stay as they are.
ClauseLiterals SplitClauseLiterals(std::string_view clause);

}  // namespace tarnwick::extract

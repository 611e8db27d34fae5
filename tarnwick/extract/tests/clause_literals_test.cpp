/*
 * Runs SplitClauseLiterals over a table of clauses and checks both parts of each result: the text,
 * where a question mark stands for each moved literal, and the list of literals, in the order of
 * their marks.
 */
#include "tarnwick/extract/clause_literals.h"

#include <gtest/gtest.h>

namespace tarnwick::extract {
namespace {

TEST(ClauseLiterals, OnlyUnprefixedEightBitLiteralsMove) {
    struct Case {
        const char* clause;
        const char* text;
        std::vector<std::string> literals;
    };
    // A doubled quote comes back single in the moved value, and a literal that is never closed
    // leaves its clause unchanged.
    const Case cases[] = {
        {"WHERE K = 'альфа'", "WHERE K = ?", {"альфа"}},
        {"WHERE \"Имя\" = 'Чай' AND N = 'plain'", "WHERE \"Имя\" = ? AND N = 'plain'", {"Чай"}},
        {"WHERE K IN ('д''Артаньян', 'б')", "WHERE K IN (?, ?)", {"д'Артаньян", "б"}},
        {"WHERE K = _WIN1251 'я' OR K = x'E0' OR K = q'{ю}'", "WHERE K = _WIN1251 'я' OR K = x'E0' OR K = q'{ю}'",
         {}},
        {"WHERE \"it's\" = 1 -- 'я'\nAND /* 'ё' */ K = 'ж'", "WHERE \"it's\" = 1 -- 'я'\nAND /* 'ё' */ K = ?", {"ж"}},
        {"WHERE K = 'open я", "WHERE K = 'open я", {}},
    };
    for (const Case& c : cases) {
        const ClauseLiterals r = SplitClauseLiterals(c.clause);
        EXPECT_EQ(r.text, c.text) << c.clause;
        EXPECT_EQ(r.literals, c.literals) << c.clause;
    }
}

}  // namespace
}  // namespace tarnwick::extract

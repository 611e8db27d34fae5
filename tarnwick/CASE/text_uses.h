#pragma once
// What a view's query or a computed column's expression reads, by the body grammar the comparer
// reads object texts with (one Firebird grammar for the whole library): window functions,
// OFFSET ... FETCH, SIMILAR TO and WITH RECURSIVE included.
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::model {

struct TextUses {
    std::vector<std::string> relations;  // tables, views and procedures read; WITH queries left out
    std::vector<std::string> columns;    // bare column names and those qualified by a relation's own name
    std::vector<std::string> qualifiers;  // the qualifier of each entry of columns (empty for a bare name)
};

// The query of a whole CREATE VIEW statement: the text after its AS (SELECT ..., WITH ... or a
// parenthesised query), comments removed; nothing when there is no such AS.
std::optional<std::string> ViewQuery(const std::string& createView);

// Nothing when the text does not follow the grammar.
std::optional<TextUses> ReadQueryUses(const std::string& query);
// An expression as a computed column holds it, with or without its enclosing parentheses.
std::optional<TextUses> ReadExpressionUses(const std::string& expression);

}  // namespace tarnwick::model

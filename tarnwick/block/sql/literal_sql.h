#pragma once
// SQL text with block values written in as literals: what a block statement runs when the server
// cannot prepare its text with parameter marks (SET GENERATOR G TO ?, ? IS NULL ...).
#include "tarnwick/block/runtime/value.h"
#include "tarnwick/block/var.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::block {

// One value as an SQL literal: texts quoted with inner quotes doubled, numbers exactly as they are
// held (BIGINT and NUMERIC never pass through a double), date-times cast from quoted texts, NULL
// cast to the variable's declared type (`var` may be null).
// textSet: the character set the block's texts are in where the connection has none ("" where it
// has one): a text then says it (_UTF8 'x', VARCHAR(n) CHARACTER SET UTF8), and the server takes
// it into the column's own set rather than storing its bytes.
std::string SqlLiteral(const Value& v, const TVar* var, const std::string& textSet = {});

// The SQL type a "?" mark takes for a value so that the server keeps the value's own type and
// length whatever the other operand is ("VARCHAR(6)", "NUMERIC(18,4)"; a NULL the variable's
// declared type); empty when the mark is best left to the server (a NULL of no declared type, a
// text longer than a VARCHAR holds, an array).
std::string MarkType(const Value& v, const TVar* var, const std::string& textSet = {});

// The text with each "?" outside strings, quoted names and comments cast to its value's MarkType:
// "(CAST(? AS VARCHAR(6)))". `vars` runs beside `values` and may be shorter.
std::string TypedMarksSql(std::string_view sql, const std::vector<Value>& values, const std::vector<const TVar*>& vars,
                          const std::string& textSet = {});

// The text in one pass that skips strings, quoted names and comments: each "?" takes the literal
// of the next value (a "?" beyond them stays), and the statement's own comparisons with NULL are
// rewritten ("= NULL" to "IS NULL", "NULL IS NULL" to "0 = 0", "NULL IS NOT NULL" to "0 <> 0").
// Substituted values are never rewritten. `vars` runs beside `values` and may be shorter.
std::string LiteralSql(std::string_view sql, const std::vector<Value>& values, const std::vector<const TVar*>& vars,
                       const std::string& textSet = {});

}  // namespace tarnwick::block

/*
 * Runs rewriteNamedParams over a table of statements and compares both results: the SQL with its
 * marks and the list of names. A colon or question mark counts as a parameter only in plain SQL
 * text. Inside literals, comments, quoted identifiers and PSQL bodies the text must come back
 * unchanged.
 */
#include "fbapi/named_params.h"

#include <gtest/gtest.h>

namespace {

using fbapi::rewriteNamedParams;

TEST(NamedParams, RewritesOnlyOutsideLiteralsCommentsQuotedNamesAndBodies) {
    const struct {
        const char* sql;
        const char* rewritten;
        // One entry per mark, in text order. Unquoted names are upper-cased, quoted ones keep
        // their case, a bare ? gives an empty name and a repeated name is listed again: "?id, ?,
        // :id" gives ID, "", ID.
        std::vector<std::string> names;
    } cases[] = {
        {"select * from t where a = :a and b = :Bee", "select * from t where a = ? and b = ?", {"A", "BEE"}},
        {"insert into t values (?id, ?, :id)", "insert into t values (?, ?, ?)", {"ID", "", "ID"}},
        {"select ':x', 'it''s :y' from t where c = :c", "select ':x', 'it''s :y' from t where c = ?", {"C"}},
        {"select \"A:B\", \"q\"\":z\" from t where c = :c", "select \"A:B\", \"q\"\":z\" from t where c = ?", {"C"}},
        {"select 1 -- :no\nfrom t where x = :yes", "select 1 -- :no\nfrom t where x = ?", {"YES"}},
        {"select /* :no ? */ 1 from t where x = :yes", "select /* :no ? */ 1 from t where x = ?", {"YES"}},
        {"select a::b, c from t where d = :d", "select a::b, c from t where d = ?", {"D"}},
        {"select q'{:no'}' from t where d = :d1", "select q'{:no'}' from t where d = ?", {"D1"}},
        {"select 1 from t where a = :\"MixedCase\"", "select 1 from t where a = ?", {"MixedCase"}},
        {"select x$1 from t where a=:p_1$", "select x$1 from t where a=?", {"P_1$"}},
        {"execute block (x integer = :x) returns (y integer) as begin y = :x; suspend; end",
         "execute block (x integer = ?) returns (y integer) as begin y = :x; suspend; end", {"X"}},
        {"create or alter procedure p (a integer) as begin insert into t values (:a); end",
         "create or alter procedure p (a integer) as begin insert into t values (:a); end", {}},
        {"/* lead */ recreate trigger tr for t before insert as begin new.a = :b; end",
         "/* lead */ recreate trigger tr for t before insert as begin new.a = :b; end", {}},
        {"select 1 from t where a = ':unterminated", "select 1 from t where a = ':unterminated", {}},
        {"select :1 from t", "select :1 from t", {}},
    };
    for (const auto& c : cases) {
        // Unterminated literals and names starting with a digit, such as :1, are passed through
        // without an error.
        const auto r = rewriteNamedParams(c.sql);
        EXPECT_EQ(r.sql, c.rewritten) << c.sql;
        EXPECT_EQ(r.names, c.names) << c.sql;
    }
}

}  // namespace

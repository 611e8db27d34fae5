#pragma once
// Default and check clauses as the server stores them (RDB$DEFAULT_SOURCE, RDB$VALIDATION_SOURCE):
// from the first comment or word after what stands before the clause to the last comment before
// what follows it. A comment between a domain's default and its check goes into both texts.
#include <cstddef>
#include <string>

namespace tarnwick::dbc {

// A stored default or check clause as the database keeps it (blanks around it trimmed), or empty
// when it does not start with that keyword past its comments. A default may start with "=" (a
// parameter's) in place of DEFAULT.
std::string StoredClause(const std::string& text, const char* keyword);
// The clause's text after its keyword (blanks and comments before the keyword skipped), or the
// whole text when it does not start with the keyword.
std::string AfterClauseWord(const std::string& text, const char* keyword);
// The value of a stored default: comments as blanks, without the word DEFAULT (or a leading "="),
// a dialect-1 string between double quotes as a single-quoted one.
std::string CleanDefaultSource(const std::string& text);
// Whether a stored default says the value as it stands, differing from it in comments and blanks
// only (not so for a dialect-1 "..." the value reads as '...').
bool StoredDefaultSays(const std::string& stored, const std::string& value);
// The condition of a stored check with its parentheses, the comments around it left out:
// "(VALUE > 0)" of "/* c */ CHECK (VALUE > 0) -- d".
std::string CheckCondition(const std::string& text);
// The position in clause behind the comments that lead it, when before ends in just those comments
// (a default and the check after it, both as stored); else 0.
std::size_t SharedLeadingComments(const std::string& before, const std::string& clause);

}  // namespace tarnwick::dbc

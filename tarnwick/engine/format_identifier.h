#pragma once
// Turning names and texts into the form they must take inside generated SQL.
#include <string>
#include <string_view>

namespace tarnwick {

class KeywordList;

// The name as it must stand in SQL. connectedDialect is the SQL dialect of a
// connected database, or 0 when no (connected) database is given: dialects 1
// and 2 take every name unchanged; otherwise the name is quoted unless it is a
// plain identifier: A-Z first, then A-Z, 0-9, "_" and "$", no keyword of the list
// and no word Firebird reserves.
std::string FormatIdentifier(std::string_view name, int connectedDialect,
                             const KeywordList* keywords);

std::string QuoteIdentifier(std::string_view name);   // "name" with inner " doubled
// 'text' with inner ' doubled; NUL always becomes a blank.
std::string SqlStringLiteral(std::string_view text, bool controlToBlank, bool trimRight);
std::string ExpandTabs(std::string_view text, int blanks);

}  // namespace tarnwick

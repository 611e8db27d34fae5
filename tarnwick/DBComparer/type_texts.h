#pragma once
// Texts of the comparer's kinds: the names of the statement kinds, the terminator a database
// kind ends its statements with, and the whole-integer test of a number given as text.
#include <array>
#include <string>
#include <string_view>

#include "tarnwick/DBComparer/types.h"

namespace tarnwick::dbc {

// In the order of StmtKind.
inline constexpr std::array<std::string_view, 19> kStatementKindNames = {
    "Connect", "ReConnect", "CreateDb", "Set", "BlobFile", "Commit", "Statement", "Comment", "Procedure", "Trigger",
    "SetNames", "CharSet", "SqlDialect", "Description", "Select", "Insert", "Update", "Delete", "Package"};

// "Statement" for StmtKind::Statement; empty for a value outside the kinds.
std::string_view StatementKindName(StmtKind kind);

// "\ngo\n" on Sybase ASA and ASE, "\nGO\n" on MS SQL, ";\n" on every other kind.
std::string StatementTerminator(TDatabaseType kind);

// The text as a decimal integer (a sign allowed); true only when the whole text is one that fits.
bool IsWholeInteger(std::string_view text, long long& value);

}  // namespace tarnwick::dbc

#pragma once
// TYPE OF COLUMN references in a stored PSQL header text, replaced by the types of the columns
// they name: a package header that names view columns is created before the views that way.
#include <map>
#include <string>
#include <utility>

namespace tarnwick::extract {

// (relation, column) as the server stores the names -> the column's type text.
using ColumnTypes = std::map<std::pair<std::string, std::string>, std::string>;

// The header with each "TYPE OF COLUMN R.C" whose (R, C) is in types replaced by that type; the
// names may be quoted ("My View"."Col") or not (folded to upper case). "" when none is replaced.
std::string ReplaceTypeOfColumn(const std::string& header, const ColumnTypes& types);

}  // namespace tarnwick::extract

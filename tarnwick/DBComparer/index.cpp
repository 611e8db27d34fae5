/*
 * Writes the CREATE INDEX statement of an index, in InterBase form here and through
 * OtherIndexCreateText for the remaining database kinds.
 */
#include "tarnwick/DBComparer/index.h"

#include "tarnwick/DBComparer/other_servers.h"

namespace tarnwick::dbc {

std::string TIdxData::GetDDL() const {
    if (const TDatabaseType k = GetDatabaseType(); k != TDatabaseType::dbInterBase && k != TDatabaseType::dbAbstract)
        return OtherIndexCreateText(*this);
    std::string r = "CREATE ";
    if (Unique) r += "UNIQUE ";
    if (Descending) r += "DESC ";
    r += "INDEX " + GetQuotedName() + " ON " + QuoteName(TableName);
    // An expression takes the place of the column list, so Columns is ignored once
    // ExpressionSource is set.
    if (!ExpressionSource.empty()) return r + " COMPUTED BY " + ExpressionSource;
    r += "(";
    for (std::size_t i = 0; i < Columns.size(); ++i) r += (i ? ", " : "") + QuoteName(Columns[i]);
    return r + ")";
}

}  // namespace tarnwick::dbc

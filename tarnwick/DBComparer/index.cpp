#include "tarnwick/DBComparer/index.h"

namespace tarnwick::dbc {

std::string TIdxData::GetDDL() const {
    std::string r = "CREATE ";
    if (Unique) r += "UNIQUE ";
    if (Descending) r += "DESC ";
    r += "INDEX " + GetQuotedName() + " ON " + QuoteName(TableName);
    if (!ExpressionSource.empty()) return r + " COMPUTED BY " + ExpressionSource;
    r += "(";
    for (std::size_t i = 0; i < Columns.size(); ++i) r += (i ? ", " : "") + QuoteName(Columns[i]);
    return r + ")";
}

}  // namespace tarnwick::dbc

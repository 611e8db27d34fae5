#pragma once
// Pieces of the system-table statements written for a connected target below ODS 12.
#include <string>

#include "tarnwick/DBComparer/field.h"
#include "tarnwick/DBComparer/reserved_words.h"

namespace tarnwick::dbc {

// The RDB$FIELDS row behind a table's column.
inline std::string FieldSourceOf(const std::string& table, const std::string& field) {
    return "  WHERE RDB$FIELD_NAME=(SELECT RDB$FIELD_SOURCE FROM RDB$RELATION_FIELDS\n  WHERE RDB$FIELD_NAME=" +
           QuoteLiteral(field) + " AND RDB$RELATION_NAME=" + QuoteLiteral(table) + ")";
}

inline std::string RelationField(const std::string& table, const std::string& field) {
    return "WHERE RDB$FIELD_NAME=" + QuoteLiteral(field) + " AND RDB$RELATION_NAME=" + QuoteLiteral(table);
}

inline bool IsString(const TFldData& f) {
    return f.DataType == dt::Char || f.DataType == dt::VarChar || f.DataType == dt::CString;
}

inline std::string CharsetOrNone(const std::string& cs) { return cs.empty() ? "NONE" : cs; }

}  // namespace tarnwick::dbc

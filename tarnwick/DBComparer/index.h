#pragma once
// An index of a table: columns or an expression.
#include <string>
#include <vector>

#include "tarnwick/DBComparer/db_obj.h"

namespace tarnwick::dbc {

class TIdxData : public TDbObj {
public:
    explicit TIdxData(TObjs* objs) : TDbObj(objs, ok::Index) {}
    std::string TableName;
    std::vector<std::string> Columns;
    bool Unique = false;
    bool Descending = false;
    bool Active = true;
    std::string ExpressionSource;  // COMPUTED BY (...), with its parentheses

    std::string GetDDL() const override;
};

}  // namespace tarnwick::dbc

#pragma once
// A generator (sequence). Identity generators are not listed: they belong to their column.
#include <cstdint>

#include "tarnwick/DBComparer/db_obj.h"

namespace tarnwick::dbc {

class TGnrData : public TDbObj {
public:
    explicit TGnrData(TObjs* objs) : TDbObj(objs, ok::Generator) {}
    std::int64_t Value = 0;
    std::string GetDDL() const override { return "CREATE GENERATOR " + GetQuotedName(); }
};

}  // namespace tarnwick::dbc

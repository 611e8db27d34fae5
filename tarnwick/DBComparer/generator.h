#pragma once
// A generator (sequence). Identity generators are not listed: they belong to their column.
#include <cstdint>
#include <string>

#include "tarnwick/DBComparer/db_obj.h"

namespace tarnwick::dbc {

class TGnrData : public TDbObj {
public:
    explicit TGnrData(TObjs* objs) : TDbObj(objs, ok::Generator) {}
    std::int64_t Value = 0;
    std::int64_t InitialValue = 0;  // START WITH: a created generator begins there (not compared otherwise)
    std::string GetDDL() const override {
        return "CREATE GENERATOR " + GetQuotedName() +
               (InitialValue ? " START WITH " + std::to_string(InitialValue) : std::string());
    }
};

}  // namespace tarnwick::dbc

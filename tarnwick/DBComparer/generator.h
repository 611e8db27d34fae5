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
    // START WITH: a created generator begins there. Not compared otherwise: the server sets it with
    // the running value (RESTART WITH), which a comparison leaves as it is.
    std::int64_t InitialValue = 0;
    std::int64_t Increment = 1;  // INCREMENT BY (Firebird 3)
    std::string GetDDL() const override {
        return "CREATE GENERATOR " + GetQuotedName() +
               (InitialValue ? " START WITH " + std::to_string(InitialValue) : std::string()) +
               (Increment != 1 ? " INCREMENT BY " + std::to_string(Increment) : std::string());
    }
};

}  // namespace tarnwick::dbc

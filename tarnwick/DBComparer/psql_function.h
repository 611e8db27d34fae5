#pragma once
// A Firebird 3 PSQL function (CREATE FUNCTION ... RETURNS ... AS BEGIN ... END): input parameters,
// the returned type and the body (Source, from after AS). External functions are TUdfData.
#include <memory>

#include "tarnwick/DBComparer/procedure.h"

namespace tarnwick::dbc {

class TFncData : public TPrcData {
public:
    explicit TFncData(TObjs* objs) : TPrcData(objs, ok::PsqlFunction), ReturnValue(std::make_unique<TFldData>(objs)) {
        ReturnValue->Parent = this;
    }
    ~TFncData() override { UnlinkDependencies(ReturnValue.get()); }
    std::unique_ptr<TFldData> ReturnValue;  // its type, NOT NULL and collation
    bool Deterministic = false;

    // The header without the body: "CREATE FUNCTION N (...)\nRETURNS T\n[DETERMINISTIC\n]AS\n".
    std::string Header(const TParamTypeText& typeText = {}) const;
    std::string GetDDL() const override { return Header() + Source; }
    const char* KindName() const override { return "FUNCTION"; }
};

}  // namespace tarnwick::dbc

#pragma once
// An external function (UDF) declared from a module.
#include <memory>

#include "tarnwick/DBComparer/fields_owner.h"

namespace tarnwick::dbc {

class TUdfData : public TDbObj {
public:
    explicit TUdfData(TObjs* objs) : TDbObj(objs, ok::Function), ReturnValue(std::make_unique<TFldData>(objs)) {
        ReturnValue->Parent = this;
    }
    ~TUdfData() override {
        Arguments.Clear();
        UnlinkDependencies(ReturnValue.get());
    }
    TFieldList Arguments;
    std::unique_ptr<TFldData> ReturnValue;
    int ReturnParam = 0;  // RETURNS PARAMETER n
    bool FreeIt = false;
    std::string EntryPoint, ModuleName;

    std::string GetDDL() const override;
    // RETURNS BLOB as Firebird records it: a further BLOB argument returned as that parameter
    // (BY DESCRIPTOR is not kept for it), so a declaration compares equal to its database.
    void ToRecordedForm();
};

}  // namespace tarnwick::dbc

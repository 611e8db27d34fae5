#pragma once
// A domain: its inner definition and its CHECK.
#include <memory>

#include "tarnwick/DBComparer/field.h"

namespace tarnwick::dbc {

class TDmnData : public TDbObj {
public:
    explicit TDmnData(TObjs* objs) : TDbObj(objs, ok::Domain), Field(std::make_unique<TFldData>(objs)) {
        Field->Parent = this;
    }
    std::unique_ptr<TFldData> Field;
    std::string CheckSource;  // "(VALUE ...)" with its parentheses, without CHECK

    std::string GetDDL() const override {
        std::string r = "CREATE DOMAIN " + GetQuotedName() + " AS " + Field->TypeText();
        if (!Field->DefaultSource.empty()) r += " DEFAULT " + Field->DefaultSource;
        if (!Field->Nullable) r += " NOT NULL";
        if (!CheckSource.empty()) r += " CHECK " + CheckSource;
        if (!Field->Collation.empty()) r += " COLLATE " + Field->Collation;
        return r;
    }
};

}  // namespace tarnwick::dbc

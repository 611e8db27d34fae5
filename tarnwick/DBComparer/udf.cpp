#include "tarnwick/DBComparer/udf.h"

#include "tarnwick/DBComparer/reserved_words.h"

namespace tarnwick::dbc {

std::string TUdfData::GetDDL() const {
    std::string r = "DECLARE EXTERNAL FUNCTION " + GetQuotedName();
    for (std::size_t i = 0; i < Arguments.Count(); ++i) {
        const TFldData& a = *Arguments.Items()[i];
        r += (i ? ", " : " ") + a.TypeText();
        if (a.ByDescriptor) r += " BY DESCRIPTOR";
    }
    r += "\nRETURNS ";
    if (ReturnParam > 0) r += "PARAMETER " + std::to_string(ReturnParam);
    else {
        r += ReturnValue->TypeText();
        if (ReturnValue->ByValue) r += " BY VALUE";
    }
    if (FreeIt) r += " FREE_IT";
    return r + "\nENTRY_POINT " + QuoteLiteral(EntryPoint) + " MODULE_NAME " + QuoteLiteral(ModuleName);
}

}  // namespace tarnwick::dbc

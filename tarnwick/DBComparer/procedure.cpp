#include "tarnwick/DBComparer/procedure.h"

namespace tarnwick::dbc {

namespace {
std::string ParamList(const TFieldList& l) {
    std::string r = "(";
    for (std::size_t i = 0; i < l.Count(); ++i) {
        const TFldData& f = *l.Items()[i];
        r += (i ? ",\n    " : "\n    ") + f.QuoteName(f.Name) + " " + f.TypeText();
        if (!f.DefaultSource.empty()) r += " = " + f.DefaultSource;
    }
    return r + ")";
}
}  // namespace

std::string TPrcData::GetDDL() const {
    std::string r = "CREATE PROCEDURE " + GetQuotedName();
    if (InputParams.Count() > 0) r += " " + ParamList(InputParams);
    if (OutputParams.Count() > 0) r += "\nRETURNS " + ParamList(OutputParams);
    return r + "\n" + Source;
}

}  // namespace tarnwick::dbc

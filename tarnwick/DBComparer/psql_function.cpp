/*
 * Assembles the CREATE FUNCTION text up to and including AS, to which GetDDL appends the stored
 * body; with an empty typeText callback the returned type supplies its own TypeText().
 */
#include "tarnwick/DBComparer/psql_function.h"

namespace tarnwick::dbc {

std::string TFncData::Header(const TParamTypeText& typeText) const {
    std::string r = "CREATE FUNCTION " + GetQuotedName();
    if (InputParams.Count() > 0) r += " " + ParameterList(InputParams, typeText);
    r += "\nRETURNS " + (typeText ? typeText(*ReturnValue) : ReturnValue->TypeText());
    if (!ReturnValue->Nullable) r += " NOT NULL";
    if (!ReturnValue->Collation.empty()) r += " COLLATE " + ReturnValue->Collation;
    if (Deterministic) r += "\nDETERMINISTIC";
    return r + "\nAS\n";
}

}  // namespace tarnwick::dbc

#include "tarnwick/DBComparer/udf.h"

#include "tarnwick/DBComparer/objs.h"
#include "tarnwick/DBComparer/reserved_words.h"

namespace tarnwick::dbc {

namespace {
// An argument's or result's type as DECLARE EXTERNAL FUNCTION takes it: a plain BLOB, CHAR for
// one character, and a dialect-1 timestamp as DATE.
std::string ArgumentType(const TFldData& a, int dialect) {
    if (a.DataType == dt::Blob) return "BLOB";
    if (a.DataType == dt::Timestamp && dialect != 3) return "DATE";
    std::string r = a.TypeText();
    if (a.DataType == dt::Char && a.CharLength == 1 && r.starts_with("CHAR(1)")) r.erase(4, 3);
    return r;
}
}  // namespace

void TUdfData::ToRecordedForm() {
    if (ReturnParam > 0 || ReturnValue->DataType != dt::Blob) return;
    auto a = std::make_unique<TFldData>(Objs);
    a->DataType = ReturnValue->DataType;
    a->SystemFieldType = ReturnValue->SystemFieldType;
    a->BlobSubType = ReturnValue->BlobSubType;
    a->Parent = this;
    a->ParentName = Name;
    a->ByDescriptor = false;
    a->Position = static_cast<int>(Arguments.Count());
    Arguments.Add(std::move(a));
    ReturnParam = static_cast<int>(Arguments.Count());
    ReturnValue->ByDescriptor = false;
    ReturnValue->ByValue = false;
    FreeIt = false;
}

std::string TUdfData::GetDDL() const {
    const int dialect = Objs ? Objs->IBServerOptions.SQLDialect : 3;
    std::string r = "DECLARE EXTERNAL FUNCTION " + GetQuotedName();
    for (std::size_t i = 0; i < Arguments.Count(); ++i) {
        const TFldData& a = *Arguments.Items()[i];
        r += (i ? ", " : " ") + ArgumentType(a, dialect);
        if (a.ByDescriptor) r += " BY DESCRIPTOR";
        if (a.NullPointer) r += " NULL";
    }
    r += "\nRETURNS ";
    if (ReturnParam > 0) r += "PARAMETER " + std::to_string(ReturnParam);
    else {
        r += ArgumentType(*ReturnValue, dialect);
        if (ReturnValue->ByValue) r += " BY VALUE";
        else if (ReturnValue->ByDescriptor) r += " BY DESCRIPTOR";
    }
    // A result returned through a parameter (how Firebird keeps RETURNS BLOB) takes no FREE_IT.
    if (FreeIt && ReturnParam == 0) r += " FREE_IT";
    return r + "\nENTRY_POINT " + QuoteLiteral(EntryPoint) + " MODULE_NAME " + QuoteLiteral(ModuleName);
}

}  // namespace tarnwick::dbc

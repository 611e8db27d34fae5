#include "tarnwick/DBComparer/description.h"

#include "tarnwick/DBComparer/field.h"
#include "tarnwick/DBComparer/objs.h"
#include "tarnwick/DBComparer/other_descriptions.h"

namespace tarnwick::dbc {

namespace {

const char* KindWord(std::uint8_t kind, bool comment) {
    switch (kind) {
        case ok::Domain: return "DOMAIN ";
        case ok::Table: return "TABLE ";
        case ok::View: return "VIEW ";
        case ok::Procedure: return "PROCEDURE ";
        case ok::Trigger: return "TRIGGER ";
        case ok::Exception: return "EXCEPTION ";
        case ok::Index: return "INDEX ";
        case ok::Function: return comment ? "EXTERNAL FUNCTION " : "FUNCTION ";
        case ok::Generator: return "GENERATOR ";
        case ok::Role: return "ROLE ";
        default: return nullptr;
    }
}

}  // namespace

std::string GetDescriptionStatement(const TDbObj& obj) {
    if (!obj.Objs || !HasKind(obj.Objs->CompareObjects, coDescription)) return {};
    if (obj.GetDatabaseType() != TDatabaseType::dbInterBase) return OtherDescriptionStatement(obj);
    // The script language has no DESCRIBE INDEX: an index's description is always COMMENT ON.
    const bool comment = obj.Objs->IBServerOptions.IBCompareOptions.UpdateDescriptionMode !=
                             TUpdateDescriptionMode::udDescribe ||
                         obj.ObjectKind == ok::Index;
    const std::string text = QuoteLiteral(obj.Description);
    if (obj.ObjectKind == ok::Database) return comment ? "COMMENT ON DATABASE IS\n" + text : std::string();
    if (const auto* f = dynamic_cast<const TFldData*>(&obj)) {
        if (!f->Parent) return {};
        const bool proc = f->Parent->ObjectKind == ok::Procedure;
        const std::string parent = obj.QuoteName(f->ParentName), name = obj.QuoteName(f->Name);
        if (comment) return std::string(proc ? "COMMENT ON PARAMETER " : "COMMENT ON COLUMN ") + parent + "." + name + " IS\n" + text;
        if (proc) return "DESCRIBE PARAMETER " + name + " PROCEDURE " + parent + "\n" + text;
        return "DESCRIBE FIELD " + name + (f->Parent->ObjectKind == ok::View ? " VIEW " : " TABLE ") + parent + "\n" + text;
    }
    const char* word = KindWord(obj.ObjectKind, comment);
    if (!word) return {};
    if (comment) return std::string("COMMENT ON ") + word + obj.GetQuotedName() + " IS\n" + text;
    return std::string("DESCRIBE ") + word + obj.GetQuotedName() + "\n" + text;
}

}  // namespace tarnwick::dbc

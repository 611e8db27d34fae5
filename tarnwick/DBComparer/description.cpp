#include "tarnwick/DBComparer/description.h"

#include "tarnwick/DBComparer/field.h"
#include "tarnwick/DBComparer/objs.h"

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

// The system table and name column that hold a description.
std::pair<const char*, const char*> DescriptionHome(std::uint8_t kind) {
    switch (kind) {
        case ok::Domain: return {"RDB$FIELDS", "RDB$FIELD_NAME"};
        case ok::Table: case ok::View: return {"RDB$RELATIONS", "RDB$RELATION_NAME"};
        case ok::Procedure: return {"RDB$PROCEDURES", "RDB$PROCEDURE_NAME"};
        case ok::Trigger: return {"RDB$TRIGGERS", "RDB$TRIGGER_NAME"};
        case ok::Exception: return {"RDB$EXCEPTIONS", "RDB$EXCEPTION_NAME"};
        case ok::Index: return {"RDB$INDICES", "RDB$INDEX_NAME"};
        case ok::Function: return {"RDB$FUNCTIONS", "RDB$FUNCTION_NAME"};
        case ok::Generator: return {"RDB$GENERATORS", "RDB$GENERATOR_NAME"};
        case ok::Role: return {"RDB$ROLES", "RDB$ROLE_NAME"};
        default: return {nullptr, nullptr};
    }
}

std::string SysTableDescription(const TDbObj& obj, const std::string& text) {
    if (const auto* f = dynamic_cast<const TFldData*>(&obj)) {
        if (!f->Parent) return {};
        if (f->Parent->ObjectKind == ok::Procedure)
            return "UPDATE RDB$PROCEDURE_PARAMETERS SET RDB$DESCRIPTION = \n" + text + "\nWHERE RDB$PROCEDURE_NAME = " +
                   QuoteLiteral(f->ParentName) + " AND RDB$PARAMETER_NAME = " + QuoteLiteral(f->Name);
        return "UPDATE RDB$RELATION_FIELDS SET RDB$DESCRIPTION = \n" + text + "\nWHERE RDB$RELATION_NAME = " +
               QuoteLiteral(f->ParentName) + " AND RDB$FIELD_NAME = " + QuoteLiteral(f->Name);
    }
    const auto [table, column] = DescriptionHome(obj.ObjectKind);
    if (!table) return "/* " + obj.Description + " */";
    return std::string("UPDATE ") + table + " SET RDB$DESCRIPTION = \n" + text + "\nWHERE " + column + " = " +
           QuoteLiteral(obj.Name);
}

}  // namespace

bool SysTableFormsTarget(const TObjs& target) {
    const int ods = target.IBServerOptions.DatabaseOptions.ODSMajor;
    return target.SourceKind == 1 && ods > 0 && ods < 12;
}

std::string GetDescriptionStatement(const TDbObj& obj) {
    if (!obj.Objs || !HasKind(obj.Objs->CompareObjects, coDescription)) return {};
    if (obj.GetDatabaseType() != TDatabaseType::dbInterBase) return {};
    // System-table mode writes the system tables of a connected target below ODS 12 only; a
    // Firebird 3 or script target takes COMMENT ON.
    if (obj.Objs->IBServerOptions.IBCompareOptions.UpdateDescriptionMode == TUpdateDescriptionMode::udSysTables) {
        const TObjs* target = obj.Objs->Side == 2 ? obj.Objs : obj.Objs->OtherObjs;
        if (target && SysTableFormsTarget(*target)) return SysTableDescription(obj, QuoteLiteral(obj.Description));
    }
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

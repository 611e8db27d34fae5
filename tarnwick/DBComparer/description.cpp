/*
 * Builds the statement that sets an object's description, in one of three forms: COMMENT ON, the
 * script language's DESCRIBE, or an UPDATE of a system table. The compare options choose the form,
 * but the object's kind and the target server can overrule them. Fields and parameters are handled
 * apart from other objects because they are addressed through their parent. An empty result means
 * there is no statement to run.
 */
#include "tarnwick/DBComparer/description.h"

#include "tarnwick/DBComparer/field.h"
#include "tarnwick/DBComparer/objs.h"
#include "tarnwick/DBComparer/other_descriptions.h"
#include "tarnwick/DBComparer/target_server.h"

namespace tarnwick::dbc {

namespace {

// The words end in a blank because the quoted name is appended directly. A null result tells the
// caller that the kind has no COMMENT ON form here.
const char* KindWord(std::uint8_t kind) {
    switch (kind) {
        case ok::Domain: return "DOMAIN ";
        case ok::Table: return "TABLE ";
        case ok::View: return "VIEW ";
        case ok::Procedure: return "PROCEDURE ";
        case ok::Trigger: return "TRIGGER ";
        case ok::Exception: return "EXCEPTION ";
        case ok::Index: return "INDEX ";
        case ok::Function: return "EXTERNAL FUNCTION ";
        case ok::PsqlFunction: return "FUNCTION ";
        case ok::Package: return "PACKAGE ";
        case ok::Generator: return "GENERATOR ";
        case ok::Role: return "ROLE ";
        case ok::Collation: return "COLLATION ";
        default: return nullptr;
    }
}

// The script language's own statement (no DESCRIBE INDEX: an index takes COMMENT ON).
const char* DescribeHead(std::uint8_t kind) {
    // Kinds missing here are mostly ones that GetDescriptionStatement sends to COMMENT ON before
    // it would ask for a head.
    switch (kind) {
        case ok::Domain: return "DESCRIBE DOMAIN ";
        case ok::Table: return "DESCRIBE TABLE ";
        case ok::View: return "DESCRIBE VIEW ";
        case ok::Procedure: return "DESCRIBE PROCEDURE ";
        case ok::Trigger: return "DESCRIBE TRIGGER ";
        case ok::Exception: return "DESCRIBE EXCEPTION ";
        case ok::Function: return "DESCRIBE FUNCTION ";
        case ok::Generator: return "DESCRIBE GENERATOR ";
        case ok::Role: return "DESCRIBE ROLE ";
        default: return nullptr;
    }
}

// The UPDATE that writes a description into its system table, and its WHERE.
std::pair<const char*, const char*> DescriptionHome(std::uint8_t kind) {
    // Tables and views share RDB$RELATIONS, and both kinds of function share RDB$FUNCTIONS. The
    // caller must test the first pointer before using either.
    switch (kind) {
        case ok::Domain: return {"UPDATE RDB$FIELDS SET RDB$DESCRIPTION = ", "WHERE RDB$FIELD_NAME = "};
        case ok::Table: case ok::View: return {"UPDATE RDB$RELATIONS SET RDB$DESCRIPTION = ", "WHERE RDB$RELATION_NAME = "};
        case ok::Procedure: return {"UPDATE RDB$PROCEDURES SET RDB$DESCRIPTION = ", "WHERE RDB$PROCEDURE_NAME = "};
        case ok::Trigger: return {"UPDATE RDB$TRIGGERS SET RDB$DESCRIPTION = ", "WHERE RDB$TRIGGER_NAME = "};
        case ok::Exception: return {"UPDATE RDB$EXCEPTIONS SET RDB$DESCRIPTION = ", "WHERE RDB$EXCEPTION_NAME = "};
        case ok::Index: return {"UPDATE RDB$INDICES SET RDB$DESCRIPTION = ", "WHERE RDB$INDEX_NAME = "};
        case ok::Function: case ok::PsqlFunction:
            return {"UPDATE RDB$FUNCTIONS SET RDB$DESCRIPTION = ", "WHERE RDB$FUNCTION_NAME = "};
        case ok::Package: return {"UPDATE RDB$PACKAGES SET RDB$DESCRIPTION = ", "WHERE RDB$PACKAGE_NAME = "};
        case ok::Generator: return {"UPDATE RDB$GENERATORS SET RDB$DESCRIPTION = ", "WHERE RDB$GENERATOR_NAME = "};
        case ok::Role: return {"UPDATE RDB$ROLES SET RDB$DESCRIPTION = ", "WHERE RDB$ROLE_NAME = "};
        default: return {nullptr, nullptr};
    }
}

// The text must come already quoted, as it is placed in the UPDATE unchanged. Names are quoted as
// literals, not as identifiers, because they are compared with values stored in the system tables.
std::string SysTableDescription(const TDbObj& obj, const std::string& text) {
    if (obj.ObjectKind == ok::Database) return "UPDATE RDB$DATABASE SET RDB$DESCRIPTION = \n" + text;
    // Fields are taken before DescriptionHome is asked, since a field's own name does not identify
    // its row: the parent's name is needed too, and the parent's kind decides the table.
    if (const auto* f = dynamic_cast<const TFldData*>(&obj)) {
        if (!f->Parent) return {};
        if (f->Parent->ObjectKind == ok::PsqlFunction)
            return "UPDATE RDB$FUNCTION_ARGUMENTS SET RDB$DESCRIPTION = \n" + text + "\nWHERE RDB$FUNCTION_NAME = " +
                   QuoteLiteral(f->ParentName) + " AND RDB$ARGUMENT_NAME = " + QuoteLiteral(f->Name);
        if (f->Parent->ObjectKind == ok::Procedure)
            return "UPDATE RDB$PROCEDURE_PARAMETERS SET RDB$DESCRIPTION = \n" + text + "\nWHERE RDB$PROCEDURE_NAME = " +
                   QuoteLiteral(f->ParentName) + " AND RDB$PARAMETER_NAME = " + QuoteLiteral(f->Name);
        // Reached for parents that are neither procedures nor PSQL functions, so columns of tables
        // and views are found by relation and field name.
        return "UPDATE RDB$RELATION_FIELDS SET RDB$DESCRIPTION = \n" + text + "\nWHERE RDB$RELATION_NAME = " +
               QuoteLiteral(f->ParentName) + " AND RDB$FIELD_NAME = " + QuoteLiteral(f->Name);
    }
    const auto [update, where] = DescriptionHome(obj.ObjectKind);
    if (!update) return "/* " + obj.Description + " */";
    // For a role R1 this gives the UPDATE of RDB$ROLES, the text on a line of its own, then WHERE
    // RDB$ROLE_NAME = 'R1'.
    return std::string(update) + "\n" + text + "\n" + where + QuoteLiteral(obj.Name);
}

}  // namespace

bool SysTableFormsTarget(const TObjs& target) { return OldServer(TargetServer(target)); }

// Returns nothing when the object belongs to no set or descriptions are not being compared. Other
// database types are handed over before any of the server-specific forms is considered.
std::string GetDescriptionStatement(const TDbObj& obj) {
    if (!obj.Objs || !HasKind(obj.Objs->CompareObjects, coDescription)) return {};
    if (obj.GetDatabaseType() != TDatabaseType::dbInterBase) return OtherDescriptionStatement(obj);
    // System-table mode writes the system tables of a server below Firebird 3 only; a Firebird 3
    // target takes COMMENT ON.
    if (obj.Objs->IBServerOptions.IBCompareOptions.UpdateDescriptionMode == TUpdateDescriptionMode::udSysTables) {
        // The statement runs on side 2, so its server version counts, even when the object comes
        // from side 1. With no other side known, or a newer target, control falls through to
        // COMMENT ON, because the mode is still not udDescribe.
        const TObjs* target = obj.Objs->Side == 2 ? obj.Objs : obj.Objs->OtherObjs;
        if (target && SysTableFormsTarget(*target)) return SysTableDescription(obj, QuoteLiteral(obj.Description));
    }
    // The script language has no DESCRIBE INDEX, nor one for PSQL functions, packages, collations
    // or the database: their descriptions are always COMMENT ON.
    const bool comment = obj.Objs->IBServerOptions.IBCompareOptions.UpdateDescriptionMode !=
                             TUpdateDescriptionMode::udDescribe ||
                         obj.ObjectKind == ok::Index || obj.ObjectKind == ok::PsqlFunction ||
                         obj.ObjectKind == ok::Package || obj.ObjectKind == ok::Collation ||
                         obj.ObjectKind == ok::Database;
    const std::string text = QuoteLiteral(obj.Description);
    // The database is dealt with first, as its statement takes no name.
    if (obj.ObjectKind == ok::Database) return "COMMENT ON DATABASE IS\n" + text;
    if (const auto* f = dynamic_cast<const TFldData*>(&obj)) {
        // Without its parent a column or parameter cannot be addressed, so no statement is made.
        if (!f->Parent) return {};
        const bool proc = f->Parent->ObjectKind == ok::Procedure;
        const std::string parent = obj.QuoteName(f->ParentName), name = obj.QuoteName(f->Name);
        // The script language has no DESCRIBE for a function's parameter.
        if (f->Parent->ObjectKind == ok::PsqlFunction)
            return "COMMENT ON FUNCTION PARAMETER " + parent + "." + name + " IS\n" + text;
        // A procedure's parameter and a column differ only in the keyword: column F of table T
        // gives COMMENT ON COLUMN T.F, with each part quoted by QuoteName as needed.
        if (comment) return std::string(proc ? "COMMENT ON PARAMETER " : "COMMENT ON COLUMN ") + parent + "." + name + " IS\n" + text;
        // DESCRIBE puts the field or parameter name before its parent, the reverse of COMMENT ON's
        // parent.name.
        if (proc) return "DESCRIBE PARAMETER " + name + " PROCEDURE " + parent + "\n" + text;
        return "DESCRIBE FIELD " + name + (f->Parent->ObjectKind == ok::View ? " VIEW " : " TABLE ") + parent + "\n" + text;
    }
    if (!comment) {
        const char* head = DescribeHead(obj.ObjectKind);
        // The null test comes first because appending to a null head would be undefined; a kind
        // without a head gives an empty string.
        return head ? head + obj.GetQuotedName() + "\n" + text : std::string();
    }
    const char* word = KindWord(obj.ObjectKind);
    return word ? std::string("COMMENT ON ") + word + obj.GetQuotedName() + " IS\n" + text : std::string();
}

}  // namespace tarnwick::dbc

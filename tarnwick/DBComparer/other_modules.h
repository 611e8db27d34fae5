#pragma once
// Views, triggers, procedures, domains and roles in the other server kinds'
// forms. The attributes the Firebird model lacks come in small option
// structures.
#include <string>
#include <vector>

#include "tarnwick/DBComparer/domain.h"
#include "tarnwick/DBComparer/procedure.h"
#include "tarnwick/DBComparer/role.h"
#include "tarnwick/DBComparer/trigger.h"
#include "tarnwick/DBComparer/view.h"

namespace tarnwick::dbc {

struct TOtherViewOptions {
    std::string OfType, ObjectIdText;          // Oracle object views
    std::vector<std::string> IdentifierAttributes;
    bool Encryption = false, SchemaBinding = false, ViewMetadata = false;  // MS SQL
    std::string FullText;                      // MS SQL: the stored text of a view without body
    std::string Algorithm, Security;           // MySQL
    bool operator==(const TOtherViewOptions&) const = default;
};
std::string OtherViewCreateText(const TViwData& view, const TOtherViewOptions& options = {});
// DB2: "SET CURRENT SCHEMA = schema" when the view's schema is not the current one, which it then
// becomes; empty elsewhere and when the schema stays.
std::string ViewSchemaSwitchText(const TViwData& view, std::string& currentSchema);

struct TOtherTriggerOptions {
    int Timing = 1;                            // 1 BEFORE, 2 AFTER, 4 FOR, 5 INSTEAD OF
    bool Insert = false, Update = false, Delete = false;
    std::vector<std::string> UpdateColumns;    // UPDATE OF
    std::string TableSchema, TableOwner;
    bool WithAppend = false, NotForReplication = false;  // MS SQL, ASE
    std::string DdlScope;                      // MS SQL DDL trigger: "DATABASE", "ALL SERVER"
    std::vector<std::string> DdlEvents;
    std::string NewAs, OldAs, ParentAs, RemoteAs, NewTableAs, OldTableAs;
    bool ForEachRow = true;
    std::string When;
    bool AsaSyntax = false;                    // ASA: the Transact-SQL form
    std::string Db2Mode = "DB2SQL";
    bool operator==(const TOtherTriggerOptions&) const = default;
};
// The trigger's header followed by its body (Source).
std::string OtherTriggerCreateText(const TTrgData& trigger, const TOtherTriggerOptions& options);
// The body a trigger takes while what it uses is rebuilt: it declares a variable and sets it.
std::string TriggerEmptyBody(TDatabaseType kind);
// The creation text with that body in place of the trigger's own (the trigger keeps its body).
std::string TriggerCreateTextWithEmptyBody(const TTrgData& trigger, const TOtherTriggerOptions& options);
// The ALTER that gives a trigger that body: MS SQL alters the whole trigger, the others its body.
std::string TriggerAlterTextWithEmptyBody(const TTrgData& trigger, const TOtherTriggerOptions& options);

// MS SQL, ASE: a routine written in a language outside SQL (Java); Language set makes it one.
struct TOtherExternalRoutine {
    std::string Language, ParameterStyle, ExternalName;
    bool ModifiesSqlData = false, ReturnsNullOnNullInput = false, Deterministic = false, Exportable = false;
    int DynamicResultSets = 0;
    bool operator==(const TOtherExternalRoutine&) const = default;
};

// Whether the routine is a FUNCTION is TPrcData::IsFunction. A parameter's mode is
// TFldData::GetParamMode; an unset one is IN for an input and OUT for an output.
struct TOtherProcedureOptions {
    std::string ReturnType;                    // a function's result (ASA, MS SQL, ASE, PostgreSQL)
    bool ReturnsSet = false;                   // PostgreSQL SETOF
    std::string Language = "plpgsql", Volatility;  // PostgreSQL
    bool Strict = false;
    bool TableResult = false;                  // MS SQL, ASE: RETURNS TABLE
    TOtherExternalRoutine External;            // MS SQL, ASE
    bool operator==(const TOtherProcedureOptions&) const = default;
};
// The options a procedure carries, the defaults when it carries none.
const TOtherProcedureOptions& ProcedureOptions(const TPrcData& proc);
// An MS SQL (or ASE) function that returns a table: RETURNS TABLE, or a first output of type TABLE.
bool IsTableFunction(const TPrcData& proc);
// The no-op body a procedure takes while what it uses is rebuilt.
std::string OtherEmptyBody(const TPrcData& proc, const TOtherProcedureOptions& options = {});
// CREATE text of the procedure on its kind (empty on MySQL and DB2).
std::string OtherProcedureCreateText(const TPrcData& proc, const TOtherProcedureOptions& options = {});
// ALTER text of the procedure: its CREATE text with ALTER (Oracle's CREATE OR REPLACE as it stands,
// PostgreSQL's CREATE OR REPLACE FUNCTION; empty on MySQL and DB2).
std::string OtherProcedureAlterText(const TPrcData& proc, const TOtherProcedureOptions& options = {});
// DROP PROCEDURE or DROP FUNCTION by the procedure's function flag.
std::string OtherProcedureDropText(const TPrcData& proc);
// Whether a target routine has to be dropped and the master's created in its place: one of the two
// is a FUNCTION and the other a PROCEDURE (no ALTER turns one into the other). Never on Firebird.
bool OtherProcedureKindChanged(const TPrcData& master, const TPrcData& target);
// Whether the options the two carry differ (none set: the defaults): the header is another one.
bool OtherProcedureOptionsChanged(const TPrcData& master, const TPrcData& target);
bool OtherViewOptionsChanged(const TViwData& master, const TViwData& target);

struct TOtherDomainOptions {
    bool DerivedType = false;                  // MS SQL: CREATE TYPE ... FROM
    bool BaseType = false;                     // PostgreSQL base type (its text is PGTypeCreateText)
    bool HasServerVersion = true;              // MS SQL, ASE: sp_droptype without one
};
std::string OtherDomainCreateText(const TDmnData& domain, const TOtherDomainOptions& options = {});
std::string OtherDomainDropText(const TDmnData& domain, const TOtherDomainOptions& options = {});

}  // namespace tarnwick::dbc

#pragma once
// The container of one database as the comparer sees it (one sorted list
// per object kind, the option objects, the messages of what was not
// compared) and the structure that owns it.
#include <string>
#include <vector>

#include <map>

#include "tarnwick/DBComparer/collation.h"
#include "tarnwick/DBComparer/constraint.h"
#include "tarnwick/DBComparer/domain.h"
#include "tarnwick/DBComparer/exception.h"
#include "tarnwick/DBComparer/generator.h"
#include "tarnwick/DBComparer/grant.h"
#include "tarnwick/DBComparer/index.h"
#include "tarnwick/DBComparer/msg_manager.h"
#include "tarnwick/DBComparer/obj_list.h"
#include "tarnwick/DBComparer/options.h"
#include "tarnwick/DBComparer/other_kinds.h"
#include "tarnwick/DBComparer/package.h"
#include "tarnwick/DBComparer/procedure.h"
#include "tarnwick/DBComparer/psql_function.h"
#include "tarnwick/DBComparer/role.h"
#include "tarnwick/DBComparer/table.h"
#include "tarnwick/DBComparer/trigger.h"
#include "tarnwick/DBComparer/udf.h"
#include "tarnwick/DBComparer/view.h"

namespace tarnwick::dbc {

class TObjs {
public:
    TObjs() = default;
    ~TObjs() { Clear(); }
    TObjs(const TObjs&) = delete;
    TObjs& operator=(const TObjs&) = delete;

    TObjs* OtherObjs = nullptr;
    std::string StatementSeparator = ";";
    TCmpObjSetType CompareObjects = kAllCmpObjTypes;
    TConnectionOptions ConnectionOptions;
    TIBServerOptions IBServerOptions;
    TScriptOptions ScriptOptions;
    TDatabaseType DatabaseType = TDatabaseType::dbInterBase;
    std::uint8_t Side = 0;        // 1 master, 2 target
    std::uint8_t SourceKind = 0;  // 1 read from a database, 2 from scripts
    // Scripts that state no database (no CREATE DATABASE, nor isql-fb's commented one): the
    // database's character set is not known, only SET NAMES (how the bytes read) stands in for it.
    bool DBCharSetUnknown = false;
    // Set while a script's creating texts are made: defaults and checks then read as the master
    // stores them, not in the form the comparison uses.
    bool AsWritten = false;
    std::string DatabaseDescription;  // COMMENT ON DATABASE
    std::string DatabaseOwner;        // of a database read: its grants name no grantor (DefaultGrantor)

    TObjList<TDmnData> Domains;
    TObjList<TUdfData> Functions;
    TObjList<TTrgData> Triggers;
    TObjList<TPrcData> Procedures;
    TObjList<TTblData> Tables;
    TObjList<TExcData> Exceptions;
    TObjList<TGnrData> Generators;
    TObjList<TIdxData> Indices;
    TObjList<TViwData> Views;
    TObjList<TRolData> Roles;
    TObjList<TGntData> Grants;
    TObjList<TCtrData> Constraints;
    // User collations and the changed default collations of character sets (collation.h).
    TObjList<TCllData> Collations;
    // Firebird 3 PSQL functions and packages (external functions are Functions).
    TObjList<TFncData> PsqlFunctions;
    TObjList<TFbPkgData> Packages;
    std::map<std::string, std::string> CharsetDefaultCollations;

    // Objects of kinds the model lacks (grants on other kinds, functions of
    // an external engine ...): one warning each, "not compared".
    TMsgManager NotCompared;
    // Options and objects of the other server kinds.
    TOtherKinds Other;

    // The whole-database script (database_script.cpp): BuildDatabaseScript writes it here.
    std::vector<std::string> ScriptLines;
    // MS SQL: the SET QUOTED_IDENTIFIER and SET ANSI_NULLS states the script last wrote.
    bool ScriptQuotedIdentifier = false, ScriptAnsiNulls = false;
    // DB2: the schema the comparison script last made current (SET CURRENT SCHEMA).
    std::string CurrentSchema;
    void BuildDatabaseScript();
    // Appends the whole-database script to lines (ScriptLines is left empty).
    void GetDatabaseScript(std::vector<std::string>& lines);
    void BuildScript() { BuildDatabaseScript(); }
    void AssignScript(std::vector<std::string>& lines) { GetDatabaseScript(lines); }
    // The creation texts of views, procedures and triggers as read, kept as their first and last texts.
    void SaveInitialDDL();
    void CacheCreationTexts() { SaveInitialDDL(); }

    void Clear();
    // Calls fn for every object and every field, parameter and argument.
    template <class Fn>
    void ForEachObject(Fn fn) const;

    TDmnData* FindDomain(const std::string& n) const { return Domains.Find(n); }
    TTblData* FindTable(const std::string& n) const { return Tables.Find(n); }
    TViwData* FindView(const std::string& n) const { return Views.Find(n); }
    TPrcData* FindProcedure(const std::string& n) const { return Procedures.Find(n); }
    TTrgData* FindTrigger(const std::string& n) const { return Triggers.Find(n); }
    TGnrData* FindGenerator(const std::string& n) const { return Generators.Find(n); }
    TExcData* FindException(const std::string& n) const { return Exceptions.Find(n); }
    TIdxData* FindIndex(const std::string& n) const { return Indices.Find(n); }
    TUdfData* FindExternalFunction(const std::string& n) const { return Functions.Find(n); }
    TCllData* FindCollation(const std::string& n) const { return Collations.Find(n); }
    TFncData* FindPsqlFunction(const std::string& n) const { return PsqlFunctions.Find(n); }
    TFbPkgData* FindPackage(const std::string& n) const { return Packages.Find(n); }
    TFldData* FindTableField(const std::string& table, const std::string& field) const;
    TFldData* FindViewField(const std::string& view, const std::string& field) const;
    TFldData* FindProcedureParameter(const std::string& proc, const std::string& param) const;
    // The first role (kind 0), login (1) or user (2) of exactly that name (letter case counts).
    TRolData* FindRole(const std::string& n) const { return FindRoleKind(n, 0); }
    TRolData* FindLogin(const std::string& n) const { return FindRoleKind(n, 1); }
    TRolData* FindUser(const std::string& n) const { return FindRoleKind(n, 2); }
    // The table or view of that name.
    TDbObj* FindRelation(const std::string& n) const;

    // Merges the grant into an equal one (same object, grantee and option) or
    // files it; returns the grant that holds the privileges.
    TGntData* AddGrant(std::unique_ptr<TGntData> grant);

    // The engine's own objects (names starting "UVA$": the version history) and what belongs to
    // them are taken out, so neither side of a comparison holds them.
    void RemoveUVAObjects();

    // Names are quoted as the comparison's target needs them (its dialect and server), so both sides
    // write one name alike; outside a comparison as this side's own.
    const TIBServerOptions& NameOptions() const {
        return Side == 1 && OtherObjs && OtherObjs->Side == 2 ? OtherObjs->IBServerOptions : IBServerOptions;
    }
    // Set while a key is made of a text: names then stand bare, as dialect 1 writes them.
    bool BareNames = false;
    TObjs* GetTargetObjs() { return Side == 2 ? this : OtherObjs && OtherObjs->Side == 2 ? OtherObjs : nullptr; }
    int GetTargetODSMajor() const;

private:
    TRolData* FindRoleKind(const std::string& n, std::uint8_t kind) const;
};

template <class Fn>
void TObjs::ForEachObject(Fn fn) const {
    auto fields = [&](const TFieldList& l) {
        for (const auto& f : l.Items()) fn(f.get());
    };
    for (const auto& [k, o] : Domains) { fn(o.get()); fn(o->Field.get()); }
    for (const auto& [k, o] : Functions) { fn(o.get()); fields(o->Arguments); fn(o->ReturnValue.get()); }
    for (const auto& [k, o] : Tables) { fn(o.get()); fields(o->Fields); }
    for (const auto& [k, o] : Views) { fn(o.get()); fields(o->Fields); }
    for (const auto& [k, o] : Procedures) { fn(o.get()); fields(o->InputParams); fields(o->OutputParams); }
    for (const auto& [k, o] : Triggers) fn(o.get());
    for (const auto& [k, o] : Exceptions) fn(o.get());
    for (const auto& [k, o] : Generators) fn(o.get());
    for (const auto& [k, o] : Indices) fn(o.get());
    for (const auto& [k, o] : Roles) fn(o.get());
    for (const auto& [k, o] : Grants) fn(o.get());
    for (const auto& [k, o] : Constraints) fn(o.get());
    for (const auto& [k, o] : Collations) fn(o.get());
    for (const auto& [k, o] : PsqlFunctions) { fn(o.get()); fields(o->InputParams); fn(o->ReturnValue.get()); }
    for (const auto& [k, o] : Packages) fn(o.get());
}

// One database read for a comparison.
class TDBStructure {
public:
    TObjs Objs;
    void Clear() { Objs.Clear(); }
};

}  // namespace tarnwick::dbc

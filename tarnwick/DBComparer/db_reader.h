#pragma once
// Fills a structure from the system tables of a Firebird database, through
// the comparer's own attachment: probe, sixteen steps, then the bodies and
// links. Objects of Firebird 3 kinds the model lacks (grants on or to other
// kinds) become "not compared" warnings; identity generators belong to
// their column, packaged routines to their package.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tarnwick/DBComparer/connection.h"
#include "tarnwick/DBComparer/objs.h"
#include "tarnwick/DBComparer/stored_clause.h"

namespace fbapi {
class Statement;
}

namespace tarnwick::dbc {

class TIBDBExtract {
public:
    TDBCConnection* DBCConnection = nullptr;
    TDBStructure* DBStructure = nullptr;
    TCmpObjSetType CompareObjects = kAllCmpObjTypes;
    bool ShowFullLog = true;
    TMsgManager Messages;
    std::function<void(const std::string&)> OnLogNextLine;
    std::function<void(const std::string&)> OnErrorMessage;
    std::function<void(int value, int max)> OnProgressUpdate;

    // True when every step ran; false with the error in Messages.
    bool ExtractDatabase();

private:
    struct Capabilities {
        bool HasFieldPrecision = false, HasRelationType = false, HasGeneratorDescription = false,
             HasRoleDescription = false, HasRoleSystemFlag = false, HasRoles = false, HasUpdateRule = false,
             HasDeleteRule = false, HasParameterMechanism = false, HasParameterDefault = false,
             HasParameterCollation = false, HasArgumentPrecision = false, HasIdentity = false,
             HasPackages = false, HasLegacyFlag = false, HasTypeOfColumn = false,
             HasGeneratorInitialValue = false, HasGeneratorIncrement = false;
    };

    void Log(const std::string& text) const {
        if (OnLogNextLine) OnLogNextLine(text);
    }
    void ObjectRead(const std::string& name) const {
        if (ShowFullLog) Log("---" + name);
    }
    void DoErrorMessage(const std::string& text);
    void NotCompared(const std::string& text);
    void RunSteps();
    void ReadServerCapabilities();
    void LoadDimensions();
    // The type of a row's RDB$FIELDS columns (aliases F_...) into def.
    void ReadFieldType(const fbapi::Statement& st, TFldData& def) const;
    // A parameter's type, default, NOT NULL and description (aliases SRC, MECH, OFREL, OFCOL, DEF,
    // NOTNULL, DESCR and F_...).
    void ReadParameter(const fbapi::Statement& st, TFldData& f) const;
    std::string DefaultCharSet() const;

    void ExtractCollations();  // db_reader_collations.cpp
    void ExtractFunctions();
    void ExtractDomains();
    void ExtractTables();
    void ExtractColumns();
    void ExtractViews();
    void ExtractGenerators();
    void ExtractProcedures();
    void ExtractTriggers();
    void ExtractPsqlFunctions();  // db_reader_routines.cpp
    void ExtractPackages();
    void ExtractIndices();
    void ExtractExceptions();
    void ExtractKeyConstraints(const char* type);
    void ExtractForeignKeys();
    void ExtractChecks();
    void ExtractRoles();
    void ExtractGrants();
    void ParseBodies();
    // What the server records in RDB$DEPENDENCIES (indices in PLANs, tables of MERGE, columns in
    // subqueries) links views, procedures, triggers and computed columns where the body reading missed it.
    void LinkServerDependencies();
    std::vector<std::string> IndexColumns(const std::string& index);

    TObjs& Objs() { return DBStructure->Objs; }
    TDBCConnection& Conn() { return *DBCConnection; }

    Capabilities caps_;
    std::map<std::string, std::vector<std::pair<int, int>>> dimensions_;
    std::unique_ptr<fbapi::Statement> segments_;
};

}  // namespace tarnwick::dbc

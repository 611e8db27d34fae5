#pragma once
// The statements of the other server kinds (MS SQL, MySQL, Oracle,
// PostgreSQL, Sybase ASA and ASE, DB2): script header, tables, indices,
// constraints, sequences and the kinds only those servers have (bound
// defaults and rules, packages). Firebird's texts stay with the objects.
#include <string>
#include <vector>

#include "tarnwick/DBComparer/constraint.h"
#include "tarnwick/DBComparer/generator.h"
#include "tarnwick/DBComparer/index.h"
#include "tarnwick/DBComparer/sql_exec.h"
#include "tarnwick/DBComparer/table.h"

namespace tarnwick::dbc {

class TObjs;

// What the other kinds' script header reads of a database.
struct TOtherServerOptions {
    std::string MySQLCharSet, MySQLNames;                  // SET CHARACTER SET / SET NAMES
    std::string MSSQLCharSet, MSSQLCollation;              // shown as comments
    std::string MSSQLServerVersion;                         // none: no extended properties
    int MSSQLCompatLevel = 0;
    bool MSSQLRecursiveTriggers = false;
    std::string ASEServerText, ASESize, ASEOwner, ASECreated, ASEOptions;
    unsigned ASEOptionBits = 0;                             // 15 sp_dboption switches
    bool CompareDBOptions = false;
    std::string HostName;                                   // Oracle: the server's host
    TOtherVersions Versions;                                // versions and compare options
};

// The sp_dboption name of bit i (0..14) of a Sybase ASE database.
const char* ASEOptionName(int bit);

// The head of a comparison script for a target of that kind (the Firebird
// head is the comparer's own). master gives what the target must become.
void WriteOtherScriptHeader(TIBSQLExec& exec, TDatabaseType kind, const TConnectionOptions& target,
                            const TOtherServerOptions& targetOptions, const TOtherServerOptions& masterOptions);

// CREATE TABLE of the table's kind: the TABLE clause, MySQL's own form with
// its keys (those written are marked existing).
std::string OtherTableCreateText(const TTblData& table);

// Index attributes only the other kinds have.
struct TOtherIndexOptions {
    bool Clustered = false, PrimaryXml = false, Xml = false;  // MS SQL
    std::vector<std::string> Include;                        // MS SQL INCLUDE columns
    std::string OptionText, FileGroup;                       // MS SQL
    std::string OracleIndexType, OracleParameters, OracleTablespace;
    bool OracleCompress = false, OracleNoCompress = false, OracleNoLogging = false;
    bool FullText = false, Spatial = false;                  // MySQL
    std::vector<int> PrefixLengths;                          // MySQL: per column, 0 for none
    bool AllowReverseScans = false;                          // DB2
};
std::string OtherIndexCreateText(const TIdxData& index, const TOtherIndexOptions& options = {});
std::string OtherIndexDropText(const TIdxData& index);

// Constraint attributes only the other kinds have.
struct TOtherConstraintOptions {
    bool Clustered = false, NotForReplication = false, Deferrable = false, CheckOnCommit = false;
    std::string RoleName, RefOwner;  // Sybase ASA
};
std::string OtherConstraintText(const TCtrData& c, const TOtherConstraintOptions& options = {});
std::string OtherConstraintCreateText(const TCtrData& c, const TOtherConstraintOptions& options = {});
std::string OtherConstraintDropText(const TCtrData& c, const TOtherConstraintOptions& options = {});

// Oracle sequences.
struct TOracleSequence {
    std::string MinValue, MaxValue, Increment, Cache = "20";
    bool NoCache = false, Order = false, Cycle = false;
    bool NoMinValue = true, NoMaxValue = true;
    // Oracle's own maximum stands for none; a cache of 0 for none.
    void SetMaxValue(const std::string& value);
    void SetCache(const std::string& value);
    void SetNoCache(bool value);
};
std::string OracleSequenceCreateText(const TGnrData& g, const TOracleSequence& s);
std::string OracleSequenceDropText(const TGnrData& g);
// One ALTER SEQUENCE per difference.
void AlterSequence(TIBSQLExec& exec, const TGnrData& g, const TOracleSequence& master, const TOracleSequence& target);

// ALTER TABLE ... ADD and ... DROP of a column on the other kinds.
std::string OtherFieldAddText(const TFldData& f);
std::string OtherFieldDropText(const TFldData& f);

// Drop texts of views, procedures and triggers on the other kinds.
std::string OtherViewDropText(const TDbObj& view);
std::string OtherProcedureDropText(const TDbObj& proc, bool function);
std::string OtherTriggerDropText(const TDbObj& trigger, const std::string& tableName, const std::string& tableSchema);

// MS SQL bound defaults and rules, Oracle packages.
class TDefData : public TDbObj {
public:
    explicit TDefData(TObjs* objs, bool rule = false) : TDbObj(objs, rule ? ok::Rule : ok::Default) {}
    std::string Value;       // the default value or the rule's condition
    std::string FullSource;  // the whole MS SQL source
    bool IsRule() const { return ObjectKind == ok::Rule; }
    std::string GetDDL() const override;
    std::string DropText() const;
};

class TPkgData : public TDbObj {
public:
    explicit TPkgData(TObjs* objs) : TDbObj(objs, ok::Package) {}
    std::string Declaration, Body;
    std::string GetDDL() const override;
    std::string DropText() const { return "DROP PACKAGE " + GetQuotedName(); }
};

// The create / alter / drop phases of defaults, rules and packages, matched by name.
using TDefList = std::vector<TDefData*>;
void CreateDefaults(TIBSQLExec& exec, const TDefList& master, const TDefList& target);
void AlterDefaults(TIBSQLExec& exec, const TDefList& master, const TDefList& target);
void DropDefaults(TIBSQLExec& exec, const TDefList& master, const TDefList& target);
void CreatePackages(TIBSQLExec& exec, const std::vector<TPkgData*>& master, const std::vector<TPkgData*>& target);
void DropPackages(TIBSQLExec& exec, const std::vector<TPkgData*>& master, const std::vector<TPkgData*>& target);

// "/* text */", "% text" on Sybase ASA.
std::string MakeComment(const TDbObj& obj, const std::string& text);

}  // namespace tarnwick::dbc

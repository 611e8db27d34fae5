#pragma once
// TpFIBExtract: the system tables of one connected Firebird database turned into a SQL script
// that recreates the selected objects (and optionally the rows of selected tables) when the
// script engine or isql-fb runs it from top to bottom.
//
// A caller creates one extractor, sets its options and selections, runs ExtractToFile or
// ExtractToStrings once and drops it. The statements of each object kind are built in their own
// file (extract_*.cpp); the output layer (files, numbered files, per-object files, string list)
// is extract_output.cpp; the fixed run order is extract_run.cpp.
#include "tarnwick/engine/connection_charset.h"
#include "tarnwick/engine/keyword_list.h"
#include "tarnwick/extract/blob_side_file.h"
#include "tarnwick/extract/value_text.h"

#include "aside/aside_file.h"
#include "fbapi/database.h"
#include "fbapi/statement.h"
#include "fbapi/transaction.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class TStream64;

enum TExtractOption : int {
    eopExtractDescriptions = 0,
    eopExtractIndices,
    eopExtractReferences,
    eopExtractChecks,
    eopExtractUniques,
    eopExtractData,
    eopIncludeComments,
    eopSetGenerators,
    eopNormalizeProcs,
    eopCreateDatabase,
    eopConnectDatabase,
    eopIncludePassword,
    eopSingleObject,
    eopBodyOnly,
    eopExtractPrivileges,
    eopCheckPrivilegesObjects,
    eopDontCheckPrivilegeUser,
    eopCreateComputedFieldsSeparately,
    eopAlwaysIncludeCharacterSet,
    eopUseDomainDefault,
    eopUseReinsert,
    eopDescAsUpdate,
    eopTrimTrailings,
    eopUseComment,
    eopSupressTopHeader,
    eopCreateProcsOnly,
    eopExtractObjectPrivilegesAnyway,
    eopDontUseSetTerm,
    eopUseSequenceSyntax,
    eopExtractPrimaryKeys,
    eopRecreateScript,
    eopAlterViewEnabled,
};

using TExtractOptions = std::uint32_t;
constexpr TExtractOptions kDefaultExtractOptions = 0x2008007Fu;
constexpr TExtractOptions Bit(TExtractOption o) { return 1u << o; }

// Object kinds passed to the events.
enum ExtractKind : int {
    ekDomain = 0, ekTable, ekView, ekProcedure, ekTrigger, ekGenerator, ekException, ekUDF, ekRole,
    ekData, ekPrimaryKey, ekForeignKey, ekCheck, ekIndex, ekUnique, ekFieldDescription,
    ekParameterDescription, ekViewFieldDescription, ekPrivilege, ekFileError,
    // Steps of Firebird 3's own kinds, fired to OnBeforeExtractObjects and OnAfterExtractObjects
    // only: PSQL functions, packages and DDL triggers are selected (and their objects reported)
    // as external functions, procedures and triggers.
    ekFunction, ekPackage, ekDdlTrigger,
};

// What the extractor needs of the code formatter: a module or trigger body switched off
// (turned into comments that the formatter can switch on again).
class ExtractBodySwitch {
public:
    virtual ~ExtractBodySwitch() = default;
    virtual std::string DisableModuleBody(std::string_view source) const = 0;
    virtual std::string DisableTriggerBody(std::string_view source) const = 0;
};

// Failures the extractor raises itself (a data query, a per-object file), with their object.
class EExtractError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TpFIBExtract {
public:
    using NotifyEvent = std::function<void(int kind, const std::string& name)>;
    using ErrorEvent = std::function<void(int kind, const std::string& name, const std::string& message)>;
    using ProgressEvent = std::function<void(int messageId, const std::string& text)>;

    TpFIBExtract();
    ~TpFIBExtract();
    TpFIBExtract(const TpFIBExtract&) = delete;
    TpFIBExtract& operator=(const TpFIBExtract&) = delete;

    // Published settings.
    TExtractOptions Options = kDefaultExtractOptions;
    std::vector<std::string> WhereClauses;      // TABLE=clause
    std::vector<std::string> DataTableFields;   // TABLE=F1,F2
    KeywordList KeyWords;
    int CommitAfter = 500;
    bool ReplaceTabs = true;
    int TabWidth = 2;
    bool ExtractBlobs = true;
    std::string ClientLibName;

    void SetFileName(const std::string& name);
    const std::string& FileName() const { return fileName_; }
    void SetDatabase(fbapi::Database* db) { db_ = db; }
    fbapi::Database* Database() const { return db_; }
    void SetDateFormat(const std::string& f);
    void SetDateTimeFormat(const std::string& f);
    const std::string& DateFormat() const { return valueOptions_.dateFormat; }
    const std::string& DateTimeFormat() const { return valueOptions_.dateTimeFormat; }

    // Selection lists by kind 0..9 (domains, tables, views, procedures, triggers, generators,
    // exceptions, UDFs, roles, data tables).
    std::vector<std::string>& List(int kind) { return lists_[kind % 10]; }
    void SetExtractAll(int kind, bool on);
    void AddObjectName(int kind, const std::string& name);
    void ClearObjectNames(int kind);

    // Events, each called only when set.
    NotifyEvent OnBeforeExtractObjects, OnAfterExtractObjects, OnAfterExtractMetaObject, OnBeforeExtractMetaObject,
        OnBeforeExtractData, OnAfterExtractData, OnBeforeExtractRecord, OnAfterExtractRecord;
    ErrorEvent OnError;
    ProgressEvent OnProgress;
    const ExtractBodySwitch* BodySwitch = nullptr;   // needed by the view recreate script

    // Unpublished settings.
    std::uint16_t MaxFileSize = 0;   // units of 1,000,000 bytes
    bool FilePerObject = false;
    bool SeparateFiles = false;
    bool OmitHeader = false;
    bool DecodeDomains = false;
    bool ExcludeUVA = false;
    bool ExcludeTMP = false;
    bool AlterProceduresOnly = false;
    bool AlterTriggersOnly = false;
    bool UseCreateOrAlter = false;
    void SetOutputDir(const std::string& dir);
    const std::string& OutputDir() const { return outputDir_; }

    // The two entry points.
    void ExtractToFile();
    void ExtractToStrings(std::vector<std::string>& list);

    // Text builders shared by the writers (public for their tests).
    static std::string BoxedComment(const std::string& text);
    static std::string InFilter(const std::vector<std::string>& names, const std::string& column);

private:
    struct ObjectSource {
        bool found = false;
        std::string head;
        std::string stubHead;   // the head for a stub written before the tables
        std::string body;
        bool hasReturns = false;
        std::string external;   // a function of an external engine: its EXTERNAL NAME clause
    };

    // A system-table query on the own read transaction.
    class Query {
    public:
        Query(TpFIBExtract& x, const std::string& sql);
        bool Next() { return st_.fetch(); }
        bool IsNull(int c) const { return st_.isNull(c); }
        std::string Str(int c) const;      // trimmed text, "" for NULL
        std::string Raw(int c) const;      // text as stored, "" for NULL
        std::int64_t Int(int c, std::int64_t def = 0) const;
        fbapi::Statement& Statement() { return st_; }

    private:
        fbapi::Statement st_;
    };

    bool Has(TExtractOption o) const { return (Options & Bit(o)) != 0; }
    void Set(TExtractOption o, bool on) { Options = on ? (Options | Bit(o)) : (Options & ~Bit(o)); }
    fbapi::Transaction& ReadTransaction();
    void CommitRead();
    std::string Quote(std::string_view name) const;
    static std::string Literal(std::string_view text);
    bool Selected(int kind, const std::string& name) const;
    static int IndexOfExact(const std::vector<std::string>& list, const std::string& name);
    static void AddOnce(std::vector<std::string>& list, const std::string& name);
    static bool IsSystemGeneratedName(const std::string& name);
    std::string Terminator() const { return Has(eopDontUseSetTerm) ? ";" : "^"; }
    // The file name of an object's own file: in UTF-8, whatever set the connection gives names in.
    std::string FileNameOf(const std::string& object, const std::string& ext) const;
    // A text value of a column as the script's set has it (differs from what the connection sent
    // only over a connection without a set); nullopt when the bytes are of no set (NONE).
    std::optional<std::string> ScriptText(std::string_view bytes, const fbapi::Column& column) const;
    // A table's data query, prepared; over a connection without a set the clause's 8-bit literals
    // are bound as parameters, so that each reaches its column in the column's set.
    std::unique_ptr<fbapi::Statement> DataQuery(const std::string& select);
    std::string SectionComment(const std::string& title) const;
    void Fire(const NotifyEvent& e, int kind, const std::string& name) const {
        if (e) e(kind, name);
    }
    void Progress(int id, const std::string& text) const {
        if (OnProgress) OnProgress(id, text);
    }
    std::string Expand(const std::string& source) const;
    std::string ArrayBounds(const std::string& fieldName);
    std::string TypeText(int type, int subType, int length, int scale, int segment, int charLength, int precision) const;

    // Output layer (extract_output.cpp).
    void Write(const std::string& text);
    void OpenScriptFile(const std::string& name);
    void NextScriptFile();
    void WriteObjectFile(const std::string& text, const std::string& object, bool append, const std::string& ext);
    void WriteHeader();
    void WriteListFiles();
    void CloseFiles();
    // Every file of a run is written aside and put in place only when the run is complete, so a
    // run that fails or is killed leaves the files of the last complete run as they were.
    std::string AsidePath(const std::string& path, bool keepOld);
    void PutFilesInPlace();
    void DropAsideFiles() noexcept;

    // The run (extract_run.cpp).
    void Probe();
    void Run();
    void FillSelection(int kind);
    void ExtractKind(int kind);
    std::vector<std::string>& KindList(int kind);
    // Moves names to a fixed point: for each (dependent, dependsOn) pair, dependsOn before dependent.
    static void OrderByDependencies(std::vector<std::string>& list,
                                    const std::vector<std::pair<std::string, std::string>>& pairs);

    // Writers, one file each.
    void ExtractCollations();
    void ExtractDomains();
    // Domains whose checks read tables, views or routines: their checks follow the rows
    // (extract_domain_checks.cpp).
    std::set<std::string> DomainsWithLateChecks();
    void WriteLateDomainChecks();
    void ExtractGenerators();
    std::string GeneratorValue(const std::string& name);
    void WriteLateGenerators();
    void ExtractExceptions();
    void ExtractUDFs();
    void ExtractRoles();
    void ExtractTables();
    void ExtractChecks();
    void ExtractKeys(bool primary);
    void ExtractForeignKeys();
    // The indices of the selected tables that belong to no constraint, with their statements.
    struct IndexText {
        std::string name, table, text;
        bool late = false;         // its expression calls a PSQL routine
        bool expression = false;
    };
    std::vector<IndexText> ReadIndices();
    void ExtractIndices();
    void WriteLateIndices();
    // held: procedures whose switched-off bodies the recreate script writes later, among the drops.
    void ExtractProcedureStubs(const std::set<std::string>& held = {});
    std::string SwitchedOffProcedure(const ObjectSource& s) const;   // ALTER with the body switched off
    // The real bodies of the procedures named (all of the procedure list when null), in that order.
    void ExtractProcedureBodies(const std::vector<std::string>* names = nullptr);
    std::string ProcedureBodyStatement(const ObjectSource& s) const;   // ALTER with the real body
    // Statements with PSQL bodies, between SET TERM unless the options say otherwise.
    void WriteModuleSection(const std::string& title, const std::vector<std::string>& texts);
    void ReadFunctions();
    void ExtractFunctionStubs();
    void ExtractFunctionBodies(const std::vector<std::string>* names = nullptr);
    void ReadPackages();
    void ExtractPackageHeaders();
    void WriteLatePackageHeaders();
    // The package bodies named (all when null), each after its real header when that still waits.
    void ExtractPackageBodies(const std::vector<std::string>* names = nullptr);
    // Routines by kind and name: a standalone procedure, a PSQL function or a package.
    enum RoutineKind : int { rkProcedure = 0, rkFunction, rkPackage };
    using RoutineRef = std::pair<int, std::string>;
    // (typed, first): routine typed (TYPE OF COLUMN) by a view column that comes from first's output
    // parameter. Until first gets its real head that column has first's own parameter domain, which the
    // real head drops: typed's real head must come after it (extract_early_bodies.cpp).
    std::vector<std::pair<RoutineRef, RoutineRef>> ReadTypedThroughViews();
    // Whether a routine's real head or body is still to be written.
    bool RoutinePending(const RoutineRef& r) const;
    // The real bodies of procedures, functions and packages after the triggers, each after the
    // routines whose real heads it must follow.
    void ExtractRoutineBodies();
    std::string PackageBodyStatement(const std::string& name, const ObjectSource& s) const;
    // ALTER PACKAGE (CREATE OR ALTER with UseCreateOrAlter) to the header text given.
    std::string AlteredPackageHeader(const std::string& name, const std::string& header) const;
    // A note before a body that could not come where Firebird 3 would take it, as a comment.
    static std::string NoteComment(std::string text);
    void ExtractDdlTriggers();
    void ExtractRoutineDescriptions();
    void ExtractTriggers(int recreatePhase);
    void ExtractViews();
    // Views in their order, with the real bodies of the procedures under views over views just
    // before the first view that needs them (extract_early_bodies.cpp).
    struct ViewStep {
        std::string name;
        bool procedure = false;
        std::vector<IndexText> indices;   // those a body's PLAN names, written before it
        bool package = false;             // a package body (with its real header when that waited)
    };
    std::vector<ViewStep> ViewsAndEarlyBodies(const std::vector<std::string>& views,
                                              const std::vector<std::pair<std::string, std::string>>& viewPairs);
    void WriteViewsAndEarlyBodies(const std::vector<std::string>& views,
                                  const std::vector<std::pair<std::string, std::string>>& viewPairs);
    // The view recreate script's procedures under views over views (that read its views) and the
    // views over them: those views are dropped before the procedures' bodies are switched off, for
    // Firebird 3 refuses that ALTER while they stand, and made again after the bodies are back.
    // Packages are handled alike: their bodies dropped once those views are gone.
    struct UnderViews {
        std::set<std::string> procedures, views, packages;
        std::vector<std::pair<std::string, std::string>> procedureReads;   // (procedure, view it reads)
        std::vector<std::pair<std::string, std::string>> viewReads;        // (view, procedure it reads)
        std::vector<std::pair<std::string, std::string>> packageReads;     // (package, view its body reads)
        std::vector<std::pair<std::string, std::string>> viewPackageReads; // (view, package it reads)
    };
    void WriteRecreateScript(const std::vector<std::pair<std::string, std::string>>& viewPairs,
                             const UnderViews& under);
    UnderViews AddDependentViews();
    // The drops of the views over such procedures, between the switched-off bodies they allow.
    void DropViewsOverProcedures(const std::vector<std::string>& views,
                                 const std::vector<std::pair<std::string, std::string>>& viewPairs,
                                 const UnderViews& under);
    void ExtractDescriptions(int kind);
    void ExtractDatabaseDescription();
    void ExtractIndexDescriptions();
    void ExtractCollationDescriptions();
    void ExtractPrivileges();
    void ExtractData();
    void ExtractTableData(const std::string& table);
    void DataFailed(const std::string& table, const std::string& message);
    void WriteIdentityValues();
    std::string ProcedureParameter(Query& q, bool stub);
    // A routine's parameter lists, for its real head and for its stub's head.
    struct ParameterLists {
        std::string inputs, outputs, stubInputs, stubOutputs;
    };
    // Reads a routine query (the name in column 0, the parameter's position in column 13, ordered by
    // name) routine by routine: start at each selected routine's first row, parameter at each of its
    // rows that holds a parameter, finish after its last row.
    void ReadRoutineRows(Query& q, int kind, const std::function<void(const std::string&)>& start,
                         const std::function<void(ParameterLists&)>& parameter,
                         const std::function<void(const std::string&, const ParameterLists&)>& finish);
    void AddParameter(Query& q, ParameterLists& lists, bool output);
    std::string ParameterType(Query& q, bool stub);   // a parameter's type, default and collation
    std::string TriggerText(Query& q, const std::string& prefix, const std::string& source, bool alterForm);
    std::string DisabledTrigger(Query& q);
    std::string SwitchedOffTrigger(Query& q);   // recreate phase 1: the body off, or a stub
    // The view recreate script's other dependents: PSQL functions, package bodies and computed
    // columns, switched off before the views are dropped and restored after they are made again.
    struct RecreateDependents {
        std::vector<std::string> functions, packages, computedOff, computedOn;
        std::vector<std::string> dropsBefore, addsAfter;   // expression indices and domain checks
    };
    void ReadRecreateDependents(RecreateDependents& d);
    void ReadDependentIndex(const std::string& name, RecreateDependents& d);
    void SwitchOffDdlTriggers(bool off);
    // Active DDL triggers calling, however deep, a package whose body the script drops (held too).
    void AddDdlTriggersOverPackages(const RecreateDependents& d, const std::set<std::string>& held,
                                    std::vector<std::string>& triggers);
    void ReconnectAfterEventTriggers();
    // switchedOff: the DDL triggers whose bodies the script has switched off.
    void ReconnectAfterDdlTriggers(const std::vector<std::string>& switchedOff);
    // held: packages whose bodies the recreate script drops later, among the drops of the views.
    void SwitchOffDependents(RecreateDependents& d, const std::set<std::string>& held);
    void RestoreDependents(RecreateDependents& d);
    std::vector<std::string> FunctionBodyTexts(const std::vector<std::string>& names);
    // altered: the procedures whose bodies the script switched off and gave back.
    void RewriteRoutinesTypedOver(const std::vector<std::string>& altered, const RecreateDependents& d);
    void WritePsqlTexts(const std::vector<std::string>& texts);

    fbapi::Database* db_ = nullptr;
    std::string fileName_;
    std::string blobFileName_;
    std::string outputDir_;
    ValueTextOptions valueOptions_;
    std::vector<std::string> lists_[10];
    bool extractAll_[10] = {};

    // Run state.
    std::optional<fbapi::Transaction> tr_;
    bool toStrings_ = false;
    std::vector<std::string>* strings_ = nullptr;
    std::unique_ptr<TStream64> script_;
    std::string scriptPath_;
    std::vector<std::string> openedFiles_;
    std::vector<std::pair<std::string, std::unique_ptr<aside::AsideFile>>> aside_;   // by final path
    std::vector<std::string> sweptFolders_;
    std::unique_ptr<BlobSideFile> blobs_;
    std::string dataFailures_;   // tables whose rows could not be read, without an OnError handler
    struct PendingComputed {
        std::string table, key, statement;
    };
    struct ComputedOrder {
        std::set<std::string> deferred;                          // computed columns written after the views
        std::vector<std::pair<std::string, std::string>> pairs;  // (reader, computed column it reads)
        std::set<std::string> viewRead;                          // computed columns a view reads
    };
    static std::string ComputedKey(const std::string& table, const std::string& column) {
        return table + '\x1f' + column;
    }
    ComputedOrder ReadComputedOrder();
    void WritePendingComputed();
    std::vector<PendingComputed> pendingComputed_;
    std::vector<std::pair<std::string, std::string>> computedPairs_;
    std::vector<std::string> identityValues_;
    std::vector<std::string> lateGenerators_;   // generators whose values follow the rows
    std::string lateIndices_;                   // expression indices that call PSQL routines
    std::string lateDomainChecks_;              // ALTER DOMAIN ... ADD CHECK of DomainsWithLateChecks
    std::map<std::string, ObjectSource> tableSources_, procSources_, viewSources_, functionSources_, packageSources_;
    bool recreateMode_ = false;
    std::vector<std::pair<RoutineRef, RoutineRef>> typedThrough_;
    // A routine typed by a column of a view over first's output, by view: (typed, view, first).
    struct TypedView {
        RoutineRef typed;
        std::string view;
        RoutineRef first;
    };
    std::vector<TypedView> typedViews_;
    std::map<std::string, std::string> viewAgain_;   // ALTER VIEW of each such view, as written
    std::vector<std::string> ViewsAgain(const RoutineRef& typed);
    std::set<std::string> earlyIndices_;   // indices written among the views, before a body
    // Procedures under views over views whose bodies stay after the triggers: why, for the script.
    std::map<std::string, std::string> lateBodyNotes_, latePackageNotes_;
    bool collationsWritten_ = false;
    int descriptionsWritten_ = 0;
    int dialect_ = 1;
    std::string charset_;
    std::string collation_;
    ConnectionCharset names_;        // the connection's set
    ConnectionCharset scriptNames_;  // the script's SET NAMES: the connection's, UTF8 when it has none
    std::uint16_t caps_ = 0;
    int serverKind_ = 0;
    bool hasRelationType_ = false;
    bool hasRoles_ = false;
    bool systemTablesReadOnly_ = false;
    bool readOnlyDatabase_ = false;
};

}  // namespace tarnwick

// The two entry points and the fixed order of one extraction run: functions, domains,
// generators and exceptions first; procedure stubs before the tables and views that may use
// them; rows before keys, checks, indices and triggers; real procedure bodies, roles,
// descriptions and privileges last.
#include "tarnwick/extract/extractor.h"

#include "tarnwick/engine/db_helpers.h"
#include "tarnwick/engine/stream64.h"
#include "tarnwick/engine/text_routines.h"

#include <algorithm>

namespace tarnwick {

namespace {
constexpr const char* kCRLF = "\r\n";

bool LessNoCase(const std::string& a, const std::string& b) { return UpperCase(a) < UpperCase(b); }
}  // namespace

void TpFIBExtract::ExtractToFile() {
    toStrings_ = false;
    strings_ = nullptr;
    script_.reset();
    openedFiles_.clear();
    dataFailures_.clear();
    try {
        if (SeparateFiles) OpenScriptFile("_uva$start_.sql");
        else if (!FilePerObject) OpenScriptFile(fileName_);
        Probe();
        WriteHeader();
        Run();
        WriteListFiles();
        PutFilesInPlace();
    } catch (...) {
        CloseFiles();
        DropAsideFiles();
        CommitRead();
        throw;
    }
    CommitRead();
    if (!dataFailures_.empty()) throw EExtractError(dataFailures_);
}

void TpFIBExtract::ExtractToStrings(std::vector<std::string>& list) {
    strings_ = &list;
    list.clear();
    toStrings_ = true;
    dataFailures_.clear();
    try {
        Probe();
        WriteHeader();
        Run();
        PutFilesInPlace();
    } catch (...) {
        strings_ = nullptr;
        CloseFiles();
        DropAsideFiles();
        CommitRead();
        throw;
    }
    strings_ = nullptr;
    CommitRead();
    if (!dataFailures_.empty()) throw EExtractError(dataFailures_);
}

void TpFIBExtract::Probe() {
    if (!db_ || !db_->attached()) throw EExtractError("The extractor has no connected database.");
    const fbapi::DatabaseInfo info = db_->info();
    readOnlyDatabase_ = info.readOnly;
    dialect_ = info.sqlDialect;
    // Firebird 3 (ODS 12) refuses updates of its system tables: descriptions become COMMENT ON.
    systemTablesReadOnly_ = info.odsMajor >= 12;
    if (dialect_ <= 0) dialect_ = 1;
    const ServerCapabilities caps = ProbeServerCapabilities(*db_);
    charset_ = caps.charset;
    names_ = ConnectionCharset::Of(*db_);
    // Over a connection without a set, names, sources and descriptions come in UTF-8 and rows in
    // their columns' sets: the script says UTF8 and takes each row's texts into it.
    scriptNames_ = names_.HasSet() ? names_ : ConnectionCharset("UTF8");
    collation_ = caps.collation;
    caps_ = caps.flags;
    serverKind_ = caps.serverKind;
    {
        Query q(*this, "SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS\r\n"
                       "WHERE (RDB$RELATION_NAME = 'RDB$RELATIONS') and (RDB$FIELD_NAME = 'RDB$RELATION_TYPE')");
        hasRelationType_ = q.Next();
    }
    CommitRead();
}

std::vector<std::string>& TpFIBExtract::KindList(int kind) {
    switch (kind) {
        case ekPrimaryKey:
        case ekForeignKey:
        case ekCheck:
        case ekIndex:
        case ekUnique: return lists_[ekTable];
        default: return lists_[kind];
    }
}

void TpFIBExtract::OrderByDependencies(std::vector<std::string>& list,
                                       const std::vector<std::pair<std::string, std::string>>& pairs) {
    // Repeated until nothing moves, so chains of any length come right; a cycle would move
    // forever, so the passes stop after one per name.
    for (std::size_t pass = 0; pass <= list.size(); ++pass) {
        bool moved = false;
        for (const auto& [dependent, dependsOn] : pairs) {
            const int d = IndexOfExact(list, dependent);
            const int o = IndexOfExact(list, dependsOn);
            if (d < 0 || o < 0 || d >= o) continue;
            std::string name = list[static_cast<std::size_t>(o)];
            list.erase(list.begin() + o);
            list.insert(list.begin() + d, std::move(name));
            moved = true;
        }
        if (!moved) break;
    }
}

void TpFIBExtract::FillSelection(int kind) {
    std::string sql;
    const std::string tmp = ExcludeTMP ? "AND (NOT (RDB$RELATION_NAME STARTING WITH 'TMP$'))\r\n" : "";
    const std::string uva = ExcludeUVA ? "AND (NOT (RDB$RELATION_NAME STARTING WITH 'UVA$'))\r\n" : "";
    // Firebird 3's own objects (system flag other than 0) are never written.
    switch (kind) {
        case ekDomain:
            sql = "SELECT RDB$FIELD_NAME FROM RDB$FIELDS\r\nWHERE (NOT (RDB$FIELD_NAME STARTING WITH 'RDB$'))\r\n"
                  "AND (COALESCE(RDB$SYSTEM_FLAG, 0) = 0)\r\n";
            if (ExcludeTMP) sql += "AND (NOT (RDB$FIELD_NAME STARTING WITH 'TMP$'))\r\n";
            sql += "ORDER BY RDB$FIELD_NAME";
            break;
        case ekTable:
        case ekData:
            sql = "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS\r\nWHERE (RDB$VIEW_BLR IS NULL) AND (RDB$SYSTEM_FLAG = 0)\r\n" +
                  tmp + uva + "ORDER BY RDB$RELATION_NAME";
            break;
        case ekView:
            sql = "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS\r\nWHERE (RDB$VIEW_BLR IS NOT NULL) AND (RDB$SYSTEM_FLAG = 0)\r\n" +
                  tmp + uva + "ORDER BY RDB$RELATION_NAME";
            break;
        case ekTrigger:
            // A CHECK's own triggers are left out; a NOT NULL constraint names its column there as
            // its trigger, which must not hide a trigger of that name.
            sql = "SELECT T.RDB$TRIGGER_NAME FROM RDB$TRIGGERS T\r\n"
                  "WHERE ((T.RDB$SYSTEM_FLAG IS NULL) OR (T.RDB$SYSTEM_FLAG = 0)) AND NOT EXISTS (SELECT 1\r\n"
                  "FROM RDB$CHECK_CONSTRAINTS C JOIN RDB$RELATION_CONSTRAINTS RC ON RC.RDB$CONSTRAINT_NAME = "
                  "C.RDB$CONSTRAINT_NAME\r\n"
                  "WHERE C.RDB$TRIGGER_NAME = T.RDB$TRIGGER_NAME AND RC.RDB$CONSTRAINT_TYPE = 'CHECK')\r\n";
            if (ExcludeUVA) sql += "AND (NOT (T.RDB$TRIGGER_NAME STARTING WITH 'UVA$'))\r\n";
            sql += "ORDER BY T.RDB$TRIGGER_NAME";
            break;
        case ekProcedure:
            sql = "SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES\r\n"
                  "WHERE (RDB$PACKAGE_NAME IS NULL) AND (COALESCE(RDB$SYSTEM_FLAG, 0) = 0)\r\n";
            if (ExcludeUVA) sql += "AND (NOT (RDB$PROCEDURE_NAME STARTING WITH 'UVA$'))\r\n";
            // Packages are selected with the procedures (Firebird 3).
            if (systemTablesReadOnly_) {
                sql += "UNION ALL SELECT RDB$PACKAGE_NAME FROM RDB$PACKAGES WHERE (COALESCE(RDB$SYSTEM_FLAG, 0) = 0)\r\n";
                if (ExcludeUVA) sql += "AND (NOT (RDB$PACKAGE_NAME STARTING WITH 'UVA$'))\r\n";
            }
            sql += "ORDER BY 1";
            break;
        case ekGenerator:
            sql = "SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS\r\nWHERE (COALESCE(RDB$SYSTEM_FLAG, 0) = 0)\r\n";
            if (ExcludeUVA) sql += "AND (NOT (RDB$GENERATOR_NAME STARTING WITH 'UVA$'))\r\n";
            sql += "ORDER BY RDB$GENERATOR_NAME";
            break;
        case ekException:
            sql = "SELECT RDB$EXCEPTION_NAME FROM RDB$EXCEPTIONS\r\nWHERE (COALESCE(RDB$SYSTEM_FLAG, 0) = 0)\r\n"
                  "ORDER BY RDB$EXCEPTION_NAME";
            break;
        case ekUDF:
            sql = "SELECT RDB$FUNCTION_NAME FROM RDB$FUNCTIONS\r\nWHERE (COALESCE(RDB$SYSTEM_FLAG, 0) = 0) AND "
                  "(RDB$PACKAGE_NAME IS NULL)\r\nORDER BY RDB$FUNCTION_NAME";
            break;
        case ekRole:
            sql = "SELECT RDB$ROLE_NAME FROM RDB$ROLES\r\nWHERE (COALESCE(RDB$SYSTEM_FLAG, 0) = 0)\r\nORDER BY RDB$ROLE_NAME";
            break;
        default: return;
    }
    auto& list = lists_[kind];
    list.clear();
    Query q(*this, sql);
    while (q.Next()) list.push_back(q.Str(0));
}

void TpFIBExtract::ExtractKind(int kind) {
    auto& list = KindList(kind);
    if (list.empty()) return;
    if (kind != ekData) std::stable_sort(list.begin(), list.end(), LessNoCase);
    // One name may stand for two objects (a procedure and a package of that name): each is written once.
    std::vector<std::string> unique;
    for (const auto& name : list) AddOnce(unique, name);
    list.swap(unique);
    Fire(OnBeforeExtractObjects, kind, "");
    switch (kind) {
        case ekDomain: ExtractDomains(); break;
        case ekTable: ExtractTables(); break;
        case ekView: ExtractViews(); break;
        case ekProcedure: ExtractProcedureStubs(); break;
        case ekTrigger: ExtractTriggers(0); break;
        case ekGenerator: ExtractGenerators(); break;
        case ekException: ExtractExceptions(); break;
        case ekUDF: ExtractUDFs(); break;
        case ekRole: ExtractRoles(); break;
        case ekData: ExtractData(); break;
        case ekPrimaryKey: ExtractKeys(true); break;
        case ekForeignKey: ExtractForeignKeys(); break;
        case ekCheck: ExtractChecks(); break;
        case ekIndex: ExtractIndices(); break;
        case ekUnique: ExtractKeys(false); break;
        default: break;
    }
    Fire(OnAfterExtractObjects, kind, "");
    CommitRead();
}

void TpFIBExtract::Run() {
    pendingComputed_.clear();
    computedPairs_.clear();
    collationsWritten_ = false;
    lateIndices_.clear();
    lateDomainChecks_.clear();
    identityValues_.clear();
    lateGenerators_.clear();
    earlyIndices_.clear();
    lateBodyNotes_.clear();
    latePackageNotes_.clear();
    {
        Query q(*this, "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'RDB$ROLES'");
        hasRoles_ = q.Next();
    }
    for (int kind : {ekDomain, ekTable, ekView, ekTrigger, ekProcedure, ekGenerator, ekException, ekUDF, ekRole, ekData})
        if (extractAll_[kind]) FillSelection(kind);
    typedThrough_ = ReadTypedThroughViews();
    CommitRead();

    if (Has(eopRecreateScript)) {
        ExtractKind(ekView);
        return;
    }
    // User collations before the first domain, column or parameter that may use one, and in a
    // script of the whole database even when nothing uses them. A script of procedure bodies alone
    // (AlterProceduresOnly) is for the database that has them.
    const bool typed = !lists_[ekDomain].empty() || !lists_[ekTable].empty() || !lists_[ekView].empty() ||
                       (!lists_[ekProcedure].empty() && !AlterProceduresOnly) ||
                       (extractAll_[ekDomain] && extractAll_[ekTable]);
    if (typed && !Has(eopSingleObject) && !Has(eopBodyOnly)) ExtractCollations();
    for (int kind : {ekUDF, ekDomain, ekGenerator, ekException}) ExtractKind(kind);
    ExtractFunctionStubs();
    ExtractKind(ekProcedure);
    ExtractKind(ekTable);
    ExtractPackageHeaders();
    ExtractKind(ekView);
    WriteLatePackageHeaders();
    WritePendingComputed();
    if (!identityValues_.empty() && !FilePerObject) {
        std::string text = std::string(kCRLF);
        for (const auto& s : identityValues_) text += s + kCRLF;
        Write(text + kCRLF);
    }
    if (Has(eopExtractData)) ExtractKind(ekData);
    // Per-object files: what follows the rows belongs to no data table's file.
    if (!toStrings_ && FilePerObject) script_.reset();
    if (!toStrings_ && SeparateFiles) OpenScriptFile("_uva$finish_.sql");
    WriteLateGenerators();
    WriteLateDomainChecks();
    for (int kind : {ekCheck, ekUnique, ekPrimaryKey, ekForeignKey, ekIndex, ekTrigger}) ExtractKind(kind);
    ExtractRoutineBodies();
    // Built while a routine was still a stub, such an index would hold its stub's NULLs.
    WriteLateIndices();
    ExtractKind(ekRole);
    // DDL triggers last: the script's own DDL must not fire them.
    ExtractDdlTriggers();
    if (Has(eopExtractDescriptions)) {
        for (int kind : {ekDomain, ekTable, ekView, ekUDF, ekProcedure, ekTrigger, ekException, ekGenerator, ekRole,
                         ekFieldDescription, ekViewFieldDescription, ekParameterDescription})
            ExtractDescriptions(kind);
        ExtractIndexDescriptions();
        ExtractRoutineDescriptions();
        ExtractCollationDescriptions();
        // The whole database's comment belongs to a script of the whole database.
        if (extractAll_[ekTable] || Has(eopCreateDatabase)) ExtractDatabaseDescription();
    }
    if (Has(eopDescAsUpdate) && !FilePerObject) Write(std::string("COMMIT WORK;") + kCRLF + kCRLF);
    if (Has(eopExtractPrivileges)) ExtractPrivileges();
}

}  // namespace tarnwick

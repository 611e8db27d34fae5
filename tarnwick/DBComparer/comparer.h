#pragma once
// The comparison run: two structures (the master, the wanted state, and the
// target, the database to change) give one script in the statement
// collector, in phase order, that makes the target's schema equal to the
// master's without dropping a table to change it (rows stay) and without
// leaving dependents broken: what depends on a dropped or retyped object is
// dropped or emptied first and created or restored later.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tarnwick/DBComparer/conversion_log.h"
#include "tarnwick/DBComparer/objs.h"
#include "tarnwick/DBComparer/sql_exec.h"

namespace tarnwick::dbc {

// The views that use o directly: the object itself or one of its columns or parameters.
std::vector<TDbObj*> ViewUsers(const TDbObj& o);

class TDBComparer {
public:
    TDBComparer() = default;
    TDBComparer(const TDBComparer&) = delete;  // Options refers into the object itself
    TDBComparer& operator=(const TDBComparer&) = delete;

    // The component's name, shown in its error texts.
    std::string Name;
    TDBStructure* DBStructureMaster = nullptr;
    TDBStructure* DBStructureTarget = nullptr;
    // The caller's statement list; Compare sets the comparer's own one here when none is given.
    TIBSQLExec* SQLExec = nullptr;
    // The target's database kind, taken when the structures are read and compared.
    TDatabaseType DatabaseType = TDatabaseType::dbAbstract;
    TCmpObjSetType CompareObjects = kAllCmpObjTypes;
    TIBServerOptions IBServerOptions;
    // The compare options the phases read: IBServerOptions' own.
    TIBCompareOptions& Options = IBServerOptions.IBCompareOptions;
    bool ShowFullLog = true;
    bool CanCompare = true;
    TMsgManager MessageLog;
    TConnectionOptions ConnectionOptions;
    std::function<void(const std::string&)> OnLogNextLine;
    std::function<void(const std::string&)> OnErrorMessage;
    std::function<void(int value, int maxValue)> OnProgressUpdate;
    std::function<void()> OnBeforeExtract, OnAfterExtract, OnBeforeExtractTarget, OnAfterExtractTarget,
        OnBeforeExtractMaster, OnAfterExtractMaster, OnBeforeCompare, OnAfterCompare;
    // Reads one side (target first); false when it reported an error.
    std::function<bool(TDBStructure&, TMsgManager&)> ExtractTarget, ExtractMaster;
    // The conversions of the last comparison's column changes (emptied when it starts).
    TConversionLog ConversionLog;
    // The system-table updates the domain phases wrote, each with its statement (emptied when a
    // comparison or an extraction starts).
    TConversionLog SystemTableNotes;

    void Compare();
    // Reads both sides through ExtractTarget and ExtractMaster, the target first; a master of
    // another database kind is converted to the target's. Nothing in the system calls it.
    bool ExtractStructures();
    bool Execute() { return ExtractStructures() && (Compare(), true); }

private:
    TObjs& M() { return DBStructureMaster->Objs; }
    TObjs& T() { return DBStructureTarget->Objs; }
    void Log(const std::string& text) const {
        if (OnLogNextLine) OnLogNextLine(text);
    }
    void Error(const std::string& text);
    // "TDBComparer(<name>): property <what> not assigned."
    void NotAssigned(const char* what) { Error("TDBComparer(" + Name + "): property " + what + " not assigned."); }
    static void Fire(const std::function<void()>& event) {
        if (event) event();
    }
    std::unique_ptr<TIBSQLExec> ownExec_;  // made by Compare when the caller gives none
    // A "not supported" comment in the script and one error: the script goes on.
    void NotSupported(const std::string& text);
    void Add(const std::string& text, std::uint8_t objType, std::uint8_t action, const std::string& name,
             StmtKind kind = StmtKind::Statement);
    void Comment(const std::string& text);
    // A Firebird phase's comment (the whole "/* ... */") before its first statement; an empty line
    // closes a phase that wrote one. Other kinds write their own comments.
    class Banner {
    public:
        Banner(TDBComparer& c, std::string text, bool closing = true)
            : c_(c), text_(std::move(text)), closing_(closing) {}
        ~Banner() {
            if (written_ && closing_) c_.Comment("");
        }
        Banner(const Banner&) = delete;
        Banner& operator=(const Banner&) = delete;
        void operator()() {
            if (written_ || !c_.Firebird()) return;
            written_ = true;
            c_.Comment(text_);
        }
        bool Written() const { return written_; }

    private:
        TDBComparer& c_;
        std::string text_;
        bool closing_, written_ = false;
    };
    // A phase's comment on one other kind (its own words for the objects), written before the
    // first statement and closed by an empty line.
    class KindComment {
    public:
        KindComment(TDBComparer& c, TDatabaseType kind, const char* text) : c_(c), kind_(kind), text_(text) {}
        ~KindComment() {
            if (written_) c_.Comment("");
        }
        KindComment(const KindComment&) = delete;
        KindComment& operator=(const KindComment&) = delete;
        void operator()() {
            if (written_ || c_.T().DatabaseType != kind_) return;
            written_ = true;
            c_.Comment(text_);
        }

    private:
        TDBComparer& c_;
        TDatabaseType kind_;
        const char* text_;
        bool written_ = false;
    };
    bool Firebird() { return T().DatabaseType == TDatabaseType::dbInterBase; }
    // While one lives, the master's creating texts read defaults and checks as the master stores
    // them (the comparison itself reads them normalised).
    class StoredTexts {
    public:
        explicit StoredTexts(TObjs& o) : o_(o) { o_.AsWritten = true; }
        ~StoredTexts() { o_.AsWritten = false; }
        StoredTexts(const StoredTexts&) = delete;
        StoredTexts& operator=(const StoredTexts&) = delete;

    private:
        TObjs& o_;
    };
    // While one lives, the side's descriptions are written whatever the comparison leaves out.
    class DescriptionsOn {
    public:
        explicit DescriptionsOn(TObjs& o) : o_(o), was_(o.CompareObjects) { o_.CompareObjects |= 1u << coDescription; }
        ~DescriptionsOn() { o_.CompareObjects = was_; }
        DescriptionsOn(const DescriptionsOn&) = delete;
        DescriptionsOn& operator=(const DescriptionsOn&) = delete;

    private:
        TObjs& o_;
        TCmpObjSetType was_;
    };
    // The first line of a Firebird drop text: "/* Drop: NAME (CLASS) */" (empty for other actions).
    std::string DropLine(const TDbObj& obj, std::uint8_t action);

    void Prepare();
    // What the target's dialect cannot hold of the master (dialect_texts.h, dialect_holds.h): each
    // named as not supported once the head is written.
    std::vector<std::string> dialectKept_;
    void MatchObjects();
    void WriteScriptHeader();
    void CharsetPhase();
    void RunPhases();
    bool Has(TCmpObjType k) const { return HasKind(CompareObjects, k); }
    bool HasConstraints() const {
        return Has(coPrimaryKey) || Has(coForeignKey) || Has(coUnique) || Has(coCheck);
    }
    // A kind left out of the comparison still drops and makes again what the plan takes away
    // for another change (a view over a column dropped and added again): its phases run for that.
    std::set<TCmpObjType> remade_;
    void PlanRemade();
    bool Acts(TCmpObjType k) const { return Has(k) || remade_.count(k) != 0; }
    // Master objects of kinds left out that what the script makes reads (a new view's procedure,
    // table or generator): made all the same, before their users.
    std::set<const TDbObj*> prerequisites_;
    void PlanPrerequisites();
    bool Prerequisite(const TDbObj* m) const { return prerequisites_.count(m) != 0; }
    // A master object the script writes: its kind is compared, or a new object reads it.
    bool Writes(const TDbObj* m, TCmpObjType k) const { return Has(k) || Prerequisite(m); }
    // A kind left out keeps the target's own objects (comparer_target_versions.cpp): what the plan
    // drops or empties of it comes back as the target had it, where what that reads still stands.
    bool TargetVersionStands(const TDbObj& t, int depth = 0) const;
    bool StandsAfterScript(const TDbObj& r, int depth) const;  // r, read by such an object
    // A target-only view, procedure or trigger of a kind left out that the script so makes again.
    bool RemadeAsTarget(const TDbObj* t) const;
    // The object whose text makes m again: its target's, for a kind left out.
    const TDbObj& RemakeSource(const TDbObj& m) const;
    void DescribeTargetOwn(const TDbObj& t);
    std::set<const TDbObj*> remadeTargets_;  // target-only objects written again
    void ReportNotRemade();
    bool ActsOnConstraints() const {
        return Acts(coPrimaryKey) || Acts(coForeignKey) || Acts(coUnique) || Acts(coCheck);
    }
    // A master object its phase makes: a new or changed one of a compared kind, or one whose target
    // the plan drops.
    bool Makes(const TDbObj* m, TCmpObjType k) const {
        return ToCreate(m) && (Has(k) || (m->Counterpart && Gone(m->Counterpart)) || Prerequisite(m));
    }

    // The dependency walks over target objects.
    void Drop(TDbObj* t);           // t goes away: its dependents go first
    void DropDependents(TDbObj* t);  // t stays, changed so its dependents must go
    void DropUser(TDbObj* user);     // one dependent of what goes or changes
    void Empty(TDbObj* proc);        // a procedure's body emptied (header kept)
    // Firebird procedures emptied only because they read a target-only column: emptied right before
    // that column's drop, each under the comment that names it (procedure -> column).
    std::map<const TDbObj*, const TDbObj*> emptyForColumn_;
    const TDbObj* droppingColumn_ = nullptr;  // the target-only column whose users the plan takes
    void EmptyForColumnDrop(const TTblData& table, const TFldData& column);
    // The computed columns that read t (or a column of t) and go with it are dropped now, before t,
    // under the comment given (none when empty).
    // goingWith: a table that goes; its own computed columns go with it.
    void DropComputedUsers(const TDbObj* t, const std::string& comment = {}, const TDbObj* goingWith = nullptr);
    void DropComputedField(const TFldData* f, const std::string& comment);
    // Whether a view the script drops, not dropped yet, reads the column.
    bool ViewToDropReads(const TFldData& f) const;
    // The computed columns that waited for the views reading them to go.
    void DropComputedAfterViews();
    // The checks that go and read a column dropped alone: Firebird refuses the column's drop while they stand.
    void DropChecksReading(const TFldData& column);
    std::set<const TDbObj*> constraintsDropped_;  // target constraints whose drop is written
    // A master computed column that reads a view or procedure the script creates: added once those exist.
    bool AfterViews(const TFldData& masterField) const;
    bool ComputedToAdd(const TFldData& masterField) const;  // a new or re-added computed column of a table
    // Adds the computed columns that read no view or procedure the script creates, or those that do.
    void AddComputed(bool afterViews);
    std::set<const TDbObj*> computedAdded_;
    bool Gone(const TDbObj* t) const { return dropped_.count(t) != 0; }
    bool Emptied(const TDbObj* t) const { return emptied_.count(t) != 0; }
    // A master object whose target is missing or goes away: it is created.
    bool ToCreate(const TDbObj* m) const { return !m->Counterpart || Gone(m->Counterpart); }
    bool Same(const TDbObj* m) const;  // its counterpart's creation text is the same

    // Bodies emptied for a while (comparer_empty_bodies.cpp): around an external function declared
    // again, procedures and triggers that call it are emptied in its phase and restored later;
    // target-only triggers on views are emptied before they are dropped.
    void PlanFunctionAlter(TDbObj* targetFunction);
    void PlanFunctionEmptying();  // which emptied procedures wait for the function's phase
    void EmptyFunctionUsers(const TDbObj* targetFunction);
    void EmptyTriggersBeforeDrop();
    std::string EmptyTriggerText(const TTrgData& t) const;
    std::string ViewDropForFunction(const TDbObj* view) const;  // the comment heading its drop, if any
    std::set<const TDbObj*> emptiedTriggers_;  // target triggers emptied before a function is declared again
    std::set<const TDbObj*> atFunction_;       // target procedures emptied in an external function's phase
    std::set<const TDbObj*> triggersEmptied_;  // those of emptiedTriggers_ already written
    // A new trigger on a view the script creates is made with the no-op body right after the view,
    // its own body written by the trigger phase.
    void CreateViewTriggersEmpty(const TViwData& masterView);
    void AlterCreatedTrigger(const TTrgData& masterTrigger);
    std::set<const TDbObj*> createdEmpty_;  // master triggers so made

    // Firebird 3 PSQL functions and packages (comparer_routines.cpp): new or changed headers, what
    // goes, then the phases in run order.
    void PlanRoutines();
    void EmptyRoutines();
    void DropRoutines();
    void CreateRoutines();
    // A new routine typed by a view column is held back while a view it is typed by is still to be
    // made (afterViews_); what reads it (views, computed columns) waits for it in turn.
    std::vector<const TDbObj*> TypingViews(const TDbObj& o);  // master views its TYPE OF COLUMNs name
    bool TypedByView(const TDbObj& o);
    std::set<const TDbObj*> ProceduresUnderTypingViews(const TDbObj& o);  // what its typing views read (packages too)
    std::set<const TDbObj*> BodiesUnderTypingViews(const TDbObj& o);  // packages among them whose bodies the run writes
    // A master routine that stays but is written again after such a body, from a new attachment:
    // Firebird leaves its parameter on the output's old domain.
    bool Retyped(const TDbObj& m);
    bool TypingViewsStand(const TDbObj& o);
    // r is made later in the run: a held routine, a computed column still to add, a view still to create.
    bool NotMadeYet(const TDbObj* r) const;
    bool ViewWaits(const TViwData& v, std::set<const TDbObj*>& seen) const;
    bool CreateRoutinesAfterViews();  // those whose typing views stand; true when it made one
    // Held routines, computed columns over views and routines, and the views over them, in turns
    // until none is left that can be made.
    void CreateAfterViews(bool afterIndices = false, bool afterProcedures = false);
    void ReportNotMade();  // what no phase could make is an error, never left silent
    std::set<const TDbObj*> afterViewsMade_;
    // A package body written in this run whose routines a new view reads: Firebird refuses the body
    // once such a view stands ("cannot delete DOMAIN RDB$n"), so it is written in the view phase,
    // after the views it reads and before the views that read it.
    std::set<const TDbObj*> bodiesForViews_, bodiesMade_;
    // Procedure bodies restored since the script last connected: a routine typed by a view over one of
    // them is written from a new attachment (ConnectForTypedRoutine).
    std::set<const TDbObj*> restoredSinceConnect_;
    void ConnectForTypedRoutine(const TDbObj& typed);
    void PlanPackagesUnderViews();  // drops the views over views on a package whose body changes
    void PlanBodiesForViews();
    bool CreateBodiesForViews();  // true when it wrote one
    // A master package whose body the run writes: new, changed, or taken away by a new header.
    bool PackageBodyChanges(const TFbPkgData& m) const;
    void WritePackageBody(const TFbPkgData& m);  // CREATE or RECREATE, once
    void AlterRoutines();
    // CREATE FUNCTION (or ALTER) with the function's body or an empty one.
    std::string FunctionText(const TFncData& f, bool create, bool empty);
    // A routine's header with an empty body: CREATE with its descriptions for a new one, else ALTER.
    void WriteProcedureHeader(const TPrcData& p);
    void WriteFunctionHeader(const TFncData& f);
    void WritePackageHeader(const TFbPkgData& p);

    // Domain checks that read tables (comparer_domain_checks.cpp): a master check that reads what the
    // script makes waits until that exists (a new domain is made without it, its columns valid); a
    // target check that reads what the script drops or changes goes before that.
    bool CheckWaits(const TDmnData& master);
    void DropChecksFirst();
    void AddWaitingChecks();  // those whose views stand; called again once the last views are made
    std::set<const TDbObj*> checksFirst_;         // target domains whose checks go first
    std::vector<const TDmnData*> checksLater_;    // master domains whose checks come late
    std::set<const TDbObj*> checksFirstWritten_;  // of checksFirst_, those dropped by the script

    // Decisions made before anything is written.
    void Plan();
    void PlanColumns();
    void PlanTables();
    // Procedures that views over views use: their real bodies come before those views (comparer_procedure_views.cpp).
    void PlanProceduresUnderViews();
    void PlanBodiesFirst();  // after the prerequisite walk
    bool AfterProcedures(const TDbObj* masterView) const;  // a view created once those bodies are written

    // Phases.
    void DropChangedConstraints();
    void CreateDomains();
    void DeclareFunctions();
    void EmptyProcedures();
    void DropEventTriggers();
    // Database and DDL triggers whose calls reach, however deep, a package the script leaves without a
    // body for a while: emptied before anything changes (in DropEventTriggers), their bodies back
    // with the triggers' phase (or as the target had them where triggers are left out).
    std::set<const TDbObj*> eventOff_;
    bool EmptyEventTriggers();  // true when it emptied one
    void RestoreEventTriggers();
    void DropTriggers();
    void DropIndices();
    void DropViews();
    void DropProcedures();
    void AlterFunctions();
    void DropExceptions();
    void DropFunctions();
    void AlterDomains();
    void CreateTables();
    void AlterTables();
    // Tables left out: the new columns of kept tables that what the script makes reads.
    void AddPrerequisiteColumns();
    void AddColumn(const TTblData& table, const TFldData& f);  // ALTER TABLE ... ADD, then its description
    void DropFieldsAndTables();
    // The target-only tables whose checks read the table or its columns.
    std::vector<const TDbObj*> CheckedBy(const TTblData& table);
    // A named check of a table that goes which reads another object that goes: dropped before anything.
    bool CheckReadsOtherGoing(const TCtrData& c);
    void CreateProcedures();
    void DropDomains();
    void CreateViews(bool afterProcedures = false, bool afterIndices = false);
    bool AfterIndices(const TDbObj* masterView) const;  // a view whose PLAN names an index the script makes
    void CreateIndices();
    void CreateIndex(const TIdxData& masterIndex);  // with its activity and description
    void AlterIndices();
    // An expression index calling a PSQL routine: made (or rebuilt) once the routines have their bodies.
    bool CallsRoutine(const TDbObj& index);
    bool RoutineBodyChanges(const TDbObj& index);
    void IndicesOnRoutines();
    void CreateGenerators();
    // A new generator is made before the first view or computed column that reads it.
    void CreateGenerator(const TDbObj& masterGenerator);
    void CreateUsedGenerators(const TDbObj& user);
    std::set<const TDbObj*> generatorsMade_;
    void CreateExceptions();
    // A new exception is made before a package body written ahead of the views that raises it.
    void CreateException(const TDbObj& masterException);
    void CreateUsedExceptions(const TDbObj& user);
    std::set<const TDbObj*> exceptionsMade_;
    // User collations and character-set defaults (comparer_collations.cpp): new and changed ones
    // before the domains, target-only ones once nothing that stays collates by them.
    bool CollationsCompared();
    bool UserStays(const TDbObj* targetUser) const;  // a target user of a collation the script keeps
    // The collation a target domain or column reads with once the script has given the character
    // sets the master's defaults (empty: its set's default).
    std::string CollationAfterDefaults(const TFldData& target);
    // A master domain or column that names no collation, whose target counterpart would name the
    // target's old default: made again under the new one (ALTER ... TYPE).
    bool Recollated(const TFldData& master, const TFldData& target);
    void RecollateColumn(const TTblData& table, const TFldData& master);
    // Where the two default character sets differ, text of each side names its set.
    void NameDefaultCharsets();
    std::set<const TDbObj*> recollated_;  // target domains and columns so made again
    void CreateCollations();
    void DropCollations();
    void CreateConstraints(int kindsMask);
    // A check that reads what is made later (a view over a procedure's body) waits for the checks' late turn.
    bool TableCheckWaits(const TCtrData& c);
    std::set<const TDbObj*> constraintsMade_, checksWaited_;
    void AlterProcedures();
    void CreateTriggers();
    void AlterTriggers();
    void DropGenerators();
    void AlterGenerators();  // a changed INCREMENT; the running value and START WITH stay
    // Early: right after the columns change, for the columns there by then; late: again for tables
    // whose computed columns were added after the views.
    // complete: the late turn only for tables whose waiting columns have all been added.
    void FieldPositions(bool early, bool complete = false);
    std::set<const TDbObj*> positionsLate_;
    // The order of a kept table's columns changes: what reads it by position is made again.
    bool PositionsChange(const TTblData& masterTable) const;
    void PlanPositionReaders();
    void CreateRoles();
    void Descriptions();
    void DescribeDatabase();
    void DescribePackageRoutines(const TFbPkgData& m);
    void DescribeListlessView(TViwData& m);
    // The description of a master object just created or changed, written in that object's phase.
    bool Describe(const TDbObj* m);  // true when it wrote one
    // Objects that stay (unchanged or changed in place) have their changed descriptions written in
    // their kind's phase too; the rest wait for the end of the script.
    bool Kept(const TDbObj* m) const { return m->Counterpart && !Gone(m->Counterpart) && !Rebuilt(m->Counterpart); }
    template <class List>
    void DescribeKept(const List& list) {
        for (const auto& [k, o] : list)
            if (Kept(o.get())) Describe(o.get());
    }
    // Columns or parameters present on both sides (addedToo: new ones as well, already made).
    void DescribeKeptFields(const TFieldList& fields, bool addedToo);
    void DescribeKeptViews();
    // The columns or parameters of an object just made, or a column just added.
    void DescribeNewFields(const TFieldList& fields);
    void DescribeNewField(const TFldData& f) {
        if (Has(coDescription) && !f.Description.empty() && described_.insert(&f).second) SQLExec->AddDescription(f);
    }
    std::set<const TDbObj*> described_;
    void Grants();
    // Descriptions left out of the comparison: what the script drops and makes again gets the
    // target's back.
    void RestoreDescriptions();
    void DropRoles();

    // Column texts.
    void AlterColumn(const TTblData& table, const TFldData& m, const TFldData& t);
    // The collation a text column takes: its own, else its domain's.
    std::string CollatesBy(const TFldData& f, const TObjs& objs) const;
    // byDomain: the column goes through a domain of the new type, which takes a new collation as well.
    bool TypeChangeAllowed(const TFldData& from, const TFldData& to, std::string& why, bool byDomain = false) const;
    // The same type, a character set named on one side being the other's default.
    bool SameType(const TFldData& m, const TFldData& t) const;
    // A text column of its own type whose collation is set, changed or cleared: through a domain.
    bool CollationChanges(const TFldData& master, const TFldData& target);
    const TFldData& Underlying(const TFldData& f, const TObjs& objs) const;
    std::string ColumnRef(const TTblData& table, const TFldData& f) const;
    // System-table forms, for a server below Firebird 3 only (target_server.h).
    bool SysTableForms() const;
    bool SysTableType(const TFldData& from, const TFldData& to) const;  // a change they make
    bool SysDomain(const TDmnData& d, const TDmnData& td);
    // A domain's definition as its CREATE DOMAIN writes it after AS.
    static std::string Definition(const TDmnData& d);

    // The master script's connection character set, and whether a computed column's derived type
    // depends on it.
    std::string MasterNames();
    // False for a type the target's SQL dialect lacks (dialect 1: BIGINT, dialect 3's DATE, TIME, an
    // exact numeric kept in a BIGINT).
    bool TargetHoldsType(const TFldData& f);
    std::set<const TFldData*> typeNotHeld_;  // master columns so left out: they get no POSITION
    bool LiteralsTakeConnectionCharset(const TFldData& f);
    // A target routine's emptied header names no column of a view the script drops (Firebird refuses
    // the view's drop while a parameter is typed by it): such a parameter takes that column's type.
    std::string EmptyProcedureText(const TPrcData& p, bool create);
    std::string LooseTypeText(const TFldData& param);
    bool TypedByGoingView(const TPrcData& p);  // a parameter (or result) names a column of a view that goes
    // An MS SQL table function the run creates whole (no empty body first, no body restored).
    bool CreatedWhole(const TPrcData& p) const;

    std::set<const TDbObj*> dropped_;   // target objects the script drops (or that vanish with them)
    std::set<const TDbObj*> emptied_;   // target procedures whose bodies are emptied
    std::set<const TDbObj*> newHeader_; // target procedures whose parameters change
    std::map<const TDbObj*, std::string> clearedFor_;  // target callers emptied for the procedure named
    std::set<const TDbObj*> retyped_;   // target columns whose type changes
    std::set<const TDbObj*> dropField_; // target columns dropped (missing in master, or computed and re-added)
    std::set<const TDbObj*> fieldDropWritten_;  // computed target columns already dropped before what they read
    std::set<const TDbObj*> viewsCreated_;  // master views the script has created (over the view passes)
    std::vector<const TDbObj*> viewDropOrder_;
    std::map<const TDbObj*, std::set<const TDbObj*>> viewsAfterBodies_;  // new views over views over packages: their bodies first
    std::set<const TDbObj*> viewsDropWritten_;  // views of that order already dropped
    std::vector<std::pair<const TFldData*, std::string>> computedAfterViews_;  // and the comment each drop gets
    bool viewsDropped_ = false;  // the view phase is over
    std::set<const TDbObj*> underViews_;  // target procedures altered while the views over them are dropped
    std::set<const TDbObj*> afterViews_;  // new master routines typed by view columns: made after the views
    std::set<const TDbObj*> bodyFirst_;   // master procedures whose bodies come before the new views over them

    // A column changed through the system tables of a server below Firebird 3: the same
    // steps decide in the plan (dependents dropped, views re-created) and write in the phase.
    struct SysFieldRun;
    void PlanFieldSys(const TTblData& table, const TFldData& a, TFldData& b);
    void AlterFieldSys(const TTblData& table, const TFldData& a, const TFldData& b);
    void FieldSysSteps(SysFieldRun& run);
    void AlterColumnTypeSys(SysFieldRun& run);
    void ConvertFieldBySystemTables(SysFieldRun& run);
    int CheckSafeConversion(const TFldData& a, const TFldData& b) const;
    void MarkDependentViews(const TTblData& targetTable);
    // A column's length, nullability or computed expression changed below Firebird 3 is headed by a
    // comment; the column changes then end with an empty line.
    void SysComputedHeading(const TFldData& target);
    void SysFieldHeadingsDone();
    bool sysFieldHeading_ = false;
    // A text of the target's kind, or a "not supported" comment where the kind has none (empty).
    void AddKindText(const std::string& text, const TDbObj& obj, std::uint8_t objType, std::uint8_t action,
                     StmtKind kind = StmtKind::Statement);
    // MS SQL changes a table's column order by copying it into one made anew.
    void PlanColumnOrderRebuilds();
    void RebuildTablesForColumnOrder();
    std::vector<std::string> OrderAfterAlter(const TTblData& master) const;  // the columns once altered in place
    bool Rebuilt(const TDbObj* t) const { return rebuilt_.count(t) != 0; }
    std::set<const TDbObj*> rebuilt_;  // target tables made anew in the master's column order
    // MySQL's CREATE TABLE states the table's keys and indices: a new table's are not created again.
    // A new master table of a kind left out that nothing makes: what stands on it is not written either.
    bool TableNotMade(const std::string& table) const;
    bool InMySQLTableText(const std::string& table, bool keyOrIndex) const;
};

}  // namespace tarnwick::dbc

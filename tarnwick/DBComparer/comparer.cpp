/*
 * Reads a target and a master database model, pairs their objects and writes the script that turns
 * the target into the master. ExtractStructures fills both models and sets CanCompare; Compare
 * then prepares the run's state, plans, and writes header, character set and phases into SQLExec.
 * The pairs are raw Counterpart pointers between the two models: MatchObjects sets them in both
 * directions, the phases read them, and Compare clears them at the end. RunPhases fixes the order
 * of the script, which has to follow the dependencies between the objects.
 */
#include "tarnwick/DBComparer/comparer.h"

#include "tarnwick/DBComparer/dialect_holds.h"
#include "tarnwick/DBComparer/dialect_texts.h"
#include "tarnwick/DBComparer/dump.h"
#include "tarnwick/DBComparer/master_conversion.h"
#include "tarnwick/DBComparer/other_align.h"
#include "tarnwick/DBComparer/other_modules.h"
#include "tarnwick/DBComparer/other_roles.h"
#include "tarnwick/DBComparer/other_run_texts.h"
#include "tarnwick/DBComparer/other_servers.h"
#include "tarnwick/DBComparer/reserved_words.h"
#include "tarnwick/DBComparer/script_reader.h"
#include "tarnwick/DBComparer/target_server.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

namespace {

// Pairs objects of equal key in both directions. Only the master's old pointers are reset here, so
// a target object without a partner keeps a stale one unless the caller has cleared it, as
// MatchObjects does.
template <class List>
void MatchList(const List& master, const List& target) {
    for (const auto& [k, m] : master) {
        m->Counterpart = nullptr;
        if (auto* t = target.Find(k)) {
            m->Counterpart = t;
            t->Counterpart = m.get();
        }
    }
}

void MatchFields(const TFieldList& master, const TFieldList& target) {
    for (const auto& f : master.Items()) {
        f->Counterpart = target.Find(f->Name);
        if (f->Counterpart) f->Counterpart->Counterpart = f.get();
    }
}

}  // namespace

void TDBComparer::Error(const std::string& text) {
    MessageLog.Add(text, TMsgManager::kError);
    if (OnErrorMessage) OnErrorMessage(text);
}

// Says it twice on purpose: as a comment in the script, for whoever runs it, and as an error, for
// whoever started the comparison.
void TDBComparer::NotSupported(const std::string& text) {
    // Sybase ASA scripts comment with "%".
    if (T().DatabaseType == TDatabaseType::dbSybaseASA) Comment("% " + text + ": not supported by DDL, left as it is");
    else Comment("/* " + text + ": not supported by DDL, left as it is */");
    Error(text + ": not supported by DDL, left as it is");
}

void TDBComparer::Add(const std::string& text, std::uint8_t objType, std::uint8_t action, const std::string& name,
                      StmtKind kind) {
    SQLExec->AddStatement({text, kind, {}, {}, action, objType, name});
}

void TDBComparer::Comment(const std::string& text) { SQLExec->AddComment(text); }

// Two objects are the same when their DDL agrees after NormalizeSpace. An object without a
// counterpart is never the same.
bool TDBComparer::Same(const TDbObj* m) const {
    return m->Counterpart && NormalizeSpace(m->GetDDL()) == NormalizeSpace(m->Counterpart->GetDDL());
}

// The target is read first, and the master only if that went well. Missing containers or
// extractors end it with false before anything is matched, while a failed read still runs the
// later events and shows in CanCompare.
bool TDBComparer::ExtractStructures() {
    MessageLog.Clear();
    SystemTableNotes.Clear();
    Fire(OnBeforeExtract);
    Fire(OnBeforeExtractTarget);
    if (!DBStructureTarget || !ExtractTarget) {
        if (!ExtractTarget) NotAssigned("ExtractorTarget");
        if (!DBStructureTarget) NotAssigned("DBStructureTarget");
        return false;
    }
    CanCompare = true;
    TMsgManager log;
    DBStructureTarget->Clear();
    // An extractor fails either by returning false or by logging an error; both stop the
    // comparison.
    if (!ExtractTarget(*DBStructureTarget, log) || log.HasErrors()) CanCompare = false;
    Fire(OnAfterExtractTarget);
    if (CanCompare) {
        Fire(OnBeforeExtractMaster);
        if (!DBStructureMaster || !ExtractMaster) {
            // The target's messages are still in the local log and would be lost with this return.
            MessageLog.AddFrom(&log);
            if (!ExtractMaster) NotAssigned("ExtractorMaster");
            if (!DBStructureMaster) NotAssigned("DBStructureMaster");
            return false;
        }
        DBStructureMaster->Clear();
        if (!ExtractMaster(*DBStructureMaster, log) || log.HasErrors()) CanCompare = false;
        Fire(OnAfterExtractMaster);
    }
    MessageLog.AddFrom(&log);
    DatabaseType = T().DatabaseType;
    if (!DBStructureMaster) {
        // The target failed before a master was given: nothing to match.
        Fire(OnAfterExtract);
        return CanCompare;
    }
    // A master of another kind is converted to the target's before the objects are matched.
    if (CanCompare && M().DatabaseType != T().DatabaseType) ConvertMaster(M(), T(), CompareObjects, OnLogNextLine);
    // The script is written for the target, so its connection, dialect and character set become
    // the comparer's own.
    ConnectionOptions = T().ConnectionOptions;
    IBServerOptions.DatabaseOptions = T().IBServerOptions.DatabaseOptions;
    IBServerOptions.SQLDialect = T().IBServerOptions.SQLDialect;
    IBServerOptions.SetDBCharSet(T().IBServerOptions.DBCharSet());
    MatchObjects();
    // Aligning the schemas can change what the pairing rests on, so the objects are matched afresh
    // when it reports a change. Tables are aligned only after that, as this needs the final pairs.
    if (AlignOracleSchemas(M(), T())) MatchObjects();
    AlignMatchedTables(M());
    Fire(OnAfterExtract);
    return CanCompare;
}

// May be called again whenever names or texts have changed, since it clears the old pairs first.
// Objects must be paired before their fields and parameters, which are matched only inside a pair.
void TDBComparer::MatchObjects() {
    TObjs& m = M();
    TObjs& t = T();
    m.Side = 1;
    t.Side = 2;
    m.OtherObjs = &t;
    t.OtherObjs = &m;
    // Both sides are cleared, as MatchList alone would leave old pointers on target objects that
    // no longer have a partner.
    t.ForEachObject([](TDbObj* o) { o->Counterpart = nullptr; });
    m.ForEachObject([](TDbObj* o) { o->Counterpart = nullptr; });
    MatchList(m.Domains, t.Domains);
    MatchList(m.Functions, t.Functions);
    MatchList(m.Triggers, t.Triggers);
    MatchList(m.Procedures, t.Procedures);
    MatchList(m.Tables, t.Tables);
    MatchList(m.Exceptions, t.Exceptions);
    MatchList(m.Generators, t.Generators);
    MatchList(m.Indices, t.Indices);
    MatchList(m.Views, t.Views);
    MatchList(m.Roles, t.Roles);
    // A grant's key names its grantor, which a script may leave to the other side's (DefaultGrantor).
    SettleGrantors(m);
    SettleGrantors(t);
    MatchList(m.Grants, t.Grants);
    MatchList(m.Constraints, t.Constraints);
    MatchList(m.Collations, t.Collations);
    MatchList(m.PsqlFunctions, t.PsqlFunctions);
    MatchList(m.Packages, t.Packages);
    for (const auto& [k, o] : m.PsqlFunctions)
        if (auto* c = static_cast<TFncData*>(o->Counterpart)) MatchFields(o->InputParams, c->InputParams);
    for (const auto& [k, o] : m.Tables)
        if (auto* c = static_cast<TTblData*>(o->Counterpart)) MatchFields(o->Fields, c->Fields);
    for (const auto& [k, o] : m.Views)
        if (auto* c = static_cast<TViwData*>(o->Counterpart)) MatchFields(o->Fields, c->Fields);
    for (const auto& [k, o] : m.Procedures)
        if (auto* c = static_cast<TPrcData*>(o->Counterpart)) {
            MatchFields(o->InputParams, c->InputParams);
            MatchFields(o->OutputParams, c->OutputParams);
        }
    for (const auto& [k, o] : m.Domains)
        if (o->Counterpart) {
            // A domain keeps its definition in one field, which is paired directly, without a
            // lookup by name.
            o->Field->Counterpart = static_cast<TDmnData*>(o->Counterpart)->Field.get();
            o->Field->Counterpart->Counterpart = o->Field.get();
        }
}

// Resets what an earlier run has left, so that Compare can be called again on the same models. The
// pairs are made anew here as well, because Compare clears them when it ends.
void TDBComparer::Prepare() {
    M().CurrentSchema.clear();  // DB2: the script has made no schema current yet
    MessageLog.Clear();
    dropped_.clear();
    emptied_.clear();
    emptyForColumn_.clear();
    newHeader_.clear();
    underViews_.clear();
    bodyFirst_.clear();
    retyped_.clear();
    recollated_.clear();
    dropField_.clear();
    fieldDropWritten_.clear();
    described_.clear();
    viewsCreated_.clear();
    remadeTargets_.clear();
    viewDropOrder_.clear();
    afterViews_.clear();
    afterViewsMade_.clear();
    restoredSinceConnect_.clear();
    emptiedTriggers_.clear();
    eventOff_.clear();
    atFunction_.clear();
    triggersEmptied_.clear();
    clearedFor_.clear();
    createdEmpty_.clear();
    generatorsMade_.clear();
    computedAdded_.clear();
    typeNotHeld_.clear();
    rebuilt_.clear();
    checksFirst_.clear();
    checksLater_.clear();
    checksFirstWritten_.clear();
    constraintsDropped_.clear();
    constraintsMade_.clear();
    checksWaited_.clear();
    ConversionLog.Clear();
    SystemTableNotes.Clear();
    SettleScriptCharsets(M(), T());
    NameDefaultCharsets();
    MatchObjects();
    dialectKept_.clear();
    if (M().DatabaseType == TDatabaseType::dbInterBase && T().DatabaseType == TDatabaseType::dbInterBase) {
        // Between two Firebird models the master's texts are first brought into the target's
        // dialect. What comes back are the objects whose quoted names that dialect cannot hold.
        // Both branches match again, so that the pairs rest on the converted texts.
        const std::vector<TDbObj*> unread = MasterTextsForTargetDialect(M(), T().IBServerOptions.SQLDialect);
        // Only a target of dialect 1 with a master of another dialect needs objects taken out of
        // the comparison. Otherwise the unread ones are just noted; Compare reports the notes
        // after the header.
        if (T().IBServerOptions.SQLDialect == 1 && M().IBServerOptions.SQLDialect != 1) {
            // What the target cannot hold is left as it is there, each named once the head is written.
            dialectKept_ = LeaveWhatDialect1CannotHold(M(), unread, CompareObjects);
            MatchObjects();
        } else {
            MatchObjects();
            for (const TDbObj* o : unread)
                dialectKept_.push_back(o->GetCaption() + ": a quoted name SQL dialect " +
                                       std::to_string(T().IBServerOptions.SQLDialect) + " cannot hold");
        }
    }
    // A master column default exists when the target has it; the run writes the others once.
    for (const auto& [k, c] : M().Constraints)
        if (c->CtrKind() == TCtrData::Default) c->Exists = c->Counterpart != nullptr;
}

// Does nothing when the last extraction failed. The order is fixed: Prepare makes the pairs, Plan
// works on them, and the header must stand in the script before the first note or statement.
void TDBComparer::Compare() {
    if (!CanCompare) return;
    if (!DBStructureTarget) return NotAssigned("DBStructureTarget");
    if (!DBStructureMaster) return NotAssigned("DBStructureMaster");
    // Both sides quote names for the one server the script is written for, grant keys too.
    for (TObjs* o : {&M(), &T()}) o->IBServerOptions.SQLServerVersion = IBServerOptions.SQLServerVersion;
    Prepare();
    Fire(OnBeforeCompare);
    // An SQLExec set by the caller is used as it is. Otherwise one is made and kept in ownExec_,
    // which owns it, and it gets the callbacks that are set at that moment.
    if (!SQLExec) {
        ownExec_ = std::make_unique<TIBSQLExec>();
        ownExec_->OnErrorMessage = OnErrorMessage;
        ownExec_->OnLogNextLine = OnLogNextLine;
        ownExec_->OnProgressUpdate = OnProgressUpdate;
        SQLExec = ownExec_.get();
    }
    DatabaseType = T().DatabaseType;
    SQLExec->Clear();
    // A target without a definite kind is treated as Firebird.
    SQLExec->DatabaseType = T().DatabaseType == TDatabaseType::dbAbstract ? TDatabaseType::dbInterBase : T().DatabaseType;
    SQLExec->IBServerOptions = T().IBServerOptions;
    // The server options are the target's, but how to compare and write is the comparer's choice,
    // so that part is laid over them.
    SQLExec->IBServerOptions.IBCompareOptions = IBServerOptions.IBCompareOptions;
    SQLExec->ConnectionOptions = T().ConnectionOptions;
    // The password is taken out of the executor's copy, so that the script's connect carries none.
    // The comparer's own ConnectionOptions are copied from there below and lose it too; the target
    // model keeps it.
    SQLExec->ConnectionOptions.Password.clear();
    for (TObjs* o : {&M(), &T()}) {
        o->IBServerOptions.IBCompareOptions = IBServerOptions.IBCompareOptions;
        // Both models get the same selection and kind, as their DDL texts are compared with each
        // other and must be written alike.
        o->CompareObjects = CompareObjects;
        o->DatabaseType = T().DatabaseType;  // Firebird from every reader here
    }
    ConnectionOptions = SQLExec->ConnectionOptions;
    Log("Comparing databases...");
    Plan();
    WriteScriptHeader();
    for (const std::string& note : dialectKept_) NotSupported(note);
    CharsetPhase();
    RunPhases();
    // The containers keep no pointers into the other side once the run is over.
    M().ForEachObject([](TDbObj* o) { o->Counterpart = nullptr; });
    T().ForEachObject([](TDbObj* o) { o->Counterpart = nullptr; });
    // The handlers run after the pairs have been cleared: Counterpart is null for the objects by
    // then.
    Fire(OnAfterCompare);
}

// Another server kind has its own header, and the rest here is Firebird's. The comments come
// first, then SET NAMES and the dialect, which must both stand before the connect to act on it.
void TDBComparer::WriteScriptHeader() {
    if (T().DatabaseType != TDatabaseType::dbInterBase)
        return WriteOtherScriptHeader(*SQLExec, T().DatabaseType, SQLExec->ConnectionOptions, T().Other.Options,
                                      M().Other.Options);
    const TIBServerOptions& ib = T().IBServerOptions;
    // A SourceKind of 2 marks a model read from a script, which has a summary of its own.
    const std::string summary = T().SourceKind == 2 ? ib.GetScriptSummary() : ib.GetDatabaseSummary();
    if (!Trim(summary).empty()) Comment(summary + "\n");
    std::string notCompared;
    static constexpr std::pair<TCmpObjType, const char*> kKinds[] = {
        {coDomain, "domains"}, {coTable, "tables"}, {coView, "views"}, {coProcedure, "procedures"},
        {coTrigger, "triggers"}, {coGenerator, "generators"}, {coException, "exceptions"},
        {coFunction, "functions"}, {coPackage, "packages"}, {coIndex, "indices"}, {coPrimaryKey, "primary keys"},
        {coForeignKey, "foreign keys"}, {coUnique, "unique constraints"}, {coCheck, "check constraints"},
        {coRole, "roles"}, {coRoleGrant, "grants to roles"}, {coUserGrant, "grants to users"},
        {coObjGrant, "grants to objects"}, {coDescription, "descriptions"}};
    // Kinds the user left out are listed, so that a short script is not taken for equal databases.
    for (const auto& [kind, words] : kKinds)
        if (!Has(kind)) notCompared += std::string(words) + " (left out)\n";
    // Left alone, the two defaults differ: the script names the master's set where the master names none.
    if (const std::string &ms = M().IBServerOptions.DBCharSet(), &ts = ib.DBCharSet();
        !Options.DbCharsetCompare && M().DatabaseType == TDatabaseType::dbInterBase && ms != ts &&
        (M().SourceKind != 2 || !ms.empty()))  // a script that names no set says nothing of it
        notCompared += "default character set (master " + (ms.empty() ? std::string("NONE") : ms) + ", target " +
                       (ts.empty() ? std::string("NONE") : ts) + ")\n";
    for (const TObjs* o : {&M(), &T()})
        for (const TMsgData& msg : o->NotCompared.Items())
            notCompared += std::string(o == &M() ? "master: " : "target: ") + msg.Text + "\n";
    if (!notCompared.empty()) Comment("/* Not compared:\n" + notCompared + "*/\n");
    // What a reader could not take into the model is said once per object, not only in the script.
    std::set<std::string> said;
    for (const TObjs* o : {&M(), &T()})
        for (const TMsgData& msg : o->NotCompared.Items())
            if (said.insert(msg.Text).second) Error(msg.Text);
    // The script's texts are UTF-8 (read through a UTF8 attachment) whatever the target's default
    // character set.
    TIBServerOptions script = ib;
    script.SetDBCharSet("UTF8");
    SQLExec->AddStatement({script.GetSetNamesStatement(), StmtKind::SetNames, {}, {}, act::Set, ot::None, "UTF8"});
    SQLExec->AddStatement({ib.GetDialectStatement(), StmtKind::SqlDialect, {}, {}, act::Set, ot::None,
                           std::to_string(ib.SQLDialect)});
    if (!SQLExec->ConnectionOptions.DatabaseName.empty()) {
        // The script's first connect has nothing to reconnect to, so the option is switched off
        // just for it and then put back for the later ones.
        const bool reconnect = SQLExec->IBServerOptions.IBCompareOptions.UseRECONNECT;
        SQLExec->IBServerOptions.IBCompareOptions.UseRECONNECT = false;
        SQLExec->AddConnect();
        SQLExec->IBServerOptions.IBCompareOptions.UseRECONNECT = reconnect;
    }
    // Without COMMIT statements in the script, isql itself has to commit each DDL statement, which
    // AUTODDL does.
    if (!IBServerOptions.IBCompareOptions.GenerateCOMMIT)
        SQLExec->AddStatement({"SET AUTODDL ON", StmtKind::Set, {}, {}, act::Set, ot::None, {}});
}

// Runs only on request; otherwise the header mentions the difference. A master without a set is
// written as NONE, or as Null in the system table form: master empty, target UTF8 gives SET
// DEFAULT CHARACTER SET NONE.
void TDBComparer::CharsetPhase() {
    if (!Options.DbCharsetCompare) return;
    const std::string& m = M().IBServerOptions.DBCharSet();
    const std::string& t = T().IBServerOptions.DBCharSet();
    if (m == t) return;
    const std::string name = m.empty() ? "NONE" : m;
    if (T().DatabaseType != TDatabaseType::dbInterBase)
        return NotSupported("Default character set " + name + " on " + KindName(T().DatabaseType));
    // SysTableForms decides between the ALTER DATABASE statement and a direct update of
    // RDB$DATABASE.
    if (!SysTableForms())
        Add("ALTER DATABASE SET DEFAULT CHARACTER SET " + QuoteObjectName(name, TDatabaseType::dbInterBase,
                                                                          st_Firebird_30, 3),
            ot::Database, act::Alter, name);
    else
        Add(m.empty() ? std::string("UPDATE RDB$DATABASE SET RDB$CHARACTER_SET_NAME = Null")
                      : "UPDATE RDB$DATABASE SET RDB$CHARACTER_SET_NAME = " + QuoteLiteral(m),
            ot::Database, act::Alter, name);
    // The script's texts remain UTF-8 whatever the new default is, so the connection's set is
    // stated again.
    SQLExec->AddSetNames("UTF8");
}

// The order is the point of this method: dependents go before what they use, and what is used is
// made before its dependents. Moving a phase can make the server refuse a statement. Some kinds
// come up several times, because views, routines, constraints and computed columns can refer to
// each other.
void TDBComparer::RunPhases() {
    const TDatabaseType kind = T().DatabaseType;
    MatchSchemaObjects(M().Other.Schemas, T().Other.Schemas);
    // Schemas come first, since the objects made below live in them, and old ones are dropped near
    // the end, once they have been emptied.
    if (HasSchemas(kind)) CreateSchemas(*SQLExec, M().Other.Schemas);
    if (kind == TDatabaseType::dbPostgreSQL) {
        MatchPGObjects(M().Other.PG, T().Other.PG);
        PGPhasesBegin(*SQLExec, M().Other.PG, T().Other.PG);
    }
    if (kind == TDatabaseType::dbMSSQL)
        for (auto list : {&TOtherKinds::Defaults, &TOtherKinds::Rules}) {
            CreateDefaults(*SQLExec, Pointers(M().Other.*list), Pointers(T().Other.*list));
            AlterDefaults(*SQLExec, Pointers(M().Other.*list), Pointers(T().Other.*list));
        }
    // These triggers are dealt with before the constraint, domain and table changes, and
    // RestoreEventTriggers brings them back only after the ordinary triggers are done.
    if (Has(coTrigger)) DropEventTriggers();
    else if (EmptyEventTriggers()) SQLExec->AddConnect();
    // Changed constraints must go before the columns, indices and tables they hold on to can be
    // altered or dropped.
    if (ActsOnConstraints()) DropChangedConstraints();
    // Domains and columns may name a collation, so it is created before them; DropCollations waits
    // until they have been changed.
    CreateCollations();
    if (Has(coDomain)) {
        CreateDomains();
        DropChecksFirst();
    } else if (Acts(coDomain)) {
        CreateDomains();
    }
    if (Acts(coFunction)) DeclareFunctions();
    if (Has(coTrigger)) EmptyTriggersBeforeDrop();
    if (Acts(coProcedure)) EmptyProcedures();
    EmptyRoutines();
    if (Acts(coTrigger)) DropTriggers();
    // On Firebird views go first: a PLAN of one may name an index that goes.
    if (Acts(coIndex) && kind != TDatabaseType::dbInterBase) DropIndices();
    if (Acts(coView)) DropViews();
    DropComputedAfterViews();
    if (Acts(coIndex) && kind == TDatabaseType::dbInterBase) DropIndices();
    if (Has(coProcedure)) DropProcedures();
    DropRoutines();
    if (Has(coFunction)) AlterFunctions();
    if (Has(coException)) DropExceptions();
    if (Has(coFunction)) DropFunctions();
    if (Has(coDomain)) {
        // Domains are altered before the tables, so that new and changed columns meet the new
        // definition.
        AlterDomains();
        DescribeKept(M().Domains);
    }
    if (Has(coTable)) {
        // A publication that names a table would hold it, so those of tables that go are dealt
        // with before the table phases.
        DropPublicationsOf(*SQLExec, T().Other.Schemas, [this](const TDbObj* o) { return Gone(o); });
        CreateTables();
        AlterTables();
        for (const auto& [k, t] : M().Tables)
            if (Kept(t.get())) {
                Describe(t.get());
                DescribeKeptFields(t->Fields, false);
            }
        // Old columns and tables go only after the new ones have been made and the kept ones
        // altered.
        DropFieldsAndTables();
        RebuildTablesForColumnOrder();
        if (Options.UpdateFieldPosition) FieldPositions(true);
    } else if (Acts(coTable)) {
        CreateTables();
        AddPrerequisiteColumns();
        AddComputed(false);
        if (Options.UpdateFieldPosition) FieldPositions(true);
    }
    // Procedures are created here, so that views can select from them, and altered much later,
    // when the objects they use are in place.
    if (Acts(coProcedure)) CreateProcedures();
    CreateRoutines();
    // A domain can go only when no column or parameter uses it any more, so this waits for the
    // table and routine changes above.
    if (Has(coDomain)) DropDomains();
    if (Acts(coView)) {
        // A view that cannot be created yet is reported; the later view phase tries again.
        try {
            CreateViews();
        } catch (const std::exception& e) {
            Error(e.what());
        }
        CreateAfterViews();
        if (Has(coView)) DescribeKeptViews();
    }
    if (Acts(coTable)) {
        // The second pass over computed columns, now that routines and the first views are there.
        AddComputed(true);
        // Before the views that read such a table by position are made.
        if (Options.UpdateFieldPosition) FieldPositions(false, true);
    }
    if (Acts(coIndex)) {
        // Indices follow the computed columns, and the views tried again below follow the indices,
        // since a view's PLAN may name one.
        CreateIndices();
        AlterIndices();
    }
    if (Acts(coView)) {
        CreateViews(false, true);
        CreateAfterViews(true);
    }
    if (Acts(coGenerator)) CreateGenerators();
    if (Acts(coException)) CreateExceptions();
    // Constraints are made in three passes, chosen by the argument: before the procedures are
    // altered, after the routines are, and last before the triggers. Checks that had to wait get
    // their turn after the first and the second.
    if (ActsOnConstraints()) CreateConstraints(223);
    if (Acts(coDomain)) AddWaitingChecks();
    if (Acts(coProcedure)) AlterProcedures();
    AlterRoutines();
    if (ActsOnConstraints()) CreateConstraints(8);
    if (Acts(coDomain)) AddWaitingChecks();
    // An index whose expression calls a routine can be made only once that routine has been
    // altered.
    if (Acts(coIndex)) IndicesOnRoutines();
    ReportNotMade();
    if (ActsOnConstraints()) CreateConstraints(32);
    // Triggers come after tables, views, routines, generators and exceptions, as their bodies may
    // use each of these.
    if (Acts(coTrigger)) {
        CreateTriggers();
        AlterTriggers();
    }
    RestoreEventTriggers();
    if (Has(coGenerator)) {
        AlterGenerators();
        DescribeKept(M().Generators);
        // Generators are dropped this late because procedures and triggers may have used them
        // until they were altered.
        DropGenerators();
    }
    // By now the domains and columns that used an old collation have been changed or dropped.
    DropCollations();
    if (kind == TDatabaseType::dbMSSQL)
        for (auto list : {&TOtherKinds::Defaults, &TOtherKinds::Rules})
            DropDefaults(*SQLExec, Pointers(M().Other.*list), Pointers(T().Other.*list));
    if (kind == TDatabaseType::dbOracle) {
        // Oracle's packages are dropped before new ones are created.
        DropPackages(*SQLExec, Pointers(M().Other.Packages), Pointers(T().Other.Packages));
        CreatePackages(*SQLExec, Pointers(M().Other.Packages), Pointers(T().Other.Packages));
    }
    if (Acts(coTable) && Options.UpdateFieldPosition) FieldPositions(false);
    if (Has(coTable)) PublicationPhases(*SQLExec, M().Other.Schemas, T().Other.Schemas);
    if (Has(coRole)) {
        // New roles must exist before Grants names them, while old ones are dropped after it, at
        // the very end.
        CreateRoles();
        for (const auto& [k, r] : M().Roles)
            if (r->RoleKind == 0 && Kept(r.get())) Describe(r.get());
    }
    if (kind == TDatabaseType::dbPostgreSQL) PGPhasesEnd(*SQLExec, M().Other.PG, T().Other.PG);
    if (Has(coDescription)) Descriptions();
    else RestoreDescriptions();
    // The events are paired here, as MatchObjects does not cover them, and the phases below need
    // the pairs.
    MatchEvents(M().Other.Events, T().Other.Events);
    EventPhases(*SQLExec, M().Other.Events, T().Other.Events, Has(coDescription));
    if (HasSchemas(kind)) DropSchemas(*SQLExec, T().Other.Schemas);
    ReportNotRemade();
    // Grants come after the object phases, because a grant can only name an object that exists,
    // and dropping and re-creating an object loses the grants on it.
    Grants();
    if (Has(coRole)) DropRoles();
}

}  // namespace tarnwick::dbc

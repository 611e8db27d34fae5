#include "tarnwick/DBComparer/comparer.h"

#include "tarnwick/DBComparer/dump.h"
#include "tarnwick/DBComparer/master_conversion.h"
#include "tarnwick/DBComparer/other_modules.h"
#include "tarnwick/DBComparer/other_roles.h"
#include "tarnwick/DBComparer/other_run_texts.h"
#include "tarnwick/DBComparer/other_servers.h"
#include "tarnwick/DBComparer/reserved_words.h"
#include "tarnwick/DBComparer/target_server.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

namespace {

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

bool TDBComparer::Same(const TDbObj* m) const {
    return m->Counterpart && NormalizeSpace(m->GetDDL()) == NormalizeSpace(m->Counterpart->GetDDL());
}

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
    if (!ExtractTarget(*DBStructureTarget, log) || log.HasErrors()) CanCompare = false;
    Fire(OnAfterExtractTarget);
    if (CanCompare) {
        Fire(OnBeforeExtractMaster);
        if (!DBStructureMaster || !ExtractMaster) {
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
    ConnectionOptions = T().ConnectionOptions;
    IBServerOptions.DatabaseOptions = T().IBServerOptions.DatabaseOptions;
    IBServerOptions.SQLDialect = T().IBServerOptions.SQLDialect;
    IBServerOptions.SetDBCharSet(T().IBServerOptions.DBCharSet());
    MatchObjects();
    Fire(OnAfterExtract);
    return CanCompare;
}

void TDBComparer::MatchObjects() {
    TObjs& m = M();
    TObjs& t = T();
    m.Side = 1;
    t.Side = 2;
    m.OtherObjs = &t;
    t.OtherObjs = &m;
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
    MatchList(m.Grants, t.Grants);
    MatchList(m.Constraints, t.Constraints);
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
            o->Field->Counterpart = static_cast<TDmnData*>(o->Counterpart)->Field.get();
            o->Field->Counterpart->Counterpart = o->Field.get();
        }
}

void TDBComparer::Prepare() {
    M().CurrentSchema.clear();  // DB2: the script has made no schema current yet
    MessageLog.Clear();
    dropped_.clear();
    emptied_.clear();
    newHeader_.clear();
    underViews_.clear();
    retyped_.clear();
    dropField_.clear();
    fieldDropWritten_.clear();
    described_.clear();
    viewsCreated_.clear();
    viewDropOrder_.clear();
    emptiedTriggers_.clear();
    atFunction_.clear();
    triggersEmptied_.clear();
    clearedFor_.clear();
    createdEmpty_.clear();
    rebuilt_.clear();
    ConversionLog.Clear();
    SystemTableNotes.Clear();
    MatchObjects();
    // A master column default exists when the target has it; the run writes the others once.
    for (const auto& [k, c] : M().Constraints)
        if (c->CtrKind() == TCtrData::Default) c->Exists = c->Counterpart != nullptr;
}

void TDBComparer::Compare() {
    if (!CanCompare) return;
    if (!DBStructureTarget) return NotAssigned("DBStructureTarget");
    if (!DBStructureMaster) return NotAssigned("DBStructureMaster");
    Prepare();
    Fire(OnBeforeCompare);
    if (!SQLExec) {
        ownExec_ = std::make_unique<TIBSQLExec>();
        ownExec_->OnErrorMessage = OnErrorMessage;
        ownExec_->OnLogNextLine = OnLogNextLine;
        ownExec_->OnProgressUpdate = OnProgressUpdate;
        SQLExec = ownExec_.get();
    }
    DatabaseType = T().DatabaseType;
    SQLExec->Clear();
    SQLExec->DatabaseType = T().DatabaseType == TDatabaseType::dbAbstract ? TDatabaseType::dbInterBase : T().DatabaseType;
    SQLExec->IBServerOptions = T().IBServerOptions;
    SQLExec->IBServerOptions.IBCompareOptions = IBServerOptions.IBCompareOptions;
    SQLExec->ConnectionOptions = T().ConnectionOptions;
    SQLExec->ConnectionOptions.Password.clear();
    for (TObjs* o : {&M(), &T()}) {
        o->IBServerOptions.IBCompareOptions = IBServerOptions.IBCompareOptions;
        o->IBServerOptions.SQLServerVersion = IBServerOptions.SQLServerVersion;
        o->CompareObjects = CompareObjects;
        o->DatabaseType = T().DatabaseType;  // Firebird from every reader here
    }
    ConnectionOptions = SQLExec->ConnectionOptions;
    Log("Comparing databases...");
    Plan();
    WriteScriptHeader();
    CharsetPhase();
    RunPhases();
    // The containers keep no pointers into the other side once the run is over.
    M().ForEachObject([](TDbObj* o) { o->Counterpart = nullptr; });
    T().ForEachObject([](TDbObj* o) { o->Counterpart = nullptr; });
    Fire(OnAfterCompare);
}

void TDBComparer::WriteScriptHeader() {
    if (T().DatabaseType != TDatabaseType::dbInterBase)
        return WriteOtherScriptHeader(*SQLExec, T().DatabaseType, SQLExec->ConnectionOptions, T().Other.Options,
                                      M().Other.Options);
    const TIBServerOptions& ib = T().IBServerOptions;
    const std::string summary = ib.GetDatabaseSummary();
    if (!Trim(summary).empty()) Comment(summary + "\n");
    std::string notCompared;
    static constexpr std::pair<TCmpObjType, const char*> kKinds[] = {
        {coDomain, "domains"}, {coTable, "tables"}, {coView, "views"}, {coProcedure, "procedures"},
        {coTrigger, "triggers"}, {coGenerator, "generators"}, {coException, "exceptions"},
        {coFunction, "external functions"}, {coIndex, "indices"}, {coPrimaryKey, "primary keys"},
        {coForeignKey, "foreign keys"}, {coUnique, "unique constraints"}, {coCheck, "check constraints"},
        {coRole, "roles"}, {coRoleGrant, "grants to roles"}, {coUserGrant, "grants to users"},
        {coObjGrant, "grants to objects"}, {coDescription, "descriptions"}};
    for (const auto& [kind, words] : kKinds)
        if (!Has(kind)) notCompared += std::string(words) + " (left out)\n";
    for (const TObjs* o : {&M(), &T()})
        for (const TMsgData& msg : o->NotCompared.Items())
            notCompared += std::string(o == &M() ? "master: " : "target: ") + msg.Text + "\n";
    if (!notCompared.empty()) Comment("/* Not compared:\n" + notCompared + "*/\n");
    // What a reader could not take into the model is said once per object, not only in the script.
    std::set<std::string> said;
    for (const TObjs* o : {&M(), &T()})
        for (const TMsgData& msg : o->NotCompared.Items())
            if (said.insert(msg.Text).second) Error(msg.Text);
    // The script's texts are UTF-8 whatever the target's default character set.
    SQLExec->AddStatement({"SET NAMES UTF8", StmtKind::SetNames, {}, {}, act::Set, ot::None, "UTF8"});
    if (ib.SQLDialect == 3)
        SQLExec->AddStatement({"SET SQL DIALECT 3", StmtKind::SqlDialect, {}, {}, act::Set, ot::None, "3"});
    if (!SQLExec->ConnectionOptions.DatabaseName.empty()) {
        const bool reconnect = SQLExec->IBServerOptions.IBCompareOptions.UseRECONNECT;
        SQLExec->IBServerOptions.IBCompareOptions.UseRECONNECT = false;
        SQLExec->AddConnect();
        SQLExec->IBServerOptions.IBCompareOptions.UseRECONNECT = reconnect;
    }
    if (!IBServerOptions.IBCompareOptions.GenerateCOMMIT)
        SQLExec->AddStatement({"SET AUTODDL ON", StmtKind::Set, {}, {}, act::Set, ot::None, {}});
}

void TDBComparer::CharsetPhase() {
    if (!Options.DbCharsetCompare) return;
    const std::string& m = M().IBServerOptions.DBCharSet();
    const std::string& t = T().IBServerOptions.DBCharSet();
    if (m == t) return;
    const std::string name = m.empty() ? "NONE" : m;
    if (T().DatabaseType != TDatabaseType::dbInterBase)
        return NotSupported("Default character set " + name + " on " + KindName(T().DatabaseType));
    if (!SysTableForms())
        Add("ALTER DATABASE SET DEFAULT CHARACTER SET " + QuoteObjectName(name, TDatabaseType::dbInterBase,
                                                                          st_Firebird_30, 3),
            ot::Database, act::Alter, name);
    else
        Add(m.empty() ? std::string("UPDATE RDB$DATABASE SET RDB$CHARACTER_SET_NAME = Null")
                      : "UPDATE RDB$DATABASE SET RDB$CHARACTER_SET_NAME = " + QuoteLiteral(m),
            ot::Database, act::Alter, name);
    SQLExec->AddSetNames("UTF8");
}

void TDBComparer::RunPhases() {
    const TDatabaseType kind = T().DatabaseType;
    MatchSchemaObjects(M().Other.Schemas, T().Other.Schemas);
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
    if (HasConstraints()) DropChangedConstraints();
    if (Has(coDomain)) CreateDomains();
    if (Has(coFunction)) DeclareFunctions();
    if (Has(coTrigger)) EmptyTriggersBeforeDrop();
    if (Has(coProcedure)) EmptyProcedures();
    if (Has(coTrigger)) DropTriggers();
    // On Firebird views go first: a PLAN of one may name an index that goes.
    if (Has(coIndex) && kind != TDatabaseType::dbInterBase) DropIndices();
    if (Has(coView)) DropViews();
    if (Has(coIndex) && kind == TDatabaseType::dbInterBase) DropIndices();
    if (Has(coProcedure)) DropProcedures();
    if (Has(coFunction)) AlterFunctions();
    if (Has(coException)) DropExceptions();
    if (Has(coFunction)) DropFunctions();
    if (Has(coDomain)) {
        AlterDomains();
        DescribeKept(M().Domains);
    }
    if (Has(coTable)) {
        DropPublicationsOf(*SQLExec, T().Other.Schemas, [this](const TDbObj* o) { return Gone(o); });
        CreateTables();
        AlterTables();
        for (const auto& [k, t] : M().Tables)
            if (Kept(t.get())) {
                Describe(t.get());
                DescribeKeptFields(t->Fields, false);
            }
        DropFieldsAndTables();
        RebuildTablesForColumnOrder();
    }
    if (Has(coProcedure)) CreateProcedures();
    if (Has(coDomain)) DropDomains();
    if (Has(coView)) {
        // A view that cannot be created yet is reported; the later view phase tries again.
        try {
            CreateViews();
        } catch (const std::exception& e) {
            Error(e.what());
        }
        DescribeKeptViews();
    }
    if (Has(coTable)) AddComputedAfterViews();
    if (Has(coIndex)) {
        CreateIndices();
        AlterIndices();
    }
    if (Has(coView)) CreateViews(false, true);
    if (Has(coGenerator)) CreateGenerators();
    if (Has(coException)) CreateExceptions();
    if (HasConstraints()) CreateConstraints(223);
    if (Has(coProcedure)) AlterProcedures();
    if (HasConstraints()) CreateConstraints(32);
    if (Has(coTrigger)) {
        CreateTriggers();
        AlterTriggers();
    }
    if (Has(coGenerator)) {
        DescribeKept(M().Generators);
        DropGenerators();
    }
    if (kind == TDatabaseType::dbMSSQL)
        for (auto list : {&TOtherKinds::Defaults, &TOtherKinds::Rules})
            DropDefaults(*SQLExec, Pointers(M().Other.*list), Pointers(T().Other.*list));
    if (kind == TDatabaseType::dbOracle) {
        DropPackages(*SQLExec, Pointers(M().Other.Packages), Pointers(T().Other.Packages));
        CreatePackages(*SQLExec, Pointers(M().Other.Packages), Pointers(T().Other.Packages));
    }
    if (Has(coTable) && Options.UpdateFieldPosition) FieldPositions();
    if (Has(coTable)) PublicationPhases(*SQLExec, M().Other.Schemas, T().Other.Schemas);
    if (Has(coRole)) {
        CreateRoles();
        for (const auto& [k, r] : M().Roles)
            if (r->RoleKind == 0 && Kept(r.get())) Describe(r.get());
    }
    if (kind == TDatabaseType::dbPostgreSQL) PGPhasesEnd(*SQLExec, M().Other.PG, T().Other.PG);
    if (Has(coDescription)) Descriptions();
    MatchEvents(M().Other.Events, T().Other.Events);
    EventPhases(*SQLExec, M().Other.Events, T().Other.Events, Has(coDescription));
    if (HasSchemas(kind)) DropSchemas(*SQLExec, T().Other.Schemas);
    if (Has(coGrant) || Has(coRoleGrant) || Has(coUserGrant)) Grants();
    if (Has(coRole)) DropRoles();
}

// ---- dependency walks ------------------------------------------------------------------------

void TDBComparer::Drop(TDbObj* t) {
    if (!t || !dropped_.insert(t).second) return;
    if (t->ObjectKind == ok::Procedure) emptied_.insert(t);
    if (auto* tbl = dynamic_cast<TTblData*>(t)) {
        for (const auto& f : tbl->Fields.Items()) {
            dropped_.insert(f.get());
            DropDependents(f.get());
        }
    } else if (auto* v = dynamic_cast<TViwData*>(t)) {
        for (const auto& f : v->Fields.Items()) {
            dropped_.insert(f.get());
            DropDependents(f.get());
        }
    }
    DropDependents(t);
}

void TDBComparer::DropDependents(TDbObj* t) {
    std::vector<TDbObj*> users;
    for (const auto& d : t->UsedBy) users.push_back(d->RefObject);
    for (TDbObj* r : users) DropUser(r);
}

void TDBComparer::DropUser(TDbObj* r) {
    switch (r->ObjectKind) {
        case ok::Procedure: Empty(r); break;
        case ok::Grant: break;
        case ok::Field: {
            auto* f = static_cast<TFldData*>(r);
            if (f->Parent && f->Parent->ObjectKind == ok::View) Drop(f->Parent);
            else if (f->Parent && f->Parent->ObjectKind == ok::Table && f->IsComputed() && dropField_.insert(f).second)
                DropDependents(f);
            else if (f->Parent && f->Parent->ObjectKind == ok::Procedure && !Emptied(f->Parent)) {
                // A parameter retyped through its domain or column: the header changes for
                // the callers as well.
                Empty(f->Parent);
                DropDependents(f->Parent);
            }
            break;
        }
        default: Drop(r); break;
    }
}

void TDBComparer::Empty(TDbObj* proc) { emptied_.insert(proc); }

void TDBComparer::Plan() {
    TObjs& m = M();
    TObjs& t = T();
    // Kinds left out of the comparison are neither dropped nor rebuilt by their own phases, but
    // the walks may still need to take dependents away: those are then created again as well.
    auto missing = [](const auto& list, auto fn) {
        for (const auto& [k, o] : list)
            if (!o->Counterpart) fn(o.get());
    };
    if (Has(coTable)) missing(t.Tables, [this](TDbObj* o) { Drop(o); });
    if (Has(coView)) missing(t.Views, [this](TDbObj* o) { Drop(o); });
    if (Has(coProcedure)) missing(t.Procedures, [this](TDbObj* o) { Drop(o); });
    if (Has(coTrigger)) missing(t.Triggers, [this](TDbObj* o) { Drop(o); });
    if (Has(coIndex)) missing(t.Indices, [this](TDbObj* o) { Drop(o); });
    if (Has(coException)) missing(t.Exceptions, [this](TDbObj* o) { Drop(o); });
    if (Has(coGenerator)) missing(t.Generators, [this](TDbObj* o) { Drop(o); });
    if (Has(coFunction)) missing(t.Functions, [this](TDbObj* o) { Drop(o); });
    for (const auto& [k, c] : t.Constraints) {
        // Defaults and NOT NULL constraints go with the checks.
        const TCmpObjType kind = c->CtrKind() == TCtrData::PrimaryKey   ? coPrimaryKey
                                 : c->CtrKind() == TCtrData::Unique     ? coUnique
                                 : c->CtrKind() == TCtrData::ForeignKey ? coForeignKey
                                 : c->CtrKind() == TCtrData::References ? coForeignKey
                                                                        : coCheck;
        if (Has(kind) && !c->Counterpart) Drop(c.get());
    }
    // Changed objects that are dropped and created again.
    for (const auto& [k, v] : m.Views)
        if (Has(coView) && v->Counterpart &&
            (!SameView(*v, *static_cast<TViwData*>(v->Counterpart)) ||
             OtherViewOptionsChanged(*v, *static_cast<TViwData*>(v->Counterpart))))
            Drop(v->Counterpart);
    for (const auto& [k, i] : m.Indices) {
        auto* ti = static_cast<TIdxData*>(i->Counterpart);
        if (!Has(coIndex) || !ti) continue;
        if (ti->Active != i->Active) {
            // Activity alone is ALTER INDEX: compare the rest.
            const bool a = ti->Active;
            ti->Active = i->Active;
            const bool same = Same(i.get());
            ti->Active = a;
            if (!same) Drop(ti);
        } else if (!Same(i.get())) {
            Drop(ti);
        }
    }
    for (const auto& [k, c] : m.Constraints)
        if (HasConstraints() && c->Counterpart && !Same(c.get())) Drop(c->Counterpart);
    for (const auto& [k, tr] : m.Triggers) {
        auto* tt = static_cast<TTrgData*>(tr->Counterpart);
        if (Has(coTrigger) && tt && tt->TableName != tr->TableName) Drop(tt);
    }
    for (const auto& [k, f] : m.Functions)
        if (Has(coFunction) && f->Counterpart && !Same(f.get())) PlanFunctionAlter(f->Counterpart);
    for (const auto& [k, p] : m.Procedures) {
        auto* tp = static_cast<TPrcData*>(p->Counterpart);
        if (!Has(coProcedure) || !tp) continue;
        const std::string mt = NormalizeSpace(p->GetDDL()), tt = NormalizeSpace(tp->GetDDL());
        const std::string mhead = mt.substr(0, mt.size() - NormalizeSpace(p->Source).size());
        const std::string thead = tt.substr(0, tt.size() - NormalizeSpace(tp->Source).size());
        if (mhead != thead || OtherProcedureKindChanged(*p, *tp) || OtherProcedureOptionsChanged(*p, *tp)) {
            newHeader_.insert(tp);
            DropDependents(tp);
        }
    }
    if (Has(coDomain)) PlanColumns();  // domains first: their columns' dependents
    if (Has(coTable)) PlanTables();
    // A procedure whose body changes: the procedures calling it are emptied and restored around it.
    for (const auto& [k, p] : m.Procedures) {
        TDbObj* tp = p->Counterpart;
        if (!Has(coProcedure) || !Firebird() || !tp || Gone(tp) || newHeader_.count(tp) || Same(p.get())) continue;
        for (const auto& d : tp->UsedBy)
            if (d->RefObject->ObjectKind == ok::Procedure && d->RefObject != tp && !Emptied(d->RefObject)) {
                Empty(d->RefObject);
                clearedFor_[d->RefObject] = p->Name;
            }
    }
    PlanProceduresUnderViews();
    // Views go in the order that drops users before what they use.
    std::set<const TDbObj*> seen;
    std::function<void(const TDbObj*)> visit = [&](const TDbObj* v) {
        if (!seen.insert(v).second) return;
        std::function<void(const TDbObj*)> users = [&](const TDbObj* o) {
            for (const auto& d : o->UsedBy)
                if (d->RefObject->ObjectKind == ok::View && Gone(d->RefObject)) visit(d->RefObject);
                else if (d->RefObject->ObjectKind == ok::Field) {
                    const auto* f = static_cast<const TFldData*>(d->RefObject);
                    if (f->Parent && f->Parent->ObjectKind == ok::View && Gone(f->Parent)) visit(f->Parent);
                    // A computed column over this view: the views reading that column go first.
                    else if (dropField_.count(f) && f->IsComputed()) users(f);
                }
        };
        users(v);
        for (const auto& f : static_cast<const TViwData*>(v)->Fields.Items()) users(f.get());
        viewDropOrder_.push_back(v);
    };
    for (const auto& [k, v] : t.Views)
        if (Gone(v.get())) visit(v.get());
    PlanFunctionEmptying();
}

// ---- objects other than tables and domains --------------------------------------------------

namespace {
bool FkKind(const TCtrData& c) { return c.CtrKind() == TCtrData::ForeignKey; }
}  // namespace

void TDBComparer::DropChangedConstraints() {
    // Foreign keys first: they hold the keys they reference.
    for (int pass = 0; pass < 3; ++pass)
        for (const auto& [k, c] : T().Constraints) {
            const int p = FkKind(*c) ? 0 : c->CtrKind() == TCtrData::Check ? 1 : 2;
            if (p != pass || !Gone(c.get()) || (!FkKind(*c) && Gone(T().FindTable(c->TableName)))) continue;
            const std::string name = !c->Name.empty() ? c->Name : c->AltName;
            const std::string text = RunDropConstraintText(*c);
            if (text.empty() && c->CtrKind() == TCtrData::PrimaryKey && Firebird() && SysTableForms()) {
                // A server below Firebird 3 drops a table's unnamed key with its row.
                Add("Delete from Rdb$Relation_Constraints\nwhere Rdb$Relation_Name = " + QuoteLiteral(c->TableName) +
                        "\nand Rdb$Constraint_Type = 'PRIMARY KEY'",
                    ot::TableConstraint, act::Drop, name);
                continue;
            }
            if (text.empty()) {
                NotSupported("Unnamed constraint " + NormalizeSpace(c->GetDDL()) + " cannot be dropped");
                continue;
            }
            Add(text, ot::TableConstraint, act::Drop, name);
        }
}

void TDBComparer::DeclareFunctions() {
    Banner banner(*this, "/* Declare UDF */");
    for (const auto& [k, f] : M().Functions)
        if (!f->Counterpart) {
            banner();
            AddKindText(RunCreateText(*f), *f, ot::Function, act::Create);
            Describe(f.get());
        }
}

void TDBComparer::AlterFunctions() {
    Banner banner(*this, "/* Alter UDF(Drop/Declare) */");
    for (const auto& [k, f] : M().Functions) {
        if (!f->Counterpart) continue;
        if (Gone(f->Counterpart)) {
            banner();
            EmptyFunctionUsers(f->Counterpart);
            AddKindText(RunDropText(*f), *f, ot::Function, act::Drop);
            AddKindText(RunCreateText(*f), *f, ot::Function, act::Create);
        }
        Describe(f.get());
    }
}

void TDBComparer::DropFunctions() {
    Banner banner(*this, "/* Drop UDF */");
    for (const auto& [k, f] : T().Functions)
        if (!f->Counterpart) {
            banner();
            DropComputedUsers(f.get());
            AddKindText(RunDropText(*f), *f, ot::Function, act::Drop);
        }
}

void TDBComparer::DropComputedField(const TFldData* f, const std::string& comment) {
    if (!f->IsComputed() || !dropField_.count(f) || !f->Parent || f->Parent->ObjectKind != ok::Table ||
        Gone(f->Parent) || !fieldDropWritten_.insert(f).second)
        return;
    // Computed columns over this one go first.
    DropComputedUsers(f, comment);
    if (!comment.empty()) Comment("/* " + comment + " */");
    AddKindText(RunDropColumnText(static_cast<const TTblData&>(*f->Parent), *f), *f, ot::Field, act::Drop);
}

void TDBComparer::DropComputedUsers(const TDbObj* t, const std::string& comment) {
    std::vector<const TDbObj*> users;
    for (const auto& d : t->UsedBy) users.push_back(d->RefObject);
    if (const auto* v = dynamic_cast<const TViwData*>(t))
        for (const auto& f : v->Fields.Items())
            for (const auto& d : f->UsedBy) users.push_back(d->RefObject);
    for (const TDbObj* u : users)
        if (u->ObjectKind == ok::Field) DropComputedField(static_cast<const TFldData*>(u), comment);
}

std::string TDBComparer::EmptyProcedureText(const TPrcData& p, bool create) const {
    std::string text = p.GetDDL();
    text = TrimRight(text.substr(0, text.size() - p.Source.size()));
    if (text.ends_with("AS")) text.resize(text.size() - 2);
    text.replace(0, 6, create ? "CREATE" : "ALTER");
    // A procedure that returns rows stays selectable while empty.
    return RunEmptyProcedureText(p, create, TrimRight(text) + (p.OutputParams.Count() > 0 ? "\nAS\nBEGIN\n  SUSPEND;\nEND"
                                                                                          : "\nAS\nBEGIN\n  EXIT;\nEND"));
}

void TDBComparer::EmptyProcedures() {
    Banner banner(*this, "/* Alter Procedure (Before Drop)... */");
    for (const auto& [k, p] : T().Procedures)
        if (Emptied(p.get()) && !underViews_.count(p.get()) && !atFunction_.count(p.get())) {
            banner();
            DropComputedUsers(p.get());
            if (const auto c = clearedFor_.find(p.get()); c != clearedFor_.end()) {
                Comment("/* empty dependent procedure body */");
                Comment("/* Clear: " + p->Name + " for: " + c->second + " */");
            }
            // A caller of a procedure whose parameters change.
            for (const auto& d : p->DependsOn)
                if (Firebird() && d->RefObject->ObjectKind == ok::Procedure && newHeader_.count(d->RefObject)) {
                    Comment("/*  Empty " + p->Name + " for " + d->RefObject->Name + "(param list change)  */");
                    break;
                }
            AddKindText(EmptyProcedureText(*p, false), *p, ot::Procedure, act::EmptyBody, StmtKind::Procedure);
        }
}

void TDBComparer::DropTriggers() {
    Banner banner(*this, "/* Drop Trigger... */");
    for (const auto& [k, tr] : T().Triggers)
        // Also when its table goes: the trigger may hold what is dropped before the table.
        if (Gone(tr.get())) {
            banner();
            AddKindText(RunDropText(*tr), *tr, ot::Trigger, act::Drop);
        }
}

void TDBComparer::DropIndices() {
    Banner banner(*this, "/* Drop Index... */");
    for (const auto& [k, i] : T().Indices)
        if (Gone(i.get()) && !Gone(T().FindTable(i->TableName))) {
            banner();
            // The drop runs on a fresh attachment: the old one may still hold the index in use.
            if (Firebird()) SQLExec->AddConnect();
            AddKindText(RunDropText(*i), *i, ot::Index, act::Drop);
        }
}

void TDBComparer::DropViews() {
    Banner banner(*this, "/* Drop View... */");
    Banner altered(*this, "/* Alter View (Drop, Create)... */");
    for (const TDbObj* v : viewDropOrder_) {
        if (!v->Counterpart) {
            banner();
        } else if (Firebird()) {
            altered();
            Comment("/* Drop altered view: " + v->Name + " */");
        }
        if (const std::string why = ViewDropForFunction(v); !why.empty()) Comment("/* " + why + " */");
        DropComputedUsers(v);
        AddKindText(RunDropText(*v), *v, ot::View, act::Drop);
    }
    // A procedure under views over views is emptied only once they are gone: Firebird refuses it before.
    for (const auto& [k, p] : T().Procedures)
        if (Emptied(p.get()) && underViews_.count(p.get()))
            AddKindText(EmptyProcedureText(*p, false), *p, ot::Procedure, act::EmptyBody, StmtKind::Procedure);
}

void TDBComparer::DropProcedures() {
    Banner banner(*this, "/* Drop Procedure... */");
    for (const auto& [k, p] : T().Procedures)
        if (Gone(p.get())) {
            banner();
            DropComputedUsers(p.get());
            AddKindText(RunDropText(*p), *p, ot::Procedure, act::Drop);
        }
}

void TDBComparer::DropExceptions() {
    Banner banner(*this, "/* Drop Exception... */");
    for (const auto& [k, e] : T().Exceptions)
        if (Gone(e.get())) {
            banner();
            AddKindText(RunDropText(*e), *e, ot::Exception, act::Drop);
        }
}

namespace {
bool CalledByProcedures(const TDbObj& p) {
    for (const auto& d : p.UsedBy)
        if (d->RefObject->ObjectKind == ok::Procedure) return true;
    return false;
}
}  // namespace

bool TDBComparer::CreatedWhole(const TPrcData& p) const {
    // New, or made anew since it was no table function before.
    const auto* t = static_cast<const TPrcData*>(p.Counterpart);
    return RunCreatesWhole(p) && (!t || OtherProcedureKindChanged(p, *t));
}

void TDBComparer::CreateProcedures() {
    Banner banner(*this, "/* Create Procedure... */");
    for (const auto& [k, p] : M().Procedures) {
        if (CreatedWhole(*p)) {
            // The table it returns is its header: no empty body stands for it.
            if (p->Counterpart) AddKindText(RunDropText(*p->Counterpart), *p, ot::Procedure, act::Drop);
            Comment(MakeComment(*p, "Create Procedure (returns table)..."));
            AddKindText(RunCreateText(*p), *p, ot::Procedure, act::Create, StmtKind::Procedure);
            continue;
        }
        if (!p->Counterpart || newHeader_.count(p->Counterpart)) banner();
        if (!p->Counterpart)
            AddKindText(EmptyProcedureText(*p, true), *p, ot::Procedure, act::CreateEmpty, StmtKind::Procedure);
        else if (newHeader_.count(p->Counterpart) &&
                 (T().DatabaseType == TDatabaseType::dbPostgreSQL ||
                  OtherProcedureKindChanged(*p, static_cast<const TPrcData&>(*p->Counterpart)))) {
            // PostgreSQL tells functions apart by their parameters: a new header is a new function.
            // No server alters a procedure into a function or back.
            AddKindText(RunDropText(*p->Counterpart), *p, ot::Procedure, act::Drop);
            AddKindText(EmptyProcedureText(*p, true), *p, ot::Procedure, act::CreateEmpty, StmtKind::Procedure);
        } else if (newHeader_.count(p->Counterpart)) {
            if (Firebird() && CalledByProcedures(*p->Counterpart))
                Comment("/* Alter empty procedure " + p->Name + " with new param-list */");
            AddKindText(EmptyProcedureText(*p, false), *p, ot::Procedure, act::Alter, StmtKind::Procedure);
        }
    }
}

void TDBComparer::AlterProcedures() {
    // Procedures under views over views first, then those views, then the others (that may use them).
    Banner banner(*this, "/* Alter Procedure... */");
    for (const bool underViews : {true, false}) {
        for (const auto& [k, p] : M().Procedures) {
            const TDbObj* t = p->Counterpart;
            if ((t && underViews_.count(t)) != underViews) continue;
            if (t && !Emptied(t) && !newHeader_.count(t) && Same(p.get())) continue;
            if (CreatedWhole(*p)) continue;
            banner();
            if (Firebird()) Comment("/* Restore proc. body: " + p->Name + " */");
            std::string text = p->GetDDL();
            text.replace(0, 6, "ALTER");
            if (T().DatabaseType != TDatabaseType::dbInterBase) text = RunAlterProcedureText(*p);
            AddKindText(text, *p, ot::Procedure, act::RestoreBody, StmtKind::Procedure);
        }
        if (underViews && !underViews_.empty()) CreateViews(true);
    }
    // Descriptions of the procedures that stay, and of their parameters, changed or not.
    for (const auto& [k, p] : M().Procedures)
        if (Kept(p.get())) {
            Describe(p.get());
            DescribeKeptFields(p->InputParams, true);
            DescribeKeptFields(p->OutputParams, true);
        }
}

bool TDBComparer::AfterIndices(const TDbObj* masterView) const {
    std::set<const TDbObj*> seen;
    std::function<bool(const TDbObj*)> plan = [&](const TDbObj* v) {
        if (!seen.insert(v).second) return false;
        for (const auto& d : v->DependsOn) {
            const TDbObj* r = d->RefObject;
            if (r->ObjectKind == ok::Index && ToCreate(r)) return true;
            if (r->ObjectKind == ok::Field) r = static_cast<const TFldData*>(r)->Parent;
            if (r && r->ObjectKind == ok::View && ToCreate(r) && plan(r)) return true;
        }
        return false;
    };
    return plan(masterView);
}

void TDBComparer::CreateViews(bool afterProcedures, bool afterIndices) {
    Banner banner(*this, "/* Create Views... */");
    std::function<void(const TViwData*)> create = [&](const TViwData* v) {
        if (!viewsCreated_.insert(v).second) return;
        banner();
        if (v->Counterpart && Firebird()) Comment("/* Create altered view: " + v->Name + " */");
        for (const auto& d : v->DependsOn) {
            const TDbObj* r = d->RefObject;
            if (r->ObjectKind == ok::Field) r = static_cast<const TFldData*>(r)->Parent;
            if (r && r->ObjectKind == ok::View && ToCreate(r) && !viewsCreated_.count(r)) {
                if (Firebird()) Comment("/* Create view: " + r->Name + " for view: " + v->Name + " */");
                create(static_cast<const TViwData*>(r));
            }
        }
        if (Firebird()) Comment("/* Create view: " + v->Name + " (ViwData.CreateDependDef) */");
        // DB2 resolves the names of the view's SELECT in the current schema.
        if (const std::string set = ViewSchemaSwitchText(*v, M().CurrentSchema); !set.empty())
            Add(set, ot::None, act::Set, v->Schema, StmtKind::Statement);
        AddKindText(RunCreateText(*v), *v, ot::View, act::Create);
        CreateViewTriggersEmpty(*v);
        Describe(v);
    };
    for (const auto& [k, v] : M().Views)
        if (ToCreate(v.get()) && (afterProcedures ? AfterProcedures(v.get())
                                                  : !AfterProcedures(v.get()) && AfterIndices(v.get()) == afterIndices))
            create(v.get());
}

void TDBComparer::CreateIndices() {
    Banner banner(*this, "/* Create index... */");
    for (const auto& [k, i] : M().Indices)
        if (!i->Counterpart && !InMySQLTableText(i->TableName, true)) {
            banner();
            Add(i->GetDDL(), ot::Index, act::Create, i->Name);
            Describe(i.get());
        }
}

void TDBComparer::AlterIndices() {
    // Changed indices, dropped earlier, are made again here.
    Banner banner(*this, "/* Alter index (Drop, Create)... */");
    for (const auto& [k, i] : M().Indices)
        if (i->Counterpart && Gone(i->Counterpart) && !InMySQLTableText(i->TableName, true)) {
            banner();
            Add(i->GetDDL(), ot::Index, act::Create, i->Name);
            Describe(i.get());
        }
    // A created index is active: one the master keeps inactive is made so again.
    for (const auto& [k, i] : M().Indices) {
        const auto* t = static_cast<const TIdxData*>(i->Counterpart);
        if (ToCreate(i.get()) ? !i->Active : t->Active != i->Active) {
            if (!ToCreate(i.get())) banner();
            AddKindText(RunIndexActivityText(*i, i->Active), *i, ot::Index, act::Alter);
        }
    }
    DescribeKept(M().Indices);
}

void TDBComparer::CreateGenerators() {
    Banner banner(*this, "/* Create generator... */");
    KindComment sequences(*this, TDatabaseType::dbOracle, "/* Create sequence... */");
    for (const auto& [k, g] : M().Generators)
        if (!g->Counterpart) {
            banner();
            sequences();
            AddKindText(RunCreateText(*g), *g, ot::Generator, act::Create);
            Describe(g.get());
        }
}

void TDBComparer::DropGenerators() {
    Banner banner(*this, "/* Drop generator... */");
    KindComment sequences(*this, TDatabaseType::dbOracle, "/* Drop sequence... */");
    for (const auto& [k, g] : T().Generators)
        if (Gone(g.get())) {
            banner();
            sequences();
            // InterBase before Firebird drops a generator by deleting its row.
            if (Firebird() && TargetServer(T()) <= st_InterBase_6x)
                Add("/* Drop generator: " + g->GetQuotedName() + " */\nDELETE FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = " +
                        QuoteLiteral(g->Name),
                    ot::Generator, act::Drop, g->Name);
            else
                AddKindText(RunDropText(*g), *g, ot::Generator, act::Drop);
        }
}

void TDBComparer::CreateExceptions() {
    {
        Banner banner(*this, "/* Create Exception... */");
        for (const auto& [k, e] : M().Exceptions)
            if (ToCreate(e.get())) {
                banner();
                AddKindText(RunCreateText(*e), *e, ot::Exception, act::Create);
                Describe(e.get());
            }
    }
    Banner banner(*this, "/* Alter Exception... */");
    for (const auto& [k, e] : M().Exceptions) {
        if (!ToCreate(e.get()) && !Same(e.get()) && (banner(), true))
            AddKindText(T().DatabaseType != TDatabaseType::dbInterBase
                            ? std::string()
                            : "ALTER EXCEPTION " + e->GetQuotedName() + " " + e->MessageLiteral(),
                        *e, ot::Exception, act::Alter);
        if (Kept(e.get())) Describe(e.get());
    }
}

void TDBComparer::CreateConstraints(int kindsMask) {
    // Kind bits: 1 primary key, 2 unique, 4 foreign key, 8 check, 32 column default (MS SQL, ASE),
    // 64 NOT NULL (Oracle). 223 runs after the tables; 32 after the procedures the defaults may call.
    struct Group {
        TCmpObjType gate;
        int kinds;
        const char* comment;
        bool msSqlOnly;
    };
    static constexpr Group kGroups[] = {
        {coCheck, 64, "/* Create check(not null)... */", false},
        {coCheck, 32, "/* Create Default... */", true},
        {coPrimaryKey, 1, "/* Create Primary Key... */", false},
        {coUnique, 2, "/* Create Unique... */", false},
        {coForeignKey, 4, "/* Create Foreign Key... */", false},
        {coCheck, 8 | 64, "/* Create Check... */", false},
        {coCheck, 32, "/* Create Default... */", false},
    };
    std::set<const TDbObj*> written;
    for (const Group& g : kGroups) {
        if (!Has(g.gate) || !(g.kinds & kindsMask) || (g.msSqlOnly && T().DatabaseType != TDatabaseType::dbMSSQL))
            continue;
        bool first = true;
        for (const auto& [k, c] : M().Constraints) {
            const TCtrData::Kind kind = c->CtrKind();
            // A default written with its added column (MS SQL) is present already.
            if (!((1 << kind) & g.kinds & kindsMask) || !ToCreate(c.get()) ||
                (kind == TCtrData::Default && !c->Counterpart && c->Exists) ||
                written.count(c.get()) ||
                InMySQLTableText(c->TableName, kind == TCtrData::PrimaryKey || kind == TCtrData::Unique))
                continue;
            if (first) {
                Comment(g.comment);
                // Foreign keys take a fresh attachment: the keys they reference were just made.
                if (kind == TCtrData::ForeignKey) SQLExec->AddConnect();
            }
            first = false;
            written.insert(c.get());
            Add(c->GetDDL(), ot::TableConstraint, act::Create, c->Name);
            if (kind == TCtrData::Default) c->Exists = true;
        }
    }
    if (!written.empty()) Comment("");
}

void TDBComparer::CreateTriggers() {
    Banner banner(*this, "/* Create trigger... */");
    for (const auto& [k, tr] : M().Triggers)
        if (ToCreate(tr.get()) && !createdEmpty_.count(tr.get())) {
            banner();
            AddKindText(RunCreateText(*tr), *tr, ot::Trigger, act::Create, StmtKind::Trigger);
            Describe(tr.get());
        }
}

void TDBComparer::AlterTriggers() {
    for (const auto& [k, tr] : M().Triggers) {
        if (createdEmpty_.count(tr.get())) {
            AlterCreatedTrigger(*tr);
            continue;
        }
        // A trigger emptied in this script gets its body again, changed or not.
        const bool emptied = !ToCreate(tr.get()) && emptiedTriggers_.count(tr->Counterpart);
        const bool changed = !ToCreate(tr.get()) &&
                             (!Same(tr.get()) ||
                              OtherTriggerOptionsChanged(*tr, static_cast<const TTrgData&>(*tr->Counterpart)));
        if (changed || emptied) {
            if (Firebird() && changed) Comment("/* Alter exist trigger... */");
            std::string text = RunAlterTriggerText(*tr);
            if (Firebird() && !IsFirebird2x(TargetServer(T()))) {
                // No CREATE OR ALTER before Firebird 2: ALTER TRIGGER takes a new body from InterBase 6 on,
                // a new header is a trigger made anew.
                const std::string m = tr->GetDDL(), t = tr->Counterpart->GetDDL();
                const bool sameHeader = m.substr(0, m.size() - tr->Source.size()) ==
                                        t.substr(0, t.size() - tr->Counterpart->Source.size());
                text = sameHeader && TargetServer(T()) >= st_InterBase_6x
                           ? "ALTER TRIGGER " + tr->GetQuotedName() + "\n" +
                                 (StartsWithAs(tr->Source) ? "" : "AS\n") + tr->Source
                           : std::string();
            }
            if (text.empty()) {
                // No one-statement form on the kind: dropped and created again.
                AddKindText(RunDropText(*tr->Counterpart), *tr, ot::Trigger, act::Drop);
                AddKindText(RunCreateText(*tr), *tr, ot::Trigger, act::Create, StmtKind::Trigger);
            } else {
                Add(text, ot::Trigger, act::Alter, tr->Name, StmtKind::Trigger);
            }
        }
        if (Kept(tr.get())) Describe(tr.get());
    }
}

void TDBComparer::CreateRoles() {
    if (HasLogins(T().DatabaseType)) return CreateOtherRoles(*SQLExec, M().Roles);
    Banner banner(*this, "/* Creating roles */");
    for (const auto& [k, r] : M().Roles)
        if (!r->Counterpart && r->RoleKind == 0) {
            banner();
            if (!r->Owner.empty()) Comment("/* Role: " + r->Name + ", Owner: " + r->Owner + " */");
            Add(r->GetDDL(), ot::Role, act::Create, r->Name);
            Describe(r.get());
        }
}

void TDBComparer::DropRoles() {
    if (HasLogins(T().DatabaseType)) return DropOtherRoles(*SQLExec, T().Roles);
    DropUsersAndLogins(*SQLExec, T().Roles);
    // Every kind says it, as it says the users and logins before.
    bool said = false;
    for (const auto& [k, r] : T().Roles)
        if (!r->Counterpart && r->RoleKind == 0) {
            if (!said) Comment("/* Dropping roles */");
            said = true;
            Add("DROP ROLE " + r->GetQuotedName(), ot::Role, act::Drop, r->Name);
        }
    if (said) Comment("");
}

void TDBComparer::Grants() {
    // A grant on or to an object the script drops went with it.
    auto goneWith = [this](const TGntData& g) {
        for (const auto& d : g.DependsOn)
            if (Gone(d->RefObject) || Rebuilt(d->RefObject)) return true;
        return false;
    };
    auto wanted = [this](const TGntData& g) {
        // The category is the compare set's member: an undetermined grant (coGrant) always goes.
        return g.Category == coGrant || Has(static_cast<TCmpObjType>(g.Category));
    };
    for (const auto& [k, g] : T().Grants) {
        if (g->Counterpart || goneWith(*g) || !wanted(*g) || !ComparedWith(*g, M())) continue;
        if (const std::string note = UngrantableNote(*g, true); !note.empty()) NotSupported(note);
        const std::string text = GrantableText(*g);
        if (text.empty()) continue;
        const std::size_t to = text.rfind(" TO ");
        std::string grantee = text.substr(to + 4);
        for (const std::string opt : {" WITH GRANT OPTION", " WITH ADMIN OPTION"})
            if (grantee.ends_with(opt)) grantee.resize(grantee.size() - opt.size());
        const std::string head = text.substr(6, to - 6);
        if (Firebird()) Comment("/* DROP: -- " + text + " */");
        Add("REVOKE " + head + " FROM " + grantee, ot::Grant, act::Drop, g->GrantObject);
    }
    Banner banner(*this, "/* Create(Add) Crant */");
    for (const auto& [k, g] : M().Grants) {
        if ((g->Counterpart && !goneWith(*static_cast<TGntData*>(g->Counterpart))) || !wanted(*g) ||
            !ComparedWith(*g, T()))
            continue;
        if (const std::string note = UngrantableNote(*g, false); !note.empty()) NotSupported(note);
        if (const std::string text = GrantableText(*g); !text.empty()) {
            banner();
            Add(text, ot::Grant, act::Create, g->GrantObject);
        }
    }
}

bool TDBComparer::Describe(const TDbObj* m) {
    if (!Has(coDescription) || !described_.insert(m).second) return false;
    const TDbObj* t = m->Counterpart;
    const bool recreated = !t || Gone(t) || Rebuilt(t);
    if (recreated ? m->Description.empty() : m->Description == t->Description) return false;
    SQLExec->AddDescription(*m);
    return true;
}

void TDBComparer::DescribeKeptFields(const TFieldList& fields, bool addedToo) {
    if (!Has(coDescription)) return;
    for (const auto& f : fields.Items()) {
        const TDbObj* t = f->Counterpart;
        if (t ? dropField_.count(t) || f->Description == t->Description : !addedToo || f->Description.empty())
            continue;
        if (described_.insert(f.get()).second) SQLExec->AddDescription(*f);
    }
}

void TDBComparer::DescribeKeptViews() {
    for (const auto& [k, v] : M().Views) {
        if (!Kept(v.get())) continue;
        if (Describe(v.get()) && Firebird()) Comment("");
        DescribeKeptFields(v->Fields, false);
    }
}

void TDBComparer::Descriptions() {
    auto one = [this](const TDbObj* m) {
        if (described_.count(m)) return;
        const TDbObj* t = m->Counterpart;
        const bool recreated = !t || Gone(t) || Rebuilt(t);
        if (recreated ? m->Description.empty() : m->Description == t->Description) return;
        SQLExec->AddDescription(*m);
    };
    auto fields = [&](const TFieldList& l, const TDbObj* parent) {
        for (const auto& f : l.Items()) {
            if (described_.count(f.get())) continue;
            if (!f->Counterpart || Gone(parent->Counterpart) || Rebuilt(parent->Counterpart) ||
                dropField_.count(f->Counterpart)) {
                if (!f->Description.empty()) SQLExec->AddDescription(*f);
            } else if (f->Description != f->Counterpart->Description) {
                SQLExec->AddDescription(*f);
            }
        }
    };
    TObjs& m = M();
    if (Has(coDomain))
        for (const auto& [k, o] : m.Domains) one(o.get());
    if (Has(coTable))
        for (const auto& [k, o] : m.Tables) {
            one(o.get());
            fields(o->Fields, o.get());
        }
    if (Has(coView))
        for (const auto& [k, o] : m.Views) {
            one(o.get());
            fields(o->Fields, o.get());
        }
    if (Has(coProcedure))
        for (const auto& [k, o] : m.Procedures) {
            one(o.get());
            fields(o->InputParams, o.get());
            fields(o->OutputParams, o.get());
        }
    if (Has(coTrigger))
        for (const auto& [k, o] : m.Triggers) one(o.get());
    if (Has(coException))
        for (const auto& [k, o] : m.Exceptions) one(o.get());
    if (Has(coGenerator))
        for (const auto& [k, o] : m.Generators) one(o.get());
    if (Has(coIndex))
        for (const auto& [k, o] : m.Indices) one(o.get());
    if (Has(coFunction))
        for (const auto& [k, o] : m.Functions) one(o.get());
    if (Has(coRole))
        for (const auto& [k, o] : m.Roles)
            if (o->RoleKind == 0) one(o.get());
}

}  // namespace tarnwick::dbc

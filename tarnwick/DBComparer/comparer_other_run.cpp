// What the run does only on the other server kinds: the "not supported" comment where a kind has
// no statement, and MS SQL's rebuild of a table whose column order changes.
#include "tarnwick/DBComparer/column_alter_other.h"
#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/other_run_texts.h"
#include "tarnwick/DBComparer/other_servers.h"

namespace tarnwick::dbc {

namespace {

const char* ActionWord(std::uint8_t action) {
    switch (action) {
        case act::Create: case act::CreateEmpty: return "create";
        case act::Drop: return "drop";
        case act::EmptyBody: return "empty";
        default: return "alter";
    }
}

const char* KindWord(std::uint8_t objType) {
    switch (objType) {
        case ot::Table: return "table";
        case ot::Procedure: return "procedure";
        case ot::Trigger: return "trigger";
        case ot::Function: return "external function";
        case ot::Exception: return "exception";
        case ot::Index: return "index";
        case ot::Domain: return "domain";
        case ot::View: return "view";
        case ot::Generator: return "generator";
        case ot::Field: return "column";
        default: return "object";
    }
}

}  // namespace

void TDBComparer::AddKindText(const std::string& text, const TDbObj& obj, std::uint8_t objType, std::uint8_t action,
                              StmtKind kind) {
    if (!text.empty()) return Add(DropLine(obj, action) + text, objType, action, obj.Name, kind);
    std::string name = obj.GetQuotedName();
    if (objType == ot::Field) name = obj.QuoteName(static_cast<const TFldData&>(obj).ParentName) + "." + name;
    NotSupported(KindName(T().DatabaseType) + ": " + ActionWord(action) + " " + KindWord(objType) + " " + name);
}

std::string TDBComparer::DropLine(const TDbObj& obj, std::uint8_t action) {
    // A Firebird drop says first what it drops, so the script reads by itself: every drop of an
    // index, exception, external function, domain or column, and of the other kinds the drop of a
    // target-only object (one made again has its own comments).
    struct Kind {
        std::uint8_t kind;
        const char* cls;
        bool everyDrop;
    };
    static constexpr Kind kKinds[] = {
        {ok::Index, "TIdxData", true},      {ok::Exception, "TExcData", true},  {ok::Function, "TUdfData", true},
        {ok::Domain, "TDmnData", true},     {ok::Field, "TFldData", true},      {ok::Table, "TTblData", false},
        {ok::View, "TViwData", false},      {ok::Procedure, "TPrcData", false}, {ok::Trigger, "TTrgData", false},
        {ok::Generator, "TGnrData", false}, {ok::Role, "TRolData", false},      {ok::PrimaryKey, "TCtrData", false},
        {ok::ForeignKey, "TCtrData", false}, {ok::Unique, "TCtrData", false},   {ok::Check, "TCtrData", false},
        {ok::References, "TCtrData", false}};
    if (action != act::Drop || !Firebird()) return {};
    for (const Kind& k : kKinds)
        if (k.kind == obj.ObjectKind) {
            if (!k.everyDrop && obj.Counterpart) return {};
            // An unnamed constraint goes by the name the server gave it.
            return "/* Drop: " + (obj.Name.empty() ? obj.AltName : obj.Name) + " (" + k.cls + ") */\n";
        }
    return {};
}

bool TDBComparer::TableNotMade(const std::string& table) const {
    const TTblData* t = DBStructureMaster->Objs.FindTable(table);
    return t && !t->Counterpart && !Writes(t, coTable);
}

bool TDBComparer::InMySQLTableText(const std::string& table, bool keyOrIndex) const {
    if (!keyOrIndex || DBStructureTarget->Objs.DatabaseType != TDatabaseType::dbMySQL) return false;
    const TTblData* t = DBStructureMaster->Objs.FindTable(table);
    return t && ToCreate(t) && HasKind(CompareObjects, coTable);
}

std::vector<std::string> TDBComparer::OrderAfterAlter(const TTblData& mt) const {
    // Columns kept stay where they are; added ones go to the end, computed ones last.
    std::vector<std::string> order;
    const bool created = ToCreate(&mt);
    if (!created) {
        for (const auto& tf : static_cast<const TTblData*>(mt.Counterpart)->Fields.Items())
            if (tf->Counterpart && !dropField_.count(tf.get())) order.push_back(tf->Name);
        for (const auto& mf : mt.Fields.Items())
            if (!mf->IsComputed() && (!mf->Counterpart || dropField_.count(mf->Counterpart))) order.push_back(mf->Name);
    } else {
        for (const auto& mf : mt.Fields.Items())
            if (!mf->IsComputed()) order.push_back(mf->Name);
    }
    for (const auto& mf : mt.Fields.Items())
        if (mf->IsComputed() && (created || !mf->Counterpart || dropField_.count(mf->Counterpart)) &&
            !typeNotHeld_.count(mf.get()))
            order.push_back(mf->Name);
    return order;
}

void TDBComparer::PlanColumnOrderRebuilds() {
    if (T().DatabaseType != TDatabaseType::dbMSSQL || !Options.UpdateFieldPosition) return;
    for (const auto& [k, mt] : M().Tables) {
        auto* tt = static_cast<TTblData*>(mt->Counterpart);
        if (!tt || Gone(tt)) continue;
        std::vector<std::string> wanted;
        for (const auto& mf : mt->Fields.Items()) wanted.push_back(mf->Name);
        if (OrderAfterAlter(*mt) == wanted) continue;
        mt->Changed = tt->Changed = true;
        rebuilt_.insert(tt);
        // DROP TABLE takes the table's triggers, indices, keys and rights along, and views and
        // foreign keys on it stand in the way: all go first and come back after the copy.
        DropDependents(tt);
        for (const auto& f : tt->Fields.Items()) DropDependents(f.get());
    }
}

void TDBComparer::RebuildTablesForColumnOrder() {
    if (rebuilt_.empty()) return;
    TColumnAlterHost host{*SQLExec, T().DatabaseType, {}, {}, {}, {}, {}, {}, {}, {}};
    host.Log = OnLogNextLine;
    host.DropTable = [this](const TTblData& t) { Add(RunDropText(t), ot::Table, act::Drop, t.Name); };
    host.CreateTable = [this](const TTblData& t) { Add(OtherTableCreateText(t), ot::Table, act::Create, t.Name); };
    for (const auto& [k, mt] : M().Tables)
        if (mt->Changed && Rebuilt(mt->Counterpart)) {
            RecreateTableForColumnOrder(host, *mt);
            mt->Changed = false;
            auto* tt = static_cast<TTblData*>(mt->Counterpart);
            tt->Changed = false;
            // The new table holds no descriptions: they are added, not updated, later on.
            tt->Description.clear();
            for (const auto& f : tt->Fields.Items()) f->Description.clear();
        }
}

}  // namespace tarnwick::dbc

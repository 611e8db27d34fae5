// Keys, foreign keys and checks: changed or target-only ones are dropped before anything else,
// foreign keys first; the master's are made once the tables are there.
#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/reserved_words.h"
#include "tarnwick/DBComparer/dump.h"
#include "tarnwick/DBComparer/other_run_texts.h"
#include "tarnwick/DBComparer/target_server.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

namespace {
bool FkKind(const TCtrData& c) { return c.CtrKind() == TCtrData::ForeignKey; }
}  // namespace

void TDBComparer::DropChangedConstraints() {
    // Foreign keys first: they hold the keys they reference.
    for (int pass = 0; pass < 3; ++pass)
        for (const auto& [k, c] : T().Constraints) {
            const int p = FkKind(*c) ? 0 : c->CtrKind() == TCtrData::Check ? 1 : 2;
            // A key or check of a table that goes goes with it, but for a check that reads another
            // object that goes: that one may go first.
            if (p != pass || !Gone(c.get()) ||
                (!FkKind(*c) && Gone(T().FindTable(c->TableName)) && !CheckReadsOtherGoing(*c)))
                continue;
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
            // A key's drop runs on a fresh attachment, as an index's does.
            if (Firebird() && (c->CtrKind() == TCtrData::PrimaryKey || c->CtrKind() == TCtrData::Unique))
                SQLExec->AddConnect();
            Add(DropLine(*c, act::Drop) + text, ot::TableConstraint, act::Drop, name);
            constraintsDropped_.insert(c.get());
        }
}

void TDBComparer::DropChecksReading(const TFldData& column) {
    for (const auto& u : column.UsedBy) {
        const auto* c = dynamic_cast<const TCtrData*>(u->RefObject);
        if (!c || c->CtrKind() != TCtrData::Check || !Gone(c) || !constraintsDropped_.insert(c).second) continue;
        const std::string text = RunDropConstraintText(*c);
        if (text.empty()) {
            NotSupported("Unnamed constraint " + NormalizeSpace(c->GetDDL()) + " cannot be dropped");
            continue;
        }
        Add(DropLine(*c, act::Drop) + text, ot::TableConstraint, act::Drop, !c->Name.empty() ? c->Name : c->AltName);
    }
}

bool TDBComparer::CheckReadsOtherGoing(const TCtrData& c) {
    if (c.CtrKind() != TCtrData::Check || (c.Name.empty() && c.AltName.empty())) return false;
    const TDbObj* table = T().FindTable(c.TableName);
    for (const auto& d : c.DependsOn) {
        const TDbObj* r = d->RefObject;
        const TDbObj* owner = r->ObjectKind == ok::Field ? static_cast<const TFldData*>(r)->Parent : r;
        if (owner != table && (Gone(r) || Gone(owner))) return true;
    }
    return false;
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
    std::set<const TDbObj*>& written = constraintsMade_;
    bool wrote = false;
    for (const Group& g : kGroups) {
        if (!Acts(g.gate) || !(g.kinds & kindsMask) || (g.msSqlOnly && T().DatabaseType != TDatabaseType::dbMSSQL))
            continue;
        bool first = true;
        for (const auto& [k, c] : M().Constraints) {
            const TCtrData::Kind kind = c->CtrKind();
            // Not on a new table of a kind left out that nothing makes.
            if (TableNotMade(c->TableName)) continue;
            // A default written with its added column (MS SQL) is present already.
            if (!((1 << kind) & g.kinds & kindsMask) || !Makes(c.get(), g.gate) ||
                (kind == TCtrData::Default && !c->Counterpart && c->Exists) ||
                written.count(c.get()) || (kind == TCtrData::Check && TableCheckWaits(*c)) ||
                InMySQLTableText(c->TableName, kind == TCtrData::PrimaryKey || kind == TCtrData::Unique))
                continue;
            if (first) {
                Comment(g.comment);
                // Foreign keys take a fresh attachment: the keys they reference were just made.
                if (kind == TCtrData::ForeignKey) SQLExec->AddConnect();
            }
            first = false;
            wrote = true;
            written.insert(c.get());
            // Of a kind left out, one the script dropped to change what it reads comes back as the
            // target had it.
            const TCtrData* source = c.get();
            if (!Has(g.gate) && c->Counterpart && Gone(c->Counterpart))
                source = static_cast<const TCtrData*>(c->Counterpart);
            StoredTexts stored(*source->Objs);
            Add(source->GetDDL(), ot::TableConstraint, act::Create, c->Name);
            if (kind == TCtrData::Default) c->Exists = true;
        }
    }
    if (wrote) Comment("");
}

bool TDBComparer::TableCheckWaits(const TCtrData& c) {
    for (const auto& d : c.DependsOn)
        if (NotMadeYet(d->RefObject)) {
            checksWaited_.insert(&c);
            return true;
        }
    return false;
}

}  // namespace tarnwick::dbc

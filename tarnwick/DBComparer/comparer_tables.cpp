// The comparison's domains, tables and columns: Firebird 3 changes a column or a domain in place
// (ALTER ... TYPE, SET/DROP DEFAULT, SET/DROP NOT NULL, POSITION), so rows stay; what no DDL can
// change is a "not supported" comment and one error, and the script goes on.
#include "tarnwick/DBComparer/column_alter_other.h"
#include "tarnwick/DBComparer/collation.h"
#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/dialect_holds.h"
#include "tarnwick/DBComparer/dump.h"
#include "tarnwick/DBComparer/other_run_texts.h"
#include "tarnwick/DBComparer/other_servers.h"
#include "tarnwick/DBComparer/systables_texts.h"
#include "tarnwick/DBComparer/target_server.h"

#include <algorithm>
#include <utility>

namespace tarnwick::dbc {

namespace {

enum class TypeClass { Exact, Approx, String, Date, Time, Timestamp, Blob, Boolean, Other };

// The bytes of the integer an exact type is kept in; 0 for a dialect 1 NUMERIC kept as DOUBLE PRECISION.
int StorageBytes(const TFldData& f) {
    switch (f.NumericStorage ? f.NumericStorage : f.DataType) {
        case dt::SmallInt: return 2;
        case dt::Integer: return 4;
        case dt::BigInt: return 8;
        case dt::Numeric: case dt::Decimal:
            if (f.DataType == dt::Numeric && f.Precision <= 4) return 2;
            if (f.Precision <= 9) return 4;
            return f.Objs && f.Objs->IBServerOptions.SQLDialect == 1 ? 0 : 8;
        default: return 0;
    }
}

TypeClass ClassOf(const TFldData& f) {
    switch (f.DataType) {
        case dt::SmallInt: case dt::Integer: case dt::BigInt: return TypeClass::Exact;
        case dt::Numeric: case dt::Decimal: return StorageBytes(f) ? TypeClass::Exact : TypeClass::Approx;
        case dt::Float: case dt::Real: case dt::Double: return TypeClass::Approx;
        case dt::Char: case dt::VarChar: case dt::CString: return TypeClass::String;
        case dt::Date: return TypeClass::Date;
        case dt::Time: return TypeClass::Time;
        case dt::Timestamp: return TypeClass::Timestamp;
        case dt::Blob: return TypeClass::Blob;
        case dt::Boolean: return TypeClass::Boolean;
        default: return TypeClass::Other;
    }
}

bool IsSingle(const TFldData& f) { return f.DataType == dt::Float || f.DataType == dt::Real; }

bool IsInteger(const TFldData& f) {
    return f.DataType == dt::SmallInt || f.DataType == dt::Integer || f.DataType == dt::BigInt;
}

// Digits before the point and after it, as declared; held, where a DECIMAL (which holds at least its
// precision) takes a plain integer: as many as its own integer does.
std::pair<int, int> Digits(const TFldData& f, bool held = false) {
    const int bytes = StorageBytes(f);
    const int whole = bytes == 2 ? 4 : bytes == 4 ? 9 : 18;
    if (IsInteger(f)) return {whole, 0};
    if (held && f.DataType == dt::Decimal) return {whole - f.Scale, f.Scale};
    return {f.Precision - f.Scale, f.Scale};
}

// The characters Firebird 3 asks of a string a value of the type becomes ("must be at least n characters").
int TextLength(const TFldData& f) {
    switch (ClassOf(f)) {
        case TypeClass::Exact: {
            const int bytes = StorageBytes(f);
            return (bytes == 2 ? 6 : bytes == 4 ? 11 : 20) + (Digits(f).second > 0 ? 1 : 0);
        }
        case TypeClass::Approx: return IsSingle(f) ? 15 : 24;
        case TypeClass::Date: return 10;
        case TypeClass::Time: return 13;
        case TypeClass::Timestamp: return 25;
        default: return 0;
    }
}

// A computed column is made anew when its expression changes, or its declared type where both sides
// state one (a script may leave the type to the server).
// A type the target's dialect cannot hold (typeHeld false) is the target's own to derive.
// sameType: the two types alike, a set one side names being the other's default.
bool ComputedChanged(const TFldData& m, const TFldData& t, bool typeHeld, bool sameType) {
    if (NormalizeSpace(m.GetDDL()) != NormalizeSpace(t.GetDDL())) return true;
    // isql-fb -x writes no collation of a computed column: only a master that holds one is compared by it.
    if (!m.Collation.empty() && m.Collation != t.Collation) return true;
    return typeHeld && m.DataType != dt::None && t.DataType != dt::None && !sameType;
}

// A computed column with the type the master's server gave it: the script's own connection
// character set would otherwise make another.
// Firebird 3 takes no COLLATE there and gives a stated type its set's default collation: a column that
// collates otherwise took its type, collation and all, from the expression, and is made so again.
std::string ComputedText(const TFldData& f) {
    if (f.DataType == dt::None || f.DataType == dt::Domain || !f.Collation.empty()) return f.GetDDL();
    return f.QuoteName(f.Name) + " " + f.TypeText() + " COMPUTED BY " + f.Source;
}

// The type without the column's own options, as ALTER ... TYPE writes it.
std::string TypeOnly(const TFldData& f) { return f.TypeText(); }

// Firebird's ALTER DOMAIN ... TYPE takes no COLLATE and leaves the domain without its collation.
bool DomainTypeDropsCollation(const TFldData& master) { return !master.Collation.empty(); }

}  // namespace

std::string TDBComparer::CollatesBy(const TFldData& f, const TObjs& objs) const {
    return f.Collation.empty() ? Underlying(f, objs).Collation : f.Collation;
}

const TFldData& TDBComparer::Underlying(const TFldData& f, const TObjs& objs) const {
    if (f.DataType == dt::Domain && f.TypeOfTable.empty())
        if (const TDmnData* d = objs.FindDomain(f.DomainName)) return *d->Field;
    return f;
}

// What Firebird 3 converts by ALTER ... TYPE, less what would lose the rows' values (fewer digits or
// decimals, a narrower integer, a time of day or a date dropped): the server does some of those.
bool TDBComparer::TypeChangeAllowed(const TFldData& from, const TFldData& to, std::string& why, bool byDomain) const {
    constexpr const char* refused = "a conversion the server refuses";
    if (from.ArrayBounds != to.ArrayBounds) return why = "array bounds", false;
    const TypeClass a = ClassOf(from), b = ClassOf(to);
    if (a == TypeClass::Blob || b == TypeClass::Blob) {
        if (a == b && from.BlobSubType == to.BlobSubType && from.SegmentSize == to.SegmentSize &&
            from.CharSet == to.CharSet)
            return true;
        return why = "BLOB type, sub-type, segment size or character set", false;
    }
    if (from.Collation != to.Collation && !byDomain) return why = "collation", false;
    if (a == TypeClass::Other || b == TypeClass::Other || a == TypeClass::Boolean || b == TypeClass::Boolean)
        return a == b && from.DataType == to.DataType ? true : (why = refused, false);
    if (b == TypeClass::String) {
        if (a == TypeClass::String) {
            if (to.CharLength < from.CharLength) return why = "shorter string", false;
            return true;
        }
        if (to.CharLength < TextLength(from)) return why = "conversion to a short string", false;
        return true;
    }
    switch (a) {
        case TypeClass::Exact:
            if (b == TypeClass::Exact) {
                if (StorageBytes(to) < StorageBytes(from)) return why = refused, false;
                const auto [ai, as] = Digits(from);
                const auto [bi, bs] = Digits(to, IsInteger(from));
                if (bi >= ai && bs >= as) return true;
                return why = "smaller precision or scale", false;
            }
            // The server takes an integer of 2 bytes into either floating type, one of 4 into DOUBLE PRECISION only.
            if (b == TypeClass::Approx && StorageBytes(from) <= (IsSingle(to) ? 2 : 4)) return true;
            return why = refused, false;
        case TypeClass::Approx:
            if (b == TypeClass::Approx && (IsSingle(from) || !IsSingle(to))) return true;
            return why = b == TypeClass::Approx ? "narrower floating type" : refused, false;
        case TypeClass::Date:
            if (b == TypeClass::Timestamp) return true;
            return why = refused, false;
        case TypeClass::Timestamp:
            if (b == TypeClass::Date) return why = "the time of day would be lost", false;
            if (b == TypeClass::Time) return why = "the date would be lost", false;
            return why = refused, false;
        default: return why = refused, false;
    }
}

std::string TDBComparer::ColumnRef(const TTblData& table, const TFldData& f) const {
    return "ALTER TABLE " + table.GetQuotedName() + " ALTER COLUMN " + f.QuoteName(f.Name);
}

// ---- planning ----------------------------------------------------------------------------------

void TDBComparer::PlanColumns() {
    // A domain whose type changes takes its columns' dependents with it.
    for (const auto& [k, d] : M().Domains) {
        auto* td = static_cast<TDmnData*>(d->Counterpart);
        if (td && Recollated(*d->Field, *td->Field)) recollated_.insert(td);
        if (!td || (TypeOnly(*d->Field) == TypeOnly(*td->Field) && !recollated_.count(td)) ||
            DomainTypeDropsCollation(*d->Field))
            continue;
        std::string why;
        if (!TypeChangeAllowed(*td->Field, *d->Field, why) && !SysTableType(*td->Field, *d->Field)) continue;
        std::vector<TDbObj*> columns;
        for (const auto& u : td->UsedBy)
            if (u->RefObject->ObjectKind == ok::Field && static_cast<TFldData*>(u->RefObject)->Parent &&
                static_cast<TFldData*>(u->RefObject)->Parent->ObjectKind == ok::Table)
                columns.push_back(u->RefObject);
        for (TDbObj* c : columns) DropDependents(c);
        // Parameters, local variables and casts: the procedures are emptied, triggers go and come back.
        DropDependents(td);
    }
    // A domain that goes takes what uses it in PSQL first.
    for (const auto& [k, d] : T().Domains)
        if (!d->Counterpart) DropDependents(d.get());
}

void TDBComparer::PlanTables() {
    for (const auto& [k, mt] : M().Tables) {
        auto* tt = static_cast<TTblData*>(mt->Counterpart);
        if (!tt || Gone(tt)) continue;
        for (const auto& tf : tt->Fields.Items()) {
            const TFldData* mf = static_cast<const TFldData*>(tf->Counterpart);
            if (!mf) {
                droppingColumn_ = tf.get();
                if (dropField_.insert(tf.get()).second) DropDependents(tf.get());
                droppingColumn_ = nullptr;
                continue;
            }
            if (mf->IsComputed() || tf->IsComputed()) {
                if (ComputedChanged(*mf, *tf, TargetHoldsType(*mf), SameType(*mf, *tf)) && dropField_.insert(tf.get()).second)
                    DropDependents(tf.get());
                continue;
            }
            if (T().DatabaseType != TDatabaseType::dbInterBase) {
                // Other servers: what uses a changed column goes first and comes back after.
                if (NormalizeSpace(mf->GetDDL()) != NormalizeSpace(tf->GetDDL())) DropDependents(tf.get());
                continue;
            }
            if (SysTableForms()) {
                PlanFieldSys(*mt, *mf, *tf);
                continue;
            }
            if (Recollated(*mf, *tf) || CollationChanges(*mf, *tf)) {
                recollated_.insert(tf.get());
                DropDependents(tf.get());
                continue;
            }
            if (SameType(*mf, *tf) || mf->Identity != tf->Identity) continue;
            std::string why;
            if (TypeChangeAllowed(Underlying(*tf, T()), Underlying(*mf, M()), why)) {
                retyped_.insert(tf.get());
                DropDependents(tf.get());
            }
        }
    }
    PlanColumnOrderRebuilds();
}

bool TDBComparer::SameType(const TFldData& m, const TFldData& t) const {
    if (m.TypeText() == t.TypeText()) return true;
    // One side names the set the other's default gives (the two defaults differ).
    if (!IsTextField(m) || !IsTextField(t) || m.CharSet.empty() == t.CharSet.empty()) return false;
    const std::string& ms = DBStructureMaster->Objs.IBServerOptions.DBCharSet();
    const std::string& ts = DBStructureTarget->Objs.IBServerOptions.DBCharSet();
    const std::string mset = m.CharSet.empty() ? ms : m.CharSet, tset = t.CharSet.empty() ? ts : t.CharSet;
    if (mset.empty() || UpperCase(mset) != UpperCase(tset)) return false;
    // TypeText ends with the set a column names.
    const std::string named = (m.CharSet.empty() ? m.TypeText() + " CHARACTER SET " + mset : m.TypeText());
    return UpperCase(named) == UpperCase(t.CharSet.empty() ? t.TypeText() + " CHARACTER SET " + tset : t.TypeText());
}

bool TDBComparer::CollationChanges(const TFldData& m, const TFldData& t) {
    // A domain's collation stays with the domain: ALTER DOMAIN takes no COLLATE.
    if (m.DataType == dt::Domain || t.DataType == dt::Domain || !IsString(m) || !IsString(t) || m.IsComputed() ||
        m.Collation == CollationAfterDefaults(t))
        return false;
    std::string why;
    return SameType(m, t) || TypeChangeAllowed(t, m, why, true);
}

// ---- domains -----------------------------------------------------------------------------------

void TDBComparer::CreateDomains() {
    Banner banner(*this, "/* Create Domains... */");
    KindComment userTypes(*this, TDatabaseType::dbMSSQL, "/* Create User datatypes... */");
    KindComment types(*this, TDatabaseType::dbOracle, "/* Create types... */");
    for (const auto& [k, d] : M().Domains)
        if (!d->Counterpart && Writes(d.get(), coDomain)) {
            banner();
            userTypes();
            types();
            StoredTexts stored(M());
            // A check that reads a table the script makes is added once the table is there.
            d->WithoutCheck = CheckWaits(*d);
            if (d->WithoutCheck) checksLater_.push_back(d.get());
            AddKindText(RunCreateText(*d), *d, ot::Domain, act::Create);
            d->WithoutCheck = false;
            Describe(d.get());
        }
}

void TDBComparer::AlterDomains() {
    for (const auto& [k, d] : M().Domains) {
        const auto* td = static_cast<const TDmnData*>(d->Counterpart);
        if (!td) continue;
        // A check the script dropped first comes back once what it reads is there again.
        const bool droppedFirst = checksFirstWritten_.count(td) != 0;
        if (droppedFirst && !d->CheckSource.empty() &&
            NormalizeSpace(d->CheckSource) == NormalizeSpace(td->CheckSource))
            checksLater_.push_back(d.get());
        if (Same(d.get()) && !recollated_.count(td)) continue;
        const TFldData& m = *d->Field;
        const TFldData& t = *td->Field;
        const std::string q = d->GetQuotedName();
        const std::string head = "ALTER DOMAIN " + q;
        if (T().DatabaseType != TDatabaseType::dbInterBase) {
            NotSupported("Domain " + q + ": change on " + KindName(T().DatabaseType));
            continue;
        }
        if (SysDomain(*d, *td)) continue;
        // Each difference is written once.
        if (TypeOnly(m) != TypeOnly(t)) {
            std::string why;
            if (DomainTypeDropsCollation(m))
                NotSupported("Domain " + q + ": type change under collation " + m.Collation + " (" + TypeOnly(t) +
                             " -> " + TypeOnly(m) + ")");
            else if (TypeChangeAllowed(t, m, why)) {
                const std::string text = head + " TYPE " + TypeOnly(m);
                Add(text, ot::Domain, act::Alter, d->Name);
                SystemTableNotes.Add("Domain " + q + ": DataType conversion " + Definition(*td) + " -> " + TypeOnly(m),
                                     text);
            }
            else NotSupported("Domain " + q + ": " + why + " (" + TypeOnly(t) + " -> " + TypeOnly(m) + ")");
        } else if (recollated_.count(td)) {
            // ALTER DOMAIN ... TYPE gives the domain its set's current default collation.
            Add(head + " TYPE " + TypeOnly(m), ot::Domain, act::Alter, d->Name);
        } else if (m.Collation != CollationAfterDefaults(t)) {
            NotSupported("Domain " + q + ": collation " + t.Collation + " -> " + m.Collation);
        }
        StoredTexts stored(M());
        if (NormalizeSpace(m.DefaultSource) != NormalizeSpace(t.DefaultSource))
            Add(m.DefaultSource.empty() ? head + " DROP DEFAULT" : head + " SET" + m.DefaultClause(), ot::Domain,
                act::Alter, d->Name);
        if (m.Nullable != t.Nullable)
            Add(head + (m.Nullable ? " DROP NOT NULL" : " SET NOT NULL"), ot::Domain, act::Alter, d->Name);
        if (NormalizeSpace(d->CheckSource) != NormalizeSpace(td->CheckSource)) {
            Comment("/* Alter Domain: " + q + " - Check(...) */");
            if (!td->CheckSource.empty() && !droppedFirst) Add(head + " DROP CONSTRAINT", ot::Domain, act::Alter, d->Name);
            if (!d->CheckSource.empty()) {
                if (droppedFirst || CheckWaits(*d)) checksLater_.push_back(d.get());
                else Add(head + " ADD" + d->CheckClause(), ot::Domain, act::Alter, d->Name);
            }
        }
    }
}

void TDBComparer::DropDomains() {
    Banner banner(*this, "/* Drop domains... */");
    KindComment userTypes(*this, TDatabaseType::dbMSSQL, "/* Drop user datatypes... */");
    KindComment types(*this, TDatabaseType::dbOracle, "/* Drop types... */");
    for (const auto& [k, d] : T().Domains)
        if (!d->Counterpart) {
            // A column or parameter of a kind left out keeps it.
            std::string keptBy;
            for (const auto& u : d->UsedBy) {
                const auto* f = u->RefObject->ObjectKind == ok::Field ? static_cast<const TFldData*>(u->RefObject) : nullptr;
                const TDbObj* p = f ? f->Parent : nullptr;
                const bool left = p && ((p->ObjectKind == ok::Table && !Has(coTable)) ||
                                        (p->ObjectKind == ok::Procedure && !Has(coProcedure)));
                if (left && !Gone(p) && !Gone(f) && !dropField_.count(f))
                    keptBy += (keptBy.empty() ? "" : ", ") + p->Name + "." + f->Name;
            }
            if (!keptBy.empty()) {
                if (Firebird()) Comment("/* Domain " + d->GetQuotedName() + " kept: used by " + keptBy + " (left out) */");
                continue;
            }
            banner();
            userTypes();
            types();
            AddKindText(RunDropText(*d), *d, ot::Domain, act::Drop);
        }
}

// ---- tables ------------------------------------------------------------------------------------

void TDBComparer::CreateTables() {
    // Computed columns follow once every table is there (they may read other tables).
    Banner banner(*this, "/* Create Table... */");
    for (const auto& [k, t] : M().Tables)
        if (Makes(t.get(), coTable)) {
            banner();
            t->WithoutComputed = true;
            StoredTexts stored(M());
            Add(t->GetDDL(), ot::Table, act::Create, t->Name);
            t->WithoutComputed = false;
            Describe(t.get());
            for (const auto& f : t->Fields.Items())
                if (!f->IsComputed()) DescribeNewField(*f);
        }
}

void TDBComparer::AlterColumn(const TTblData& table, const TFldData& m, const TFldData& t) {
    if (T().DatabaseType != TDatabaseType::dbInterBase) {
        // The other servers' dialects; the plan took the column's dependents away already.
        TColumnAlterHost host{*SQLExec, T().DatabaseType};
        host.DropField = [this](const TFldData& f) { Add(OtherFieldDropText(f), ot::Field, act::Drop, f.Name); };
        host.CreateField = [this](const TFldData& f) { Add(OtherFieldAddText(f), ot::Field, act::Create, f.Name); };
        host.Log = OnLogNextLine;
        host.ConversionLog = [this](const std::string& text, const std::string& st) { ConversionLog.Add(text, st); };
        return AlterFieldOther(host, table, m, t);
    }
    if (SysTableForms()) return AlterFieldSys(table, m, t);
    const std::string q = table.GetQuotedName() + "." + m.QuoteName(m.Name);
    const std::string head = ColumnRef(table, m);
    bool typed = SameType(m, t);
    if (m.Identity != t.Identity) {
        NotSupported("Column " + q + ": identity " + (m.Identity ? "added" : "removed"));
    } else if (!typed) {
        std::string why;
        if (retyped_.count(&t) || recollated_.count(&t) || TypeChangeAllowed(Underlying(t, T()), Underlying(m, M()), why)) {
            typed = true;
            const std::string text = head + " TYPE " + m.TypeText();
            // Firebird 3 takes a new character set in ALTER ... TYPE and ignores it: the column goes
            // through a domain of the new type, which it does take.
            const TFldData &mu = Underlying(m, M()), &tu = Underlying(t, T());
            auto set = [](const TFldData& f, const TObjs& o) {
                return UpperCase(f.CharSet.empty() ? o.IBServerOptions.DBCharSet() : f.CharSet);
            };
            if (recollated_.count(&t)) {
                // Typed through the domain below.
            } else if (m.DataType != dt::Domain && IsString(mu) && (!IsString(tu) || set(mu, M()) != set(tu, T()))) {
                RecollateColumn(table, m);
            }
            else
                Add(text, ot::Field, act::Alter, m.Name);
            ConversionLog.Add("DataType conversion: " + t.TypeText() + " -> " + m.TypeText() + " /" + table.Name + "(" +
                                  m.Name + ")/",
                              text);
        } else {
            NotSupported("Column " + q + ": " + why + " (" + t.TypeText() + " -> " + m.TypeText() + ")");
        }
    }
    if (recollated_.count(&t)) {
        if (typed) RecollateColumn(table, m);
    } else if (m.Collation != CollationAfterDefaults(t) && SameType(m, t) &&
               !(m.DataType == dt::Domain && CollatesBy(m, M()) == CollatesBy(t, T()))) {
        // A column that restates its domain's collation collates as one that does not.
        NotSupported("Column " + q + ": collation " + t.Collation + " -> " + m.Collation);
    }
    if (m.Identity != t.Identity) return;
    if (NormalizeSpace(m.DefaultSource) != NormalizeSpace(t.DefaultSource)) {
        StoredTexts stored(M());
        Add(m.DefaultSource.empty() ? head + " DROP DEFAULT" : head + " SET" + m.DefaultClause(), ot::Field,
            act::Alter, m.Name);
    }
    if (!m.Nullable && !t.Nullable && m.NotNullName != t.NotNullName) {
        // No DDL names the NOT NULL of a column that stands: a named one can only give way to the server's.
        if (m.NotNullName.empty()) {
            Comment("/* Alter Field (Null / Not Null)... */");
            sysFieldHeading_ = true;
            Add("ALTER TABLE " + table.GetQuotedName() + " DROP CONSTRAINT " + t.QuoteName(t.NotNullName), ot::Field,
                act::Alter, m.Name);
            Add(head + " SET NOT NULL", ot::Field, act::Alter, m.Name);
        } else {
            NotSupported("Column " + q + ": NOT NULL constraint " +
                         (t.NotNullName.empty() ? std::string("without a name") : t.NotNullName) + " -> " +
                         m.NotNullName);
        }
    }
    if (m.Nullable != t.Nullable) {
        Comment("/* Alter Field (Null / Not Null)... */");
        sysFieldHeading_ = true;
        Add(head + (m.Nullable ? " DROP NOT NULL" : " SET NOT NULL"), ot::Field, act::Alter, m.Name);
        // SET NOT NULL names its constraint itself: the master's name is said now, not by the next comparison.
        if (!m.Nullable && !m.NotNullName.empty())
            NotSupported("Column " + q + ": NOT NULL constraint without a name -> " + m.NotNullName);
    }
}

void TDBComparer::AddPrerequisiteColumns() {
    for (const auto& [k, mt] : M().Tables)
        for (const auto& mf : mt->Fields.Items())
            if (!mf->IsComputed() && mt->Counterpart && Prerequisite(mf.get())) AddColumn(*mt, *mf);
}

void TDBComparer::AddColumn(const TTblData& table, const TFldData& f) {
    StoredTexts stored(M());
    AddKindText(RunAddColumnText(table, f, f.GetDDL()), f, ot::Field, act::Create);
    DescribeNewField(f);
}

void TDBComparer::AlterTables() {
    for (const auto& [k, mt] : M().Tables) {
        auto* tt = static_cast<TTblData*>(mt->Counterpart);
        const std::string q = mt->GetQuotedName();
        if (!tt || Gone(tt)) continue;
        if (mt->GlobalTemporary != tt->GlobalTemporary || mt->OnCommit != tt->OnCommit)
            NotSupported("Table " + q + ": temporary kind");
        if (mt->ExternalFile != tt->ExternalFile) NotSupported("Table " + q + ": external file");
        if (const std::string engine = EngineAlterText(*mt, *tt); !engine.empty())
            Add(engine, ot::Table, act::Alter, mt->Name);
        // Computed columns that change go first: they may read columns changed below. One that reads
        // another such column goes before it.
        std::function<void(const TFldData&)> dropChanged = [&](const TFldData& f) {
            if (!fieldDropWritten_.insert(&f).second) return;
            for (const auto& u : f.UsedBy)
                if (u->RefObject->ObjectKind == ok::Field) {
                    const auto& c = static_cast<const TFldData&>(*u->RefObject);
                    if (c.Parent == tt && c.Counterpart && dropField_.count(&c)) dropChanged(c);
                }
            SysComputedHeading(f);
            AddKindText(RunDropColumnText(*tt, f), f, ot::Field, act::Drop);
        };
        for (const auto& tf : tt->Fields.Items())
            if (dropField_.count(tf.get()) && tf->Counterpart) dropChanged(*tf);
        for (const auto& mf : mt->Fields.Items()) {
            if (mf->IsComputed()) continue;
            if (!mf->Counterpart || dropField_.count(mf->Counterpart)) {
                AddColumn(*mt, *mf);
            } else {
                AlterColumn(*mt, *mf, *static_cast<const TFldData*>(mf->Counterpart));
            }
        }
    }
    // Computed columns once every table has its other columns: they may read any of them.
    AddComputed(false);
    SysFieldHeadingsDone();
}

bool TDBComparer::AfterViews(const TFldData& f) const {
    for (const auto& d : f.DependsOn) {
        const TDbObj* r = d->RefObject;
        if (r->ObjectKind == ok::Field) r = static_cast<const TFldData*>(r)->Parent;
        if (r && (r->ObjectKind == ok::View || r->ObjectKind == ok::Procedure) && ToCreate(r)) return true;
        // A PSQL function or package the script makes, or whose parameters it changes.
        if (r && (r->ObjectKind == ok::PsqlFunction || r->ObjectKind == ok::Package) &&
            (ToCreate(r) || newHeader_.count(r->Counterpart)))
            return true;
    }
    return false;
}

bool TDBComparer::ComputedToAdd(const TFldData& mf) const {
    if (!mf.IsComputed() || !mf.Parent || mf.Parent->ObjectKind != ok::Table) return false;
    // Tables left out: only those made for what reads them get their computed columns.
    if (!Has(coTable)) return Prerequisite(mf.Parent) || Prerequisite(&mf);
    return ToCreate(mf.Parent) || !mf.Counterpart || dropField_.count(mf.Counterpart);
}

void TDBComparer::AddComputed(bool afterViews) {
    std::vector<std::pair<std::string, const TFldData*>> underMasterNames;  // as where the master script ran
    // A column over a view or routine not made yet waits for a later turn (CreateAfterViews).
    std::function<bool(const TFldData&)> waits = [&](const TFldData& f) {
        if (!afterViews || !Has(coView)) return false;
        for (const auto& d : f.DependsOn) {
            const TDbObj* r = d->RefObject;
            const auto* used = r->ObjectKind == ok::Field ? static_cast<const TFldData*>(r) : nullptr;
            if (used && used != &f && used->Parent && used->Parent->ObjectKind == ok::Table) {
                if (ComputedToAdd(*used) && !computedAdded_.count(used) && waits(*used)) return true;
            } else if (NotMadeYet(r)) {
                return true;
            }
        }
        return false;
    };
    // What a column reads comes first: the generators it calls and the new computed columns it reads.
    std::function<void(const TFldData&)> add = [&](const TFldData& mf) {
        if (!computedAdded_.insert(&mf).second) return;
        CreateUsedGenerators(mf);
        for (const auto& d : mf.DependsOn)
            if (d->RefObject->ObjectKind == ok::Field) {
                const auto& used = static_cast<const TFldData&>(*d->RefObject);
                if (ComputedToAdd(used) && AfterViews(used) == afterViews) add(used);
            }
        std::string definition = ComputedText(mf);
        if (!TargetHoldsType(mf)) {
            // A type the script states is the master's choice; one the master's server derived is
            // left to the target's, as its dialect derives it.
            if (M().SourceKind == 2 && mf.TypeStated) {
                NotSupported("Computed column " + mf.Parent->Name + "." + mf.Name + " " + mf.TypeText() +
                             " in SQL dialect " + std::to_string(T().IBServerOptions.SQLDialect));
                typeNotHeld_.insert(&mf);
                return;
            }
            definition = mf.GetDDL();
        }
        const std::string text = RunAddColumnText(static_cast<const TTblData&>(*mf.Parent), mf, definition);
        if (LiteralsTakeConnectionCharset(mf)) {
            underMasterNames.push_back({text, &mf});
            return;
        }
        AddKindText(text, mf, ot::Field, act::Create);
        DescribeNewField(mf);
    };
    for (const auto& [k, mt] : M().Tables)
        for (const auto& mf : mt->Fields.Items())
            if (ComputedToAdd(*mf) && AfterViews(*mf) == afterViews && !waits(*mf)) add(*mf);
    if (underMasterNames.empty()) return;
    // A script states no type for a computed column: the server derives it, its string literals
    // taking the connection's character set. Those columns are added under the master script's
    // own (the texts being ASCII), so they read as where the script ran.
    SQLExec->AddSetNames(MasterNames());
    for (const auto& [text, f] : underMasterNames) {
        Add(text, ot::Field, act::Create, f->Name);
        DescribeNewField(*f);
    }
    SQLExec->AddSetNames("UTF8");
}

std::string TDBComparer::MasterNames() {
    const std::string& cs = M().IBServerOptions.DBCharSet();
    return cs.empty() ? "NONE" : cs;
}

bool TDBComparer::TargetHoldsType(const TFldData& f) {
    if (T().DatabaseType != TDatabaseType::dbInterBase || T().IBServerOptions.SQLDialect != 1) return true;
    return Dialect1HoldsType(f);
}

bool TDBComparer::LiteralsTakeConnectionCharset(const TFldData& f) {
    if (T().DatabaseType != TDatabaseType::dbInterBase || M().SourceKind == 1 || f.DataType != dt::None || MasterNames() == "UTF8" ||
        SQLExec->ConnectionOptions.DatabaseName.empty() || f.Source.find('\'') == std::string::npos)
        return false;
    for (const char c : f.Source)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

void TDBComparer::DropFieldsAndTables() {
    {
        Banner banner(*this, "/* Drop table-fields... */");
        for (const auto& [k, tt] : T().Tables) {
            if (Gone(tt.get())) continue;
            for (const auto& tf : tt->Fields.Items())
                if (!tf->Counterpart && tt->Counterpart && fieldDropWritten_.insert(tf.get()).second) {
                    banner();
                    EmptyForColumnDrop(*tt, *tf);
                    // The computed columns that read it go first.
                    for (const auto& u : tf->UsedBy)
                        if (u->RefObject->ObjectKind == ok::Field) {
                            const auto* cc = static_cast<const TFldData*>(u->RefObject);
                            if (cc->Parent)
                                DropComputedField(cc, "Drop " + cc->Parent->Name + "(" + cc->Name + ") for drop " +
                                                          tt->Name + "(" + tf->Name + ")");
                        }
                    AddKindText(RunDropColumnText(*tt, *tf), *tf, ot::Field, act::Drop);
                }
        }
    }
    Banner banner(*this, "/* Drop tables... */");
    std::set<const TDbObj*> tablesDropped;
    std::function<void(const TTblData&)> dropTable = [&](const TTblData& tt) {
        if (!tablesDropped.insert(&tt).second) return;
        // A table that goes too and whose check reads this one goes first (a check without a
        // name was not dropped before).
        for (const TDbObj* u : CheckedBy(tt))
            if (u != &tt) dropTable(static_cast<const TTblData&>(*u));
        // The tables go on a fresh attachment: the old one may still hold them in use.
        if (!banner.Written() && Firebird()) SQLExec->AddConnect();
        banner();
        // Computed columns of tables that go later and read this one go before it; its own go with it.
        DropComputedUsers(&tt, {}, &tt);
        for (const auto& f : tt.Fields.Items()) DropComputedUsers(f.get(), {}, &tt);
        AddKindText(RunDropText(tt), tt, ot::Table, act::Drop);
        // Its columns went with it: a table dropped later over them drops none again.
        for (const auto& f : tt.Fields.Items()) fieldDropWritten_.insert(f.get());
    };
    for (const auto& [k, tt] : T().Tables)
        if (!tt->Counterpart) dropTable(*tt);
}

std::vector<const TDbObj*> TDBComparer::CheckedBy(const TTblData& table) {
    std::vector<const TDbObj*> tables;
    auto add = [&](const TDbObj& used) {
        for (const auto& d : used.UsedBy) {
            const TDbObj* u = d->RefObject;
            if (u->ObjectKind != ok::Check || static_cast<const TCtrData*>(u)->CtrKind() != TCtrData::Check) continue;
            const TTblData* t = T().FindTable(static_cast<const TCtrData*>(u)->TableName);
            if (t && !t->Counterpart) tables.push_back(t);
        }
    };
    add(table);
    for (const auto& f : table.Fields.Items()) add(*f);
    return tables;
}

void TDBComparer::DropComputedField(const TFldData* f, const std::string& comment) {
    // A table that goes is dropped late: its computed columns go before what they read.
    if (!f->IsComputed() || !f->Parent || f->Parent->ObjectKind != ok::Table ||
        !(dropField_.count(f) || Gone(f->Parent)) || fieldDropWritten_.count(f))
        return;
    // A body emptied before the views go keeps its parameters, so such a column may stand till then;
    // dropped now, the view reading it refuses.
    if (ViewToDropReads(*f)) {
        computedAfterViews_.emplace_back(f, comment);
        return;
    }
    fieldDropWritten_.insert(f);
    // Computed columns over this one go first.
    DropComputedUsers(f, comment);
    if (!comment.empty()) Comment(comment.starts_with("/*") ? comment : "/* " + comment + " */");
    DropChecksReading(*f);
    AddKindText(RunDropColumnText(static_cast<const TTblData&>(*f->Parent), *f), *f, ot::Field, act::Drop);
}

bool TDBComparer::ViewToDropReads(const TFldData& f) const {
    if (viewsDropped_) return false;
    for (const auto& u : f.UsedBy) {
        const TDbObj* r = u->RefObject;
        if (r && r->ObjectKind == ok::Field) r = static_cast<const TFldData*>(r)->Parent;
        if (r && r->ObjectKind == ok::View && !viewsDropWritten_.count(r) &&
            std::find(viewDropOrder_.begin(), viewDropOrder_.end(), r) != viewDropOrder_.end())
            return true;
    }
    return false;
}

void TDBComparer::DropComputedAfterViews() {
    viewsDropped_ = true;
    for (const auto& [f, comment] : std::exchange(computedAfterViews_, {})) DropComputedField(f, comment);
}

void TDBComparer::DropComputedUsers(const TDbObj* t, const std::string& comment, const TDbObj* goingWith) {
    std::vector<const TDbObj*> users;
    for (const auto& d : t->UsedBy) users.push_back(d->RefObject);
    if (const auto* v = dynamic_cast<const TViwData*>(t))
        for (const auto& f : v->Fields.Items())
            for (const auto& d : f->UsedBy) users.push_back(d->RefObject);
    for (const TDbObj* u : users)
        if (u->ObjectKind == ok::Field && static_cast<const TFldData*>(u)->Parent != goingWith)
            DropComputedField(static_cast<const TFldData*>(u), comment);
}

}  // namespace tarnwick::dbc

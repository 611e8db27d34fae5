/*
 * Writes the statements that turn a target column (b) into the master's (a) in each server's
 * dialect. AlterFieldOther picks the routine by host.Kind; each compares the texts of type,
 * default and the like, and appends statements to host.Exec only for what differs. Dropping
 * dependents, marking views and re-creating objects are left to the host's callbacks, whose calls
 * are placed around the statements so that the script runs in order. Column order has two routines
 * of its own: MySQL moves single columns, MS SQL rebuilds the table through a copy.
 */
#include "tarnwick/DBComparer/column_alter_other.h"

#include <set>

#include "tarnwick/DBComparer/constraint.h"
#include "tarnwick/DBComparer/objs.h"
#include "tarnwick/DBComparer/other_servers.h"
#include "tarnwick/DBComparer/other_types.h"
#include "tarnwick/DBComparer/reserved_words.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

namespace {

// Quotes for the script's server kind, not the object's own. An object without a container is
// quoted as for Firebird 3.
std::string Q(const TColumnAlterHost& host, const TDbObj& ref, const std::string& name) {
    return QuoteObjectName(name, host.Kind, ref.Objs ? ref.Objs->IBServerOptions.SQLServerVersion : st_Firebird_30, 3);
}

// Files the statement under the table and the column. The text goes out as given, so the caller
// must have quoted the names in it.
TStatement* AddAlter(TColumnAlterHost& host, const TTblData& table, const TFldData& f, const std::string& text) {
    return host.Exec.AddStatement({text, StmtKind::Statement, {}, table.Name, act::Alter, ot::Field, f.Name});
}

// A callback the host leaves unset is skipped, so a host need set only those it wants.
void Call(const std::function<void(const TFldData&)>& fn, const TFldData& f) {
    if (fn) fn(f);
}
void Call(const std::function<void(const TTblData&)>& fn, const TTblData& t) {
    if (fn) fn(t);
}

}  // namespace

std::string QualifiedQuotedName(const TDbObj& obj) {
    using enum TDatabaseType;
    const TDatabaseType kind = obj.GetDatabaseType();
    const bool owned = obj.ObjectKind == ok::Table || obj.ObjectKind == ok::Procedure || obj.ObjectKind == ok::View;
    // An ASA object without an owner is written under DBA. Of the other kinds, only the four below
    // qualify, and only when a schema is known; a field's name stays bare because it stands after
    // its table's.
    if (kind == dbSybaseASA && owned)
        return (obj.OwnerName.empty() ? std::string("DBA") : obj.QuoteName(obj.OwnerName)) + "." + obj.GetQuotedName();
    if ((kind == dbOracle || kind == dbMSSQL || kind == dbPostgreSQL || kind == dbDB2) && !obj.Schema.empty() &&
        obj.ObjectKind != ok::Field)
        return obj.QuoteName(obj.Schema) + "." + obj.GetQuotedName();
    return obj.GetQuotedName();
}

void AlterFieldOther(TColumnAlterHost& host, const TTblData& table, const TFldData& a, const TFldData& b) {
    switch (host.Kind) {
        case TDatabaseType::dbSybaseASA: AlterFieldASA(host, table, a, b); break;
        case TDatabaseType::dbMySQL: AlterFieldMySQL(host, table, a, b); break;
        case TDatabaseType::dbOracle: AlterFieldOracle(host, table, a, b); break;
        case TDatabaseType::dbMSSQL: AlterFieldMSSQL(host, table, a, b); break;
        case TDatabaseType::dbPostgreSQL: AlterFieldPostgreSQL(host, table, a, b); break;
        case TDatabaseType::dbSybaseASE: AlterFieldASE(host, table, a, b); break;
        default: break;  // DB2 alters no columns
    }
}

void AlterFieldOracle(TColumnAlterHost& host, const TTblData& table, const TFldData& a, const TFldData& b) {
    // The parenthesis after MODIFY stays open here; each statement below adds its part and closes
    // it, as in MODIFY(C NUMBER(10)).
    const std::string head = "ALTER TABLE " + Q(host, a, a.ParentName) + " MODIFY(" + Q(host, a, a.Name);
    if (OtherTypeText(a, host.Kind) != OtherTypeText(b, host.Kind)) {
        AddAlter(host, table, a, head + " " + OtherTypeText(a, host.Kind) + ")");
        Call(host.MarkDependentViews, table);
    }
    if (DefaultValueText(a) != DefaultValueText(b))
        // Oracle takes DEFAULT NULL for "no default" (an empty DEFAULT is a syntax error).
        AddAlter(host, table, a,
                 head + " DEFAULT " + (a.DefaultSource.empty() ? std::string("NULL") : DefaultValueText(a)) + ")");
}

// The steps build on each other: default constraints still to be made come first, then a changed
// default, then type, collation and nullability in one statement, and ROWGUIDCOL last.
// DropDependents may be called twice for one column, when both its default and its type differ, so
// the callback must bear a repeat.
void AlterFieldMSSQL(TColumnAlterHost& host, const TTblData& table, const TFldData& a, const TFldData& b) {
    const std::string column = Q(host, a, a.Name);
    // A column that becomes NOT NULL takes its default constraints first.
    if (!a.Nullable && b.Nullable)
        for (const auto& u : a.UsedBy) {
            if (!u->RefObject || u->RefObject->ObjectKind != ok::CtrDefault) continue;
            auto* c = static_cast<TCtrData*>(u->RefObject);
            // Prepare sets Exists for defaults the target already has, and each writer sets it
            // after writing, so a constraint is not written twice.
            if (c->Exists) continue;
            // A host with CreateObject writes the constraint itself, and nothing is marked here;
            // the fallback below both writes and marks it.
            if (host.CreateObject) {
                host.CreateObject(*c);
                continue;
            }
            host.Exec.AddStatement({OtherConstraintCreateText(*c), StmtKind::Statement, {}, c->TableName, act::Create,
                                    ot::TableConstraint, c->Name});
            c->SetExists(true);
        }
    const std::string defA = DefaultValueText(a);
    if (defA != DefaultValueText(b)) {
        Call(host.DropDependents, b);
        // Without a default in the master the old default constraint simply goes (constraint phase).
        if (!defA.empty()) {
            // The default is added without a name, so the server chooses one for the constraint.
            AddAlter(host, table, a,
                     "ALTER TABLE " + Q(host, a, a.ParentName) + " ADD DEFAULT " + defA + " FOR " + column);
            Call(host.MarkDependentViews, table);
        }
    }
    const std::string typeA = OtherTypeText(a, host.Kind), typeB = OtherTypeText(b, host.Kind);
    // ALTER COLUMN restates type, collation and nullability together, because MS SQL does not keep
    // what is left out. A difference in one of them therefore writes all three.
    if (typeA != typeB || a.Collation != b.Collation || a.Nullable != b.Nullable) {
        Call(host.DropDependents, b);
        // ALTER COLUMN can neither make a column computed nor change its expression, so the column
        // is dropped and created again. The new column comes from the master's definition, so the
        // ROWGUIDCOL step is left out with the return.
        if (a.IsComputed() || b.IsComputed()) {
            Call(host.DropField, b);
            Call(host.CreateField, a);
            Call(host.MarkDependentViews, table);
            return;
        }
        std::string text = "ALTER TABLE " + (a.Parent ? QualifiedQuotedName(*a.Parent) : Q(host, a, a.ParentName)) +
                           " ALTER COLUMN " + column + " " + typeA;
        if (!a.Collation.empty()) text += " COLLATE " + a.Collation;
        text += a.Nullable ? " NULL" : " NOT NULL";
        // Without an implicit conversion the server would refuse the statement, so it goes into
        // the script as a comment that names both types.
        if (IsImplicitConversion(a, b)) {
            AddAlter(host, table, a, text);
            Call(host.MarkDependentViews, table);
        } else {
            host.Exec.AddComment("/* Datatype conversion is not allowed: " + typeB + " -> " + typeA + "\n" + text +
                                 " */");
        }
    }
    // ROWGUIDCOL is a property of its own in ALTER COLUMN and cannot share the statement that
    // changes the type.
    if (a.RowGuidCol != b.RowGuidCol) {
        AddAlter(host, table, a,
                 "ALTER TABLE " + Q(host, a, a.ParentName) + " ALTER COLUMN " + column +
                     (a.RowGuidCol ? " ADD ROWGUIDCOL" : " DROP ROWGUIDCOL"));
        Call(host.MarkDependentViews, table);
    }
}

// A NOT NULL column added to a table with rows needs a value for them, so its default has to stand
// in the same statement. Calling this has an effect beyond the text: the constraints it returns
// are marked as existing, so the caller must write the result. A nullable column gets an empty
// text and leaves its constraints to be written later.
std::string MSSQLAddedColumnDefaults(const TFldData& f) {
    if (f.GetDatabaseType() != TDatabaseType::dbMSSQL || f.Nullable) return {};
    std::string r;
    for (const auto& u : f.UsedBy) {
        if (!u->RefObject || u->RefObject->ObjectKind != ok::CtrDefault) continue;
        auto& c = static_cast<TCtrData&>(*u->RefObject);
        // The column form can hold only a constraint on this very column; one with several columns
        // or another one is left unmarked.
        if (c.Columns.size() != 1 || !SameText(c.Columns.front(), f.Name)) continue;
        // The column form: no FOR, the column is the one being added.
        r += " " + (c.Name.empty() ? std::string() : "CONSTRAINT " + c.GetQuotedName() + " ") + "DEFAULT " + c.Source;
        c.SetExists(true);
    }
    return r;
}

// The direction is from b, the column as it stands in the target, to a. The type of b picks a set
// of reachable types, and a's type must be in it: VarChar to Integer is found in kFromChar, Text
// to Integer is not in kFromText. Lengths and precisions are not looked at, so equal type codes
// pass at once, before the range test.
bool IsImplicitConversion(const TFldData& a, const TFldData& b) {
    if (a.DataType == b.DataType) return true;
    if (a.DataType > 79) return false;
    using namespace dt;
    static const std::set<int> kFromNumber = {Integer, BigInt, Float, TinyInt, Real, VarChar, Char, Timestamp,
                                              SmallDateTime, Binary, Numeric, Decimal, NChar, NVarChar, SmallInt,
                                              DateTime, Bit, Money, SmallMoney, VarBinary, SqlVariant};
    static const std::set<int> kFromChar = {Integer, BigInt, Float, TinyInt, Real, VarChar, Char, SmallDateTime,
                                            Numeric, Decimal, Text, NChar, NVarChar, NText, SmallInt, DateTime, Bit,
                                            Image, UniqueIdentifier, SqlVariant};
    // Takes the set by value, so the set it is derived from stays whole. The derived sets must be
    // defined after their base, as the statics are initialized in the order they stand.
    auto without = [](std::set<int> s, int code) {
        s.erase(code);
        return s;
    };
    static const std::set<int> kFromBinary = {Integer, BigInt, TinyInt, VarChar, Char, Timestamp, SmallDateTime,
                                              Binary, Numeric, Decimal, NChar, NVarChar, SmallInt, DateTime, Bit,
                                              Money, SmallMoney, VarBinary, Image, UniqueIdentifier, SqlVariant};
    static const std::set<int> kFromNChar = without(kFromChar, Image);
    static const std::set<int> kFromFloat = without(kFromNumber, Timestamp);
    static const std::set<int> kFromMoney = {Integer, BigInt, Float, TinyInt, Real, Timestamp, SmallDateTime,
                                             Binary, Numeric, Decimal, SmallInt, DateTime, Bit, Money, SmallMoney,
                                             VarBinary, SqlVariant};
    static const std::set<int> kFromTimestamp = {Integer, BigInt, TinyInt, VarChar, Char, Timestamp, SmallDateTime,
                                                 Binary, Numeric, Decimal, SmallInt, DateTime, Bit, Money,
                                                 SmallMoney, VarBinary, Image};
    static const std::set<int> kFromDate = {VarChar, Char, SmallDateTime, NChar, NVarChar, DateTime, SqlVariant};
    static const std::set<int> kFromText = {VarChar, Char, NText};
    static const std::set<int> kFromNText = {Text, NChar, NVarChar};
    static const std::set<int> kFromImage = {Timestamp, Binary, VarBinary};
    static const std::set<int> kFromGuid = {VarChar, Char, Binary, NChar, NVarChar, VarBinary, SqlVariant};
    const std::set<int>* to = nullptr;
    switch (b.DataType) {
        case Binary: case VarBinary: to = &kFromBinary; break;
        case VarChar: case Char: to = &kFromChar; break;
        case NChar: case NVarChar: to = &kFromNChar; break;
        case Integer: case BigInt: case TinyInt: case Numeric: case Decimal: case SmallInt: case Bit:
            to = &kFromNumber;
            break;
        case Float: case Real: to = &kFromFloat; break;
        case Money: case SmallMoney: to = &kFromMoney; break;
        case Timestamp: to = &kFromTimestamp; break;
        case SmallDateTime: case DateTime: to = &kFromDate; break;
        case Text: to = &kFromText; break;
        case NText: to = &kFromNText; break;
        case Image: to = &kFromImage; break;
        case UniqueIdentifier: to = &kFromGuid; break;
        // A source type without a set of its own is refused rather than guessed at.
        default: return false;
    }
    return to->count(a.DataType) != 0;
}

// MODIFY COLUMN replaces the whole definition, so the full definition is compared and written, and
// one statement covers every difference. An attribute missing from the text would be lost on the
// server.
void AlterFieldMySQL(TColumnAlterHost& host, const TTblData& table, const TFldData& a, const TFldData& b) {
    const std::string def = OtherTypeDef(a, host.Kind);
    if (def == OtherTypeDef(b, host.Kind)) return;
    const TStatement* st = AddAlter(host, table, a,
                                    "ALTER TABLE " + Q(host, table, table.Name) + " MODIFY COLUMN " +
                                        Q(host, a, a.Name) + " " + def);
    if (host.ConversionLog && st) host.ConversionLog("Modify column: " + table.Name + "(" + a.Name + ")/", st->Text);
}

// Compares with the target's order as it was read, not as the earlier moves leave it. Master A, B,
// C against target C, A, B writes A FIRST (A, C, B), B AFTER A (A, B, C) and C AFTER B, which
// changes nothing more. Going from left to right matters: each column is put behind one that has
// been dealt with already.
void ReorderColumnsMySQL(TColumnAlterHost& host, const TTblData& master, const TTblData& target) {
    const auto& m = master.Fields.Items();
    const auto& t = target.Fields.Items();
    // With different column counts the places cannot be compared one to one, so nothing is moved.
    if (m.size() != t.size()) return;
    for (std::size_t i = 0; i < m.size(); ++i) {
        if (m[i]->Name == t[i]->Name) continue;
        // The definition comes from the master, because MODIFY COLUMN needs it even when only the
        // place changes.
        const TFldData& f = *m[i];
        AddAlter(host, master, f,
                 "ALTER TABLE " + Q(host, master, master.Name) + " MODIFY COLUMN " + Q(host, f, f.Name) + " " +
                     OtherTypeDef(f, host.Kind) + (i == 0 ? std::string(" FIRST") : " AFTER " + Q(host, f, m[i - 1]->Name)));
    }
}

void AlterFieldPostgreSQL(TColumnAlterHost& host, const TTblData& table, const TFldData& a, const TFldData& b) {
    const std::string typeA = OtherTypeText(a, host.Kind);
    const bool type = typeA != OtherTypeText(b, host.Kind);
    const bool def = DefaultValueText(a) != DefaultValueText(b);
    const bool nulls = a.Nullable != b.Nullable;
    if (!type && !def && !nulls) return;
    // Called once, before the first of up to three statements, and for a change of the default or
    // nullability too, not just of the type.
    Call(host.DropDependents, b);
    const std::string head = "ALTER TABLE " + QualifiedQuotedName(table) + " ALTER COLUMN " + Q(host, b, b.Name);
    // PostgreSQL takes type, default and nullability as separate actions, so each difference gets
    // its own statement, the type first.
    if (type) AddAlter(host, table, a, head + " TYPE " + typeA);
    if (def)
        AddAlter(host, table, a,
                 head + (a.DefaultSource.empty() ? std::string(" DROP DEFAULT") : " SET DEFAULT " + DefaultValueText(a)));
    if (nulls) AddAlter(host, table, a, head + (a.Nullable ? " DROP NOT NULL" : " SET NOT NULL"));
}

void AlterFieldASA(TColumnAlterHost& host, const TTblData& table, const TFldData& a, const TFldData& b) {
    // The owner is written only where the table has one; unlike QualifiedQuotedName, this adds no
    // DBA.
    const std::string t = (table.OwnerName.empty() ? std::string() : Q(host, table, table.OwnerName) + ".") +
                          Q(host, table, table.Name);
    const std::string c = Q(host, b, b.Name);
    const std::string typeA = OtherTypeText(a, host.Kind);
    if (typeA != OtherTypeText(b, host.Kind)) AddAlter(host, table, a, "ALTER TABLE " + t + " MODIFY " + c + " " + typeA);
    if (a.Nullable != b.Nullable)
        AddAlter(host, table, a, "ALTER TABLE " + t + " MODIFY " + c + (a.Nullable ? " NULL" : " NOT NULL"));
    const std::string defA = DefaultValueText(a), defB = DefaultValueText(b);
    if (defA == defB) return;
    // Three cases: a default on both sides is replaced with MODIFY, one only in the master is set,
    // and one only in the target is dropped.
    if (!defA.empty() && !defB.empty())
        AddAlter(host, table, a, "ALTER TABLE " + t + " MODIFY " + c + " DEFAULT " + defA);
    else if (!defA.empty())
        AddAlter(host, table, a, "ALTER TABLE " + t + " ALTER " + c + " SET DEFAULT " + defA);
    else
        AddAlter(host, table, a, "ALTER TABLE " + t + " ALTER " + c + " DROP DEFAULT");
}

// Only the default is altered for ASE; a column that differs just in type or nullability gets no
// statement. A default that the master lacks is replaced by NULL.
void AlterFieldASE(TColumnAlterHost& host, const TTblData& table, const TFldData& a, const TFldData& b) {
    const std::string defA = DefaultValueText(a);
    if (defA == DefaultValueText(b)) return;
    AddAlter(host, table, a,
             "ALTER TABLE " + Q(host, table, table.Name) + " REPLACE " + Q(host, b, b.Name) + " DEFAULT " +
                 (defA.empty() ? std::string("NULL") : defA));
}

void RecreateTableForColumnOrder(TColumnAlterHost& host, TTblData& table) {
    if (host.Log) host.Log("ReCreate table (upd. column position): " + QualifiedQuotedName(table));
    // A table without counterpart is created in the master's order already: copying its rows
    // out and back would only double them.
    if (!table.Counterpart) return;
    const std::string name = table.Name;
    // MS SQL without case-sensitive names keeps names in upper case, the copy's too.
    const std::string copyName = table.GetDatabaseType() == TDatabaseType::dbMSSQL ? UpperCase("dbc$" + name)
                                                                                    : "dbc$" + name;
    // The table bears the copy's name just while its CREATE text and quoted name are made. The
    // name must be back before the original's name is taken and before CreateTable sees the table.
    table.Name = copyName;
    const std::string copy = QualifiedQuotedName(table);
    host.Exec.AddStatement({OtherTableCreateText(table), StmtKind::Statement, {}, {}, act::Create, ot::Table, copy});
    table.Name = name;
    const std::string original = QualifiedQuotedName(table);
    std::string columns;
    bool identity = false;
    // Computed columns stay out of the list, as they cannot be inserted into. The list names the
    // columns for both INSERT and SELECT, so the differing orders of the two tables do not matter.
    // One identity column is enough to need IDENTITY_INSERT.
    for (const auto& f : table.Fields.Items()) {
        identity = identity || f->Identity;
        if (!f->IsComputed()) columns += (columns.empty() ? "" : ", ") + f->GetQuotedName();
    }
    // Explicit identity values are accepted only under IDENTITY_INSERT, which MS SQL allows for
    // one table per session at a time. It is therefore switched off before the next copy switches
    // it on for the other table.
    auto copyRows = [&](const std::string& to, const std::string& from) {
        if (identity)
            host.Exec.AddStatement({"SET IDENTITY_INSERT " + to + " ON", StmtKind::Statement, {}, {}, act::None, ot::Table, to});
        host.Exec.AddStatement({"insert into " + to + "(" + columns + ")\nselect " + columns + " from " + from,
                                StmtKind::Insert, {}, {}, act::Insert, ot::Table, to});
        if (identity)
            host.Exec.AddStatement({"SET IDENTITY_INSERT " + to + " OFF", StmtKind::Statement, {}, {}, act::None, ot::Table, to});
    };
    copyRows(copy, original);
    if (table.Counterpart) {
        // The counterpart goes only after its rows have been copied out, and the new table must
        // exist before they are copied back.
        Call(host.DropTable, static_cast<const TTblData&>(*table.Counterpart));
        Call(host.CreateTable, table);
    }
    copyRows(original, copy);
    host.Exec.AddStatement({"DROP TABLE " + copy, StmtKind::Statement, {}, {}, act::Drop, ot::Table, copy});
}

}  // namespace tarnwick::dbc

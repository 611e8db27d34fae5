// A column of a target below Firebird 3 changed into the master's: what its DDL can do by
// ALTER TABLE, the rest by rewriting RDB$FIELDS, RDB$RELATION_FIELDS and RDB$FIELD_DIMENSIONS,
// and what would lose data refused by a comment unless the data type conversion is allowed.
// InterBase 4 and 5 have no ALTER COLUMN ... TYPE at all; Firebird 2 is the only one with
// ALTER COLUMN ... SET DEFAULT. Each conversion is noted in ConversionLog.
//
// The plan and the table phase run the same steps: the plan drops the dependents and marks the
// views to re-create, the phase writes the statements.
#include <optional>

#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/dump.h"
#include "tarnwick/DBComparer/systables_texts.h"
#include "tarnwick/DBComparer/target_server.h"

namespace tarnwick::dbc {

namespace {

bool IsNumeric(const TFldData& f) { return f.DataType == dt::Numeric || f.DataType == dt::Decimal; }
bool IsFloating(const TFldData& f) {
    return f.DataType == dt::Float || f.DataType == dt::Real || f.DataType == dt::Double;
}
bool IsDomainTyped(const TFldData& f) { return f.DataType == dt::Domain; }

// The type as the steps compare it: the character set and a BLOB's sub-type and segment have
// steps of their own.
std::string StepTypeText(const TFldData& f) {
    // Two BLOBs always compare equal here, whatever their settings, so they never enter the type
    // step.
    if (f.DataType == dt::Blob) return "BLOB";
    std::string r = f.TypeText();
    // Relies on TypeText ending in exactly this clause whenever CharSet is set; VARCHAR(20)
    // CHARACTER SET WIN1252 becomes VARCHAR(20). If TypeText placed the clause elsewhere, part of
    // the type would be cut off instead.
    if (!f.CharSet.empty() && f.DataType != dt::Domain) r.resize(r.size() - (" CHARACTER SET " + f.CharSet).size());
    return r;
}

// The kind CheckSafeConversion rates: a NUMERIC or DECIMAL by its storage.
int RatedKind(const TFldData& f) {
    // A NUMERIC stored as an integer is rated as INTEGER. REAL is folded into FLOAT so that the
    // rating needs one case for both. Without a known storage the declared type is used.
    if (IsNumeric(f) && f.NumericStorage != 0) return f.NumericStorage == dt::Real ? dt::Float : f.NumericStorage;
    return f.DataType == dt::Real ? dt::Float : f.DataType;
}

bool In(int k, std::initializer_list<int> set) {
    for (int s : set)
        if (k == s) return true;
    return false;
}

// A column's type is kept in the RDB$FIELDS row that its RDB$FIELD_SOURCE names, hence the inner
// select from the column to that row.
std::string Where2(const std::string& table, const std::string& field) {
    return "  WHERE RDB$FIELD_NAME = (SELECT RDB$FIELD_SOURCE FROM RDB$RELATION_FIELDS\n  WHERE RDB$FIELD_NAME = " +
           QuoteLiteral(field) + " AND RDB$RELATION_NAME = " + QuoteLiteral(table) + ")";
}

// Errors are given on one line, while the comment in the script keeps its line breaks.
std::string Flat(std::string text) {
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

}  // namespace

// One column's change, carried through the steps. A set plan makes the helpers drop dependents and
// mark views but write nothing; a null plan makes them write and log but leave the dependents
// alone. Steps should therefore go through these helpers and not call the comparer's own writing
// methods, or the planning pass would produce output. The references are not owned and must
// outlive the run.
struct TDBComparer::SysFieldRun {
    TDBComparer& c;
    const TTblData& table;
    const TFldData& a;  // master
    const TFldData& b;  // target
    TFldData* plan;     // the target column while planning: nothing is written then
    // The latest statement, kept while planning too, so that a step which tests it takes the same
    // path in both passes.
    std::optional<std::string> last;

    // Inside this struct T() is the table's name and hides the comparer's T(), which gives the
    // target's objects. T() and F() are plain names for literals; QT() and QF() are quoted for
    // DDL.
    const std::string& T() const { return table.Name; }
    const std::string& F() const { return a.Name; }
    std::string QT() const { return table.GetQuotedName(); }
    std::string QF() const { return a.QuoteName(a.Name); }
    std::string AlterText() const { return "ALTER TABLE " + QT() + " ALTER COLUMN " + QF() + " TYPE " + a.TypeText(); }

    // Returns the text so that the caller can log it with the conversion. An empty name stands for
    // the column's own; statements about a temporary domain pass that domain's name.
    std::string Stmt(const std::string& text, std::uint8_t objType = ot::Field, std::uint8_t action = act::Alter,
                     const std::string& name = {}) {
        if (!plan) c.Add(text, objType, action, name.empty() ? a.Name : name);
        last = text;
        return text;
    }
    // A heading of the column's own change (counts) asks for the empty line after the columns.
    std::string Heading(const std::string& text, bool counts = false) {
        const std::string comment = "/* " + text + " */";
        if (!plan) c.Comment(comment);
        if (!plan && counts) c.sysFieldHeading_ = true;
        return comment;
    }
    // A change that is not made: the comment, and an error the caller sees.
    std::string Refuse(const std::string& text) {
        // The comment is returned so that it can be logged where a statement would stand. While
        // planning neither comment nor error is issued, so a refusal is reported once although
        // both passes come through here.
        const std::string comment = Heading(text);
        if (!plan) c.Error(Flat(text));
        return comment;
    }
    void Log(const std::string& text, std::optional<std::string> statement = std::nullopt) {
        if (!plan) c.ConversionLog.Add(text, std::move(statement));
    }
    void DropDependents() {
        if (plan) c.DropDependents(plan);
    }
    void MarkViews() {
        // The cast holds only while the planned column belongs to a table, so this must not be
        // used for a view's column.
        if (plan && plan->Parent) c.MarkDependentViews(*static_cast<const TTblData*>(plan->Parent));
    }
    std::string Tail() const { return " /" + T() + "(" + F() + ")/"; }
};

// Drops every view recorded as using the table or one of its columns, so that the views are made
// again over the changed column.
void TDBComparer::MarkDependentViews(const TTblData& targetTable) {
    auto users = [this](const TDbObj& o) {
        std::vector<TDbObj*> views;
        // A user may be the view itself or one of the view's columns; a column is traced to the
        // view through its Parent.
        for (const auto& u : o.UsedBy) {
            TDbObj* r = u->RefObject;
            if (r->ObjectKind == ok::View) views.push_back(r);
            else if (r->ObjectKind == ok::Field && static_cast<TFldData*>(r)->Parent &&
                     static_cast<TFldData*>(r)->Parent->ObjectKind == ok::View)
                views.push_back(static_cast<TFldData*>(r)->Parent);
        }
        // Dropping starts only after the walk over UsedBy has ended. A view that reads two columns
        // can come up more than once, here and for the next field, so Drop has to bear repeated
        // calls.
        for (TDbObj* v : views) Drop(v);
    };
    users(targetTable);
    for (const auto& f : targetTable.Fields.Items()) users(*f);
}

void TDBComparer::SysComputedHeading(const TFldData& target) {
    const auto* master = static_cast<const TFldData*>(target.Counterpart);
    // A computed column whose expression differs only in spacing gets no heading, nor does one
    // without a counterpart in the master.
    if (!Firebird() || !master || NormalizeSpace(master->Source) == NormalizeSpace(target.Source)) return;
    Comment("/* Alter Field (Computed)... */");
    sysFieldHeading_ = true;
}

void TDBComparer::SysFieldHeadingsDone() {
    // The flag is cleared afterwards, so a group of columns gets one empty line however many
    // headings it had.
    if (sysFieldHeading_) Comment("\n");
    sysFieldHeading_ = false;
}

// A negative result means that the change may lose data or is not offered as safe; callers test
// only for that, so 0 and 1 both let it pass. From VARCHAR(50) to VARCHAR(20) the result is -1,
// from 20 to 50 it is 1. The arguments are master first, target second: the conversion runs from
// the second to the first.
int TDBComparer::CheckSafeConversion(const TFldData& master, const TFldData& target) const {
    const TFldData* a = &master;
    const TFldData* b = &target;
    // A domain is rated by the field it defines. One that is not found, or a column typed after a
    // table's column, cannot be looked into and ends at 1, so the caller does not refuse it.
    if (IsDomainTyped(*a)) {
        const TDmnData* d = master.TypeOfTable.empty() ? DBStructureMaster->Objs.FindDomain(a->DomainName) : nullptr;
        if (!d) return 1;
        a = d->Field.get();
    }
    if (IsDomainTyped(*b)) {
        const TDmnData* d = target.TypeOfTable.empty() ? DBStructureTarget->Objs.FindDomain(b->DomainName) : nullptr;
        if (!d) return 1;
        b = d->Field.get();
    }
    int r = 0;
    if (a->DataType == b->DataType && a->NumericStorage == b->NumericStorage) {
        // With the same type and storage only a string's length matters; two NUMERICs stored alike
        // rate 0 even if their scales differ.
        if (a->DataType == dt::VarChar || a->DataType == dt::Char)
            r = a->CharLength > b->CharLength ? 1 : a->CharLength < b->CharLength ? -1 : 0;
    } else {
        const int now = RatedKind(*a);
        // The cases are the target's present kind, while now is the kind the master asks for.
        // INTEGER to BIGINT is in no list and gives 1; INTEGER to SMALLINT or DOUBLE gives -1.
        // INTEGER to a NUMERIC stored as INTEGER also gives 1, because only the storage counts.
        switch (RatedKind(*b)) {
            case dt::Integer: r = In(now, {dt::Float, dt::Double, dt::SmallInt}) ? -1 : 1; break;
            case dt::BigInt: r = In(now, {dt::Integer, dt::Float, dt::Double, dt::SmallInt}) ? -1 : 1; break;
            // A FLOAT may grow into a DOUBLE; any other change from it rates as unsafe.
            case dt::Float: r = now == dt::Double ? 1 : -1; break;
            case dt::Double: r = -1; break;
            case dt::VarChar: case dt::Char: r = In(now, {dt::VarChar, dt::Char}) ? 1 : -1; break;
            case dt::Blob: r = -1; break;
            case dt::SmallInt: r = In(now, {dt::Integer, dt::BigInt, dt::Float, dt::Double}) ? 1 : -1; break;
            default: r = 1; break;
        }
    }
    // Different array bounds overrule the rating of the element type: INTEGER[1:5] against
    // INTEGER[1:10] gives -1.
    return a->ArrayBounds != b->ArrayBounds ? -1 : r;
}

void TDBComparer::PlanFieldSys(const TTblData& table, const TFldData& a, TFldData& b) {
    // The target column is passed twice, once to be read and once as the object whose dependents
    // the plan may drop.
    SysFieldRun run{*this, table, a, b, &b, {}};
    FieldSysSteps(run);
}

void TDBComparer::AlterFieldSys(const TTblData& table, const TFldData& a, const TFldData& b) {
    SysFieldRun run{*this, table, a, b, nullptr, {}};
    FieldSysSteps(run);
}

// The first chain makes at most one change, of type, domain, length or character set. The later
// steps are each tested on their own, so a column can also get a new collation, null flag and
// default in the same run. A plain column that becomes a domain is kept out of the chain and
// handled last; the opposite direction goes through the first branch.
void TDBComparer::FieldSysSteps(SysFieldRun& run) {
    const TFldData& a = run.a;
    const TFldData& b = run.b;
    const TIBSQLServerVersionType server = TargetServer(T());
    const bool old = BeforeInterBase6(server);
    const bool allow = IBServerOptions.IBCompareOptions.AllowDataTypeConversion;
    const std::string tail = run.Tail();

    // The type; a domain swapped for another; the length; the character set: one of them.
    if (StepTypeText(a) != StepTypeText(b) && !a.IsComputed() && !IsDomainTyped(a)) {
        const int rating = CheckSafeConversion(a, b);
        const std::string warning = "WARNING:\nCannot perform safe conversion of " + run.QT() + "." + run.QF() +
                                    " datatype from " + b.TypeText() + " to " + a.TypeText();
        if (old) {
            // Refused silently it would look done: the warning says it is not.
            if (allow || rating >= 0) ConvertFieldBySystemTables(run);
            else run.Refuse(warning);
        } else if ((IsFloating(a) && b.DataType == dt::Timestamp) || (IsFloating(b) && a.DataType == dt::Timestamp)) {
            // Changes between a floating type and TIMESTAMP go through the system tables from
            // InterBase 6 on, before the option or the rating is looked at.
            ConvertFieldBySystemTables(run);
        } else if (allow) {
            // Where conversion is allowed, an unsafe change is written into the rows, since the
            // server's own ALTER would refuse one such as INTEGER to SMALLINT. A safe one, such as
            // INTEGER to BIGINT, goes to the DDL route.
            if (rating < 0) ConvertFieldBySystemTables(run);
            else AlterColumnTypeSys(run);
        } else if (rating < 0) {
            run.Refuse(warning);
        } else {
            AlterColumnTypeSys(run);
        }
    } else if (IsDomainTyped(a) && IsDomainTyped(b) && a.DomainName != b.DomainName) {
        if (old || allow) {
            // Only the column's pointer to its domain changes; neither domain's own row is
            // touched, so other columns of these domains are not affected.
            const std::string st = run.Stmt("UPDATE RDB$RELATION_FIELDS SET RDB$FIELD_SOURCE=" +
                                            QuoteLiteral(a.DomainName) + " " + RelationField(run.T(), run.F()));
            run.Log("DataType conversion: replace DOMAIN /" + run.T() + " (" + run.F() + ")/", st);
        } else {
            AlterColumnTypeSys(run);
        }
        run.MarkViews();
    } else if (a.IsComputed()) {
        // A computed column is dropped and added again by the table phase.
    } else if (IsString(a) && a.DataType == b.DataType && a.CharLength != b.CharLength) {
        run.Heading("Alter Field (Length): from " + std::to_string(b.CharLength) + " to " +
                    std::to_string(a.CharLength) + "...",
                    true);
        if (old) {
            const std::string st = run.Stmt(
                "UPDATE RDB$FIELDS SET RDB$FIELD_LENGTH=" + std::to_string(a.ByteLength) +
                ", RDB$CHARACTER_LENGTH=" + std::to_string(a.CharLength) +
                "\n  WHERE RDB$FIELD_NAME=(SELECT RDB$FIELD_SOURCE FROM RDB$RELATION_FIELDS\n  WHERE RDB$RELATION_NAME=" +
                QuoteLiteral(run.T()) + " AND  RDB$FIELD_NAME=" + QuoteLiteral(run.F()) + ")");
            run.Log("DataType conversion: field LENGTH change" + tail + " from " + std::to_string(b.CharLength) +
                        " to " + std::to_string(a.CharLength),
                    st);
        } else {
            AlterColumnTypeSys(run);
        }
        run.MarkViews();
    } else if (Options.FldCharsetCompare && a.CharSet != b.CharSet && (IsString(a) || a.DataType == dt::Blob)) {
        // An empty character set is the database's default, not NONE.
        const std::string wanted = CharsetOrNone(!a.CharSet.empty() ? a.CharSet : M().IBServerOptions.DBCharSet());
        // Stays empty when the master wants NONE and the target already says NONE, for instance
        // against an empty master set whose database default is NONE. The difference is then
        // logged without a statement.
        std::optional<std::string> st;
        if (wanted == "NONE") {
            if (b.CharSet != "NONE") {
                run.DropDependents();
                st = run.Stmt("UPDATE RDB$FIELDS SET RDB$Character_Set_ID = NULL\n  WHERE RDB$FIELD_NAME=(SELECT "
                              "RDB$FIELD_SOURCE FROM RDB$RELATION_FIELDS\n  WHERE RDB$RELATION_NAME=" +
                              QuoteLiteral(run.T()) + " and RDB$FIELD_NAME=" + QuoteLiteral(run.F()) + ")");
            }
        } else {
            run.DropDependents();
            st = run.Stmt("UPDATE RDB$FIELDS SET RDB$Character_Set_ID =\n(Select C.Rdb$Character_Set_ID from "
                          "Rdb$Character_Sets C\nwhere C.Rdb$Character_Set_Name=" + QuoteLiteral(wanted) + ")\n" +
                          FieldSourceOf(run.T(), run.F()));
        }
        run.Log("DataType conversion: Charset difference" + tail, st);
        run.MarkViews();
    }

    // The collation: views over the table are re-created to take it.
    const TFldData& def = Underlying(a, M());
    // A collation has meaning for character data only; among BLOBs that is sub-type 1, text. The
    // test uses def so that a domain-typed column is judged by its real type.
    const bool character = IsString(def) || (def.DataType == dt::Blob && def.BlobSubType == 1);
    if (Options.FldCharsetCompare && a.Collation != b.Collation && !a.IsComputed() && character) {
        if (!a.Collation.empty()) {
            // The collation is looked up within one character set: the column's own, else that of
            // its underlying type, else the database default.
            const std::string cs = CharsetOrNone(!a.CharSet.empty()     ? a.CharSet
                                                 : !def.CharSet.empty() ? def.CharSet
                                                                        : M().IBServerOptions.DBCharSet());
            // Written to the column's row in RDB$RELATION_FIELDS and not to RDB$FIELDS, so a
            // domain shared with other columns keeps its own collation.
            const std::string st = run.Stmt(
                "UPDATE RDB$RELATION_FIELDS SET RDB$Collation_ID =\n(Select C.Rdb$Collation_ID from Rdb$Collations C\n"
                "where C.Rdb$Collation_Name=" + QuoteLiteral(a.Collation) +
                "\n and C.Rdb$Character_Set_ID = (select Rdb$Character_Set_ID from Rdb$character_Sets where "
                "Rdb$character_set_name = " + QuoteLiteral(cs) + "))\n  " + RelationField(run.T(), run.F()));
            run.Log("DataType conversion: Collation difference (replace) /" + run.T() + "(" + run.F() + ")/", st);
        } else {
            const std::string st =
                run.Stmt("UPDATE RDB$RELATION_FIELDS SET RDB$Collation_ID = Null\n  " + RelationField(run.T(), run.F()));
            run.Log("DataType conversion: Collation difference (clear)" + tail, st);
        }
        run.MarkViews();
    }

    if (a.DataType == dt::Blob && b.DataType == dt::Blob) {
        if (a.BlobSubType != b.BlobSubType)
            run.Log("DataType conversion: Blob SUB_TYPE" + tail,
                    run.Stmt("UPDATE RDB$FIELDS SET RDB$FIELD_SUB_TYPE = " + std::to_string(a.BlobSubType) + "\n" +
                             FieldSourceOf(run.T(), run.F())));
        // A master segment size of 0 counts as not given: 0 against 80 leaves the target at 80.
        if (a.SegmentSize != 0 && a.SegmentSize != b.SegmentSize)
            run.Log("DataType conversion: Blob SEGMENT_SIZE /" + run.T() + "(" + run.F() + ")/",
                    run.Stmt("UPDATE RDB$FIELDS SET RDB$SEGMENT_LENGTH = " + std::to_string(a.SegmentSize) + "\n" +
                             FieldSourceOf(run.T(), run.F())));
    }
    if (a.DataType == dt::None && b.DataType == dt::None && a.DomainName != b.DomainName)
        run.Log("-- Table: " + run.T() + " Field: " + run.F() + " [Domain-defined Field's difference]");

    if (a.Nullable != b.Nullable && !a.IsComputed()) {
        run.Heading("Alter Field (Null / Not Null)...", true);
        // The flag belongs to the column's own row, so the domain's nullability is not changed. A
        // value of 1 forbids nulls.
        run.Log("DataType conversion: Nullable difference" + tail,
                run.Stmt("UPDATE RDB$RELATION_FIELDS SET RDB$NULL_FLAG = " + std::string(a.Nullable ? "NULL" : "1") +
                         " " + RelationField(run.T(), run.F())));
    }

    if (a.DefaultSource != b.DefaultSource && !a.IsComputed()) {
        if (Firebird2(server)) {
            run.DropDependents();
            run.Stmt("ALTER TABLE " + run.QT() + " ALTER COLUMN " + run.QF() + " " +
                     (a.DefaultSource.empty() ? "DROP DEFAULT" : "SET DEFAULT " + a.DefaultSource));
        } else {
            // The default's source and BLR come from a temporary domain.
            const TFldData& base = Underlying(a, M());
            // A domain cannot be based on another domain, so the underlying type is used. The
            // server compiles the default here and the update below copies source and BLR
            // together; without a master default both are null and the column's old default is
            // cleared.
            std::string domain = "CREATE DOMAIN IBCXXX AS " + base.TypeText();
            if (!a.DefaultSource.empty()) domain += " DEFAULT " + a.DefaultSource;
            if (!base.Collation.empty()) domain += " COLLATE " + base.Collation;
            run.Stmt(domain, ot::Domain, act::Create, "IBCXXX");
            const std::string st = run.Stmt(
                "UPDATE RDB$RELATION_FIELDS SET RDB$DEFAULT_SOURCE=\n(SELECT RDB$DEFAULT_SOURCE FROM RDB$FIELDS where "
                "RDB$FIELD_NAME='IBCXXX'),\nRDB$DEFAULT_VALUE=\n(SELECT RDB$DEFAULT_VALUE FROM RDB$FIELDS where "
                "RDB$FIELD_NAME='IBCXXX')\n" + RelationField(run.T(), run.F()));
            // Must follow the copy, and must come before another column needs the same fixed name.
            run.Stmt("DROP DOMAIN IBCXXX", ot::Domain, act::Drop, "IBCXXX");
            // A plain column has a field row of its own; clearing the default there leaves the one
            // in RDB$RELATION_FIELDS as the only one. A domain's row is skipped because other
            // columns may share it.
            if (!IsDomainTyped(a))
                run.Stmt("UPDATE RDB$FIELDS SET RDB$DEFAULT_VALUE = NULL,\nRDB$DEFAULT_SOURCE = '' WHERE RDB$FIELD_NAME =\n"
                         "(SELECT RDB$FIELD_SOURCE FROM RDB$RELATION_FIELDS\nWHERE RDB$FIELD_NAME = " +
                         QuoteLiteral(run.F()) + " AND RDB$RELATION_NAME = " + QuoteLiteral(run.T()) + ")");
            run.Log("DataType conversion: DEFAULT difference" + tail, st);
        }
    }

    // A domain against a plain type.
    if (IsDomainTyped(a) != IsDomainTyped(b) && IsDomainTyped(a) && a.TypeOfTable.empty() &&
        M().FindDomain(a.DomainName)) {
        // For a VARCHAR(50) column and a domain of VARCHAR(20) the rating is -1: refused without
        // the option, pointed at the domain with it. A safe change uses the rows only on InterBase
        // 4 and 5, which have no DDL for it.
        const int rating = CheckSafeConversion(a, b);
        if (allow) {
            if (rating < 0 || old) ConvertFieldBySystemTables(run);
            else AlterColumnTypeSys(run);
        } else if (rating < 0) {
            run.Refuse("DataType conversion not supported: \nALTER TABLE " + run.QT() + " ALTER COLUMN " + run.QF() +
                       " TYPE " + a.TypeText());
        } else if (old) {
            ConvertFieldBySystemTables(run);
        } else {
            AlterColumnTypeSys(run);
        }
    }
}

// Takes the DDL route where it can, hands over to ConvertFieldBySystemTables what only a row
// update can do, and refuses the rest. What was written or refused ends in one log entry; the
// handed-over cases return early because the other method logs for itself.
void TDBComparer::AlterColumnTypeSys(SysFieldRun& run) {
    const TFldData& a = run.a;
    const TFldData& b = run.b;
    if (a.TypeText() == b.TypeText()) return;
    const bool allow = IBServerOptions.IBCompareOptions.AllowDataTypeConversion;
    const TFldData& da = Underlying(a, M());
    const TFldData& db = Underlying(b, T());
    auto length = [](const TFldData& f, const TFldData& def) {
        // Differing addresses mean that the type comes from elsewhere, such as a domain, whose
        // length then counts. A result of 0 stands for no string and switches the truncation test
        // off.
        if (&def != &f) return IsString(def) ? def.CharLength : 0;
        return IsString(f) && !f.IsComputed() ? f.CharLength : 0;
    };
    const int la = length(a, da), lb = length(b, db);
    const std::string alter = run.AlterText();
    std::optional<std::string> written;
    // A BLOB on either side is refused even where data type conversion is allowed.
    if (da.DataType == dt::Blob || db.DataType == dt::Blob) {
        written = run.Refuse("BLOB-datatype conversion not supported:\n" + alter);
    } else if (la > 0 && lb > 0 && la < lb) {
        // With la 20 and lb 50 the column would be cut: rewritten through the system tables if
        // allowed, otherwise refused.
        if (allow) return ConvertFieldBySystemTables(run);
        written = run.Refuse("String-length truncation not supported:\n" + alter);
    } else {
        run.DropDependents();
        if (allow && a.DataType == dt::SmallInt && b.DataType == dt::Integer) return ConvertFieldBySystemTables(run);
        if (da.ArrayBounds != db.ArrayBounds) written = run.Refuse("Array conversion not supported:\n" + alter);
        else written = run.Stmt(alter);
    }
    run.Log("DataType conversion: " + b.TypeText() + " -> " + a.TypeText() + run.Tail(), written);
}

// Handles three cases: domain to plain type, plain type to domain, and plain to plain. The first
// two redirect RDB$FIELD_SOURCE and return; the third rewrites the column's own RDB$FIELDS row in
// place, which is why it must never run on a row that belongs to a shared domain.
void TDBComparer::ConvertFieldBySystemTables(SysFieldRun& run) {
    const TFldData& a = run.a;
    const TFldData& b = run.b;
    const std::string& t = run.T();
    const std::string& f = run.F();
    // Keys and indices over the column are built again on its new type, not left on the old one.
    if (IsDomainTyped(a) != IsDomainTyped(b) || (!IsDomainTyped(a) && !a.IsComputed() && a.TypeText() != b.TypeText()))
        run.DropDependents();
    if (!IsDomainTyped(a) && IsDomainTyped(b)) {
        // The column takes the type of a temporary column's own field source.
        const std::string ddl = a.GetDDL();
        // Relies on the column's DDL beginning with its quoted name, which is cut off: AMOUNT
        // NUMERIC(9,2) becomes IBCTEMP NUMERIC(9,2).
        const std::string temp = "IBCTEMP" + ddl.substr(a.QuoteName(a.Name).size());
        run.Stmt("Alter Table " + run.QT() + " ADD " + temp);
        // Adding the temporary column made the server create a field row of the wanted type. The
        // real column is pointed at that row before the temporary one is dropped; the old domain
        // stays as it was for its other columns.
        const std::string st = run.Stmt(
            "Update Rdb$Relation_Fields Set Rdb$Field_Source=\n(Select R.Rdb$Field_Source from Rdb$Relation_Fields R\n"
            "where R.Rdb$Relation_Name = " + QuoteLiteral(t) + " and R.Rdb$Field_Name='IBCTEMP')\n" +
            RelationField(t, f));
        run.Stmt("Alter Table " + run.QT() + " DROP IBCTEMP");
        run.Log("Domain > SimpleType conversion", st);
        run.MarkViews();
        return;
    }
    if (IsDomainTyped(a) && !IsDomainTyped(b)) {
        // Only the name is stored, so the domain must already exist in the target when this
        // statement runs.
        run.Log("SimpleType > Domain conversion",
                run.Stmt("Update rdb$Relation_Fields set Rdb$Field_Source = " + QuoteLiteral(a.DomainName) + "\n" +
                         RelationField(t, f)));
        run.MarkViews();
        return;
    }
    // Two domain-typed columns have no row of their own to rewrite, and an equal type text leaves
    // nothing to do.
    if (IsDomainTyped(a) || a.IsComputed() || a.TypeText() == b.TypeText()) return;

    const std::string heading = "Alter Field: " + run.QT() + "." + run.QF() + ": (" + b.TypeText() + " -> " +
                                a.TypeText() + ")";
    run.Heading(heading);
    // An earlier step may have left its statement here. Cleared, it shows after the switch whether
    // this conversion wrote anything.
    run.last.reset();
    const std::string w1 = FieldSourceOf(t, f);
    auto fixed = [&](const char* lengthAndType) { run.Stmt(std::string("UPDATE RDB$FIELDS SET\n") + lengthAndType + "\n" + w1); };
    auto dated = [&](int length, int code) {
        run.Stmt("UPDATE RDB$FIELDS\n SET RDB$FIELD_LENGTH=" + std::to_string(length) + ",\n  RDB$FIELD_TYPE = " +
                 std::to_string(code) + "\n" + Where2(t, f));
    };
    auto string = [&](const char* type) {
        // Without a byte length there is nothing valid to store, so no statement is made and last
        // stays empty.
        if (a.ByteLength != 0)
            run.Stmt("UPDATE RDB$FIELDS SET\n RDB$FIELD_LENGTH=" + std::to_string(a.ByteLength) +
                     ", RDB$CHARACTER_LENGTH=" + std::to_string(a.CharLength) + ",\n" + type + "\n" + w1);
    };
    switch (a.DataType) {
        case dt::Double: fixed(" RDB$FIELD_LENGTH=8, RDB$FIELD_TYPE=27"); break;
        case dt::Float: case dt::Real: fixed(" RDB$FIELD_LENGTH=4, RDB$FIELD_TYPE=10"); break;
        case dt::BigInt: fixed(" RDB$FIELD_LENGTH=8, RDB$FIELD_TYPE=16"); break;
        case dt::Integer: fixed(" RDB$FIELD_LENGTH=4, RDB$FIELD_TYPE=8"); break;
        case dt::SmallInt: fixed(" RDB$FIELD_LENGTH=2, RDB$FIELD_TYPE=7"); break;
        case dt::VarChar: string(" RDB$FIELD_TYPE=37"); break;
        case dt::Char: string(" RDB$FIELD_TYPE=14"); break;
        case dt::Blob:
            // The row holds the BLOB's 8-byte id, not its contents, hence the fixed length.
            run.Stmt("UPDATE RDB$FIELDS\n SET RDB$FIELD_LENGTH=8,\n RDB$FIELD_TYPE=261, RDB$FIELD_SUB_TYPE=" +
                     std::to_string(a.BlobSubType) + "\n" + w1);
            break;
        case dt::Date:
            // A dialect 1 DATE carries the time of day as well, so it gets the length and code of
            // a TIMESTAMP.
            if (IBServerOptions.SQLDialect == 1) dated(8, 35);
            else dated(4, 12);
            break;
        case dt::Time: dated(4, 13); break;
        case dt::Timestamp: dated(8, 35); break;
        case dt::Numeric: case dt::Decimal: {
            // The storage by precision; 64-bit integers from InterBase 6 (ODS 10) on. A script's ODS
            // is not its server's.
            const bool int64 = (T().SourceKind == 1 && T().IBServerOptions.DatabaseOptions.ODSMajor > 9) ||
                               !BeforeInterBase6(TargetServer(T()));
            // NUMERIC(4,1) takes a 2-byte SMALLINT, NUMERIC(9,2) a 4-byte INTEGER. NUMERIC(15,2)
            // takes a 64-bit integer where the server has one, else a DOUBLE of the same 8 bytes.
            const auto [code, length] = a.Precision <= 4   ? std::pair{7, 2}
                                        : a.Precision <= 9 ? std::pair{8, 4}
                                        : int64            ? std::pair{16, 8}
                                                           : std::pair{27, 8};
            // The scale is stored negated, so NUMERIC(15,2) writes -2; sub-type 1 marks NUMERIC
            // and 2 DECIMAL, which share their storage types.
            run.Stmt("UPDATE RDB$FIELDS SET RDB$FIELD_LENGTH=" + std::to_string(length) +
                     ", RDB$FIELD_TYPE=" + std::to_string(code) + ",\nRDB$CHARACTER_LENGTH=0, RDB$FIELD_PRECISION=" +
                     std::to_string(a.Precision) + ", RDB$FIELD_SCALE=" + std::to_string(-a.Scale) +
                     ", RDB$FIELD_SUB_TYPE=" + std::to_string(a.DataType == dt::Numeric ? 1 : 2) + "\n" + w1);
            break;
        }
        // Any other type writes no type row, so last is still empty after the switch.
        default: break;
    }
    // A NUMERIC's scale and sub-type left on an integer or floating row would still read as NUMERIC.
    if (run.last && IsNumeric(b) && !IsNumeric(a) && a.DataType != dt::Blob)
        run.Stmt("UPDATE RDB$FIELDS SET RDB$FIELD_SCALE = 0, RDB$FIELD_PRECISION = NULL, RDB$FIELD_SUB_TYPE = 0\n" +
                 Where2(t, f));
    if (IsNumeric(a) && IsNumeric(b)) {
        if (a.Scale != b.Scale)
            run.Stmt("UPDATE RDB$FIELDS SET RDB$FIELD_SCALE = " + std::to_string(-a.Scale) + "\n" + Where2(t, f));
        if (a.Precision != b.Precision)
            run.Stmt("UPDATE RDB$FIELDS SET RDB$FIELD_PRECISION = " + std::to_string(a.Precision) + "\n" + Where2(t, f));
    }
    if (a.ArrayBounds != b.ArrayBounds) {
        // Updates cannot add or remove dimension rows, so a different number of dimensions is
        // refused. Otherwise only the changed ones are written: [1:5,1:3] to [1:5,0:3] touches
        // dimension 1 alone.
        if (a.ArrayBounds.size() == b.ArrayBounds.size()) {
            for (std::size_t i = 0; i < a.ArrayBounds.size(); ++i)
                if (a.ArrayBounds[i] != b.ArrayBounds[i])
                    run.Stmt("update rdb$field_dimensions set rdb$lower_bound = " +
                             std::to_string(a.ArrayBounds[i].first) + ", rdb$upper_bound = " +
                             std::to_string(a.ArrayBounds[i].second) +
                             "\nwhere rdb$field_name = (select rdb$field_source from rdb$relation_fields\n"
                             "where rdb$relation_name = " + QuoteLiteral(t) + " and rdb$field_name = " +
                             QuoteLiteral(f) + ")\nand rdb$dimension = " + std::to_string(i));
        } else {
            run.Refuse("Array conversion - not supported: " + run.QT() + "(" + run.QF() + ")");
        }
    }
    // Several statements may have been written; the entry carries the heading for all of them and
    // the text of the last.
    run.Log(heading, run.last);
    // The plan relies on last being set even though it writes nothing; otherwise the views would
    // not be marked for re-creation.
    if (run.last) run.MarkViews();
}

}  // namespace tarnwick::dbc

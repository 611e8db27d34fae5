/*
 * Strips from the master metadata what SQL dialect 1 cannot hold, so that a later script does not
 * write it, and returns a note for what is left out. An object that breaks a rule is marked first,
 * by its type, its name or a word in its text, and the marks then spread along the recorded uses
 * to whatever depends on it. After that a marked object the target lacks is taken out of the
 * master, and one the target has is overwritten with the target's definition, so that the two no
 * longer differ. The Counterpart and UsedBy links must therefore be set before the call. Marks
 * live in one Leaving object per call, and its stages run in a fixed order because the last of
 * them frees and overwrites what the earlier ones read.
 */
#include "tarnwick/DBComparer/dialect_holds.h"

#include <map>
#include <set>

#include "tarnwick/DBComparer/dialect_texts.h"
#include "tarnwick/DBComparer/dump.h"
#include "tarnwick/DBComparer/objs.h"
#include "tarnwick/DBComparer/reserved_words.h"
#include "tarnwick/engine/firebird_lexis.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

bool Dialect1HoldsType(const TFldData& f) {
    switch (f.DataType) {
        case dt::BigInt: case dt::Date: case dt::Time: return false;
        case dt::Numeric: case dt::Decimal:
            // A database read says where the value is kept; a script's dialect 3 keeps more than 9
            // digits in a BIGINT, its dialect 1 in a DOUBLE PRECISION.
            if (f.NumericStorage) return f.NumericStorage != dt::BigInt;
            // Without a known storage the precision decides: NUMERIC(9,2) is held, while
            // NUMERIC(10,2) is held only if it comes from a dialect 1 set. A field with no Objs
            // counts as not dialect 1.
            return f.Precision <= 9 || (f.Objs && f.Objs->IBServerOptions.SQLDialect == 1);
        default: return true;
    }
}

// Walks the text one lexeme at a time and returns the first word dialect 1 refuses, or an empty
// string when there is none. Whatever the lexer tells apart from plain text, a string literal for
// one, is jumped over whole, so BIGINT inside a literal does not count.
std::string Dialect1RefusedWord(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const SqlLexeme kind = SqlLexemeAt(text, at);
        if (kind != SqlLexeme::Other) {
            at = SkipSqlLexeme(text, at).end;
            continue;
        }
        if (!IsSqlNameChar(text[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && IsSqlNameChar(text[end])) ++end;
        // Upper-casing makes the test blind to case: bigint and BigInt both match.
        const std::string word = UpperCase(std::string(text.substr(at, end - at)));
        // A word that follows "." or ":" is a name (NEW.X, :V): dialect 3 quotes a reserved one.
        const bool qualified = at > 0 && (text[at - 1] == '.' || text[at - 1] == ':');
        // The position moves on before the qualified test, or its continue would meet the same
        // word again without end.
        at = end;
        if (qualified) continue;
        if (word == "BIGINT" || word == "TIME" || word == "CURRENT_DATE" || word == "CURRENT_TIME" ||
            word == "LOCALTIME")
            return word;
        // DATE alone passes, as in CAST(X AS DATE); only DATE with a string literal after it is
        // refused. Blanks and comments between the two do not hide the literal.
        if (word == "DATE") {
            const std::size_t next = SkipBlanksAndComments(text, end);
            if (next < text.size() && SqlLexemeAt(text, next) == SqlLexeme::String) return "DATE '...'";
        }
    }
    return {};
}

namespace {

// Server and dialect are fixed here and not read from the compared sets, so how a name is quoted
// in a note does not depend on the target.
std::string Q3(const std::string& name) {
    return QuoteObjectName(name, TDatabaseType::dbInterBase, st_Firebird_30, 3);
}

// The kinds listed are the ones held as TCtrData, so a true result is what allows the casts to
// that class below.
bool IsConstraint(const TDbObj& o) {
    return o.ObjectKind == ok::PrimaryKey || o.ObjectKind == ok::Unique || o.ObjectKind == ok::ForeignKey ||
           o.ObjectKind == ok::Check;
}

// View columns and routine parameters are of kind Field too, so only the parent's kind tells a
// table's column from them. A field without a parent is not one.
bool TableColumn(const TDbObj& o) {
    if (o.ObjectKind != ok::Field) return false;
    const auto& f = static_cast<const TFldData&>(o);
    return f.Parent && f.Parent->ObjectKind == ok::Table;
}

// The object as the notes name it, its names as dialect 3 writes them.
std::string Caption(const TDbObj& o) {
    switch (o.ObjectKind) {
        case ok::Table: return "Table " + Q3(o.Name);
        case ok::View: return "View " + Q3(o.Name);
        case ok::Procedure: return "Procedure " + Q3(o.Name);
        case ok::PsqlFunction: return "Function " + Q3(o.Name);
        case ok::Function: return "External function " + Q3(o.Name);
        case ok::Trigger: return "Trigger " + Q3(o.Name);
        case ok::Domain: return "Domain " + Q3(o.Name);
        case ok::Generator: return "Generator " + Q3(o.Name);
        case ok::Exception: return "Exception " + Q3(o.Name);
        case ok::Index: return "Index " + Q3(o.Name);
        case ok::Role: return "Role " + Q3(o.Name);
        case ok::Collation: return "Collation " + Q3(o.Name);
        case ok::Package: return "Package " + Q3(o.Name);
        // Granting a role has no privilege to name, so it reads "Grant R to U", where another
        // grant reads "Grant SELECT on T to U".
        case ok::Grant: {
            const auto& g = static_cast<const TGntData&>(o);
            return "Grant " + (g.GrantObjectKind == gk::Role ? std::string() : g.PrivilegeText() + " on ") +
                   Q3(g.GrantObject) + " to " + Q3(g.Grantee);
        }
        case ok::Field: {
            const auto& f = static_cast<const TFldData&>(o);
            const std::string name = (f.Parent ? Q3(f.Parent->Name) + "." : std::string()) + Q3(f.Name);
            return (f.IsComputed() ? "Computed column " : "Column ") + name;
        }
        default:
            if (IsConstraint(o)) {
                const auto& c = static_cast<const TCtrData&>(o);
                // A constraint without a name can only be told by its text and its table.
                return c.Name.empty() ? "Constraint " + c.ConstraintText() + " on " + Q3(c.TableName)
                                      : "Constraint " + Q3(c.Name);
            }
            return Q3(o.Name);
    }
}

// Everything of a field but its name, owner, place and description.
void CopyField(const TFldData& from, TFldData& to) {
    // A member added to TFldData that shows in its DDL needs a line here as well; without it an
    // adopted field would keep the master's value and still differ from the target.
    to.DataType = from.DataType;
    to.DomainName = from.DomainName;
    to.CharLength = from.CharLength;
    to.ByteLength = from.ByteLength;
    to.Precision = from.Precision;
    to.Scale = from.Scale;
    to.BlobSubType = from.BlobSubType;
    to.SegmentSize = from.SegmentSize;
    to.NumericStorage = from.NumericStorage;
    to.SystemFieldType = from.SystemFieldType;
    to.CharSet = from.CharSet;
    to.Collation = from.Collation;
    to.Nullable = from.Nullable;
    to.NotNullName = from.NotNullName;
    to.DefaultSource = from.DefaultSource;
    to.DefaultAsWritten = from.DefaultAsWritten;
    to.ArrayBounds = from.ArrayBounds;
    to.TypeOf = from.TypeOf;
    to.TypeOfTable = from.TypeOfTable;
    to.Identity = from.Identity;
    to.TypeStated = from.TypeStated;
    to.IdentityStart = from.IdentityStart;
    to.ByValue = from.ByValue;
    to.ByDescriptor = from.ByDescriptor;
    to.NullPointer = from.NullPointer;
    to.Output = from.Output;
    to.ParamMode = from.ParamMode;
    to.Source = from.Source;
}

// The master's list takes the target's fields, in the target's order: a field of both keeps its
// master object (and description), the others go or come.
void MirrorFields(TFieldList& master, const TFieldList& target, TDbObj& owner) {
    // The fields to drop are collected first, because removing them inside the loop would change
    // the list being walked.
    std::vector<const TFldData*> gone;
    for (const auto& f : master.Items())
        if (!target.Find(f->Name)) gone.push_back(f.get());
    for (const TFldData* f : gone) master.Remove(f);
    // After step i the places 0 to i match the target. With master A, B, X and target B, C, A: X
    // goes, B moves to 0, C is added at the end and moved to 1, and A ends at 2.
    for (std::size_t i = 0; i < target.Count(); ++i) {
        const TFldData& tf = *target.Items()[i];
        TFldData* mf = master.Find(tf.Name);
        if (!mf) {
            // A new field belongs to the master's set and owner. Its description is copied here
            // because CopyField leaves descriptions out, and without it the new field would lack
            // the target's text.
            auto f = std::make_unique<TFldData>(owner.Objs);
            f->Name = tf.Name;
            f->Description = tf.Description;
            f->Parent = &owner;
            f->ParentName = owner.Name;
            mf = master.Add(std::move(f));
        }
        CopyField(tf, *mf);
        master.Move(mf, i);
    }
}

// The master object takes the definition its target counterpart has.
void Adopt(TDbObj& m, const TDbObj& t) {
    // The class is chosen by the master object's kind and the target is cast to the same one, so
    // the pair must be of one class. The object's own Name and Description are not touched.
    m.Source = t.Source;
    switch (m.ObjectKind) {
        case ok::Field: CopyField(static_cast<const TFldData&>(t), static_cast<TFldData&>(m)); break;
        case ok::Domain: {
            auto& d = static_cast<TDmnData&>(m);
            const auto& td = static_cast<const TDmnData&>(t);
            CopyField(*td.Field, *d.Field);
            d.CheckSource = td.CheckSource;
            d.CheckAsWritten = td.CheckAsWritten;
            break;
        }
        case ok::Table: {
            auto& tb = static_cast<TTblData&>(m);
            const auto& tt = static_cast<const TTblData&>(t);
            // Matching by name keeps the master's field objects alive where the target has the
            // column too, so pointers to them, such as those in Leaving::found_, stay valid.
            MirrorFields(tb.Fields, tt.Fields, tb);
            tb.ExternalFile = tt.ExternalFile;
            tb.GlobalTemporary = tt.GlobalTemporary;
            tb.OnCommit = tt.OnCommit;
            break;
        }
        case ok::View: {
            auto& v = static_cast<TViwData&>(m);
            const auto& tv = static_cast<const TViwData&>(t);
            MirrorFields(v.Fields, tv.Fields, v);
            v.ColumnListGiven = tv.ColumnListGiven;
            v.ColumnDescriptions = tv.ColumnDescriptions;
            break;
        }
        case ok::Procedure: case ok::PsqlFunction: {
            auto& p = static_cast<TPrcData&>(m);
            const auto& tp = static_cast<const TPrcData&>(t);
            MirrorFields(p.InputParams, tp.InputParams, p);
            MirrorFields(p.OutputParams, tp.OutputParams, p);
            // A PSQL function is handled as a procedure with a result and a Deterministic flag on
            // top, so the parameters above serve both.
            if (m.ObjectKind == ok::PsqlFunction) {
                auto& f = static_cast<TFncData&>(m);
                const auto& tf = static_cast<const TFncData&>(t);
                CopyField(*tf.ReturnValue, *f.ReturnValue);
                f.Deterministic = tf.Deterministic;
            }
            break;
        }
        case ok::Function: {
            auto& u = static_cast<TUdfData&>(m);
            const auto& tu = static_cast<const TUdfData&>(t);
            // The arguments are rebuilt and not matched by name. This frees the old ones, which is
            // harmless to the marks: they are kept on the function and not on its arguments.
            u.Arguments.Clear();
            for (const auto& a : tu.Arguments.Items()) {
                auto f = std::make_unique<TFldData>(u.Objs);
                f->Name = a->Name;
                f->Parent = &u;
                f->ParentName = u.Name;
                CopyField(*a, *f);
                u.Arguments.Add(std::move(f));
            }
            CopyField(*tu.ReturnValue, *u.ReturnValue);
            u.ReturnParam = tu.ReturnParam;
            u.FreeIt = tu.FreeIt;
            u.EntryPoint = tu.EntryPoint;
            u.ModuleName = tu.ModuleName;
            break;
        }
        case ok::Trigger: {
            auto& tr = static_cast<TTrgData&>(m);
            const auto& tt = static_cast<const TTrgData&>(t);
            tr.TableName = tt.TableName;
            tr.Active = tt.Active;
            tr.TriggerType = tt.TriggerType;
            tr.Position = tt.Position;
            tr.DBEvent = tt.DBEvent;
            tr.DdlEvent = tt.DdlEvent;
            break;
        }
        case ok::Package: {
            auto& p = static_cast<TFbPkgData&>(m);
            const auto& tp = static_cast<const TFbPkgData&>(t);
            p.Header = tp.Header;
            p.RoutineDescriptions = tp.RoutineDescriptions;
            break;
        }
        case ok::Index: {
            auto& i = static_cast<TIdxData&>(m);
            const auto& ti = static_cast<const TIdxData&>(t);
            i.TableName = ti.TableName;
            i.Columns = ti.Columns;
            i.Unique = ti.Unique;
            i.Descending = ti.Descending;
            i.Active = ti.Active;
            i.ExpressionSource = ti.ExpressionSource;
            break;
        }
        case ok::Generator: {
            auto& g = static_cast<TGnrData&>(m);
            const auto& tg = static_cast<const TGnrData&>(t);
            g.InitialValue = tg.InitialValue;
            g.Increment = tg.Increment;
            break;
        }
        case ok::Exception:
            static_cast<TExcData&>(m).Message = static_cast<const TExcData&>(t).Message;
            break;
        case ok::Collation: {
            auto& c = static_cast<TCllData&>(m);
            const auto& tc = static_cast<const TCllData&>(t);
            c.CharSet = tc.CharSet;
            c.BaseCollation = tc.BaseCollation;
            c.Attributes = tc.Attributes;
            c.PadStated = tc.PadStated;
            c.SpecificAttributes = tc.SpecificAttributes;
            break;
        }
        default:
            if (IsConstraint(m)) {
                auto& c = static_cast<TCtrData&>(m);
                const auto& tc = static_cast<const TCtrData&>(t);
                // The kind is copied as well, so the master's constraint ends up with the target's
                // kind even where the two differ.
                c.SetKind(tc.CtrKind());
                c.TableName = tc.TableName;
                c.Columns = tc.Columns;
                c.RefTable = tc.RefTable;
                c.RefColumns = tc.RefColumns;
                c.UpdateRule = tc.UpdateRule;
                c.DeleteRule = tc.DeleteRule;
                c.IndexName = tc.IndexName;
                c.SourceAsWritten = tc.SourceAsWritten;
                c.DescIndex = tc.DescIndex;
            }
            break;  // grants and roles: their counterpart is the same grant or role
    }
}

// Whether the comparison takes the object's kind: a note on another kind would name what the
// script was never to write.
bool KindCompared(const TDbObj& o, TCmpObjSetType set) {
    auto has = [set](TCmpObjType k) { return HasKind(set, k); };
    switch (o.ObjectKind) {
        case ok::Domain: return has(coDomain);
        // A column is written as part of its table, so it follows the table's switch.
        case ok::Table: case ok::Field: return has(coTable);
        case ok::View: return has(coView);
        case ok::Procedure: return has(coProcedure);
        case ok::Function: case ok::PsqlFunction: return has(coFunction);
        case ok::Package: return has(coPackage);
        case ok::Trigger: return has(coTrigger);
        case ok::Generator: return has(coGenerator);
        case ok::Exception: return has(coException);
        case ok::Index: return has(coIndex);
        case ok::Role: return has(coRole);
        case ok::PrimaryKey: return has(coPrimaryKey);
        case ok::Unique: return has(coUnique);
        case ok::ForeignKey: return has(coForeignKey);
        case ok::Check: return has(coCheck);
        case ok::Grant: {
            const int category = static_cast<const TGntData&>(o).Category;
            // A grant counts if grants are taken as a whole or if its own category is. The range
            // test comes before the cast, so a category outside coGrant to coObjGrant is never
            // looked up in the set.
            return has(coGrant) || (category >= coGrant && category <= coObjGrant && has(TCmpObjType(category)));
        }
        // A kind without a switch of its own counts as compared, so its note is kept.
        default: return true;
    }
}

// Carries the marks of one run over one master set. Mark is the only writer of why_ and found_,
// which keeps the two in step: each marked unit has one reason and stands in found_ once. The
// marks are raw pointers into the master's lists and are not cleared, so an object serves for a
// single Run.
class Leaving {
public:
    Leaving(TObjs& m, TCmpObjSetType compared) : m_(m), compared_(compared) {}
    std::vector<std::string> Run(const std::vector<TDbObj*>& unread);

private:
    TObjs& m_;
    TCmpObjSetType compared_;
    // The finished note for each marked unit, caption included; it is built while the object still
    // has its own definition.
    std::map<const TDbObj*, std::string> why_;
    // Marked units in the order they were found, which is also the order of the notes. Spread uses
    // it as its work list while it grows.
    std::vector<TDbObj*> found_;

    // What the script writes whole: a parameter's routine, a domain's definition's domain, a view
    // column's view, an external function's argument's function; a table's column itself.
    static TDbObj* Unit(TDbObj* o) {
        if (o->ObjectKind != ok::Field) return o;
        auto* f = static_cast<TFldData*>(o);
        return f->Parent && f->Parent->ObjectKind != ok::Table ? f->Parent : o;
    }
    bool Marked(const TDbObj* o) const { return why_.count(o) != 0; }
    // why: the note's text after the unit's caption.
    void Mark(TDbObj* o, const std::string& why) {
        // A unit keeps its first reason, since emplace does nothing for a key already there. Later
        // marks are therefore harmless, and the spreading must come to an end.
        TDbObj* unit = Unit(o);
        if (why_.emplace(unit, Caption(*unit) + why).second) found_.push_back(unit);
    }
    void Name(TDbObj* o) {
        // An empty name, as of an unnamed constraint, is passed over. For a part of a larger unit,
        // such as a parameter, the mark goes to the unit and the note names the part after the
        // unit's caption.
        if (!o->Name.empty() && !BareInDialect1(o->Name))
            Mark(o, o == Unit(o) ? ": a name SQL dialect 1 cannot hold"
                                 : ": " + Caption(*o) + ", a name SQL dialect 1 cannot hold");
    }
    void Texts(TDbObj* o, std::initializer_list<const std::string*> texts) {
        // One refused word is enough, so the first text that has one ends the search. The pointers
        // are read without a test and must not be null.
        for (const std::string* t : texts)
            if (const std::string w = Dialect1RefusedWord(*t); !w.empty()) return Mark(o, ": " + w + " in SQL dialect 1");
    }
    // what: how the note names the typed item after the unit's caption ("" for the unit itself).
    void Type(TFldData* f, const std::string& what) {
        // With an empty text a BIGINT column gives "Column T.C BIGINT in SQL dialect 1"; with ":
        // parameter X" it gives "Procedure P: parameter X BIGINT in SQL dialect 1".
        if (!Dialect1HoldsType(*f)) Mark(f, what + " " + f->TypeText() + " in SQL dialect 1");
    }
    void Params(TFieldList& list, const char* word) {
        for (const auto& f : list.Items()) {
            Name(f.get());
            Type(f.get(), std::string(": ") + word + " " + Q3(f->Name));
            Texts(f.get(), {&f->DefaultSource});
        }
    }
    void Seed(const std::vector<TDbObj*>& unread);
    // An object that stays in the target (a column or domain the target has, as it has it) leaves
    // what uses it alone; any other takes its users along.
    bool Spreads(const TDbObj* o) const {
        // A new object always spreads. A view or routine the target has spreads too, since it goes
        // back to the target's definition and its users may rely on the master's.
        return !o->Counterpart || !(TableColumn(*o) || o->ObjectKind == ok::Domain);
    }
    void Spread();
};

void Leaving::Seed(const std::vector<TDbObj*>& unread) {
    // These come first so that their reason is the one kept if a later check finds fault with the
    // same object.
    for (TDbObj* o : unread) Mark(o, ": a quoted name SQL dialect 1 cannot hold");
    for (const auto& [k, d] : m_.Domains) {
        Name(d.get());
        Type(d->Field.get(), "");
        Texts(d.get(), {&d->Field->DefaultSource, &d->CheckSource});
    }
    for (const auto& [k, t] : m_.Tables) {
        Name(t.get());
        for (const auto& f : t->Fields.Items()) {
            Name(f.get());
            if (!f->NotNullName.empty() && !BareInDialect1(f->NotNullName))
                Mark(f.get(), ": NOT NULL constraint " + Q3(f->NotNullName) + ", a name SQL dialect 1 cannot hold");
            // A computed column's type the master's server derived is the target's to derive.
            if (!f->IsComputed() || f->TypeStated) Type(f.get(), "");
            Texts(f.get(), {&f->Source, &f->DefaultSource});
        }
    }
    for (const auto& [k, v] : m_.Views) {
        Name(v.get());
        // A view's column list states names and no types, so only the names are checked here; the
        // query is covered by the text check below.
        for (const auto& f : v->Fields.Items()) Name(f.get());
        Texts(v.get(), {&v->Source});
    }
    for (const auto& [k, p] : m_.Procedures) {
        Name(p.get());
        Params(p->InputParams, "parameter");
        Params(p->OutputParams, "output parameter");
        Texts(p.get(), {&p->Source});
    }
    for (const auto& [k, f] : m_.PsqlFunctions) {
        Name(f.get());
        Params(f->InputParams, "parameter");
        Type(f->ReturnValue.get(), ": result");
        Texts(f.get(), {&f->Source});
    }
    for (const auto& [k, u] : m_.Functions) {
        Name(u.get());
        // Arguments of an external function are declared without names, so the note tells them by
        // number. Position counts from 0: the first argument reads "argument 1".
        for (const auto& a : u->Arguments.Items())
            Type(a.get(), ": argument " + std::to_string(a->Position + 1));
        Type(u->ReturnValue.get(), ": result");
    }
    for (const auto& [k, t] : m_.Triggers) {
        Name(t.get());
        Texts(t.get(), {&t->Source});
    }
    for (const auto& [k, e] : m_.Exceptions) Name(e.get());
    // For a new generator a start of 2147483647 passes and 2147483648 is marked. The bounds are
    // symmetric, so -2147483648 is marked as well.
    for (const auto& [k, g] : m_.Generators) {
        Name(g.get());
        // A dialect 1 client reads a number past 32 bits as a DOUBLE PRECISION, which START WITH
        // refuses ("Token unknown"). One the target has keeps its start: starts are not compared.
        if (!g->Counterpart && (g->InitialValue > 2147483647 || g->InitialValue < -2147483647))
            Mark(g.get(), ": START WITH " + std::to_string(g->InitialValue) + " in SQL dialect 1");
    }
    for (const auto& [k, r] : m_.Roles)
        if (r->RoleKind == 0) Name(r.get());
    for (const auto& [k, c] : m_.Collations) Name(c.get());
    for (const auto& [k, i] : m_.Indices) {
        Name(i.get());
        Texts(i.get(), {&i->ExpressionSource});
    }
    for (const auto& [k, c] : m_.Constraints) {
        Name(c.get());
        Texts(c.get(), {&c->Source});
    }
    for (const auto& [k, p] : m_.Packages) {
        Name(p.get());
        Texts(p.get(), {&p->Header, &p->Source});
    }
    for (const auto& [k, g] : m_.Grants) {
        // One name that needs quotes is enough to lose the grant: its object, its grantee, its
        // grantor if it has one, or any listed column.
        bool bare = BareInDialect1(g->GrantObject) && BareInDialect1(g->Grantee) &&
                    (g->Grantor.empty() || BareInDialect1(g->Grantor));
        for (const std::string& c : g->Columns) bare = bare && BareInDialect1(c);
        if (!bare) Mark(g.get(), ": a name SQL dialect 1 cannot hold");
    }
}

// Repeats until a pass leaves no further table without columns. Each unit is marked at most once,
// so the passes are bounded by the number of objects.
void Leaving::Spread() {
    for (bool more = true; more;) {
        // The loop goes by index because Mark appends to found_ while it runs, which could
        // invalidate an iterator. Units added on the way are reached in the same walk: a column
        // marks a view that uses it, and the view in turn marks a procedure that uses the view.
        for (std::size_t i = 0; i < found_.size(); ++i) {
            TDbObj* x = found_[i];
            if (!Spreads(x)) continue;
            // A use may be recorded on a part and not on the whole, so the uses of the unit's
            // fields, parameters, result or domain definition are followed along with its own.
            std::vector<const TDbObj*> sources{x};
            auto fields = [&sources](const TFieldList& l) {
                for (const auto& f : l.Items()) sources.push_back(f.get());
            };
            if (auto* t = dynamic_cast<TTblData*>(x)) fields(t->Fields);
            if (auto* v = dynamic_cast<TViwData*>(x)) fields(v->Fields);
            if (auto* p = dynamic_cast<TPrcData*>(x)) {
                fields(p->InputParams);
                fields(p->OutputParams);
            }
            if (auto* f = dynamic_cast<TFncData*>(x)) sources.push_back(f->ReturnValue.get());
            if (auto* d = dynamic_cast<TDmnData*>(x)) sources.push_back(d->Field.get());
            for (const TDbObj* s : sources) {
                std::vector<TDbObj*> users;
                for (const auto& d : s->UsedBy) users.push_back(d->RefObject);
                // Uses between parts of the same unit are left out: a unit is no reason for its
                // own mark.
                for (TDbObj* u : users)
                    if (Unit(u) != x) Mark(u, ": uses " + Caption(*x) + ", which SQL dialect 1 cannot hold");
            }
        }
        // A new table left without a column the target can hold is not made either.
        more = false;
        for (const auto& [k, t] : m_.Tables) {
            // A table the target has keeps its columns there, and one with an empty field list
            // would otherwise pass for one that has lost them all.
            if (t->Counterpart || Marked(t.get()) || t->Fields.Count() == 0) continue;
            bool any = false;
            for (const auto& f : t->Fields.Items()) any = any || !Marked(f.get());
            if (!any) {
                Mark(t.get(), ": no column SQL dialect 1 can hold");
                // The table has just joined found_, so another pass is needed to reach its users.
                more = true;
            }
        }
        // A column privilege names its columns, and a grant its routine, trigger or view grantee,
        // which no dependency links.
        const auto named = [this](const std::string& name, int kind) -> TDbObj* {
            // Kinds not listed, such as a plain user as grantee, give null, and the loop below
            // passes over them.
            switch (kind) {
                case gk::Table: return m_.FindTable(name);
                case gk::View: return m_.FindView(name);
                case gk::Trigger: return m_.FindTrigger(name);
                case gk::Procedure: return m_.FindProcedure(name);
                case gk::Function: return m_.FindPsqlFunction(name);
                case gk::Package: return m_.FindPackage(name);
                default: return nullptr;
            }
        };
        // Marking a grant needs no further pass for its own sake, as nothing here is looked up
        // through a grant.
        for (const auto& [k, g] : m_.Grants) {
            if (Marked(g.get())) continue;
            // Only a new object that is marked takes the grant along. One with a counterpart stays
            // in the target under its name, so a grant on it can still be written.
            for (TDbObj* o : {named(g->GrantObject, g->GrantObjectKind), named(g->Grantee, g->GranteeKind)})
                if (o && !o->Counterpart && Marked(o)) {
                    Mark(g.get(), ": names " + Caption(*o) + ", which SQL dialect 1 cannot hold");
                    break;
                }
            if (Marked(g.get())) continue;
            for (const std::string& c : g->Columns) {
                TFldData* f = m_.FindTableField(g->GrantObject, c);
                if (!f) f = m_.FindViewField(g->GrantObject, c);
                // The mark is looked up on the unit, because a view column's mark sits on its view
                // while a table column carries its own.
                if (f && !f->Counterpart && Marked(Unit(f))) {
                    Mark(g.get(), ": uses " + Caption(*f) + ", which SQL dialect 1 cannot hold");
                    break;
                }
            }
        }
    }
}

// Returns the notes and changes the master in three steps that must keep their order: write the
// notes, take out the new objects, then adopt the target's definitions.
std::vector<std::string> Leaving::Run(const std::vector<TDbObj*>& unread) {
    Seed(unread);
    Spread();
    std::vector<std::string> notes;
    // Splits the marked units: one without a counterpart leaves the master, any other stays and
    // takes the target's definition.
    std::set<const TDbObj*> removed;
    for (TDbObj* x : found_)
        if (!x->Counterpart) removed.insert(x);
    // A column whose table goes needs neither a note nor a removal of its own; the table's covers
    // it.
    auto ownerGoes = [&removed](const TDbObj* x) {
        return x->ObjectKind == ok::Field && removed.count(static_cast<const TFldData*>(x)->Parent);
    };
    // The notes are settled while the master still has its own definitions, because Adopt would
    // make each pair equal and the DDL test below would find no change. The test ignores
    // differences in white space.
    for (TDbObj* x : found_) {
        if (ownerGoes(x)) continue;
        // The rights the server gives an owner come and go with the object, unwritten.
        if (x->ObjectKind == ok::Grant && !Compared(static_cast<const TGntData&>(*x))) continue;
        // Leaving the loop early here drops the note only; the object is still taken out or
        // adopted below.
        if (!KindCompared(*x, compared_)) continue;
        // One the target has: a note only where the script would have changed it.
        if (!x->Counterpart || NormalizeSpace(x->GetDDL()) != NormalizeSpace(x->Counterpart->GetDDL()))
            notes.push_back(why_[x]);
    }
    // Chosen before any goes: a table taken out frees its columns, which found_ may also list.
    std::vector<TDbObj*> going;
    for (TDbObj* x : found_)
        if (removed.count(x) && !ownerGoes(x)) going.push_back(x);
    for (TDbObj* x : going) {
        switch (x->ObjectKind) {
            // A field that has a parent is marked as itself only if that parent is a table, which
            // is what makes the cast to TTblData valid.
            case ok::Field: static_cast<TTblData*>(static_cast<TFldData*>(x)->Parent)->Fields.Remove(static_cast<TFldData*>(x)); break;
            case ok::Table: m_.Tables.Remove(static_cast<TTblData*>(x)); break;
            case ok::View: m_.Views.Remove(static_cast<TViwData*>(x)); break;
            case ok::Procedure: m_.Procedures.Remove(static_cast<TPrcData*>(x)); break;
            case ok::PsqlFunction: m_.PsqlFunctions.Remove(static_cast<TFncData*>(x)); break;
            case ok::Function: m_.Functions.Remove(static_cast<TUdfData*>(x)); break;
            case ok::Trigger: m_.Triggers.Remove(static_cast<TTrgData*>(x)); break;
            case ok::Domain: m_.Domains.Remove(static_cast<TDmnData*>(x)); break;
            case ok::Generator: m_.Generators.Remove(static_cast<TGnrData*>(x)); break;
            case ok::Exception: m_.Exceptions.Remove(static_cast<TExcData*>(x)); break;
            case ok::Index: m_.Indices.Remove(static_cast<TIdxData*>(x)); break;
            case ok::Role: m_.Roles.Remove(static_cast<TRolData*>(x)); break;
            case ok::Collation: m_.Collations.Remove(static_cast<TCllData*>(x)); break;
            case ok::Package: m_.Packages.Remove(static_cast<TFbPkgData*>(x)); break;
            case ok::Grant: m_.Grants.Remove(static_cast<TGntData*>(x)); break;
            default:
                if (IsConstraint(*x)) m_.Constraints.Remove(static_cast<TCtrData*>(x));
                break;
        }
    }
    // The removed objects are freed by now, so their pointers may only be looked up and not
    // followed. Adoption has to come last: MirrorFields frees the columns the target lacks, and
    // the removal loop would then meet a freed column. Every unit left here has a counterpart, by
    // the way removed was filled.
    for (TDbObj* x : found_)
        if (!removed.count(x)) Adopt(*x, *x->Counterpart);
    return notes;
}

}  // namespace

// The master is changed in place. The objects in unreadTexts must belong to it, as each is marked
// and then removed or overwritten. The compared set limits only the notes: an object of a kind
// outside it is still taken out or adopted, but without a word.
std::vector<std::string> LeaveWhatDialect1CannotHold(TObjs& master, const std::vector<TDbObj*>& unreadTexts,
                                                     TCmpObjSetType compared) {
    return Leaving(master, compared).Run(unreadTexts);
}

}  // namespace tarnwick::dbc

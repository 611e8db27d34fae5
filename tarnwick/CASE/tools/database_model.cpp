/*
 * Reads a Firebird database's catalog into a model document. ReadDatabaseModel makes a Reader and
 * calls Run, whose steps share maps: character sets and the naming style come first, then
 * relations, which register their tables and views by name so that keys, checks, triggers and
 * links find their owners. Stored sources pass through KeepBytes, which sets their literals
 * against the compiled form. What the model cannot hold is passed to warn as text. Objects
 * depending on something that is not generated are left out last, when the model is full.
 */
#include "tarnwick/CASE/tools/database_model.h"
#include "tarnwick/CASE/tools/literal_bytes.h"

#include "fbapi/statement.h"
#include "tarnwick/CASE/document.h"
#include "tarnwick/CASE/grid_layout.h"
#include "tarnwick/CASE/link.h"
#include "tarnwick/CASE/model_stream.h"
#include "tarnwick/CASE/note_view.h"
#include "tarnwick/CASE/stored_source.h"
#include "tarnwick/CASE/table.h"
#include "tarnwick/engine/connection_charset.h"
#include "tarnwick/engine/text_routines.h"

#include <array>
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <map>
#include <vector>

namespace tarnwick::model {

namespace {

// The cast matters where char is signed: a byte such as 0xD0 would be negative there and never
// reach 0x80. An empty text counts as ASCII.
bool IsAsciiText(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// The rows of a query whose text parameters (catalog names) are bound, never spliced.
struct Rows {
    fbapi::Statement st;
    // Parameters are bound from index 0 in the order of the question marks in the SQL, all before
    // the statement runs.
    Rows(const fbapi::Transaction& tr, const std::string& sql, std::initializer_list<std::string> params = {})
        : st(tr, sql, false) {
        int i = 0;
        for (const std::string& p : params) st.setText(i++, p);
        st.execute(tr);
    }
    bool next() { return st.fetch(); }
    // For names and other short values: the catalog pads many of them with blanks, which would
    // break every comparison and map lookup.
    std::string text(int c) { return st.isNull(c) ? std::string() : Trim(st.getText(c)); }
    // For sources, messages and descriptions, whose outer blanks may count; callers trim where
    // they want to.
    std::string raw(int c) { return st.isNull(c) ? std::string() : st.getText(c); }
    // For compiled forms, which are binary and must not be read as text.
    std::string bytes(int c) { return st.isNull(c) ? std::string() : st.getBytes(c); }
    // A null reads as 0, so a flag never set counts as off. Where 0 is a value of its own, as with
    // a collation id, the caller asks null first.
    long long num(int c) { return st.isNull(c) ? 0 : st.getInt64(c); }
    bool null(int c) { return st.isNull(c); }
};

// The type in the model's own codes, not Firebird's. MapType fills it, Apply copies it into a
// domain or a column, and a code of 0 means the model has no such type.
struct TypeInfo {
    int code = 0, size = 0, subType = 0, precision = 0, scale = 0;
};

// Turns the catalog's description of a type into the model's. DECIMAL(9,2) is stored as type 8,
// sub type 2, precision 9 and scale -2: exact holds, so it gets code 12, size 4 and keeps its
// precision. A plain INTEGER is type 8 with sub type and scale 0 and gets code 2.
TypeInfo MapType(long long type, long long subType, long long length, long long charLength, long long precision,
                 long long scale, long long segment) {
    TypeInfo t;
    t.scale = static_cast<int>(scale);
    t.precision = static_cast<int>(precision);
    // The scale alone does not tell: NUMERIC(9,0) has scale 0 and differs from INTEGER by its sub
    // type only. A negative scale without a sub type is taken as NUMERIC, code 11.
    const bool exact = scale < 0 || subType == 1 || subType == 2;
    switch (type) {
    case 7: t.code = exact ? (subType == 2 ? 12 : 11) : 1; t.size = 2; break;
    case 8: t.code = exact ? (subType == 2 ? 12 : 11) : 2; t.size = 4; break;
    case 16: t.code = exact ? (subType == 2 ? 12 : 11) : 14; t.size = 8; break;
    case 10: t.code = 3; break;
    // Dialect 1 stores a NUMERIC of high precision as a double, and the negative scale is what
    // shows it.
    case 27: t.code = scale < 0 ? 11 : 7; t.size = 8; break;
    case 12: t.code = 4; break;
    case 13: t.code = 5; break;
    case 35: t.code = 8; break;
    // The length in characters goes first, since the other one counts bytes: a CHAR(10) in UTF8
    // has length 40 and character length 10. Where no character length is recorded, the byte
    // length serves.
    case 14: t.code = 6; t.size = static_cast<int>(charLength ? charLength : length); break;
    case 37: t.code = 9; t.size = static_cast<int>(charLength ? charLength : length); break;
    // The only type that passes its sub type on, and its size is the segment length.
    case 261: t.code = 10; t.subType = static_cast<int>(subType); t.size = static_cast<int>(segment); break;
    case 23: t.code = 15; break;
    // Code 0 is what CheckType looks for to warn that the type is kept as UNKNOWN.
    default: t.code = 0;
    }
    // Only NUMERIC and DECIMAL keep a precision; what the catalog records for other types is
    // dropped here.
    if (t.code != 11 && t.code != 12) t.precision = 0;
    return t;
}

template <class T>
void Apply(T& o, const TypeInfo& t) {
    o.TypeCode = t.code;
    o.Size = t.size;
    o.SubType = t.subType;
    o.Precision = t.precision;
    o.Scale = t.scale;
}

// The catalog columns of a field's type, in the order typeOf reads them.
const std::string kFieldCols =
    "F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_LENGTH, F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_PRECISION, "
    "F.RDB$FIELD_SCALE, F.RDB$SEGMENT_LENGTH, F.RDB$CHARACTER_SET_ID, F.RDB$DEFAULT_SOURCE, "
    "F.RDB$VALIDATION_SOURCE, F.RDB$NULL_FLAG, F.RDB$COMPUTED_SOURCE, F.RDB$DESCRIPTION, F.RDB$DIMENSIONS, "
    "F.RDB$FIELD_NAME, F.RDB$COLLATION_ID, F.RDB$DEFAULT_VALUE, F.RDB$VALIDATION_BLR, F.RDB$COMPUTED_BLR";
// Offsets inside kFieldCols.
constexpr int kCharset = 7, kDefault = 8, kValidation = 9, kNullFlag = 10, kComputed = 11, kDescription = 12,
              kDimensions = 13, kSource = 14, kCollation = 15, kDefaultBlr = 16, kValidationBlr = 17,
              kComputedBlr = 18, kFieldColCount = 19;

// Holds the state of one reading. The transaction, the document and warn are kept by reference and
// must outlive it, which they do here because the object lives only for the length of one call to
// Run.
class Reader {
public:
    Reader(const fbapi::Transaction& tr, TDocument& doc, const std::function<void(const std::string&)>& warn)
        : tr_(tr), doc_(doc), warn_(warn) {}

    // The order of the steps matters. Character sets and the dialect come before everything that
    // writes a type or a name. ReadRelations fills byName_, tables_ and arrays_, on which keys,
    // checks, triggers and procedures rely, and links need the keys of all tables.
    // LeaveOutDependents runs last because it starts from the Generate flags ReadProcedures has
    // already cleared and searches the finished lists.
    void Run() {
        // A model of a database shows which fields are keys (primary-key and foreign-key icons).
        doc_.TableOptions |= 0x30;
        ReadCharsets();
        ReadDialect();
        ReadDomains();
        ReadRelations();
        ReadKeysAndIndices();
        ReadChecks();
        ReadTriggers();
        ReadExceptionsAndGenerators();
        ReadProcedures();
        LinkForeignKeys();
        ReadDatabaseExtras(tr_, doc_, names_, warn_);
        LeaveOutDependents(tr_, doc_, warn_);
    }

private:
    void Warn(const std::string& text) {
        if (warn_) warn_(text);
    }

    // A source whose literals beyond ASCII keep the bytes the compiled form `blr` holds them in;
    // one whose bytes it does not show is named where the database's set (NONE) cannot tell them.
    std::string KeepBytes(const std::string& source, const std::string& blr, const std::string& what,
                          bool expression = true) {
        if (source.empty()) return source;
        // The literals found in the compiled form are the witness for the bytes of those in the
        // source, so each caller must pass the compiled form that belongs to the same source.
        const KeptLiterals kept = KeepLiteralBytes(source, BlrTextLiterals(blr), static_cast<int>(dbCharset_),
                                                   names_.dialect1, expression);
        if (dbCharset_ == kCharsetNone)
            for (const std::string& literal : kept.unknown)
                Warn(what + " holds the literal " + literal + " whose bytes the catalog does not show; the script "
                     "writes it in UTF-8");
        return kept.text;
    }

    // The index c is that of the field type. The seven reads follow the first seven names of
    // kFieldCols, so the list and this call must change together.
    TypeInfo TypeOf(Rows& r, int c) {
        return MapType(r.num(c), r.num(c + 1), r.num(c + 2), r.num(c + 3), r.num(c + 4), r.num(c + 5), r.num(c + 6));
    }

    // CHAR, VARCHAR and blobs of sub type 1. Other types get neither a character set nor a
    // collation, whatever the catalog records for them.
    static bool IsText(const TypeInfo& t) { return t.code == 6 || t.code == 9 || (t.code == 10 && t.subType == 1); }

    // The character set of a text type as a script writes it: none when it is the database's.
    std::string CharsetOf(Rows& r, int c, const TypeInfo& t) {
        if (r.null(c) || !IsText(t)) return {};
        const long long id = r.num(c);
        // An id that charsets_ does not hold gives an empty name as well, so the type is then
        // written without a character set.
        return id == dbCharset_ ? std::string() : charsets_[id].name;
    }

    // The collation of a text type as a script writes it: none for the character set's default.
    std::string CollationOf(Rows& r, int charsetColumn, int collationColumn, const TypeInfo& t) {
        if (r.null(charsetColumn) || r.null(collationColumn) || !IsText(t)) return {};
        // Collation ids repeat from one character set to the next, 0 being used in each, so the
        // lookup needs the pair.
        const auto it = collations_.find({r.num(charsetColumn), r.num(collationColumn)});
        if (it == collations_.end()) return {};
        // The comparison is by name, because the character set records its default collation by
        // name and not by id.
        return it->second == charsets_[r.num(charsetColumn)].defaultCollation ? std::string() : it->second;
    }

    // The array bounds of a field source as SQL writes them: "[5]", "[0:3,1:2]".
    std::string Bounds(const std::string& source) {
        std::string out;
        Rows d(tr_, "SELECT RDB$LOWER_BOUND, RDB$UPPER_BOUND FROM RDB$FIELD_DIMENSIONS WHERE RDB$FIELD_NAME = ? "
                    "ORDER BY RDB$DIMENSION",
               {source});
        while (d.next()) {
            const long long lower = d.num(0), upper = d.num(1);
            out += out.empty() ? "[" : ",";
            // A lower bound of 1 is SQL's default and is not written: bounds 1 and 5 give 5,
            // bounds 0 and 3 give 0:3.
            out += lower == 1 ? std::to_string(upper) : std::to_string(lower) + ":" + std::to_string(upper);
        }
        // Without any recorded dimension the brackets still say that the type is an array.
        return out.empty() ? "[]" : out + "]";
    }

    // A warning when the model cannot hold the type of the field source read at `c` (kFieldCols).
    void CheckType(Rows& r, int c, const TypeInfo& t, const std::string& what) {
        // An unknown type ends the check: there is no type text to which the array bounds could be
        // added.
        if (t.code == 0) {
            Warn(what + " has a data type the model cannot hold (Firebird type " + std::to_string(r.num(c)) +
                 "); the model keeps it as UNKNOWN");
            return;
        }
        // The dimensions of a plain column are null or 0, and both end here.
        if (r.num(c + kDimensions) <= 0) return;
        const std::string type = FieldTypeText(t.code, t.size, t.subType, t.precision, t.scale);
        Warn(what + " is " + type + Bounds(r.text(c + kSource)) + "; the model keeps " + type +
             ": a model column has no array bounds");
    }

    void ReadCharsets() {
        Rows r(tr_, "SELECT RDB$CHARACTER_SET_ID, RDB$CHARACTER_SET_NAME, RDB$DEFAULT_COLLATE_NAME FROM RDB$CHARACTER_SETS");
        while (r.next()) charsets_[r.num(0)] = {r.text(1), r.text(2)};
        Rows c(tr_, "SELECT RDB$CHARACTER_SET_ID, RDB$COLLATION_ID, RDB$COLLATION_NAME FROM RDB$COLLATIONS");
        while (c.next()) collations_[{c.num(0), c.num(1)}] = c.text(2);
        Rows d(tr_, "SELECT C.RDB$CHARACTER_SET_ID FROM RDB$DATABASE D JOIN RDB$CHARACTER_SETS C "
                    "ON C.RDB$CHARACTER_SET_NAME = D.RDB$CHARACTER_SET_NAME");
        // Without a row the id stays 0, which is Firebird's number for NONE.
        if (d.next()) dbCharset_ = d.num(0);
    }

    // Dialect 1 takes no quoted names: the model's head says its dialect, and its names are written so.
    void ReadDialect() {
        Rows d(tr_, "SELECT MON$SQL_DIALECT FROM MON$DATABASE");
        names_.dialect1 = d.next() && d.num(0) == 1;
        // The dialect goes in front of any header text already there, since it decides how the
        // statements after it are read.
        if (names_.dialect1)
            doc_.ScriptHeader = doc_.ScriptHeader.empty() ? "SET SQL DIALECT 1;" : "SET SQL DIALECT 1;\r\n\r\n" + doc_.ScriptHeader;
    }

    void ReadDomains() {
        // The name stands before the shared list, so each offset is 1 plus its constant here.
        // Fields named RDB$... are the ones the server makes for columns declared without a
        // domain; ReadFields takes their types straight into the column.
        Rows r(tr_, "SELECT F.RDB$FIELD_NAME, " + kFieldCols +
                        " FROM RDB$FIELDS F WHERE F.RDB$FIELD_NAME NOT STARTING 'RDB$' AND "
                        "COALESCE(F.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1");
        while (r.next()) {
            TCDomain& d = doc_.Domains.Add();
            d.Name = r.text(0);
            const TypeInfo t = TypeOf(r, 1);
            Apply(d, t);
            CheckType(r, 1, t, "domain " + d.Name);
            d.CharacterSet = CharsetOf(r, 1 + kCharset, t);
            d.Collation = CollationOf(r, 1 + kCharset, 1 + kCollation, t);
            // CollationOf answers for text blobs too, so a blob's collation arrives here like that
            // of a CHAR; it is named first and then dropped.
            if (t.code == 10 && !d.Collation.empty()) {
                Warn("domain " + d.Name + " has the collation " + d.Collation + ", which a model keeps for text types only");
                d.Collation.clear();
            }
            // The catalog keeps these sources with their keyword, and the model without: DEFAULT 0
            // becomes 0, and CHECK (VALUE > 0) becomes VALUE > 0.
            d.DefaultValue = KeepBytes(After(r.raw(1 + kDefault), "DEFAULT"), r.bytes(1 + kDefaultBlr),
                                       "the default of domain " + d.Name, false);
            d.Check = KeepBytes(Unparen(After(r.raw(1 + kValidation), "CHECK")), r.bytes(1 + kValidationBlr),
                                "the check of domain " + d.Name);
            d.NotNull = r.num(1 + kNullFlag) != 0;
            d.Description = r.raw(1 + kDescription);
        }
    }

    void ReadRelations() {
        struct Rel {
            std::string name;
            bool view;
            std::string source, description, blr;
        };
        // All relations are gathered before the first is made, because the grid needs their number
        // to work out its boxes.
        std::vector<Rel> rels;
        {
            Rows r(tr_, "SELECT RDB$RELATION_NAME, RDB$VIEW_BLR IS NOT NULL, RDB$VIEW_SOURCE, RDB$DESCRIPTION, "
                        "RDB$RELATION_TYPE, RDB$EXTERNAL_FILE, RDB$VIEW_BLR FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                        "ORDER BY 1");
            while (r.next()) {
                rels.push_back({r.text(0), r.num(1) != 0, r.raw(2), r.raw(3), r.bytes(6)});
                // Relation types 4 and 5 are the two kinds of global temporary table, one keeping
                // its rows for the connection and the other for the transaction.
                if (r.num(4) == 4 || r.num(4) == 5)
                    Warn("table " + r.text(0) + " is a global temporary table; the model keeps it as a plain table");
                else if (!r.null(5))
                    Warn("table " + r.text(0) + " is an external table; the model keeps it as a plain table");
            }
        }
        // The cast keeps this from being a whole-number division: a document 3 wide and 2 high
        // must give 1.5, not 1.
        const GridLayout grid(static_cast<int>(rels.size()), static_cast<double>(doc_.Width) / doc_.Height);
        const auto [width, height] = grid.DocumentSize(doc_.Width, doc_.Height);
        doc_.SetSize(width, height);
        int slot = 0;
        for (const Rel& rel : rels) {
            // Each relation takes one slot, table or view alike, so the diagram follows the order
            // of the names.
            const TDocRect rect = grid.Box(slot++);
            if (rel.view) {
                std::vector<std::string> columns;
                // An expression of the select list is compiled into its column's field, not the view's BLR.
                std::string blr = rel.blr;
                Rows c(tr_, "SELECT RF.RDB$FIELD_NAME, F.RDB$COMPUTED_BLR FROM RDB$RELATION_FIELDS RF "
                            "LEFT JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                            "WHERE RF.RDB$RELATION_NAME = ? ORDER BY RF.RDB$FIELD_POSITION",
                       {rel.name});
                while (c.next()) {
                    columns.push_back(c.text(0));
                    blr += c.bytes(1);
                }
                // The catalog stores a view's query only, so the head is built anew. The column
                // list is written out each time, which keeps the names given to expressions and
                // those that differ from the query's own.
                std::string body = "CREATE VIEW " + FormatModelIdentifier(rel.name, names_) + " (";
                for (std::size_t i = 0; i < columns.size(); ++i)
                    body += (i ? ", " : "") + FormatModelIdentifier(columns[i], names_);
                body += ")\r\nAS\r\n" + KeepBytes(Trim(rel.source), blr, "view " + rel.name);
                auto v = TCaseView::CreateNew(doc_.Objects.get(), &doc_, rel.name, body, rect);
                v->Generate = true;
                v->Description = rel.description;
                // The plain pointer is taken before the move: the object stays where it is when
                // Objects takes it over, while v is left empty.
                byName_[rel.name] = v.get();
                doc_.Objects->AddLast(std::move(v));
                continue;
            }
            auto t = TCaseTable::CreateNew(doc_.Objects.get(), &doc_, rel.name, rect);
            t->Generate = true;
            t->Description = rel.description;
            ReadFields(*t);
            byName_[rel.name] = t.get();
            tables_[rel.name] = t.get();
            doc_.Objects->AddLast(std::move(t));
        }
    }

    void ReadFields(TCaseTable& t) {
        constexpr int c = 7;  // the first of kFieldCols
        Rows f(tr_, "SELECT RF.RDB$FIELD_NAME, RF.RDB$FIELD_SOURCE, RF.RDB$NULL_FLAG, RF.RDB$DEFAULT_SOURCE, "
                    "RF.RDB$DESCRIPTION, RF.RDB$COLLATION_ID, RF.RDB$IDENTITY_TYPE, " + kFieldCols +
                    ", RF.RDB$DEFAULT_VALUE FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                    "WHERE RF.RDB$RELATION_NAME = ? ORDER BY RF.RDB$FIELD_POSITION",
               {t.Name});
        // The column's own compiled default follows the shared list, so its index is 7 + 19 = 26.
        // A name added to kFieldCols moves it along only if kFieldColCount grows too.
        constexpr int kOwnDefaultBlr = c + kFieldColCount;
        while (f.next()) {
            TCField& fld = t.Fields.Add();
            fld.Name = f.text(0);
            const std::string source = f.text(1);
            fld.Description = f.raw(4);
            const TypeInfo ti = TypeOf(f, c);
            Apply(fld, ti);
            // A computed column keeps its expression in its field source, along with its type. It
            // has no domain, check or identity to read, so it takes this branch alone.
            if (!f.null(c + kComputed)) {
                fld.ComputedBy = KeepBytes(Unparen(f.raw(c + kComputed)), f.bytes(c + kComputedBlr),
                                           "computed column " + t.Name + "." + fld.Name);
                fld.CharacterSet = CharsetOf(f, c + kCharset, ti);
                fld.Collation = CollationOf(f, c + kCharset, c + kCollation, ti);
            } else {
                // A column of a domain takes the domain's type, so the domain's warning stands for it.
                if (source.rfind("RDB$", 0) == 0) CheckType(f, c, ti, "column " + t.Name + "." + fld.Name);
                else if (ti.code == 0 || f.num(c + kDimensions) > 0)
                    Warn("column " + t.Name + "." + fld.Name + " is of the domain " + source + ", whose type the model cannot hold");
                // A field source named RDB$... serves this column only, so its character set,
                // check and collation belong to the column. With any other name the column refers
                // to a domain, which holds these itself.
                if (source.rfind("RDB$", 0) == 0) {
                    fld.CharacterSet = CharsetOf(f, c + kCharset, ti);
                    fld.Check = KeepBytes(Unparen(After(f.raw(c + kValidation), "CHECK")), f.bytes(c + kValidationBlr),
                                          "the check of column " + t.Name + "." + fld.Name);
                    // A collation recorded with the column goes before that of its field source.
                    fld.Collation = CollationOf(f, c + kCharset, f.null(5) ? c + kCollation : 5, ti);
                } else {
                    fld.Domain = source;
                    // A column of a domain keeps a COLLATE it was declared with, also one equal to the
                    // domain's; the character set's default one (0) goes, as isql-fb -x leaves it out.
                    if (!f.null(5) && (f.num(5) != f.num(c + kCollation) || f.num(5) != 0)) {
                        // With column and domain ids written in that order, 3 and 3 keeps the
                        // COLLATE, 0 and 3 keeps it too, and 0 and 0 writes none.
                        const auto it = collations_.find({f.num(c + kCharset), f.num(5)});
                        if (it != collations_.end()) fld.Collation = it->second;
                    }
                }
                if (!f.null(6))
                    Warn("column " + t.Name + "." + fld.Name + " is an identity column; the model keeps it without its "
                         "generator");
            }
            // Both this flag and the default below are read from the column itself, so what a
            // domain sets is not repeated in each of its columns.
            fld.NotNull = f.num(2) != 0;
            fld.DefaultValue = KeepBytes(After(f.raw(3), "DEFAULT"), f.bytes(kOwnDefaultBlr),
                                         "the default of column " + t.Name + "." + fld.Name, false);
            // Only the column's name is noted, without its table, and in upper case because
            // ReadProcedures looks for it in an upper-cased source.
            if (f.num(c + kDimensions) > 0) arrays_.push_back(UpperCase(fld.Name));
        }
    }

    // The order by position matters: the columns of a foreign key are matched with those of the
    // key it references place by place. An index on an expression has no segments and gives an
    // empty list.
    std::vector<std::string> Segments(const std::string& index) {
        std::vector<std::string> out;
        Rows s(tr_, "SELECT RDB$FIELD_NAME FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = ? ORDER BY RDB$FIELD_POSITION",
               {index});
        while (s.next()) out.push_back(s.text(0));
        return out;
    }

    void ReadKeysAndIndices() {
        Rows r(tr_, "SELECT RC.RDB$CONSTRAINT_NAME, RC.RDB$RELATION_NAME, RC.RDB$CONSTRAINT_TYPE, RC.RDB$INDEX_NAME, "
                    "REF.RDB$UPDATE_RULE, REF.RDB$DELETE_RULE, RC2.RDB$RELATION_NAME, RC2.RDB$INDEX_NAME, "
                    "(SELECT I.RDB$INDEX_TYPE FROM RDB$INDICES I WHERE I.RDB$INDEX_NAME = RC.RDB$INDEX_NAME), "
                    "(SELECT I.RDB$DESCRIPTION FROM RDB$INDICES I WHERE I.RDB$INDEX_NAME = RC.RDB$INDEX_NAME) "
                    "FROM RDB$RELATION_CONSTRAINTS RC "
                    "LEFT JOIN RDB$REF_CONSTRAINTS REF ON REF.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME "
                    "LEFT JOIN RDB$RELATION_CONSTRAINTS RC2 ON RC2.RDB$CONSTRAINT_NAME = REF.RDB$CONST_NAME_UQ "
                    "WHERE RC.RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'FOREIGN KEY', 'UNIQUE') ORDER BY 2, 1");
        // Anything not listed, RESTRICT and an empty rule included, gives 0.
        auto rule = [](const std::string& x) -> std::uint8_t {
            return x == "CASCADE" ? 1 : x == "SET NULL" ? 2 : x == "SET DEFAULT" ? 3 : x == "NO ACTION" ? 4 : 0;
        };
        while (r.next()) {
            auto it = tables_.find(r.text(1));
            // A constraint whose relation was not read as a table has no owner in the model and is
            // passed over.
            if (it == tables_.end()) continue;
            TCKey& k = it->second->Keys.Add();
            k.Name = r.text(0);
            const std::string type = r.text(2);
            k.Kind = type == "PRIMARY KEY" ? 0 : type == "FOREIGN KEY" ? 1 : 2;
            k.Fields = Segments(r.text(3));
            // A key's index takes the key's name, or a generated one for a generated key name; the
            // model writes no USING clause for any other.
            const std::string index = r.text(3);
            // Key PK_A with index PK_A passes, and so does INTEG_12 with RDB$PRIMARY5, since both
            // names are the server's. Key PK_A with index IX_A was given a name by USING and is
            // warned of.
            const bool ownName = index == k.Name || (k.Name.rfind("INTEG_", 0) == 0 && index.rfind("RDB$", 0) == 0);
            // Index type 1 is descending; an ascending index holds 0 or null, which both read as
            // 0.
            const bool descending = r.num(8) == 1;
            if (!ownName || descending)
                Warn("the " + type + " constraint " + k.Name + " of " + r.text(1) + " uses the " +
                     (descending ? "descending " : "") + "index " + index +
                     "; the model keeps the constraint with an ascending index of its own name");
            // a key keeps no description, nor does its index
            if (!r.null(9))
                Warn("index " + index + " of the " + type + " constraint " + k.Name + " has a description; "
                     "the model keeps no description of a key's index");
            if (k.Kind == 1) {
                k.OnUpdate = rule(r.text(4));
                k.OnDelete = rule(r.text(5));
                // The catalog points from a foreign key to the referenced constraint, not to a
                // table. That constraint gives the table here, and its index gives the columns
                // below.
                k.RefTable = r.text(6);
                k.RefFields = Segments(r.text(7));
            }
        }
        // indices of their own
        Rows i(tr_, "SELECT I.RDB$INDEX_NAME, I.RDB$RELATION_NAME, I.RDB$UNIQUE_FLAG, I.RDB$INDEX_TYPE, "
                    "I.RDB$EXPRESSION_SOURCE, I.RDB$DESCRIPTION, I.RDB$INDEX_INACTIVE, "
                    "(SELECT FIRST 1 IIF(D.RDB$PACKAGE_NAME IS NULL, 'function ' || TRIM(D.RDB$DEPENDED_ON_NAME), "
                    "'package ' || TRIM(D.RDB$PACKAGE_NAME)) FROM RDB$DEPENDENCIES D WHERE D.RDB$DEPENDENT_NAME = "
                    "I.RDB$INDEX_NAME AND D.RDB$DEPENDENT_TYPE = 6 AND D.RDB$DEPENDED_ON_TYPE = 15), I.RDB$EXPRESSION_BLR "
                    "FROM RDB$INDICES I "
                    "WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 "
                    "AND NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS C WHERE C.RDB$INDEX_NAME = I.RDB$INDEX_NAME) "
                    "ORDER BY 2, 1");
        // An inactive index keeps no dependencies: its expression's text tells what it calls.
        struct Function {
            std::string package, name, named;  // as called, what a warning names
        };
        std::vector<Function> functions;
        {
            Rows f(tr_, "SELECT RDB$FUNCTION_NAME, RDB$PACKAGE_NAME FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
            while (f.next()) {
                Function& x = functions.emplace_back();
                x.package = f.text(1);
                x.name = f.text(0);
                // A packaged function is named by its package, because it is the package that the
                // model has no place for.
                x.named = (x.package.empty() ? "function " : "package ") + (x.package.empty() ? x.name : x.package);
            }
        }
        while (i.next()) {
            auto it = tables_.find(i.text(1));
            if (it == tables_.end()) continue;
            // the model has no PSQL functions or packages, so an expression calling one cannot be made
            std::string calls = i.text(7);
            // The recorded dependency, when there is one, settles the matter; the expression's
            // text is searched only when that is empty, and the search stops at the first function
            // found.
            for (std::size_t k = 0; calls.empty() && k < functions.size(); ++k)
                if (CallsName(i.raw(4), functions[k].package, functions[k].name)) calls = functions[k].named;
            if (!calls.empty()) {
                Warn(i.text(0) + " uses the " + calls + "; it is not generated");
                // Leaving before Add keeps an unfinished index out of the table.
                continue;
            }
            TCIndex& x = it->second->Indices.Add();
            x.Name = i.text(0);
            x.Unique = i.num(2) != 0;
            x.Descending = i.num(3) != 0;
            x.Expression = KeepBytes(Trim(i.raw(4)), i.bytes(8), "index " + x.Name);
            x.Description = i.raw(5);
            // An index has either an expression or a list of columns, so the segments are read
            // only when there is no expression.
            if (x.Expression.empty()) x.Fields = Segments(x.Name);
            // A model index has no state: an inactive one is made inactive after the script.
            if (i.num(6) == 1) {
                const std::string statement = "ALTER INDEX " + FormatModelIdentifier(x.Name, names_) + " INACTIVE;";
                doc_.ScriptFooter = doc_.ScriptFooter.empty() ? statement : doc_.ScriptFooter + "\r\n" + statement;
            }
        }
    }

    // Check constraints: the source of one of their triggers; generated names are left to the server.
    void ReadChecks() {
        // The order by table and then constraint name must stay as it is: LeaveOutDependents
        // counts the checks in the same order and finds one by its place in the table's list. A
        // different order here would make it switch off the wrong check.
        Rows r(tr_, "SELECT RC.RDB$CONSTRAINT_NAME, RC.RDB$RELATION_NAME, "
                    "(SELECT FIRST 1 T.RDB$TRIGGER_SOURCE FROM RDB$CHECK_CONSTRAINTS CC JOIN RDB$TRIGGERS T "
                    "ON T.RDB$TRIGGER_NAME = CC.RDB$TRIGGER_NAME WHERE CC.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME), "
                    "(SELECT FIRST 1 T.RDB$TRIGGER_BLR FROM RDB$CHECK_CONSTRAINTS CC JOIN RDB$TRIGGERS T "
                    "ON T.RDB$TRIGGER_NAME = CC.RDB$TRIGGER_NAME WHERE CC.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME) "
                    "FROM RDB$RELATION_CONSTRAINTS RC WHERE RC.RDB$CONSTRAINT_TYPE = 'CHECK' ORDER BY 2, 1");
        while (r.next()) {
            auto it = tables_.find(r.text(1));
            if (it == tables_.end()) continue;
            TCCheck& c = it->second->Checks.Add();
            const std::string name = r.text(0);
            // The script writes a check's name as the model holds it.
            c.Name = name.rfind("INTEG_", 0) == 0 ? std::string() : FormatModelIdentifier(name, names_);
            c.Expression =
                KeepBytes(Unparen(After(r.raw(2), "CHECK")), r.bytes(3), "check " + name + " of " + r.text(1));
        }
    }

    void ReadTriggers() {
        Rows r(tr_, "SELECT T.RDB$TRIGGER_NAME, T.RDB$RELATION_NAME, T.RDB$TRIGGER_TYPE, T.RDB$TRIGGER_SEQUENCE, "
                    "T.RDB$TRIGGER_INACTIVE, T.RDB$TRIGGER_SOURCE, T.RDB$DESCRIPTION, T.RDB$TRIGGER_BLR FROM RDB$TRIGGERS T "
                    "WHERE COALESCE(T.RDB$SYSTEM_FLAG, 0) = 0 AND NOT EXISTS "
                    // a NOT NULL constraint names its column as its trigger: only a CHECK's are left out
                    "(SELECT 1 FROM RDB$CHECK_CONSTRAINTS C JOIN RDB$RELATION_CONSTRAINTS RC ON RC.RDB$CONSTRAINT_NAME "
                    "= C.RDB$CONSTRAINT_NAME WHERE C.RDB$TRIGGER_NAME = T.RDB$TRIGGER_NAME "
                    "AND RC.RDB$CONSTRAINT_TYPE = 'CHECK') ORDER BY 1");
        while (r.next()) {
            // A trigger without a relation belongs to the database or to DDL statements, so there
            // is no table or view to hang it on.
            if (r.null(1)) {
                Warn("trigger " + r.text(0) + " is a database or DDL trigger; the model has no place for it");
                continue;
            }
            const int type = ModelTriggerType(r.num(2));
            if (type < 0) {
                Warn("trigger " + r.text(0) + " has the type " + std::to_string(r.num(2)) + ", which the model has no code for");
                continue;
            }
            // A relation that was not read gives a null pointer here. Both casts below then give
            // null as well, list stays null, and the trigger is passed over.
            TLinkableObject* owner = byName_[r.text(1)];
            TCTriggers* list = nullptr;
            if (auto* t = dynamic_cast<TCaseTable*>(owner)) list = &t->Triggers;
            else if (auto* v = dynamic_cast<TCaseView*>(owner)) list = &v->Triggers;
            if (!list) continue;
            TCTrigger& t = list->Add();
            t.Name = r.text(0);
            t.TableName = r.text(1);
            t.TypeCode = type;
            t.Position = static_cast<std::int32_t>(r.num(3));
            // The catalog marks inactive triggers, so a null flag, read as 0, means active.
            t.Active = r.num(4) == 0;
            t.Body = KeepBytes(Trim(r.raw(5)), r.bytes(7), "trigger " + t.Name);
            t.Description = r.raw(6);
        }
    }

    // An exception's message is kept (CHARACTER SET NONE) in the bytes of the client that made it.
    // What is not UTF-8 came from an 8-bit client: taken as the database's Windows set, else as
    // WIN1251, and the model notes that set so its script stores the message in those bytes again.
    std::string MessageText(const std::string& bytes) {
        if (IsUtf8(bytes)) return bytes;
        const int db = static_cast<int>(dbCharset_);
        // The set is mapped to the model's code and back. Only one that returns unchanged can be
        // noted in the model, and any other gives way to WIN1251.
        const int set = FirebirdCharsetOfModel(ModelCharSetOf(db)) == db ? db : kCharsetWin1251;
        try {
            std::string text = RecodeCharset(bytes, set, kCharsetUtf8);
            // Reached only when all the bytes could be recoded. The set depends on the database
            // and not on the message, so each message that gets here notes the same one.
            doc_.CharSet = ModelCharSetOf(set);
            return text;
        } catch (const CharsetError&) {
            return DecodeModelText(bytes, ModelCharSetOf(set));  // a byte the set lacks: U+FFFD
        }
    }

    void ReadExceptionsAndGenerators() {
        Rows r(tr_, "SELECT RDB$EXCEPTION_NAME, RDB$MESSAGE, RDB$DESCRIPTION FROM RDB$EXCEPTIONS ORDER BY 1");
        std::vector<std::string> utf8;  // names of the messages beyond ASCII a UTF8 client wrote
        while (r.next()) {
            TCException& e = doc_.Exceptions.Add();
            e.Name = r.text(0);
            const std::string bytes = r.raw(1);
            e.Message = MessageText(bytes);
            e.Description = r.raw(2);
            // ASCII messages are left out, since their bytes are the same in the 8-bit Windows
            // sets. The names are kept for later because CharSet is certain only after the last
            // message has been read.
            if (IsUtf8(bytes) && !IsAsciiText(bytes)) utf8.push_back(e.Name);
        }
        // The model notes one set for all messages: beside an 8-bit client's, a UTF8 client's come back
        // in the 8-bit set's bytes.
        if (doc_.CharSet)
            for (const std::string& name : utf8)
                Warn("exception " + name + " has a message a UTF8 client wrote; the model writes it in the bytes of " +
                     fbapi::charsetName(FirebirdCharsetOfModel(doc_.CharSet)) + ", as the 8-bit clients' messages");
        Rows g(tr_, "SELECT RDB$GENERATOR_NAME, RDB$DESCRIPTION FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                    "ORDER BY 1");
        std::vector<std::pair<std::string, std::string>> names;
        while (g.next()) names.emplace_back(g.text(0), g.raw(1));
        for (auto& [name, description] : names) {
            TCGenerator& x = doc_.Generators.Add();
            // The script writes a generator's name as the model holds it.
            x.Name = FormatModelIdentifier(name, names_);
            x.Description = description;
            // A generator's name is an identifier here, quoted as the model quotes it.
            Rows v(tr_, "SELECT GEN_ID(" + x.Name + ", 0) FROM RDB$DATABASE");
            // A step of 0 makes GEN_ID return the current value and leave the generator as it is.
            // The name is part of the SQL text because an identifier cannot be bound as a
            // parameter.
            if (v.next()) x.Value = v.num(0);
        }
    }

    // Header from the parameters, then the stored source.
    void ReadProcedures() {
        Rows r(tr_, "SELECT RDB$PROCEDURE_NAME, RDB$PROCEDURE_SOURCE, RDB$DESCRIPTION, RDB$PROCEDURE_BLR FROM RDB$PROCEDURES "
                    "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL ORDER BY 1");
        std::vector<std::array<std::string, 4>> procs;
        while (r.next()) procs.push_back({r.text(0), r.raw(1), r.raw(2), r.bytes(3)});
        for (auto& [name, source, description, blr] : procs) {
            std::string ins, outs;
            Rows p(tr_, "SELECT P.RDB$PARAMETER_NAME, P.RDB$PARAMETER_TYPE, " + kFieldCols +
                            ", P.RDB$FIELD_SOURCE, P.RDB$PARAMETER_MECHANISM, P.RDB$NULL_FLAG, P.RDB$DEFAULT_SOURCE, "
                            "P.RDB$COLLATION_ID, P.RDB$RELATION_NAME, P.RDB$FIELD_NAME, P.RDB$DESCRIPTION, P.RDB$DEFAULT_VALUE "
                            "FROM RDB$PROCEDURE_PARAMETERS P JOIN RDB$FIELDS F ON "
                            "F.RDB$FIELD_NAME = P.RDB$FIELD_SOURCE WHERE P.RDB$PROCEDURE_NAME = ? "
                            "AND P.RDB$PACKAGE_NAME IS NULL "
                            "ORDER BY P.RDB$PARAMETER_TYPE, P.RDB$PARAMETER_NUMBER",
                   {name});
            // Two columns and the 19 shared ones come first, so the field source is column 21.
            // After it follow the mechanism at +1, the null flag at +2, the default's source at
            // +3, the collation at +4, the relation and field of a TYPE OF COLUMN at +5 and +6,
            // the description at +7 and the compiled default at +8.
            constexpr int kParamSource = 2 + kFieldColCount;
            while (p.next()) {
                const TypeInfo t = TypeOf(p, 2);
                const std::string src = p.text(kParamSource);
                std::string type = FieldTypeText(t.code, t.size, t.subType, t.precision, t.scale);
                const std::string charset = CharsetOf(p, 2 + kCharset, t);
                if (!charset.empty()) type += " CHARACTER SET " + charset;
                // The type spelled out so far stands only for a parameter declared with a plain
                // type. A reference to a column or a domain replaces it whole, character set
                // included; mechanism 1 tells TYPE OF a domain, which takes the type alone, from
                // the domain itself.
                if (!p.null(kParamSource + 5))
                    type = "TYPE OF COLUMN " + FormatModelIdentifier(p.text(kParamSource + 5), names_) + "." +
                           FormatModelIdentifier(p.text(kParamSource + 6), names_);
                else if (src.rfind("RDB$", 0) != 0)
                    type = (p.num(kParamSource + 1) == 1 ? "TYPE OF " : "") + FormatModelIdentifier(src, names_);
                std::string decl = FormatModelIdentifier(p.text(0), names_) + " " + type;
                if (p.num(kParamSource + 2) != 0) decl += " NOT NULL";
                // A parameter's own COLLATE; else a text type's collation where it is not the default.
                std::string collation;
                // A collation that differs from the field source's was declared with the
                // parameter. Otherwise only a plain type needs one written, as a domain or a
                // referenced column brings its own.
                if (!p.null(kParamSource + 4) && (p.null(2 + kCollation) || p.num(kParamSource + 4) != p.num(2 + kCollation))) {
                    const auto it = collations_.find({p.num(2 + kCharset), p.num(kParamSource + 4)});
                    if (it != collations_.end()) collation = it->second;
                } else if (src.rfind("RDB$", 0) == 0 && p.null(kParamSource + 5)) {
                    collation = CollationOf(p, 2 + kCharset, 2 + kCollation, t);
                }
                if (!collation.empty()) decl += " COLLATE " + collation;
                // The source goes in as the catalog holds it, keyword or equals sign included, and
                // after NOT NULL and COLLATE, where the grammar expects the default.
                if (!Trim(p.raw(kParamSource + 3)).empty())
                    decl += " " + KeepBytes(Trim(p.raw(kParamSource + 3)), p.bytes(kParamSource + 8),
                                            "parameter " + name + "." + p.text(0), false);
                if (!Trim(p.raw(kParamSource + 7)).empty())
                    Warn("parameter " + name + "." + p.text(0) + " has a description; the model has no place for it");
                // a default that ends in a "--" comment must not swallow the comma or parenthesis after it
                std::string& list = p.num(1) == 0 ? ins : outs;
                // The query sorts inputs before outputs and each by number, so appending keeps the
                // declared order in both lists.
                list += (list.empty() ? "" : ",\r\n    ") + EndLine(decl);
            }
            TCProcedure& proc = doc_.Procedures.Add();
            proc.Name = name;
            proc.Description = description;
            // A model field has no dimensions: a procedure that indexes an array column cannot be
            // compiled against the model's tables, so it is kept but not generated.
            const std::string upper = UpperCase(source);
            // A name counts only when the next character after any blanks is an opening bracket:
            // with an array column MATRIX, the text MATRIX [1] matches and MATRIX = does not. The
            // test of Generate keeps a procedure that indexes arrays several times to one warning.
            for (const std::string& a : arrays_)
                for (std::size_t at = upper.find(a); at != std::string::npos; at = upper.find(a, at + 1)) {
                    std::size_t p2 = at + a.size();
                    while (p2 < upper.size() && upper[p2] == ' ') ++p2;
                    if (p2 < upper.size() && upper[p2] == '[' && proc.Generate) {
                        proc.Generate = false;
                        Warn(name + " indexes the array column " + a + "; it is not generated");
                    }
                }
            // The text is put together for procedures that are not generated as well, so the model
            // still shows their source.
            proc.Source = "CREATE PROCEDURE " + FormatModelIdentifier(name, names_) +
                          (ins.empty() ? "" : " (\r\n    " + ins + ")") +
                          (outs.empty() ? "" : "\r\nRETURNS (\r\n    " + outs + ")") + "\r\nAS\r\n" +
                          KeepBytes(Trim(source), blr, "procedure " + name);
        }
        // and so is a procedure that calls one that is not generated
        for (bool again = true; again;) {
            // Goes on until a pass changes nothing. If A calls B, B calls C and C is not
            // generated, the first pass drops B, and A falls in the next pass when it stands
            // before B. It must end, because each repeat has cleared at least one flag and none is
            // ever set again.
            again = false;
            for (auto& p : doc_.Procedures.items) {
                if (!p->Generate) continue;
                // The head is part of Source and holds the procedure's own name, but that never
                // matches: p is still generated here, and only names of procedures that are not
                // are looked for.
                const std::string upper = UpperCase(p->Source);
                for (auto& q : doc_.Procedures.items)
                    if (!q->Generate && upper.find(UpperCase(q->Name)) != std::string::npos) {
                        p->Generate = false;
                        again = true;
                        Warn(p->Name + " calls " + q->Name + "; it is not generated");
                        break;
                    }
            }
        }
    }

    // One table link per foreign key.
    void LinkForeignKeys() {
        for (auto& [name, table] : tables_)
            for (auto& k : table->Keys.items) {
                if (k->Kind != 1) continue;
                auto dest = tables_.find(k->RefTable);
                // A foreign key whose referenced table is not in the model keeps its key entry but
                // gets no line in the diagram.
                if (dest == tables_.end()) continue;
                auto link = std::make_unique<TTableLink>(doc_.Objects.get(), &doc_, doc_.Objects.get());
                // The reference is taken before Objects takes the link over, as link itself is
                // empty after the move.
                TLink& l = *link;
                doc_.Objects->AddLast(std::move(link));
                const TDocRect a = table->GetRect(), b = dest->second->GetRect();
                // The line runs from the middle of one box to the middle of the other: a box from
                // 10 to 110 gives 60. For a table that references itself the two points are the
                // same.
                l.Place({{(a.left + a.right) / 2, (a.top + a.bottom) / 2}, {(b.left + b.right) / 2, (b.top + b.bottom) / 2}},
                        table, dest->second, false);
                l.LinkFieldName = k->Name;
            }
    }

    const fbapi::Transaction& tr_;
    TDocument& doc_;
    const std::function<void(const std::string&)>& warn_;
    struct Charset {
        std::string name, defaultCollation;
    };
    std::map<long long, Charset> charsets_;
    std::map<std::pair<long long, long long>, std::string> collations_;  // (character set, collation id)
    long long dbCharset_ = 0;
    NameStyle names_;
    // Tables and views by catalog name, for the triggers, which either may own. The pointers do
    // not own anything: doc_.Objects does, and must keep the objects while the reading goes on.
    std::map<std::string, TLinkableObject*> byName_;
    // The tables alone, for keys, indices, checks and links, which a view cannot have.
    std::map<std::string, TCaseTable*> tables_;
    std::vector<std::string> arrays_;  // upper-case names of the array columns
};

}  // namespace

// Turns a catalog trigger type into the model's code, or -1 where it has none. Type plus 1 holds
// the phase in its lowest bit and up to three events in the bit pairs above: 1 insert, 2 update, 3
// delete. Type 17 gives 18, binary 10010: phase 0, insert, update, no third event. The mask is
// then 3 and the result 16. Type 114 is after all three events and gives 112 + 1 = 113.
int ModelTriggerType(long long rdbType) {
    if (rdbType < 1 || rdbType > 0x7fff) return -1;
    const long long v = rdbType + 1;
    const int phase = static_cast<int>(v & 1);  // 0 before, 1 after
    bool events[4] = {};
    for (int slot = 1; slot <= 3; ++slot) {
        const long long action = (v >> (2 * slot - 1)) & 3;
        // The events are marked by kind and not by slot, so the order in which a trigger lists
        // them makes no difference. Later slots may be empty, but without a first event this is no
        // table trigger.
        if (action) events[action] = true;
        else if (slot == 1) return -1;
    }
    // The phase and three pairs fill seven bits; a value with anything above them is refused.
    if (v >> 7) return -1;
    const int mask = (events[1] ? 1 : 0) | (events[2] ? 2 : 0) | (events[3] ? 4 : 0);
    switch (mask) {
    case 1: return phase;
    case 2: return 2 + phase;
    case 4: return 4 + phase;
    case 3: return 16 + phase;
    case 5: return 24 + phase;
    case 6: return 26 + phase;
    case 7: return 112 + phase;
    default: return -1;
    }
}

// Adds to what the document already holds and clears nothing first. An empty warn is allowed: the
// reading is the same and nothing is reported.
void ReadDatabaseModel(const fbapi::Transaction& tr, TDocument& doc, const std::function<void(const std::string&)>& warn) {
    Reader(tr, doc, warn).Run();
}

}  // namespace tarnwick::model

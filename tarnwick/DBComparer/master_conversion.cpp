/*
 * Rewrites a master structure in place so that it reads as if it came from the target's kind of
 * server. ConvertMaster picks one converter by target.DatabaseType; the converter clears the bits
 * of kinds it does not carry over, adjusts names, owners, types or defaults, and sets the new
 * DatabaseType. Renaming leaves the lists filed under their old keys until ConvertMaster calls
 * Rekey. Code that runs before that must find a renamed object by walking its list, and a direct
 * caller of a converter has to rekey the lists itself.
 */
#include "tarnwick/DBComparer/master_conversion.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include "tarnwick/DBComparer/other_dialect_words.h"
#include "tarnwick/DBComparer/other_types.h"
#include "tarnwick/DBComparer/reserved_words.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

using enum TDatabaseType;

namespace {

// The set is a bit mask and a kind is a bit number, so kind 3 clears the value 8. Kinds already
// absent stay absent.
void Remove(TCmpObjSetType& set, std::initializer_list<TCmpObjType> kinds) {
    for (TCmpObjType k : kinds) set &= ~(TCmpObjSetType{1} << k);
}

// tolower is undefined for negative values other than EOF, so the byte passes through unsigned
// char first. The work is done byte by byte, so multi-byte letters are not folded as characters.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Cuts to 31 bytes, the identifier limit of Firebird up to version 3. A table and the constraints
// that refer to it must get the same cut, or the name comparison in ConvertMasterToIB no longer
// finds the table.
std::string Cut31(const std::string& s) { return s.size() > 31 ? s.substr(0, 31) : s; }

bool IsUnicodeType(int code) {
    return code == dt::NChar || code == dt::NVarChar || code == dt::NVarChar2 || code == dt::NText || code == 49 ||
           code == dt::NationalChar;
}

// -5, +7 and 0 pass; an empty text, a lone sign, 1.0 and text with blanks do not. The form alone
// is tested, not whether the number fits a column.
bool IsWholeInteger(const std::string& text) {
    std::string_view v = text;
    if (!v.empty() && (v.front() == '-' || v.front() == '+')) v.remove_prefix(1);
    return !v.empty() && std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Every field of every kind that holds fields (tables, views, procedures, domains).
template <class Fn>
void ForEachTypedField(TObjs& objs, Fn fn) {
    // Domain fields come before table columns. fn gets a mutable reference, so it changes the
    // stored field itself.
    for (const auto& [k, d] : objs.Domains) fn(*d->Field);
    for (const auto& [k, t] : objs.Tables)
        for (const auto& f : t->Fields.Items()) fn(*f);
}

// Left-out arguments keep the field's old values. Length uses -2 as its marker because -1 is a
// length that ConvertMasterToMSSQL really passes; for precision and scale a negative number means
// keep. SetType(f, dt::Numeric, -2, 18, 4) thus leaves CharLength alone.
void SetType(TFldData& f, int code, int length = -2, int precision = -1, int scale = -1) {
    f.DataType = code;
    if (length != -2) f.CharLength = length;
    if (precision >= 0) f.Precision = precision;
    if (scale >= 0) f.Scale = scale;
}

// Firebird has no counterpart: a 38-character text keeps the values readable.
void Text38(TFldData& f) { SetType(f, dt::VarChar, 38, 0, 0); }

// Replaces the type first, then the character set, and checks the default last against the new
// type. The code held on entry is kept in a local because SetType overwrites DataType, while the
// Unicode test after the switch still needs the old one.
void MapTypeToIB(TFldData& f, TIBSQLServerVersionType version, const std::string& unicode) {
    const int code = f.DataType;
    bool integerTarget = false;
    switch (code) {
        case dt::Integer: case dt::BigInt: case dt::SmallInt: integerTarget = true; break;
        case dt::Float: case dt::Double: case 6: case 9: SetType(f, dt::Double); break;
        case 5: case dt::Real: SetType(f, dt::Float); break;
        case dt::TinyInt: case 58: case dt::Bit: case 89: SetType(f, dt::SmallInt); integerTarget = true; break;
        case 57: case 85: case 90: case 92: SetType(f, dt::Integer); integerTarget = true; break;
        case 86: case 91: SetType(f, dt::BigInt); integerTarget = true; break;
        // Without a precision the value range is open, so DOUBLE PRECISION is used. Otherwise the
        // precision is capped at 18 digits, the most Firebird up to version 3 holds: precision 38
        // with scale 2 becomes NUMERIC(18,2).
        case dt::Number:
            if (f.Precision == 0) SetType(f, dt::Double);
            else SetType(f, dt::Numeric, -2, std::min(f.Precision, 18));
            break;
        case dt::Numeric: case dt::Decimal: if (f.Precision > 18) f.Precision = 18; break;
        case dt::VarChar: case dt::Char: case dt::Date: case dt::Time: case dt::Timestamp: case dt::Blob:
        case dt::CString: case dt::Quad: case dt::Domain:
            break;
        case dt::VarChar2: case 24: SetType(f, dt::VarChar); break;
        case 23: SetType(f, dt::Char); break;
        case dt::TimeTz: SetType(f, dt::Time); break;
        case dt::TimestampTz: case dt::SmallDateTime: case dt::DateTime: SetType(f, dt::Timestamp); break;
        case 11: case 15: case dt::Clob: case 39: case dt::Text: case 63: case 64: case 65:
            SetType(f, dt::Blob);
            f.BlobSubType = 1;
            break;
        case 12: case 41: case 60: case 61: case 62: case dt::Image: case 87:
            SetType(f, dt::Blob);
            f.BlobSubType = 0;
            break;
        // OCTETS is Firebird's character set for raw bytes, so binary content is not
        // transliterated.
        case dt::Binary: SetType(f, dt::Char); f.CharSet = "OCTETS"; break;
        case dt::Raw: case dt::VarBinary: SetType(f, dt::VarChar); f.CharSet = "OCTETS"; break;
        case dt::NChar: case dt::NationalChar: SetType(f, dt::Char); break;
        case dt::NVarChar: case dt::NVarChar2: SetType(f, dt::VarChar); break;
        case dt::NText: case 49: SetType(f, dt::Blob); f.BlobSubType = 1; break;
        case dt::Money: SetType(f, dt::Numeric, -2, 18, 4); break;
        case dt::SmallMoney: SetType(f, dt::Numeric, -2, 9, 4); break;
        // 38 characters hold a GUID as text: 32 digits, 4 hyphens and 2 braces.
        case 72: case dt::UniqueIdentifier: SetType(f, dt::Char, 38); break;
        case dt::SysName: SetType(f, dt::VarChar, 256); f.CharSet = unicode; break;
        // For st_Firebird_30 the field stays BOOLEAN. Other versions get SMALLINT, and
        // integerTarget then makes the last check drop a default such as TRUE.
        case dt::Boolean:
            if (version != st_Firebird_30) SetType(f, dt::SmallInt), integerTarget = true;
            break;
        default: Text38(f); break;
    }
    // Tests the type held on entry: an NVARCHAR is already VARCHAR here and still gets the Unicode
    // character set, as does the text blob made from NTEXT.
    if (IsUnicodeType(code)) f.CharSet = unicode;
    // An integer column keeps a default such as 0 or -1; an expression or a quoted text is
    // dropped.
    if (integerTarget && !f.DefaultSource.empty() && !IsWholeInteger(f.DefaultSource)) f.DefaultSource.clear();
}

}  // namespace

// Peels one outer pair per pass: ((0)) becomes (0), then 0. In (GETDATE()) the call keeps its own
// parentheses, since the text then starts with a letter and the loop ends. An empty text comes
// back empty.
std::string ConvertDefaultToIB(std::string text, TIBSQLServerVersionType version) {
    while (text.size() >= 2 && text.front() == '(' && text.back() == ')') text = text.substr(1, text.size() - 2);
    // InterBase 4 and 5 have no CURRENT_DATE, so they take the date literal 'TODAY' instead.
    if (SameText(text, "GETDATE()"))
        return version == st_InterBase_4x || version == st_InterBase_5x ? "'TODAY'" : "CURRENT_DATE";
    // The empty result leaves the column without a default.
    if (SameText(text, "NEWID()")) return {};
    return text;
}

// The order of steps matters: tables are renamed first, then fields are retyped, and default
// constraints are folded into columns last, which relies on table names that are already cut. The
// target is read for its server version alone.
void ConvertMasterToIB(TObjs& m, const TObjs& target, TCmpObjSetType& set) {
    Remove(set, {coFunction, coView, coProcedure, coTrigger, coGrant, coDefault, coCtrDefault});
    const TIBSQLServerVersionType version = target.IBServerOptions.SQLServerVersion;
    // Firebird 2 and later store Unicode as UTF8; older servers know only UNICODE_FSS.
    const std::string unicode = IsFirebird2x(version) ? "UTF8" : "UNICODE_FSS";
    for (const auto& [k, d] : m.Domains) {
        d->Name = Cut31(d->Name);
        d->Schema.clear();
    }
    for (const auto& [k, t] : m.Tables) {
        t->Name = Cut31(t->Name);
        t->Schema.clear();
        for (const auto& f : t->Fields.Items()) f->ParentName = t->Name;
    }
    ForEachTypedField(m, [&](TFldData& f) {
        // The default is rewritten before the type is mapped: ((0)) must already read 0 when
        // MapTypeToIB checks it, or an integer column would lose it.
        if (!f.DefaultSource.empty()) f.DefaultSource = ConvertDefaultToIB(f.DefaultSource, version);
        MapTypeToIB(f, version, unicode);
    });
    for (const auto& [k, c] : m.Constraints) {
        c->Name = Cut31(c->Name);
        c->TableName = Cut31(c->TableName);
        c->RefTable = Cut31(c->RefTable);
        c->Schema.clear();
        // A default constraint on one column becomes that column's default.
        if (c->CtrKind() == TCtrData::Default && c->Columns.size() == 1) {
            // The lists are filed again only at the end: look the table up by its new name.
            TFldData* f = nullptr;
            for (const auto& [tk, t] : m.Tables)
                if (t->Name == c->TableName) f = t->FieldByName(c->Columns.front());
            if (f) {
                // Replaces whatever default the column had.
                f->DefaultSource = ConvertDefaultToIB(c->Source, version);
                c->Exists = true;
            }
        }
    }
    m.DatabaseType = dbInterBase;
}

namespace {

// binary_search needs kMySQLWords sorted and in upper case, since the name is raised before the
// search.
bool IsMySQLKeyword(const std::string& name) {
    return std::binary_search(words::kMySQLWords.begin(), words::kMySQLWords.end(), UpperCase(name));
}

// Blanks are replaced first and the result is then checked against the keyword list: order date
// becomes order_date, while a name on the list gets a trailing underscore.
std::string MySQLName(std::string name) {
    std::replace(name.begin(), name.end(), ' ', '_');
    if (IsMySQLKeyword(name)) name += "_";
    return name;
}

// A numeric default written as the column's value: whole when it is one, else with the scale's decimals.
std::string NumberText(const std::string& text, int scale) {
    // Text that strtod cannot read to its end, such as an expression, comes back untouched. 5.00
    // gives 5, and 0.5 with scale 2 gives 0.50.
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0') return text;
    // The 1e15 bound keeps the cast well inside long long; larger values take the printed form
    // below.
    if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", std::max(scale, 0), v);
    return buf;
}

// Types without a case pass unchanged. As in MapTypeToIB, the character set depends on the type
// held on entry, not on the mapped one.
void MapTypeToMySQL(TFldData& f) {
    const int code = f.DataType;
    switch (code) {
        case dt::Blob: SetType(f, f.BlobSubType == 1 ? 65 : 62); break;  // LONGTEXT, LONGBLOB
        case dt::Timestamp: case dt::TimestampTz: case dt::SmallDateTime: SetType(f, dt::DateTime); break;
        case dt::CString: case dt::VarChar2: case dt::NVarChar: case dt::NVarChar2: SetType(f, dt::VarChar); break;
        case dt::NChar: SetType(f, dt::Char); break;
        case dt::NText: case dt::Clob: SetType(f, 65); break;
        case dt::Quad: SetType(f, dt::BigInt); break;
        case dt::Money: SetType(f, dt::Decimal, -2, 18, 4); break;
        case dt::SmallMoney: SetType(f, dt::Decimal, -2, 9, 4); break;
        case dt::UniqueIdentifier: SetType(f, dt::Char, 38); break;
        default: break;
    }
    if (IsUnicodeType(code)) f.CharSet = "UTF8";
}

}  // namespace

// Settles a column in a fixed order: name, domain, type, default. The domain comes before the type
// mapping so that a type copied from it is mapped too, and the default comes last because its form
// depends on the mapped type.
void ConvertMasterToMySQL(TObjs& m, TCmpObjSetType& set) {
    Remove(set, {coDomain, coFunction, coGenerator, coException, coView, coProcedure, coTrigger, coRole, coGrant});
    for (const auto& [k, t] : m.Tables) {
        t->Name = MySQLName(Lower(t->Name));
        bool nowTaken = false;
        for (const auto& f : t->Fields.Items()) {
            f->Name = MySQLName(f->Name);
            f->ParentName = t->Name;
            if (f->DataType == dt::Domain) {
                // Domains are left out of the compare, so the column takes over the domain's
                // definition. They are not renamed here, which lets FindDomain work with the old
                // name. An unknown domain leaves the column as it is.
                if (const TDmnData* d = m.FindDomain(f->DomainName)) {
                    const TFldData& df = *d->Field;
                    f->DataType = df.DataType;
                    f->CharLength = df.CharLength;
                    f->Precision = df.Precision;
                    f->Scale = df.Scale;
                    f->BlobSubType = df.BlobSubType;
                    f->CharSet = df.CharSet;
                    // The column's own default wins over the domain's.
                    if (f->DefaultSource.empty()) f->DefaultSource = df.DefaultSource;
                }
            }
            f->Source.clear();
            MapTypeToMySQL(*f);
            std::string& d = f->DefaultSource;
            if (d.empty()) continue;
            if (SameText(d, "CURRENT_TIMESTAMP") || SameText(d, "'NOW'")) {
                // The first such column of a table keeps CURRENT_TIMESTAMP and later ones lose
                // their default; nowTaken starts afresh with the next table.
                d = nowTaken ? std::string() : "CURRENT_TIMESTAMP";
                nowTaken = true;
            } else if (SameText(d, "CURRENT_DATE") || SameText(d, "CURRENT_TIME") || SameText(d, "'TODAY'")) {
                // MySQL takes no current date or time function as a plain column default, so the
                // default is dropped.
                d.clear();
            } else if (d.front() != '\'') {
                // A DECIMAL of scale 4 with default 0.5 gets 0.5000, which is then quoted. A MONEY
                // column takes this path too, having become DECIMAL above.
                if (f->DataType == dt::Numeric || f->DataType == dt::Decimal) d = NumberText(d, f->Scale);
                d = QuoteLiteral(d);
            }
        }
    }
    for (const auto& [k, v] : m.Views) v->Name = MySQLName(v->Name);
    for (const auto& [k, c] : m.Constraints) {
        // MySQL names a primary key PRIMARY whatever the script says, so the master's name would
        // carry no meaning.
        if (c->CtrKind() == TCtrData::PrimaryKey) c->Name.clear();
        c->TableName = Lower(c->TableName);
    }
    for (const auto& [k, i] : m.Indices) {
        i->TableName = Lower(i->TableName);
        i->Descending = false;
    }
    m.DatabaseType = dbMySQL;
}

// Besides mapping types, turns column defaults into constraint objects of their own, which is how
// SQL Server keeps them. Columns based on a domain keep that reference; the domain's own field is
// mapped instead.
void ConvertMasterToMSSQL(TObjs& m, TCmpObjSetType& set) {
    Remove(set, {coFunction, coGenerator, coException, coProcedure, coTrigger, coGrant, coRoleGrant, coUserGrant,
                 coObjGrant});
    auto mapType = [](TFldData& f) {
        switch (f.DataType) {
            case dt::Blob:
                // Length -1 is how SQL Server's catalog marks VARCHAR(MAX) and VARBINARY(MAX).
                SetType(f, f.BlobSubType == 1 ? dt::VarChar : dt::VarBinary, -1);
                break;
            // In SQL Server TIMESTAMP is a row version, not a point in time, so DATETIME is
            // needed.
            case dt::Timestamp: SetType(f, dt::DateTime); break;
            // SQL Server's FLOAT has double precision unless a smaller size is given.
            case dt::Double: SetType(f, dt::Float); break;
            case dt::Boolean: SetType(f, dt::Bit); break;
            case dt::CString: case dt::VarChar2: SetType(f, dt::VarChar); break;
            case dt::Quad: SetType(f, dt::BigInt); break;
            default: break;
        }
    };
    for (const auto& [k, d] : m.Domains) {
        d->Description.clear();
        mapType(*d->Field);
    }
    std::vector<std::unique_ptr<TCtrData>> defaults;
    for (const auto& [k, t] : m.Tables) {
        t->Description.clear();
        for (const auto& f : t->Fields.Items()) {
            mapType(*f);
            std::string d = f->DefaultSource;
            if (d.empty()) continue;
            if (SameText(d, "CURRENT_TIMESTAMP") || SameText(d, "CURRENT_DATE")) d = "(getdate())";
            else if (d.front() == '(') d = d.substr(1, d.size() >= 2 ? d.size() - 2 : 0);
            else if (d.front() == '-') d = "((" + d + "))";
            else d = "(" + d + ")";
            auto c = std::make_unique<TCtrData>(&m);
            c->SetKind(TCtrData::Default);
            c->TableName = t->Name;
            c->Schema = t->Schema;
            c->Columns.push_back(f->Name);
            c->Source = d;
            // The constraint now carries the default; left here as well, it would be held twice.
            f->DefaultSource.clear();
            defaults.push_back(std::move(c));
        }
    }
    m.DatabaseType = dbMSSQL;
    // The new constraints are filed after DatabaseType is set, and the list takes over their
    // ownership.
    for (auto& c : defaults) m.Constraints.Add(std::move(c));
    for (const auto& [k, c] : m.Constraints)
        if (c->CtrKind() == TCtrData::ForeignKey) {
            if (c->UpdateRule == 3 || c->UpdateRule == 4) c->UpdateRule = 0;
            if (c->DeleteRule == 3 || c->DeleteRule == 4) c->DeleteRule = 0;
        }
}

// Names and default texts stay as they are; owners, types and the database kind change.
void ConvertMasterToSybase(TObjs& m, TCmpObjSetType& set) {
    Remove(set, {coFunction, coGenerator, coException, coView, coProcedure, coTrigger, coGrant});
    // DBA is the customary owner in Sybase ASA, and the four kinds of object get the same one.
    for (const auto& [k, d] : m.Domains) d->OwnerName = "DBA";
    for (const auto& [k, t] : m.Tables) t->OwnerName = "DBA";
    for (const auto& [k, i] : m.Indices) i->OwnerName = "DBA";
    for (const auto& [k, c] : m.Constraints) c->OwnerName = "DBA";
    ForEachTypedField(m, [](TFldData& f) {
        switch (f.DataType) {
            case dt::Blob: SetType(f, f.BlobSubType == 1 ? 15 : 41); break;  // LONG VARCHAR, LONG BINARY
            case dt::Double: SetType(f, 9); break;
            case dt::Boolean: SetType(f, dt::Bit); break;
            case dt::CString: SetType(f, dt::VarChar); break;
            default: break;
        }
    });
    m.DatabaseType = dbSybaseASA;
}

void ConvertMasterToPostgreSQL(TObjs& m, TCmpObjSetType& set) {
    Remove(set, {coFunction, coGenerator, coException, coView, coProcedure, coTrigger, coRole, coGrant, coRoleGrant,
                 coUserGrant, coObjGrant});
    // PostgreSQL folds unquoted names to lower case. A name that needs no quotes in lower case is
    // lowered, so EMPLOYEE becomes employee; one that would still need them, such as Order Date,
    // keeps its spelling.
    auto pgName = [](const std::string& name) {
        const std::string low = Lower(name);
        return QuoteObjectName(low, dbPostgreSQL, st_Firebird_30, 3) == low ? low : name;
    };
    auto rename = [&](TDbObj& o) {
        o.Name = pgName(o.Name);
        o.Schema = "public";
    };
    for (const auto& [k, d] : m.Domains) rename(*d);
    // Indices and constraints hold their own copies of table and column names, so these go through
    // pgName as well and still match the renamed tables.
    for (const auto& [k, i] : m.Indices) {
        rename(*i);
        i->TableName = pgName(i->TableName);
        for (std::string& c : i->Columns) c = pgName(c);
    }
    for (const auto& [k, c] : m.Constraints) {
        rename(*c);
        c->TableName = pgName(c->TableName);
        c->RefTable = pgName(c->RefTable);
        for (std::string& col : c->Columns) col = pgName(col);
        for (std::string& col : c->RefColumns) col = pgName(col);
    }
    for (const auto& [k, t] : m.Tables) {
        rename(*t);
        for (const auto& f : t->Fields.Items()) {
            f->Name = pgName(f->Name);
            f->ParentName = t->Name;
        }
    }
    ForEachTypedField(m, [](TFldData& f) {
        std::string& d = f.DefaultSource;
        if (SameText(d, "CURRENT_TIMESTAMP") || SameText(d, "'NOW'")) d = "current_timestamp";
        else if (SameText(d, "CURRENT_DATE") || SameText(d, "'TODAY'")) d = "current_date";
        switch (f.DataType) {
            case dt::Blob: SetType(f, f.BlobSubType == 1 ? dt::Text : 87); break;  // text, bytea
            // FLOAT without a size means double precision in PostgreSQL; REAL keeps the four-byte
            // type.
            case dt::Float: SetType(f, dt::Real); break;
            // PostgreSQL has no one-byte integer.
            case dt::TinyInt: SetType(f, dt::SmallInt); break;
            case dt::DateTime: case dt::SmallDateTime: SetType(f, dt::Timestamp); break;
            case dt::CString: case dt::NVarChar: case dt::VarChar2: SetType(f, dt::VarChar); break;
            case dt::NChar: SetType(f, dt::Char); break;
            case dt::Money: SetType(f, dt::Numeric, -2, 18, 4); break;
            case dt::Quad: SetType(f, dt::BigInt); break;
            default: break;
        }
    });
    m.DatabaseType = dbPostgreSQL;
}

// The master's own kind is not consulted, so a call with equal kinds still converts; the caller
// decides whether one is due. An unsupported target returns before master or set is touched.
bool ConvertMaster(TObjs& master, const TObjs& target, TCmpObjSetType& set,
                   const std::function<void(const std::string&)>& log) {
    auto say = [&](const char* text) {
        if (log) log(text);
    };
    switch (target.DatabaseType) {
        case dbInterBase:
            say("Convert master-database to IB/FB-database...");
            ConvertMasterToIB(master, target, set);
            break;
        case dbSybaseASA:
            say("Convert master-database to Sybase-database...");
            ConvertMasterToSybase(master, set);
            break;
        case dbMySQL:
            say("Convert master-database to MySQL-database...");
            ConvertMasterToMySQL(master, set);
            break;
        case dbMSSQL:
            say("Convert master-database to MSSQL-database...");
            ConvertMasterToMSSQL(master, set);
            break;
        case dbPostgreSQL:
            say("Convert master-database to PostgreSQL-database...");
            ConvertMasterToPostgreSQL(master, set);
            break;
        default: return false;
    }
    // Every converted object is filed again under its new name.
    master.Domains.Rekey();
    // Rekey frees the later of two named objects whose new names give the same key, so don't hold
    // pointers into these lists across this step.
    master.Tables.Rekey();
    master.Views.Rekey();
    master.Indices.Rekey();
    master.Constraints.Rekey();
    return true;
}

}  // namespace tarnwick::dbc

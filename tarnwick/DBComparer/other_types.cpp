/*
 * Turns a field's description into the SQL type text that a given server kind accepts.
 * OtherFieldDDL puts the quoted name in front of what OtherTypeDef returns, and OtherTypeDef
 * branches on the server kind, starting most types from the shared name table and appending
 * length, default, identity, collation and nullability in the order that kind's branch fixes.
 * Kinds without a branch of their own take the Firebird form, which gets its bare type from
 * OtherTypeText. The functions only read the field and build a new string, so they can be called
 * in any order.
 */
#include "tarnwick/DBComparer/other_types.h"

#include <array>
#include <cctype>

#include "tarnwick/DBComparer/objs.h"
#include "tarnwick/DBComparer/other_servers.h"
#include "tarnwick/DBComparer/reserved_words.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

namespace {

// The cast to unsigned char matters: std::tolower is undefined for a negative char, which a byte
// above 127 can be.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Num(int n) { return std::to_string(n); }

// A field may have no Objs. Its server version is then unknown, and Firebird 3.0 is assumed for
// quoting.
std::string Quote(const TFldData& f, const std::string& name, TDatabaseType kind) {
    return QuoteObjectName(name, kind, f.Objs ? f.Objs->IBServerOptions.SQLServerVersion : st_Firebird_30, 3);
}

bool ParentIs(const TFldData& f, std::uint8_t kind) { return f.Parent && f.Parent->ObjectKind == kind; }

// A precision of 0 means unset and drops the scale as well. Precision 10 with scale 2 gives
// "(10,2)", with scale 0 just "(10)".
std::string PrecScale(const TFldData& f) {
    if (f.Precision == 0) return {};
    return "(" + Num(f.Precision) + (f.Scale != 0 ? "," + Num(f.Scale) : std::string()) + ")";
}

bool OneOf(int code, std::initializer_list<int> codes) {
    for (int c : codes)
        if (c == code) return true;
    return false;
}

}  // namespace

// The code is the index into the table, so the order of the names must follow the dt constants,
// and dt::LastNamed must stay below 94. TIME and TIMESTAMP each stand twice: the name alone does
// not tell the time zone forms apart, so callers test the code and add the zone words. A code out
// of range gives an empty string. The returned reference points to a static and stays valid.
const std::string& DataTypeName(int code) {
    static const std::array<std::string, 94> kNames = {
        "? DataType", "INTEGER", "BIGINT", "FLOAT", "DOUBLE PRECISION", "FLOAT4", "FLOAT8", "TINYINT", "REAL",
        "DOUBLE", "NUMBER", "LONG", "LONG RAW", "VARCHAR", "CHAR", "LONG VARCHAR", "VARCHAR2", "DATE", "TIME",
        "TIMESTAMP", "TIME", "TIMESTAMP", "SMALLDATETIME", "GRAPHIC", "VARGRAPHIC", "Geometry", "Point", "Curve",
        "LineString", "Surface", "Polygon", "GeometryCollection", "MultiPoint", "MultiCurve", "MultiLineString",
        "MultiSurface", "MultiPolygon", "BLOB", "CLOB", "DBCLOB", "BINARY", "LONG BINARY", "NUMERIC", "DECIMAL",
        "TEXT", "NCHAR", "NVARCHAR", "NVARCHAR2", "NTEXT", "NCLOB", "SMALLINT", "QUAD", "CSTRING",
        "NATIONAL CHAR", "RAW", "ROWID", "UROWID", "MEDIUMINT", "YEAR", "DATETIME", "TINYBLOB", "MEDIUMBLOB",
        "LONGBLOB", "TINYTEXT", "MEDIUMTEXT", "LONGTEXT", "ENUM", "SET", "BIT", "VARBIT", "MONEY", "SMALLMONEY",
        "GUID", "VARBINARY", "IMAGE", "BFILE", "UNIQUEIDENTIFIER", "SYSNAME", "SQL_VARIANT", "CURSOR",
        "CURSOR VARYING", "TABLE", "XML", "INTERVAL YEAR TO MONTH", "INTERVAL DAY TO SECOND", "SERIAL",
        "BIGSERIAL", "BYTEA", "INTERVAL", "INT2", "INT4", "INT8", "OID", "BOOLEAN"};
    static const std::string kNone;
    return code >= 0 && code <= dt::LastNamed ? kNames[static_cast<std::size_t>(code)] : kNone;
}

std::string DefaultValueText(const TFldData& f) { return DefaultValueText(f.DefaultSource); }

// Gives the bare type, without default, nullability or collation. A domain or a computed source is
// the whole answer and returns before any length or precision is looked at.
std::string OtherTypeText(const TFldData& f, TDatabaseType kind) {
    if (f.DataType == dt::Domain) return (f.TypeOf ? "TYPE OF " : "") + Quote(f, f.DomainName, kind);
    if (f.IsComputed()) return (kind == TDatabaseType::dbMSSQL ? "AS " : "COMPUTED BY ") + f.Source;
    const bool ib = kind == TDatabaseType::dbInterBase;
    std::string r = DataTypeName(f.DataType);
    if (kind == TDatabaseType::dbPostgreSQL) {
        r = Lower(r);
        // The precision has to stand between the name and the zone words: 3 gives "timestamp(3)
        // with time zone".
        if (f.DataType == dt::TimeTz || f.DataType == dt::TimestampTz) {
            if (f.Precision != 0) r += "(" + Num(f.Precision) + ")";
            r += " with time zone";
        }
    }
    if (ib) {
        // CHAR without a length already means one character, so a length of 1 is left out there,
        // while VARCHAR needs its length and is written as "VARCHAR(1)".
        if ((OneOf(f.DataType, {dt::Char, dt::NChar}) && f.CharLength > 1) ||
            (OneOf(f.DataType, {dt::VarChar, dt::NVarChar, dt::CString}) && f.CharLength > 0))
            r += "(" + Num(f.CharLength) + ")";
        // Both bounds of each dimension are written: the pairs 1,5 and 0,3 give " [1:5, 0:3]".
        if (!f.ArrayBounds.empty()) {
            r += " [";
            for (std::size_t i = 0; i < f.ArrayBounds.size(); ++i)
                r += (i ? ", " : "") + Num(f.ArrayBounds[i].first) + ":" + Num(f.ArrayBounds[i].second);
            r += "]";
        }
    } else if (OneOf(f.DataType, {dt::VarChar, dt::Char, dt::VarChar2, dt::Binary, dt::NChar, dt::NVarChar,
                                  dt::CString, dt::VarBinary})) {
        // A length of -1 stands for MAX; 0 and 1 leave the bare name.
        if (f.CharLength > 1) r += "(" + Num(f.CharLength) + ")";
        else if (f.CharLength == -1) r += "(MAX)";
    }
    // A segment size of 80 is Firebird's default and is not written, nor is any size for a
    // function's parameter.
    if (f.DataType == dt::Blob) {
        if (f.BlobSubType != 0) r += " SUB_TYPE " + Num(f.BlobSubType);
        if (f.SegmentSize != 0 && f.SegmentSize != 80 && !ParentIs(f, ok::Function))
            r += " SEGMENT SIZE " + Num(f.SegmentSize);
    }
    if (OneOf(f.DataType, {dt::Number, dt::Numeric, dt::Decimal})) r += PrecScale(f);
    // This replaces the text built so far instead of adding to it. In dialect 1 DATE is the type
    // that holds both date and time. Without Objs the dialect is unknown and the name stays.
    if (ib && f.Objs && f.Objs->IBServerOptions.SQLDialect != 3 && OneOf(f.DataType, {dt::Time, dt::Timestamp}))
        r = "DATE";
    return r;
}

// Builds everything that follows the field's name. The order of the appends within a case is the
// clause order of the resulting SQL, so moving a line changes the statement.
std::string OtherTypeDef(const TFldData& f, TDatabaseType kind) {
    using enum TDatabaseType;
    const std::string def = DefaultValueText(f);
    const bool inProc = ParentIs(f, ok::Procedure);
    // Procedure parameters take their default as "= value", columns as "DEFAULT value". MySQL,
    // PostgreSQL, Oracle and DB2 write their own keyword below and do not use this word.
    const std::string defaultWord = inProc ? " = " : " DEFAULT ";
    std::string r;
    const std::string& name = DataTypeName(f.DataType);
    switch (kind) {
        case dbSybaseASA:
            if (f.DataType == dt::Domain) r = Quote(f, f.DomainName, kind);
            else {
                r = name;
                // Lengths below 2 are left out, so a CHAR of 1 is written as plain CHAR.
                if (OneOf(f.DataType, {dt::VarChar, dt::Char, dt::Binary, dt::NChar, dt::NVarChar, dt::VarBinary}) &&
                    f.CharLength >= 2)
                    r += "(" + Num(f.CharLength) + ")";
            }
            if (!def.empty()) r += defaultWord + def;
            if (f.GetParamMode() == 2) r += " OUTPUT";
            if (!f.Collation.empty()) r += " COLLATE " + f.Collation;
            // An increment of 0 is no identity the server takes: the reader left it unset.
            if (f.Identity)
                r += f.IdentityIncrement != 0
                         ? " IDENTITY (" + Num(f.IdentitySeed) + ", " + Num(f.IdentityIncrement) + ")"
                         : std::string(" IDENTITY (1, 1)");
            if (f.RowGuidCol) r += " ROWGUIDCOL";
            // A parameter takes no nullability clause; a column states it either way, so the
            // result does not hang on a server setting.
            if (!inProc) r += f.Nullable ? " NULL" : " NOT NULL";
            return r;
        case dbMySQL:
            r = name;
            if (OneOf(f.DataType, {dt::VarChar, dt::Char, dt::NationalChar})) {
                if (f.CharLength > 0) r += "(" + Num(f.CharLength) + ")";
            } else if (OneOf(f.DataType, {dt::Enum, dt::Set})) {
                // Each value is quoted by MySQL's rules before joining: a and b give "ENUM('a',
                // 'b')".
                std::string values;
                for (const auto& v : f.EnumValues) values += (values.empty() ? "" : ", ") + QuoteLiteral(v, dbMySQL);
                r += "(" + values + ")";
            } else if (OneOf(f.DataType, {dt::Float, dt::Double, dt::Numeric, dt::Decimal})) {
                if (f.Precision > 0) r += PrecScale(f);
            } else if (f.Precision > 0) {
                // The remaining types take a single number and ignore the scale: INTEGER with
                // precision 11 becomes "INTEGER(11)".
                r += "(" + Num(f.Precision) + ")";
            }
            if (!f.CharSet.empty()) r += " CHARACTER SET " + f.CharSet;
            if (!f.Collation.empty()) r += " COLLATE " + f.Collation;
            // UNSIGNED and ZEROFILL belong to the data type in MySQL's grammar and must come
            // before NOT NULL and DEFAULT.
            if (f.Unsigned) r += " UNSIGNED";
            if (f.ZeroFill) r += " ZEROFILL";
            if (f.BinaryFlag) r += " BINARY";
            if (!f.Nullable) r += " NOT NULL";
            // A quoted default is unquoted and quoted again, because MySQL's escaping differs from
            // the source's. Anything not starting with a quote, such as a number or
            // CURRENT_TIMESTAMP, passes unchanged.
            if (!def.empty())
                r += " DEFAULT " + (def.front() == '\'' ? QuoteLiteral(DequoteString(def, '\''), dbMySQL) : def);
            // A Firebird identity column carried over counts as MySQL's auto-increment.
            if (f.AutoIncrement || f.Identity) r += " AUTO_INCREMENT";
            return r;
        case dbPostgreSQL:
            if (f.DataType == dt::Domain) r = Quote(f, f.DomainName, kind);
            else {
                r = Lower(name);
                if (OneOf(f.DataType, {dt::VarChar, dt::Char}) && f.CharLength > 0) r += "(" + Num(f.CharLength) + ")";
                if (OneOf(f.DataType, {dt::Numeric, dt::Decimal})) r += PrecScale(f);
                if (f.DataType == dt::TimeTz || f.DataType == dt::TimestampTz) r += " with time zone";
                if (!f.CharSet.empty()) r += " character set " + f.CharSet;
                if (!f.Collation.empty()) r += " collate " + f.Collation;
            }
            // Only the upper bound is written, and 0 means no bound: 1,5 gives "[5]", 1,0 gives
            // "[]". Domains get their dimensions here too.
            for (const auto& b : f.ArrayBounds) r += "[" + (b.second != 0 ? Num(b.second) : std::string()) + "]";
            if (!f.Nullable) r += " not null";
            if (!def.empty()) r += " default " + def;
            return r;
        case dbMSSQL:
        case dbSybaseASE: {
            const bool ase = kind == dbSybaseASE;
            if (ase && f.JavaClass) {
                r = "java.lang." + f.JavaClassName + PrecScale(f);
            } else if (f.IsComputed()) {
                // On ASE the expression ends the definition. On MS SQL the flow goes on to the
                // shared clauses below, where nullability is skipped for computed columns.
                if (ase) return "AS " + f.Source;
                r = "AS " + f.Source;
                if (f.Persisted) r += " PERSISTED";
            } else if (f.DataType == dt::Table) {
                // The row type's table clause: its CREATE TABLE text without CREATE.
                if (!f.RowType) return "TABLE";
                const std::string create = OtherTableCreateText(*f.RowType);
                // Returns at once, so no default or nullability follows a table type. The 7 is the
                // length of "CREATE " with its space.
                return create.compare(0, 7, "CREATE ") == 0 ? create.substr(7) : create;
            } else if (!ase && f.DataType == dt::Xml) {
                r = "XML";
                if (!f.XmlSchemaCollection.empty()) r += " " + f.XmlSchemaCollection;
            } else if (f.DataType == dt::Domain) {
                // Only MS SQL gets the schema prefix, each part quoted on its own.
                r = (!ase && !f.DomainSchema.empty() ? Quote(f, f.DomainSchema, kind) + "." : std::string()) +
                    Quote(f, f.DomainName, kind);
            } else {
                r = name;
                if (OneOf(f.DataType, {dt::VarChar, dt::Char, dt::Binary, dt::NChar, dt::NVarChar, dt::VarBinary})) {
                    // Unlike ASA, a length of 1 is written out here; 0 leaves the bare name and -1
                    // gives "(MAX)".
                    if (f.CharLength > 0) r += "(" + Num(f.CharLength) + ")";
                    else if (f.CharLength == -1) r += "(MAX)";
                }
                if (OneOf(f.DataType, {dt::Float, dt::Numeric, dt::Decimal})) r += PrecScale(f);
            }
            if (!def.empty()) r += defaultWord + def;
            if (!ase && f.GetParamMode() == 2) r += " OUTPUT";
            if (!f.Collation.empty() && !ParentIs(f, ok::Domain)) r += " COLLATE " + f.Collation;
            if (f.Identity) {
                // ASE's IDENTITY takes no seed and increment. On MS SQL an increment of 0 leaves
                // the bare word, which the server reads as (1,1).
                r += " IDENTITY";
                if (!ase && f.IdentityIncrement != 0)
                    r += " (" + Num(f.IdentitySeed) + ", " + Num(f.IdentityIncrement) + ")";
            }
            if (!ase && f.RowGuidCol) r += " ROWGUIDCOL";
            if (!inProc && !(f.IsComputed() && !ase)) r += f.Nullable ? " NULL" : " NOT NULL";
            return r;
        }
        case dbOracle:
            // The interval branches below build the text anew, REF included, since their numbers
            // stand inside the words: precision 2 and scale 6 give "INTERVAL DAY(2) TO SECOND(6)".
            r = (f.IsRef ? "REF " : "") + (f.DataType == dt::Domain ? f.DomainName : name);
            if (OneOf(f.DataType, {dt::VarChar, dt::Char, dt::VarChar2, dt::NChar, dt::NVarChar, dt::NVarChar2, dt::Raw}))
                r += "(" + Num(f.CharLength) + ")";
            else if (f.DataType == dt::IntervalYM && f.Precision != 0)
                r = (f.IsRef ? "REF " : "") + ("INTERVAL YEAR(" + Num(f.Precision) + ") TO MONTH");
            else if (f.DataType == dt::IntervalDS && (f.Precision != 0 || f.Scale != 0))
                r = (f.IsRef ? "REF " : "") + ("INTERVAL DAY" + (f.Precision ? "(" + Num(f.Precision) + ")" : std::string()) +
                                               " TO SECOND" + (f.Scale ? "(" + Num(f.Scale) + ")" : std::string()));
            else if (OneOf(f.DataType, {dt::Float, dt::Number, dt::Numeric, dt::Decimal, dt::URowId}))
                r += PrecScale(f);
            else if (OneOf(f.DataType, {dt::Timestamp, dt::TimestampTz})) {
                // The local form is tested first, so it wins when both flags are set or the code
                // is TimestampTz.
                if (f.WithLocalTimeZone) r += " WITH LOCAL TIME ZONE";
                else if (f.WithTimeZone || f.DataType == dt::TimestampTz) r += " WITH TIME ZONE";
            }
            // Oracle wants the default ahead of inline constraints such as NOT NULL.
            if (!def.empty()) r += " DEFAULT " + def;
            if (!f.Nullable) r += " NOT NULL";
            return r;
        case dbDB2: {
            r = f.DataType == dt::Domain ? f.DomainName : name;
            if (OneOf(f.DataType, {dt::VarChar, dt::Char, dt::Blob, dt::Clob}) && f.CharLength > 0)
                r += "(" + Num(f.CharLength) + ")";
            // The scale is written even when it is 0, as in "(10,0)".
            if (OneOf(f.DataType, {dt::Numeric, dt::Decimal}) && f.Precision > 0)
                r += "(" + Num(f.Precision) + "," + Num(f.Scale) + ")";
            if (f.ForBitData) r += " FOR BIT DATA";
            // Logged and Compact have three states: negative is unset and writes nothing, 0 writes
            // the NOT form, above 0 the plain one.
            if (f.Logged >= 0) r += f.Logged ? " LOGGED" : " NOT LOGGED";
            if (f.Compact >= 0) r += f.Compact ? " COMPACT" : " NOT COMPACT";
            if (!f.Nullable) r += " NOT NULL";
            // An identity read without its kind is BY DEFAULT, as Firebird's.
            const char generated = f.GeneratedKind == 'A' || f.GeneratedKind == 'D' ? f.GeneratedKind
                                   : f.Identity                                    ? 'D'
                                                                                   : 0;
            if (generated) {
                r += generated == 'A' ? " GENERATED ALWAYS " : " GENERATED BY DEFAULT ";
                // An identity takes its generator options; otherwise the column is computed from
                // its expression, as in "GENERATED ALWAYS AS(a+b)".
                r += f.Identity ? "AS IDENTITY" + Db2IdentityOptions(f) : "AS(" + f.GeneratedExpression + ")";
            }
            if (!def.empty()) r += " WITH DEFAULT " + def;
            return r;
        }
        default: {
            // Firebird's form: the type text, then default, nullability, collation.
            r = OtherTypeText(f, dbInterBase);
            // Domains and computed columns get their character set from the domain or the
            // expression, so none is written.
            if (!f.CharSet.empty() && f.DataType != dt::Domain && !f.IsComputed()) r += " CHARACTER SET " + f.CharSet;
            if (!def.empty()) r += defaultWord + def;
            if (!f.Nullable) r += " NOT NULL";
            if (!f.Collation.empty()) r += " COLLATE " + f.Collation;
            return r;
        }
    }
}

// Without generator values the result is empty and "AS IDENTITY" stands alone, leaving the numbers
// to the server. Otherwise start 1, increment 1 and cache 20 give "(START WITH 1, INCREMENT BY 1,
// CACHE 20)".
std::string Db2IdentityOptions(const TFldData& f) {
    const auto& g = f.IdentityGenerator;
    if (!g.Set) return {};
    return "(START WITH " + std::to_string(g.Start) + ", INCREMENT BY " + std::to_string(g.Increment) + ", CACHE " +
           std::to_string(g.Cache) + ")";
}

// A field without a name yields the type definition alone, with no leading space.
std::string OtherFieldDDL(const TFldData& f, TDatabaseType kind) {
    std::string r;
    if (!f.Name.empty()) r = Quote(f, f.Name, kind) + " ";
    return r + OtherTypeDef(f, kind);
}

}  // namespace tarnwick::dbc

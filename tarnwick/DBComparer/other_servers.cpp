/*
 * Builds the DDL of the server kinds other than Firebird, for tables, indexes, constraints,
 * sequences, columns, views, routines, triggers, defaults, rules and packages. Small helpers
 * settle how a name is qualified (by schema, by owner on Sybase ASA, or not at all), and the text
 * builders rest on them and return strings. Functions that take a TIBSQLExec add to the script
 * instead: they write its header, or compare master with target and add the statements that bring
 * the target in line. Building a MySQL table also marks the keys and indexes it contains as
 * existing, so that function does more than return text.
 */
#include "tarnwick/DBComparer/other_servers.h"

#include <map>

#include "tarnwick/DBComparer/column_alter_other.h"
#include "tarnwick/DBComparer/objs.h"
#include "tarnwick/DBComparer/other_types.h"
#include "tarnwick/DBComparer/reserved_words.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

using enum TDatabaseType;

namespace {

// For names that come without an object to quote them, such as the database name in the script
// header.
std::string Q(TDatabaseType kind, const std::string& name) { return QuoteObjectName(name, kind, st_Firebird_30, 3); }

// [schema "."] name on the kinds that qualify with a schema.
std::string SchemaQualified(const TDbObj& obj, const std::string& schema, const std::string& name) {
    // Kinds outside this list get the bare name even when a schema is set. On Oracle, schema S and
    // name T give both parts, each quoted separately and joined by a dot.
    const TDatabaseType k = obj.GetDatabaseType();
    if (!schema.empty() && (k == dbOracle || k == dbMSSQL || k == dbPostgreSQL || k == dbDB2))
        return obj.QuoteName(schema) + "." + obj.QuoteName(name);
    return obj.QuoteName(name);
}

// owner "." name on Sybase ASA ("DBA" when the owner is not known).
std::string OwnerQualified(const TDbObj& obj, const std::string& owner, const std::string& name) {
    return (owner.empty() ? std::string("DBA.") : obj.QuoteName(owner) + ".") + obj.QuoteName(name);
}

// The table an index or constraint belongs to, as its kind names it.
std::string TableRef(const TDbObj& obj, const std::string& table) {
    const TDatabaseType k = obj.GetDatabaseType();
    if (k == dbSybaseASA) {
        // The table's owner may differ from that of the index or constraint, so the table is
        // looked up first. The object's own owner serves only when the lookup finds nothing.
        const TTblData* t = obj.Objs ? obj.Objs->FindTable(table) : nullptr;
        return OwnerQualified(obj, t ? t->OwnerName : obj.OwnerName, table);
    }
    return SchemaQualified(obj, obj.Schema, table);
}

void Stmt(TIBSQLExec& exec, const std::string& text, StmtKind kind, std::uint8_t action, std::uint8_t type,
          const std::string& name) {
    // Initialization is by position, so the order here must follow the members of the statement
    // structure; the two empty braces leave theirs at the default.
    exec.AddStatement({text, kind, {}, {}, action, type, name});
}

// Parentheses are left to the caller, and an empty list gives an empty string.
std::string Columns(const TDbObj& quoter, const std::vector<std::string>& cols) {
    std::string r;
    for (std::size_t i = 0; i < cols.size(); ++i) r += (i ? ", " : "") + quoter.QuoteName(cols[i]);
    return r;
}

}  // namespace

std::string MakeComment(const TDbObj& obj, const std::string& text) {
    // The % comment of Sybase ASA ends with its line, so a text passed for that kind has to be a
    // single line.
    return obj.GetDatabaseType() == dbSybaseASA ? "% " + text : "/* " + text + " */";
}

// The position in the table is the bit number WriteOtherScriptHeader tests, so the entries must
// keep their order. A number outside 0 to 14 gives an empty string.
const char* ASEOptionName(int bit) {
    static const char* const kNames[] = {"abort tran on log full", "allow nulls by default", "async log service",
                                         "auto identity", "dbo use only", "ddl in tran", "disable alias access",
                                         "identity in nonunique index", "no chkpt on recovery",
                                         "no free space acctg", "read only", "select into/bulkcopy/pllsort",
                                         "single user", "trunc log on chkpt", "unique auto_identity index"};
    return bit >= 0 && bit < 15 ? kNames[bit] : "";
}

// t describes the target and m the master. The script runs against the target, so its settings
// open the script, and the master's only tell which options have to change.
void WriteOtherScriptHeader(TIBSQLExec& exec, TDatabaseType kind, const TConnectionOptions& target,
                            const TOtherServerOptions& t, const TOtherServerOptions& m) {
    const std::string& db = target.DatabaseName;
    switch (kind) {
        case dbMySQL:
            if (!t.MySQLCharSet.empty())
                Stmt(exec, "SET CHARACTER SET " + t.MySQLCharSet, StmtKind::CharSet, act::Set, ot::None, t.MySQLCharSet);
            if (!t.MySQLNames.empty())
                Stmt(exec, "SET NAMES " + t.MySQLNames, StmtKind::SetNames, act::Set, ot::None, t.MySQLNames);
            if (!db.empty()) Stmt(exec, "USE " + Q(kind, db), StmtKind::Connect, act::None, ot::None, db);
            break;
        case dbMSSQL:
            if (!t.MSSQLCharSet.empty()) exec.AddComment("-- Default character set: " + t.MSSQLCharSet + "\n");
            if (!t.MSSQLCollation.empty()) exec.AddComment("-- Default collation: " + t.MSSQLCollation + "\n");
            if (!db.empty()) Stmt(exec, "USE " + Q(kind, db), StmtKind::Connect, act::None, ot::None, db);
            if (m.MSSQLRecursiveTriggers && !t.MSSQLRecursiveTriggers)
                Stmt(exec, "ALTER DATABASE " + Q(kind, db) + " SET RECURSIVE_TRIGGERS ON", StmtKind::Statement,
                     act::Alter, ot::Database, db);
            break;
        case dbSybaseASE: {
            const std::pair<const char*, const std::string*> lines[] = {
                {"-- ", &t.ASEServerText}, {"-- Database: ", &db},       {"-- Size    : ", &t.ASESize},
                {"-- Owner   : ", &t.ASEOwner}, {"-- Created : ", &t.ASECreated}, {"-- Options : ", &t.ASEOptions}};
            // The pairs fix the order of the lines, and an empty value leaves no bare label
            // behind.
            for (const auto& [label, value] : lines)
                if (!value->empty()) exec.AddComment(label + *value);
            if (!t.ASEServerText.empty()) exec.AddComment("");
            if (!db.empty()) Stmt(exec, "use " + Q(kind, db), StmtKind::Connect, act::None, ot::None, db);
            // The mask keeps the 15 bits that have a name in ASEOptionName. A difference in a
            // higher bit alone therefore writes nothing, not even the checkpoint.
            if (t.CompareDBOptions && !db.empty() && (m.ASEOptionBits & 0x7FFF) != (t.ASEOptionBits & 0x7FFF)) {
                for (int bit = 0; bit < 15; ++bit) {
                    const bool mb = (m.ASEOptionBits >> bit) & 1u;
                    // Bits that agree are passed over; the others take the master's value. With
                    // 0101 on the master and 0100 on the target, only bit 0 differs, and "abort
                    // tran on log full" is set to True.
                    if (mb == (((t.ASEOptionBits >> bit) & 1u) != 0)) continue;
                    Stmt(exec,
                         "exec master.dbo.sp_dboption " + Q(kind, db) + ", " + QuoteLiteral(ASEOptionName(bit)) +
                             ", " + (mb ? "True" : "False"),
                         StmtKind::Statement, act::Alter, ot::Database, db);
                }
                // An option set with sp_dboption takes effect once checkpoint has run in that
                // database, so this comes after the loop and relies on the use statement above.
                Stmt(exec, "checkpoint", StmtKind::Statement, act::None, ot::Database, db);
            }
            break;
        }
        case dbOracle:
            // The password is never written: the comment shows where it goes.
            if (!target.UserName.empty()) exec.AddComment("-- CONNECT " + target.UserName + "/*****@" + db + ";");
            // Here db is used as a schema name, and no switch is written when it equals the host
            // name.
            if (!db.empty() && db != t.HostName)
                Stmt(exec, "ALTER SESSION SET CURRENT_SCHEMA = " + Q(kind, db), StmtKind::Set, act::Set, ot::None, db);
            break;
        default: break;
    }
}

// On MySQL this is not a mere query: keys and indexes written into the text are marked as
// existing. Call it only when the statement really goes into the script.
std::string OtherTableCreateText(const TTblData& table) {
    const TDatabaseType k = table.GetDatabaseType();
    // Each column ends with a comma and a line break, two characters that the code after the call
    // cuts off behind the last entry.
    auto fieldsText = [&](std::string& r) {
        // Computed columns follow the table (MySQL has no form for them: a comment then).
        for (const auto& f : table.Fields.Items())
            if (!table.WithoutComputed || !f->IsComputed()) r += OtherFieldDDL(*f, k) + ",\n";
    };
    if (k == dbMySQL) {
        std::string r = "CREATE TABLE " + table.GetQuotedName();
        if (table.Fields.Count() == 0) return r + TableTailClauses(table);
        r += "(";
        fieldsText(r);
        // A column's own KEY, unless an index of the table writes that key below (MySQL refuses a
        // key name twice).
        for (const auto& f : table.Fields.Items()) {
            if (f->KeyName.empty()) continue;
            const TIdxData* i = table.Objs ? table.Objs->FindIndex(f->KeyName) : nullptr;
            // MySQL key names are unique within one table only, so an index of the same name on
            // another table does not suppress the KEY.
            if (i && i->TableName == table.Name) continue;
            r += "KEY " + table.QuoteName(f->KeyName) + "(" + table.QuoteName(f->Name) + "),\n";
        }
        if (TObjs* objs = table.Objs) {
            for (const auto& [key, c] : objs->Constraints) {
                if (c->TableName != table.Name) continue;
                const std::string cols = "(" + Columns(*c, c->Columns) + ")";
                const std::string word = c->CtrKind() == TCtrData::PrimaryKey ? "PRIMARY KEY"
                                         : c->CtrKind() == TCtrData::Unique  ? "UNIQUE"
                                                                             : "";
                // Other constraint kinds are passed over and not marked here, so they remain to be
                // written by a statement of their own.
                if (word.empty()) continue;
                r += (c->Name.empty() ? word : "CONSTRAINT " + c->GetQuotedName() + " " + word) + cols + ",\n";
                // The key is now part of CREATE TABLE, and the mark records that, since adding it
                // a second time would fail or duplicate it.
                c->SetExists(true);
            }
            for (const auto& [key, i] : objs->Indices) {
                if (i->TableName != table.Name) continue;
                r += std::string(i->Unique ? "UNIQUE " : "") + "KEY " + i->GetQuotedName() + "(" +
                     Columns(*i, i->Columns) + "),\n";
                i->SetExists(true);
            }
        }
        // Removes the comma and line break after the last entry, whichever list it came from.
        r.resize(r.size() - 2);
        return r + ")" + TableTailClauses(table);
    }
    // The order of the clauses matters to the servers: head clauses stand between the name and the
    // columns, query clauses after the columns, then ON COMMIT and finally the tail.
    std::string r = std::string("CREATE ") + (table.GlobalTemporary ? "GLOBAL TEMPORARY " : "") + "TABLE " +
                    QualifiedQuotedName(table) + TableHeadClauses(table);
    if (table.Fields.Count() > 0) {
        r += "(";
        fieldsText(r);
        r.resize(r.size() - 2);
        r += ")";
    }
    r += TableQueryClauses(table);
    // Sybase ASA deletes the rows at commit by default, so it needs no clause for that; PRESERVE
    // ROWS has to be stated.
    if (table.OnCommit == 1 && k != dbSybaseASA) r += "\n ON COMMIT DELETE ROWS";
    if (table.OnCommit == 2) r += "\n ON COMMIT PRESERVE ROWS";
    return r + TableTailClauses(table);
}

// The words before INDEX follow the order of the server's grammar, such as CREATE UNIQUE CLUSTERED
// INDEX or CREATE PRIMARY XML INDEX on MS SQL. Options that belong to another kind are ignored
// without notice.
std::string OtherIndexCreateText(const TIdxData& i, const TOtherIndexOptions& o) {
    const TDatabaseType k = i.GetDatabaseType();
    std::string r = "CREATE ";
    if (i.Unique) r += "UNIQUE ";
    if (k == dbMSSQL) {
        if (o.Clustered) r += "CLUSTERED ";
        if (o.PrimaryXml) r += "PRIMARY ";
        if (o.Xml) r += "XML ";
    }
    if (k == dbMySQL) {
        if (o.FullText) r += "FULLTEXT ";
        if (o.Spatial) r += "SPATIAL ";
    }
    r += "INDEX ";
    // An Oracle index can lie in a schema of its own choice, so its name is qualified. Elsewhere
    // the index name stays bare and TableRef qualifies the table where the kind calls for it.
    if (k == dbOracle) r += SchemaQualified(i, i.Schema, i.Name);
    else r += i.GetQuotedName();
    r += " ON " + TableRef(i, i.TableName);
    if (!i.ExpressionSource.empty()) {
        // The expression replaces the column list and must bring its own parentheses, as none are
        // added.
        r += i.ExpressionSource;
    } else {
        r += "(";
        for (std::size_t n = 0; n < i.Columns.size(); ++n) {
            r += (n ? ", " : "") + i.QuoteName(i.Columns[n]);
            // PrefixLengths runs parallel to Columns but may be shorter, and 0 means no prefix.
            // Columns a and b with the single length 10 give a(10), b, with the names quoted.
            if (k == dbMySQL && n < o.PrefixLengths.size() && o.PrefixLengths[n] > 0)
                r += "(" + std::to_string(o.PrefixLengths[n]) + ")";
            // One flag serves the whole index, so DESC follows each column.
            if (i.Descending) r += " DESC";
        }
        r += ")";
    }
    if (k == dbMSSQL) {
        if (!o.Include.empty()) r += "\n  INCLUDE (" + Columns(i, o.Include) + ")";
        if (!o.OptionText.empty()) r += "\n" + o.OptionText;
        if (!o.FileGroup.empty()) r += "\nON " + i.QuoteName(o.FileGroup);
    }
    if (k == dbOracle) {
        if (!o.OracleIndexType.empty()) r += "\n   INDEXTYPE IS " + o.OracleIndexType;
        if (!o.OracleParameters.empty()) r += "\n   PARAMETERS " + o.OracleParameters;
        if (o.OracleCompress) r += "\nCOMPRESS";
        if (o.OracleNoCompress) r += "\nNOCOMPRESS";
        if (o.OracleNoLogging) r += "\nNOLOGGING";
        if (!o.OracleTablespace.empty()) r += "\nTABLESPACE " + i.QuoteName(o.OracleTablespace);
    }
    if (k == dbDB2 && o.AllowReverseScans) r += "\n  ALLOW REVERSE SCANS";
    return r;
}

// MS SQL and both Sybase kinds reach the index through its table, and MySQL names the table after
// ON. Oracle and PostgreSQL take the index as an object of the schema, without its table.
std::string OtherIndexDropText(const TIdxData& i) {
    switch (i.GetDatabaseType()) {
        case dbMSSQL: return "DROP INDEX " + SchemaQualified(i, i.Schema, i.TableName) + "." + i.GetQuotedName();
        case dbSybaseASA: return "DROP INDEX " + TableRef(i, i.TableName) + "." + i.GetQuotedName();
        case dbPostgreSQL: return "DROP INDEX " + SchemaQualified(i, i.Schema, i.Name);
        case dbMySQL: return "DROP INDEX " + i.GetQuotedName() + " ON " + i.QuoteName(i.TableName);
        case dbSybaseASE: return "DROP INDEX " + i.QuoteName(i.TableName) + "." + i.GetQuotedName();
        case dbOracle: return "DROP INDEX " + SchemaQualified(i, i.Schema, i.Name);
        default: return "DROP INDEX " + i.GetQuotedName();
    }
}

// Gives the constraint alone, without ALTER TABLE, so that OtherConstraintCreateText can put it
// after ADD.
std::string OtherConstraintText(const TCtrData& c, const TOtherConstraintOptions& o) {
    const TDatabaseType k = c.GetDatabaseType();
    std::string r;
    // NOT NULL is left out because its name belongs inside the parentheses, after the column; its
    // branch below assigns r anew.
    if (!c.Name.empty() && c.CtrKind() != TCtrData::NotNull) r = "CONSTRAINT " + c.GetQuotedName() + " ";
    const std::string cols = "(" + Columns(c, c.Columns) + ")";
    // MS SQL names a key's index after the constraint, MySQL takes no USING clause.
    std::string usingText;
    if (!c.IndexName.empty() && k != dbMSSQL && k != dbMySQL)
        usingText = std::string("\nUSING ") + (c.DescIndex ? "DESC " : "") + "INDEX " + c.QuoteName(c.IndexName);
    switch (c.CtrKind()) {
        case TCtrData::PrimaryKey:
            r += "PRIMARY KEY ";
            if (k == dbSybaseASA && o.Clustered) r += "CLUSTERED ";
            // MS SQL clusters a primary key unless told otherwise, so the opposite has to be spelt
            // out. A UNIQUE constraint is nonclustered by default and needs a word only when it is
            // clustered.
            if (k == dbMSSQL && !o.Clustered) r += "NONCLUSTERED ";
            r += cols + usingText;
            break;
        case TCtrData::Unique:
            r += "UNIQUE ";
            if ((k == dbMSSQL || k == dbSybaseASA) && o.Clustered) r += "CLUSTERED ";
            // MySQL takes the index name between UNIQUE and the columns.
            if (k == dbMySQL && !c.IndexName.empty()) r += c.QuoteName(c.IndexName) + " ";
            r += cols + usingText;
            break;
        case TCtrData::ForeignKey: {
            r += "FOREIGN KEY ";
            if (k == dbSybaseASA && !o.RoleName.empty()) r += c.QuoteName(o.RoleName) + " ";
            r += cols + " REFERENCES ";
            // The referenced table is taken to lie in the constraint's own schema. On Sybase ASA
            // its owner comes from the options, and DBA stands in for an empty one.
            if (k == dbSybaseASA) r += OwnerQualified(c, o.RefOwner, c.RefTable);
            else r += SchemaQualified(c, c.Schema, c.RefTable);
            if (!c.RefColumns.empty()) r += " (" + Columns(c, c.RefColumns) + ")";
            // A null word leaves the clause out, and the server's default action then applies.
            if (const char* w = RuleWord(c.UpdateRule)) r += std::string(" ON UPDATE ") + w;
            if (const char* w = RuleWord(c.DeleteRule)) r += std::string(" ON DELETE ") + w;
            if (k == dbMSSQL && o.NotForReplication) r += " NOT FOR REPLICATION";
            if (o.CheckOnCommit) r += " CHECK ON COMMIT";
            r += usingText;
            break;
        }
        case TCtrData::Check:
            r += "CHECK ";
            if (k == dbMSSQL && o.NotForReplication) r += "NOT FOR REPLICATION ";
            // Source is written untouched, and as CHECK demands parentheses, they must already be
            // in it.
            r += c.Source;
            break;
        case TCtrData::Default:
            // FOR names the column because the default stands outside any column definition here.
            r += "DEFAULT " + c.Source + " FOR " + Columns(c, c.Columns);
            break;
        case TCtrData::NotNull:
            // Has the same shape as the parentheses after MODIFY in OtherConstraintCreateText, so
            // the two should change together.
            r = "(" + Columns(c, c.Columns) + (c.Name.empty() ? std::string() : " CONSTRAINT " + c.GetQuotedName()) +
                " NOT NULL)";
            break;
        case TCtrData::References:
            // Spelt as the servers read it: a misspelt keyword would make the statement fail.
            r += "REFERENCES " + c.QuoteName(c.RefTable) + "(" + Columns(c, c.RefColumns) + ")";
            break;
    }
    // The clause has to follow the whole constraint; it puts the check off until commit.
    if (k == dbOracle && o.Deferrable) r += "\nDEFERRABLE INITIALLY DEFERRED";
    return r;
}

std::string OtherConstraintCreateText(const TCtrData& c, const TOtherConstraintOptions& o) {
    const std::string table = "ALTER TABLE " + TableRef(c, c.TableName);
    // NOT NULL is a property of the column and cannot be added like a table constraint, so it goes
    // through MODIFY, as in MODIFY (ID CONSTRAINT NN_ID NOT NULL) with the names quoted.
    if (c.CtrKind() != TCtrData::NotNull) return table + " ADD " + OtherConstraintText(c, o);
    std::string r = table + " MODIFY (" + Columns(c, c.Columns) +
                    (c.Name.empty() ? std::string() : " CONSTRAINT " + c.GetQuotedName()) + " NOT NULL)";
    if (c.GetDatabaseType() == dbOracle && o.Deferrable) r += "\nDEFERRABLE INITIALLY DEFERRED";
    return r;
}

// Tries the forms in a fixed order: MySQL's own clauses by constraint kind, then DROP CONSTRAINT
// by name, then the Sybase ASA clauses that need no constraint name, and last a script comment in
// place of a statement.
std::string OtherConstraintDropText(const TCtrData& c, const TOtherConstraintOptions& o) {
    const TDatabaseType k = c.GetDatabaseType();
    const std::string table = "ALTER TABLE " + TableRef(c, c.TableName);
    const std::string name = !c.Name.empty() ? c.Name : c.AltName;
    if (k == dbMySQL) {
        switch (c.CtrKind()) {
            case TCtrData::PrimaryKey: return table + " DROP PRIMARY KEY";
            // MySQL drops a unique constraint through its index, so the index name goes before the
            // constraint's.
            case TCtrData::Unique: return table + " DROP KEY " + c.QuoteName(!c.IndexName.empty() ? c.IndexName : name);
            case TCtrData::ForeignKey: return table + " DROP FOREIGN KEY " + c.QuoteName(name);
            default: break;
        }
    }
    if (!name.empty()) return table + " DROP CONSTRAINT " + c.QuoteName(name);
    if (k == dbSybaseASA) {
        switch (c.CtrKind()) {
            case TCtrData::PrimaryKey: return table + " DROP PRIMARY KEY";
            case TCtrData::Unique: return table + " DROP UNIQUE(" + Columns(c, c.Columns) + ")";
            case TCtrData::ForeignKey:
                // A Sybase ASA foreign key without a role name goes by the name of the table it
                // refers to.
                return table + " DROP FOREIGN KEY " + c.QuoteName(!o.RoleName.empty() ? o.RoleName : c.RefTable);
            case TCtrData::Check: return table + " DROP CHECK";
            default: break;
        }
    }
    // An unnamed constraint no statement can name.
    return "/* drop constraint: " + OtherConstraintCreateText(c, o) + " */\n";
}

void TOracleSequence::SetMaxValue(const std::string& value) {
    // An empty text and this one value both mean no maximum. MaxValue is then left empty, so that
    // no maxvalue clause is written for it.
    NoMaxValue = value.empty() || value == "999999999999999999999999999";
    MaxValue = NoMaxValue ? std::string() : value;
}

void TOracleSequence::SetCache(const std::string& value) {
    long long n = -1;
    // NoCache is set only when the text is a whole number equal to 0: "0" gives nocache and an
    // empty Cache, while "20" is kept as the cache size.
    NoCache = IsWholeInteger(value, n) && n == 0;
    Cache = NoCache ? std::string() : value;
}

void TOracleSequence::SetNoCache(bool value) {
    NoCache = value;
    // Clearing the size keeps the two settings from contradicting each other; passing false leaves
    // Cache as it is.
    if (value) Cache.clear();
}

// A minimum or increment of 1 is what Oracle assumes for an ascending sequence, so it is not
// written. MinValue 1, Increment 5 and NoCache give "increment by 5" and "nocache" with no
// minvalue line.
std::string OracleSequenceCreateText(const TGnrData& g, const TOracleSequence& s) {
    std::string r = "CREATE SEQUENCE " + SchemaQualified(g, g.Schema, g.Name);
    if (!s.MinValue.empty() && s.MinValue != "1") r += "\nminvalue " + s.MinValue;
    if (!s.MaxValue.empty()) r += "\nmaxvalue " + s.MaxValue;
    if (!s.Increment.empty() && s.Increment != "1") r += "\nincrement by " + s.Increment;
    if (s.NoCache) r += "\nnocache";
    else if (!s.Cache.empty()) r += "\ncache " + s.Cache;
    if (s.Order) r += "\norder";
    if (s.Cycle) r += "\ncycle";
    return r;
}

std::string OracleSequenceDropText(const TGnrData& g) { return "DROP SEQUENCE " + SchemaQualified(g, g.Schema, g.Name); }

// m holds the master's settings and t the target's, while g supplies only the name. Each
// difference becomes an ALTER SEQUENCE of its own.
void AlterSequence(TIBSQLExec& exec, const TGnrData& g, const TOracleSequence& m, const TOracleSequence& t) {
    const std::string head = "ALTER SEQUENCE " + SchemaQualified(g, g.Schema, g.Name);
    auto add = [&](const std::string& tail) { Stmt(exec, head + tail, StmtKind::Statement, act::Alter, ot::Generator, g.Name); };
    if (!m.Increment.empty() && m.Increment != t.Increment) add(" increment by " + m.Increment);
    if (!m.MaxValue.empty() && m.MaxValue != t.MaxValue) add(" maxvalue " + m.MaxValue);
    if (m.Cycle != t.Cycle) add(m.Cycle ? " cycle" : " nocycle");
    if (m.Order != t.Order) add(m.Order ? " order" : " noorder");
    // The branches exclude each other, as a sequence has either a cache or none. A master with 20
    // and a target with nocache give "cache 20".
    if (m.NoCache && !t.NoCache) add(" nocache");
    else if (!m.NoCache && !m.Cache.empty() && (m.Cache != t.Cache || t.NoCache)) add(" cache " + m.Cache);
}

std::string OtherFieldAddText(const TFldData& f) {
    const TDatabaseType k = f.GetDatabaseType();
    // The bare name stays when the field has no Parent, because schema and owner are known only
    // through it.
    std::string table = f.QuoteName(f.ParentName);
    if (f.Parent && k == dbSybaseASA) table = OwnerQualified(f, f.Parent->OwnerName, f.ParentName);
    else if (f.Parent) table = SchemaQualified(f, f.Parent->Schema, f.ParentName);
    return "ALTER TABLE " + table + " ADD " + OtherFieldDDL(f, k) + MSSQLAddedColumnDefaults(f);
}

// The kinds differ in the clause after the table: DROP COLUMN name on MS SQL, DROP (name) on
// Oracle and plain DROP name elsewhere.
std::string OtherFieldDropText(const TFldData& f) {
    switch (f.GetDatabaseType()) {
        case dbMSSQL:
            return "ALTER TABLE " + (f.Parent ? QualifiedQuotedName(*f.Parent) : f.QuoteName(f.ParentName)) +
                   " DROP COLUMN " + f.GetQuotedName();
        case dbSybaseASA:
            return "ALTER TABLE " + OwnerQualified(f, f.Parent ? f.Parent->OwnerName : std::string(), f.ParentName) +
                   " DROP " + f.GetQuotedName();
        case dbOracle: return "ALTER TABLE " + f.QuoteName(f.ParentName) + " DROP (" + f.GetQuotedName() + ")";
        default: return "ALTER TABLE " + f.QuoteName(f.ParentName) + " DROP " + f.GetQuotedName();
    }
}

std::string OtherViewDropText(const TDbObj& v) {
    if (v.GetDatabaseType() == dbSybaseASA) return "DROP VIEW " + OwnerQualified(v, v.OwnerName, v.Name);
    return "DROP VIEW " + SchemaQualified(v, v.Schema, v.Name);
}

// The flag picks the word for both Sybase kinds, MS SQL and Oracle. PostgreSQL writes DROP
// FUNCTION whatever the flag says, and the remaining kinds write DROP PROCEDURE.
std::string OtherProcedureDropText(const TDbObj& p, bool function) {
    const std::string word = function ? "DROP FUNCTION " : "DROP PROCEDURE ";
    switch (p.GetDatabaseType()) {
        case dbSybaseASA: return word + OwnerQualified(p, p.OwnerName, p.Name);
        case dbMSSQL: case dbSybaseASE: case dbOracle: return word + SchemaQualified(p, p.Schema, p.Name);
        case dbPostgreSQL: {
            // PostgreSQL tells overloads apart by their parameter types.
            std::string params;
            // Output parameters are no part of the signature PostgreSQL looks up, so only the
            // inputs are listed, as types without names. An object that is not a TPrcData gets
            // empty parentheses.
            if (const auto* proc = dynamic_cast<const TPrcData*>(&p))
                for (const auto& f : proc->InputParams.Items())
                    params += (params.empty() ? "" : ", ") + OtherTypeText(*f, dbPostgreSQL);
            return "DROP FUNCTION " + SchemaQualified(p, p.Schema, p.Name) + "(" + params + ")";
        }
        default: return "DROP PROCEDURE " + p.GetQuotedName();
    }
}

// A PostgreSQL trigger belongs to its table and cannot be dropped without naming it, hence the
// table's schema as a separate argument. Sybase ASA puts owner and table before the trigger's name
// instead.
std::string OtherTriggerDropText(const TDbObj& t, const std::string& table, const std::string& tableSchema) {
    switch (t.GetDatabaseType()) {
        case dbMSSQL: case dbOracle: return "DROP TRIGGER " + SchemaQualified(t, t.Schema, t.Name);
        case dbSybaseASA: return "DROP TRIGGER " + OwnerQualified(t, t.OwnerName, table) + "." + t.GetQuotedName();
        case dbPostgreSQL: return "DROP TRIGGER " + t.GetQuotedName() + " ON " + SchemaQualified(t, tableSchema, table);
        default: return "DROP TRIGGER " + t.GetQuotedName();
    }
}

std::string TDefData::GetDDL() const {
    const char* word = IsRule() ? "RULE " : "DEFAULT ";
    if (GetDatabaseType() == dbMSSQL) {
        // Without a separate Value the statement is taken whole from FullSource.
        if (Value.empty()) return FullSource;
        std::string bracketed = "[";
        // A closing bracket inside the name is doubled so that it does not end the quoted name:
        // a]b becomes [a]]b].
        for (char ch : Name) bracketed += ch == ']' ? std::string("]]") : std::string(1, ch);
        return std::string("CREATE ") + word + bracketed + "] AS " + Value;
    }
    return std::string("CREATE ") + word + GetQuotedName() + " AS " + Value;
}

std::string TDefData::DropText() const { return std::string(IsRule() ? "DROP RULE " : "DROP DEFAULT ") + GetQuotedName(); }

std::string TPkgData::GetDDL() const {
    std::string r = "CREATE OR REPLACE PACKAGE " + GetQuotedName() + "\n" + Declaration;
    // The slash on its own line ends the first statement in a SQL*Plus script. The specification
    // comes first because the body is compiled against it, and a package without a body stops
    // there.
    if (!Body.empty()) r += "\n/\n\nCREATE OR REPLACE PACKAGE BODY " + GetQuotedName() + "\n" + Body;
    return r;
}

namespace {

template <class T>
const T* ByName(const std::vector<T*>& list, const std::string& name) {
    // Names are compared exactly, case included, and the first match wins. The list must hold no
    // null pointers, as each entry is dereferenced.
    for (const T* o : list)
        if (o->Name == name) return o;
    return nullptr;
}

void CreateDef(TIBSQLExec& exec, const TDefData& d) {
    Stmt(exec, d.GetDDL(), StmtKind::Statement, act::Create, ot::None, d.Name);
}
void DropDef(TIBSQLExec& exec, const TDefData& d) {
    Stmt(exec, d.DropText(), StmtKind::Statement, act::Drop, ot::None, d.Name);
}

}  // namespace

// An entry whose name the target already has is left to AlterDefaults, even when the definitions
// differ. The heading waits for the first missing entry and takes its wording from it, so nothing
// at all is written when none is missing.
void CreateDefaults(TIBSQLExec& exec, const TDefList& master, const TDefList& target) {
    bool any = false;
    for (const TDefData* d : master) {
        if (ByName(target, d->Name)) continue;
        if (!any) exec.AddComment(MakeComment(*d, d->IsRule() ? "Create Rule..." : "Create Default..."));
        any = true;
        CreateDef(exec, *d);
    }
    if (any) exec.AddComment("\n");
}

void AlterDefaults(TIBSQLExec& exec, const TDefList& master, const TDefList& target) {
    bool any = false;
    for (const TDefData* d : master) {
        const TDefData* t = ByName(target, d->Name);
        // Whole creation texts are compared, so a rule and a default of the same name count as
        // different too.
        if (!t || t->GetDDL() == d->GetDDL()) continue;
        if (!any) exec.AddComment(MakeComment(*d, d->IsRule() ? "Alter Rule..." : "Alter Default..."));
        any = true;
        // These objects have no ALTER statement, and the name must be free before it is created
        // again. The drop uses the target's entry, as its word must fit what is really there.
        DropDef(exec, *t);
        CreateDef(exec, *d);
    }
    if (any) exec.AddComment("\n");
}

void DropDefaults(TIBSQLExec& exec, const TDefList& master, const TDefList& target) {
    bool any = false;
    for (const TDefData* t : target) {
        // The lookup runs the other way round from CreateDefaults: what counts is a target name
        // the master lacks.
        if (ByName(master, t->Name)) continue;
        if (!any) exec.AddComment(MakeComment(*t, t->IsRule() ? "Drop Rule..." : "Drop Default..."));
        any = true;
        DropDef(exec, *t);
    }
    if (any) exec.AddComment("\n");
}

void CreatePackages(TIBSQLExec& exec, const std::vector<TPkgData*>& master, const std::vector<TPkgData*>& target) {
    bool any = false;
    for (const TPkgData* p : master) {
        // Packages are matched by name alone, so one present on both sides is passed over here.
        if (ByName(target, p->Name)) continue;
        if (!any) exec.AddComment("/* Create package... */");
        any = true;
        Stmt(exec, p->GetDDL(), StmtKind::Statement, act::Create, 25, p->Name);
    }
    if (any) exec.AddComment("\n");
}

void DropPackages(TIBSQLExec& exec, const std::vector<TPkgData*>& master, const std::vector<TPkgData*>& target) {
    bool any = false;
    for (const TPkgData* p : target) {
        // A package no longer marked as existing is skipped, since dropping it again would fail.
        if (ByName(master, p->Name) || !p->Exists) continue;
        if (!any) exec.AddComment("/* Drop package... */");
        any = true;
        Stmt(exec, p->DropText(), StmtKind::Statement, act::Drop, 25, p->Name);
    }
    if (any) exec.AddComment("\n");
}

}  // namespace tarnwick::dbc

/*
 * Writes the CREATE, ALTER and DROP texts of views, triggers, procedures, functions and domains
 * for servers other than Firebird, choosing the syntax by the object's database type. Each create
 * function assembles a header from the object and its option struct and then appends the stored
 * Source, so what the header leaves out Source has to bring. ALTER texts are mostly the CREATE
 * text with its first word exchanged, which is why those texts must begin with CREATE. The no-op
 * bodies stand in for real ones under the same header. The functions return text and execute
 * nothing.
 */
#include "tarnwick/DBComparer/other_modules.h"

#include "tarnwick/DBComparer/column_alter_other.h"
#include "tarnwick/DBComparer/objs.h"
#include "tarnwick/DBComparer/other_servers.h"
#include "tarnwick/DBComparer/other_types.h"
#include "tarnwick/DBComparer/pg_oracle_objects.h"
#include "tarnwick/DBComparer/reserved_words.h"

namespace tarnwick::dbc {

using enum TDatabaseType;

namespace {

std::string Join(const std::vector<std::string>& parts, const std::string& sep) {
    std::string r;
    for (std::size_t i = 0; i < parts.size(); ++i) r += (i ? sep : "") + parts[i];
    return r;
}

std::string QuotedList(const TDbObj& q, const std::vector<std::string>& names) {
    std::vector<std::string> parts;
    for (const auto& n : names) parts.push_back(q.QuoteName(n));
    return Join(parts, ", ");
}

// An empty prefix drops the dot as well, leaving the plain quoted name.
std::string Prefixed(const TDbObj& q, const std::string& prefix, const std::string& name) {
    return (prefix.empty() ? std::string() : q.QuoteName(prefix) + ".") + q.QuoteName(name);
}

// Without fields the parentheses are left out too, and the view takes its column names from its
// query.
std::string ColumnList(const TViwData& v) {
    std::vector<std::string> names;
    for (const auto& f : v.Fields.Items()) names.push_back(f->Name);
    return names.empty() ? std::string() : " (" + QuotedList(v, names) + ")";
}

// An unset or unknown mode gives empty text, so callers can append the result without testing it.
std::string ParamModeWord(int mode, const char* in, const char* out, const char* inout) {
    switch (mode) {
        case 1: return in;
        case 2: return out;
        case 3: return inout;
        default: return {};
    }
}

// The clauses of a routine the server runs outside SQL, one a line, in place of a body.
std::string ExternalClauses(const TOtherExternalRoutine& e, TDatabaseType kind) {
    std::string r;
    if (e.ModifiesSqlData) r += "  modifies sql data\n";
    if (e.ReturnsNullOnNullInput) r += "  returns null on null input\n";
    if (e.DynamicResultSets) r += "  dynamic result sets " + std::to_string(e.DynamicResultSets) + "\n";
    if (e.Deterministic) r += "  deterministic\n";
    if (e.Exportable) r += "  exportable\n";
    // The language is written unconditionally: callers come here only when it is set.
    r += "  language " + e.Language + "\n";
    if (!e.ParameterStyle.empty()) r += "  parameter style " + e.ParameterStyle + "\n";
    if (!e.ExternalName.empty()) r += "  external name " + QuoteLiteral(e.ExternalName, kind) + "\n";
    return r;
}

// The order is fixed, so two triggers with the same events get the same text.
std::vector<std::string> Events(const TOtherTriggerOptions& o) {
    std::vector<std::string> e;
    if (o.Insert) e.emplace_back("INSERT");
    if (o.Update) e.emplace_back("UPDATE");
    if (o.Delete) e.emplace_back("DELETE");
    return e;
}

}  // namespace

std::string OtherViewCreateText(const TViwData& v, const TOtherViewOptions& o) {
    const TDatabaseType k = v.GetDatabaseType();
    switch (k) {
        case dbOracle: {
            std::string r = "CREATE OR REPLACE VIEW " + QualifiedQuotedName(v);
            if (!o.OfType.empty()) r += " OF " + v.QuoteName(o.OfType);
            // The attributes identify the rows of an object view. The keyword after OBJECT
            // defaults to IDENTIFIER when the options carry none.
            if (!o.IdentifierAttributes.empty())
                r += "\n   WITH OBJECT " + (o.ObjectIdText.empty() ? std::string("IDENTIFIER") : o.ObjectIdText) + "(" +
                     QuotedList(v, o.IdentifierAttributes) + ")";
            return r + ColumnList(v) + "\n   AS \n" + v.Source;
        }
        case dbMSSQL: {
            // With no separate body to build from, the stored full statement is returned as it
            // stands.
            if (v.Source.empty()) return o.FullText;
            std::string r = "CREATE VIEW " + QualifiedQuotedName(v) + ColumnList(v) + "\n";
            // The first option set opens the WITH clause, the others follow it.
            std::string with;
            // Encryption can only be first, so it opens the clause itself. With it off and the
            // other two set, the loop gives WITH SCHEMABINDING, VIEW_METADATA.
            if (o.Encryption) with = "  WITH ENCRYPTION";
            for (const auto& [set, word] : {std::pair{o.SchemaBinding, "SCHEMABINDING"}, {o.ViewMetadata, "VIEW_METADATA"}})
                if (set) with += (with.empty() ? "  WITH " : ", ") + std::string(word);
            if (!with.empty()) r += with + "\n";
            return r + " AS \n" + v.Source;
        }
        case dbMySQL: {
            std::string r = "CREATE";
            if (!o.Algorithm.empty()) r += " ALGORITHM=" + o.Algorithm;
            if (!o.Security.empty()) r += " SQL SECURITY " + o.Security;
            return r + " VIEW " + v.GetQuotedName() + ColumnList(v) + "\n AS \n" + v.Source;
        }
        case dbDB2: return "CREATE VIEW " + QualifiedQuotedName(v) + ColumnList(v) + "\n AS \n" + v.Source;
        default: return "CREATE VIEW " + v.GetQuotedName() + ColumnList(v) + " AS\n" + v.Source;
    }
}

std::string OtherTriggerCreateText(const TTrgData& t, const TOtherTriggerOptions& o) {
    const TDatabaseType k = t.GetDatabaseType();
    const std::vector<std::string> events = Events(o);
    const std::string table = Prefixed(t, o.TableSchema, t.TableName);
    // Codes 1, 2 and 5 have words of their own, all others fall to FOR. Several branches below
    // test the code again because their server knows fewer timings.
    const char* timing = o.Timing == 1 ? "BEFORE" : o.Timing == 2 ? "AFTER" : o.Timing == 5 ? "INSTEAD OF" : "FOR";
    std::string r;
    switch (k) {
        case dbMSSQL:
        case dbSybaseASE: {
            r = "CREATE TRIGGER " + (k == dbMSSQL ? QualifiedQuotedName(t) : t.GetQuotedName());
            // A trigger on DDL events has a scope instead of a table, so it returns before the
            // table, timing and replication clauses.
            if (!o.DdlScope.empty()) return r + " ON " + o.DdlScope + "\n FOR " + Join(o.DdlEvents, ", ") + "\n AS\n" + t.Source;
            // These servers have no BEFORE triggers, so code 1 is written as FOR.
            r += " ON " + table + "\n " + (o.Timing == 1 ? "FOR" : timing) + " " + Join(events, ", ") + "\n";
            if (o.WithAppend) r += " WITH APPEND\n";
            if (o.NotForReplication) r += " NOT FOR REPLICATION\n";
            return r + " AS\n" + t.Source;
        }
        case dbOracle: {
            r = "CREATE OR REPLACE TRIGGER " + QualifiedQuotedName(t) + "\n  " + timing + " ";
            // The shared event list can't be used because Oracle puts the columns inside it, as in
            // INSERT OR UPDATE OF A, B OR DELETE.
            std::vector<std::string> ev;
            if (o.Insert) ev.emplace_back("INSERT");
            if (o.Update) ev.push_back(o.UpdateColumns.empty() ? "UPDATE" : "UPDATE OF " + QuotedList(t, o.UpdateColumns));
            if (o.Delete) ev.emplace_back("DELETE");
            r += Join(ev, " OR ") + " ON " + table + "\n";
            // The keyword may not stand alone, so it is written only when at least one alias
            // follows.
            if (!o.NewAs.empty() || !o.OldAs.empty() || !o.ParentAs.empty()) {
                r += "  REFERENCING";
                if (!o.NewAs.empty()) r += " NEW AS " + o.NewAs;
                if (!o.OldAs.empty()) r += " OLD AS " + o.OldAs;
                if (!o.ParentAs.empty()) r += " PARENT AS " + o.ParentAs;
                r += "\n";
            }
            r += o.ForEachRow ? "  FOR EACH ROW\n" : "  FOR EACH STATEMENT\n";
            if (!o.When.empty()) r += "  WHEN " + o.When + "\n";
            return r + t.Source;
        }
        case dbSybaseASA: {
            // Here the table is qualified by its owner, not by the schema used for the other
            // kinds.
            const std::string owned = Prefixed(t, o.TableOwner, t.TableName);
            r = "CREATE TRIGGER \n" + t.GetQuotedName() + " ";
            // This short form has no place for timing, update columns, order, aliases or row
            // level, so it returns before they are added.
            if (o.AsaSyntax) return r + "ON " + owned + "\n  FOR " + Join(events, ", ") + "\n  AS\n" + t.Source;
            std::vector<std::string> ev;
            if (o.Insert) ev.emplace_back("INSERT");
            if (o.Update) ev.push_back(o.UpdateColumns.empty() ? "UPDATE" : "UPDATE OF " + QuotedList(t, o.UpdateColumns));
            if (o.Delete) ev.emplace_back("DELETE");
            r += std::string(o.Timing == 1 ? "BEFORE " : "AFTER ") + Join(ev, ", ");
            // Position 0 means no stated order, and the clause is left out.
            if (t.Position != 0) r += " ORDER " + std::to_string(t.Position);
            r += " ON\n" + owned + "\n";
            if (!o.OldAs.empty() || !o.NewAs.empty() || !o.RemoteAs.empty()) {
                r += "REFERENCING";
                if (!o.OldAs.empty()) r += " OLD AS " + o.OldAs;
                if (!o.NewAs.empty()) r += " NEW AS " + o.NewAs;
                if (!o.RemoteAs.empty()) r += " REMOTE AS " + o.RemoteAs;
                r += "\n";
            }
            return r + (o.ForEachRow ? "FOR EACH ROW\n" : "FOR EACH STATEMENT\n") + t.Source;
        }
        case dbPostgreSQL:
            // Source follows the header directly, so it has to bring the EXECUTE part that calls
            // the trigger function.
            return "CREATE TRIGGER " + t.GetQuotedName() + "\n  " + (o.Timing == 1 ? "BEFORE" : "AFTER") + " " +
                   Join(events, " OR ") + "\n  ON " + table + "\n" +
                   (o.ForEachRow ? "  FOR EACH ROW\n" : "  FOR EACH STATEMENT\n") + t.Source;
        case dbDB2: {
            r = "CREATE TRIGGER " + t.GetQuotedName() + "\n" + (o.Timing == 1 ? "  NO CASCADE BEFORE" : "  AFTER") + " " +
                Join(events, " OR ");
            if (!o.UpdateColumns.empty()) r += " OF " + QuotedList(t, o.UpdateColumns);
            r += " ON " + table + "\n";
            const std::pair<const char*, const std::string*> refs[] = {
                {"  NEW AS ", &o.NewAs}, {"  OLD AS ", &o.OldAs}, {"  NEW_TABLE AS ", &o.NewTableAs},
                {"  OLD_TABLE AS ", &o.OldTableAs}};
            // Set once the first alias has been written, so REFERENCING appears once, before it.
            // With only OldAs filled, the loop skips NewAs, writes REFERENCING and then the OLD AS
            // line.
            bool any = false;
            for (const auto& [word, value] : refs)
                if (!value->empty()) {
                    if (!any) r += "  REFERENCING\n";
                    any = true;
                    r += word + *value + "\n";
                }
            r += std::string(o.ForEachRow ? "  FOR EACH ROW" : "  FOR EACH STATEMENT") + " MODE " + o.Db2Mode + "\n";
            if (!o.When.empty()) r += "  WHEN " + o.When + "\n";
            return r + t.Source;
        }
        // The remaining kinds, Firebird among them, use the object's own DDL.
        default: return t.GetDDL();
    }
}

// The MS SQL text has no AS because the header from OtherTriggerCreateText already ends in one.
// The other text starts with its own AS, which WithEmptyBody allows for.
std::string TriggerEmptyBody(TDatabaseType kind) {
    if (kind == dbMSSQL) return " declare @i integer;\nbegin set @i = 0; end";
    return " AS Declare variable I integer;\nBEGIN I = 0; END";
}

namespace {
// text ends in the trigger's body: that body replaced by the no-op one.
std::string WithEmptyBody(std::string text, const TTrgData& t) {
    // The size test comes first because the subtraction is unsigned and would wrap on a text
    // shorter than the body. An empty Source matches trivially and cuts nothing.
    if (text.size() >= t.Source.size() && text.compare(text.size() - t.Source.size(), t.Source.size(), t.Source) == 0)
        text.resize(text.size() - t.Source.size());
    // Firebird's text adds the AS a body without one lacks: the no-op body brings its own.
    if (text.ends_with("\nAS\n") && !StartsWithAs(t.Source)) text.resize(text.size() - 3);
    // The cut above removes three characters, the A, the S and the last newline, so the newline
    // before them still separates the header from the body's own AS.
    return text + TriggerEmptyBody(t.GetDatabaseType());
}
}  // namespace

std::string TriggerCreateTextWithEmptyBody(const TTrgData& t, const TOtherTriggerOptions& o) {
    return WithEmptyBody(OtherTriggerCreateText(t, o), t);
}

std::string TriggerAlterTextWithEmptyBody(const TTrgData& t, const TOtherTriggerOptions& o) {
    // MS SQL repeats the whole header in ALTER, so the six letters of CREATE at position 0 are
    // exchanged.
    if (t.GetDatabaseType() == dbMSSQL) return WithEmptyBody(OtherTriggerCreateText(t, o), t).replace(0, 6, "ALTER");
    // Elsewhere the name and the new body are enough; the header clauses stay as they are on the
    // server.
    return "ALTER TRIGGER " + t.GetQuotedName() + "\n" + TriggerEmptyBody(t.GetDatabaseType());
}

// The caller keeps one string for the whole run and passes it for each view. Starting from an
// empty string, DB2 views in schemas A, A, B give a statement, nothing, and a statement.
std::string ViewSchemaSwitchText(const TViwData& v, std::string& current) {
    if (v.GetDatabaseType() != dbDB2 || v.Schema.empty() || v.Schema == current) return {};
    // The string is updated before the statement has run, so a caller that gets text back has to
    // execute it, or later views of this schema would land in the wrong one.
    current = v.Schema;
    return "SET CURRENT SCHEMA = " + v.QuoteName(v.Schema);
}

const TOtherProcedureOptions& ProcedureOptions(const TPrcData& p) {
    // One shared default object stands in for missing options, so the reference returned stays
    // valid and callers need no null test.
    static const TOtherProcedureOptions none;
    return p.OtherOptions ? *p.OtherOptions : none;
}

bool IsTableFunction(const TPrcData& p) {
    const TDatabaseType k = p.GetDatabaseType();
    if (k != dbMSSQL && k != dbSybaseASE) return false;
    // Two forms count: the option flag, or a first output of the table type. The count is tested
    // first because front() on an empty list is undefined.
    return ProcedureOptions(p).TableResult ||
           (p.OutputParams.Count() > 0 && p.OutputParams.Items().front()->DataType == dt::Table);
}

// The body has to suit the declared result, or the server refuses the routine; hence the cases by
// output type.
std::string OtherEmptyBody(const TPrcData& p, const TOtherProcedureOptions& o) {
    const bool outputs = p.OutputParams.Count() > 0;
    switch (p.GetDatabaseType()) {
        case dbSybaseASA: return " begin Return end";
        case dbMSSQL:
        case dbSybaseASE: {
            // An inline table function consists of a single RETURN with a query, so no BEGIN block
            // is possible.
            if (o.TableResult) return "Return (select 0 as Result)";
            if (p.OutputParams.Count() == 1) {
                const int type = p.OutputParams.Items().front()->DataType;
                // Here the result is a declared table variable, and RETURN takes no value.
                if (type == dt::Table) return "begin Return end";
                // The integer 0 does not convert to this type, while NULL fits it.
                if (type == dt::UniqueIdentifier) return "begin Return Null end";
            }
            return "begin Return 0 end";
        }
        // Oracle's block needs the semicolon after END; the default texts below do without it.
        case dbOracle: return outputs ? " BEGIN SUSPEND; END;" : " BEGIN EXIT; END;";
        default: return outputs ? " BEGIN SUSPEND; END" : " BEGIN EXIT; END";
    }
}

std::string OtherProcedureCreateText(const TPrcData& p, const TOtherProcedureOptions& o) {
    const TDatabaseType k = p.GetDatabaseType();
    const char* word = p.IsFunction ? "FUNCTION " : "PROCEDURE ";
    // External clauses are written for these two servers alone; elsewhere a set language has no
    // effect.
    const bool external = !o.External.Language.empty() && (k == dbMSSQL || k == dbSybaseASE);
    // Each parameter with its mode where the kind writes one; an unset mode is that of its list.
    auto defs = [&](const TFieldList& l, bool outputs) {
        std::vector<std::string> parts;
        for (const auto& f : l.Items()) {
            // Example: an output field with no mode gets 2 and is written "Out " on Sybase ASA,
            // while a field whose own mode is 3 becomes "InOut " in either list.
            const int mode = f->GetParamMode() ? f->GetParamMode() : outputs ? 2 : 1;
            const std::string ddl = OtherFieldDDL(*f, k);
            switch (k) {
                case dbSybaseASA: parts.push_back(ParamModeWord(mode, "In ", "Out ", "InOut ") + ddl); break;
                case dbPostgreSQL: parts.push_back(ParamModeWord(mode, "in ", "out ", "inout ") + ddl); break;
                case dbMSSQL:
                case dbSybaseASE:
                    if (external) parts.push_back(ParamModeWord(mode, "in ", "out ", "inout ") + ddl);
                    // ASE marks a set mode after the type; an unset one stays unwritten.
                    else if (k == dbSybaseASE) parts.push_back(ddl + ParamModeWord(f->GetParamMode(), " in", " out", " inout"));
                    else parts.push_back(ddl);
                    break;
                default: parts.push_back(ddl);
            }
        }
        return parts;
    };
    // A function's result: the type given, else that of its single output.
    const std::string returns = !o.ReturnType.empty() || p.OutputParams.Count() != 1
                                    ? o.ReturnType
                                    : OtherTypeDef(*p.OutputParams.Items().front(), k);
    switch (k) {
        case dbSybaseASA: {
            // Outputs join the parameter list for procedures only; a function's output appears
            // after RETURNS.
            std::vector<std::string> params = defs(p.InputParams, false);
            if (!p.IsFunction)
                for (const auto& s : defs(p.OutputParams, true)) params.push_back(s);
            std::string r = std::string("CREATE ") + word + QualifiedQuotedName(p) + "(" + Join(params, ",\n") + ")";
            if (p.IsFunction) r += " RETURNS " + returns;
            return r + "\n" + p.Source;
        }
        case dbMSSQL:
        case dbSybaseASE: {
            std::string r = std::string("CREATE ") + word + QualifiedQuotedName(p) + " ";
            std::vector<std::string> params = defs(p.InputParams, false);
            // A function's output is its result, not a parameter.
            if (!p.IsFunction)
                for (const auto& s : defs(p.OutputParams, true)) params.push_back(s);
            // A function keeps its parentheses even with no parameters, since the syntax demands
            // them; a procedure is written without.
            if (p.IsFunction) r += "(" + Join(params, ", ") + ")";
            else r += Join(params, ", ");
            r += "\n";
            // An inline table function names no columns or type here, because its query defines
            // them.
            if (p.IsFunction) r += o.TableResult ? " RETURNS TABLE\n" : " RETURNS " + returns + "\n";
            // The clauses take the place of AS and the body, so Source is not used for an external
            // routine.
            if (external) return r + ExternalClauses(o.External, k);
            return r + " AS \n" + p.Source;
        }
        // Neither parameters nor a return type are written, so Source has to carry everything that
        // follows the name.
        case dbOracle: return std::string("CREATE OR REPLACE ") + word + p.GetQuotedName() + "\n" + p.Source;
        case dbPostgreSQL: {
            std::vector<std::string> params = defs(p.InputParams, false);
            // Outputs are listed even for a function, because PostgreSQL declares them as out
            // parameters.
            for (const auto& s : defs(p.OutputParams, true)) params.push_back(s);
            // Procedures are written as functions too. The result comes from ReturnType alone,
            // with void when it is empty, and the dollar quotes let the body keep its apostrophes
            // undoubled.
            std::string r = "CREATE FUNCTION " + QualifiedQuotedName(p) + "(" + Join(params, ", ") + ")\nRETURNS " +
                            (o.ReturnsSet ? "SETOF " : "") + (o.ReturnType.empty() ? "void" : o.ReturnType) +
                            "\nAS $$" + p.Source + "$$\nLANGUAGE " + QuoteLiteral(o.Language, dbPostgreSQL);
            if (!o.Volatility.empty()) r += " " + o.Volatility;
            if (o.Strict) r += " STRICT";
            return r;
        }
        case dbMySQL:
        // Empty text means there is no statement for these servers, and the ALTER text made from
        // it stays empty as well.
        case dbDB2: return {};
        default: return p.GetDDL();
    }
}

// Starts from the CREATE text, so a change to a header above reaches both statements.
std::string OtherProcedureAlterText(const TPrcData& p, const TOtherProcedureOptions& o) {
    std::string r = OtherProcedureCreateText(p, o);
    switch (p.GetDatabaseType()) {
        case dbOracle: return r;  // CREATE OR REPLACE serves both
        // PostgreSQL alters no body: the function is replaced under the same signature.
        case dbPostgreSQL: return r.empty() ? r : r.replace(0, 6, "CREATE OR REPLACE");
        // The prefix test protects texts that are empty or begin otherwise: they come back
        // unchanged.
        default: return r.size() >= 6 && r.compare(0, 6, "CREATE") == 0 ? r.replace(0, 6, "ALTER") : r;
    }
}

std::string OtherProcedureDropText(const TPrcData& p) { return OtherProcedureDropText(p, p.IsFunction); }

// ALTER names the kind of routine and can't change it, so a true result means the old one has to
// be dropped and created again. The target's server decides whether the question arises.
bool OtherProcedureKindChanged(const TPrcData& m, const TPrcData& t) {
    const TDatabaseType k = t.GetDatabaseType();
    // MS SQL alters no scalar function into one returning a table, nor back.
    return k != dbInterBase && k != dbAbstract &&
           (m.IsFunction != t.IsFunction || IsTableFunction(m) != IsTableFunction(t));
}

bool OtherProcedureOptionsChanged(const TPrcData& m, const TPrcData& t) {
    // Missing options compare as defaults, so a routine without any equals one whose options were
    // never changed.
    return !(ProcedureOptions(m) == ProcedureOptions(t));
}

bool OtherViewOptionsChanged(const TViwData& m, const TViwData& t) {
    // Defaults stand in for a missing struct on either side, as with procedures, so null against
    // untouched options is no change.
    const TOtherViewOptions none;
    return !((m.OtherOptions ? *m.OtherOptions : none) == (t.OtherOptions ? *t.OtherOptions : none));
}

// A domain becomes whatever user type the server offers, so the statement may be CREATE TYPE, a
// procedure call or an XML schema collection. OtherDomainDropText has to follow the same choices.
std::string OtherDomainCreateText(const TDmnData& d, const TOtherDomainOptions& o) {
    const TDatabaseType k = d.GetDatabaseType();
    const TFldData& f = *d.Field;
    switch (k) {
        case dbMSSQL:
        case dbSybaseASE: {
            if (k == dbMSSQL && d.IsXmlSchemaCollection())
                return "CREATE XML SCHEMA COLLECTION " + QualifiedQuotedName(d) + " AS N" +
                       QuoteLiteral(d.XmlSchemaText, dbMSSQL);
            // Either flag, in the options or on the domain itself, selects the CREATE TYPE form.
            if (o.DerivedType || d.DerivedType) return "CREATE TYPE " + QualifiedQuotedName(d) + " FROM " + OtherTypeDef(f, k);
            // Only type, length, precision and scale are copied, so that nothing else of the field
            // gets into the type text. Nullability travels as the third argument of the call
            // instead.
            TFldData base(d.Objs);
            base.DataType = f.DataType;
            base.CharLength = f.CharLength;
            base.Precision = f.Precision;
            base.Scale = f.Scale;
            // A base type text already stored wins over the one composed from the field.
            const std::string baseText = d.BaseTypeText.empty() ? OtherTypeText(base, k) : d.BaseTypeText;
            // The procedure takes its arguments as strings, so the type is quoted like the name,
            // as in N'Phone', N'varchar(20)', N'NOT NULL'.
            return "EXEC sp_addtype N" + QuoteLiteral(d.Name) + ", N" + QuoteLiteral(baseText) + ", N" +
                   QuoteLiteral(f.Nullable ? "NULL" : "NOT NULL");
        }
        case dbOracle:
            // Oracle has no domains: its user types are object types.
            if (d.OracleType) return OracleTypeCreateText(d, *d.OracleType);
            // The check is appended as stored, so CheckSource has to include its own parentheses;
            // the same holds for the branches below.
            return "CREATE DOMAIN " + d.GetQuotedName() + " " + OtherTypeDef(f, k) +
                   (d.CheckSource.empty() ? std::string() : " CHECK " + d.CheckSource);
        case dbPostgreSQL:
            // Types that are not domains have a description of their own, which takes precedence
            // over the field.
            if (d.PGType) return PGTypeCreateText(d, *d.PGType);
            return "CREATE DOMAIN " + QualifiedQuotedName(d) + " " + OtherTypeDef(f, k) +
                   (d.CheckSource.empty() ? std::string() : " CHECK " + d.CheckSource);
        default:
            return "CREATE DOMAIN " + d.GetQuotedName() + " " + OtherTypeDef(f, k) +
                   (d.CheckSource.empty() ? std::string() : " CHECK " + d.CheckSource);
    }
}

std::string OtherDomainDropText(const TDmnData& d, const TOtherDomainOptions& o) {
    switch (d.GetDatabaseType()) {
        case dbSybaseASE: return "exec sp_droptype " + QuoteLiteral(d.Name);
        case dbMSSQL:
            if (d.IsXmlSchemaCollection()) return "DROP XML SCHEMA COLLECTION " + QualifiedQuotedName(d);
            // DROP TYPE is used when the options carry a server version; otherwise the older
            // procedure is called, which gets the bare name as a string.
            return o.HasServerVersion ? "DROP TYPE " + QualifiedQuotedName(d) : "exec sp_droptype " + QuoteLiteral(d.Name);
        case dbOracle: return "DROP TYPE " + d.GetQuotedName();
        case dbPostgreSQL:
            // DROP DOMAIN accepts nothing but domains, so base types and types with a PostgreSQL
            // description need the other word.
            return std::string(o.BaseType || d.PGType ? "DROP TYPE " : "DROP DOMAIN ") + QualifiedQuotedName(d);
        default: return "DROP DOMAIN " + d.GetQuotedName();
    }
}

}  // namespace tarnwick::dbc

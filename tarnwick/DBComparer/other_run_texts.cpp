/*
 * Chooses the SQL text for dropping, creating, altering and emptying an object from the object's
 * server kind. The usual first step is to split off Firebird, whose text is built here or taken
 * from the object's own DDL; the rest goes to the builders for modules, domains, constraints and
 * sequences. Alter and empty-body texts start from the creation text and replace its first word or
 * its body, so a change in how creation texts begin or hold the body reaches them too. No state is
 * kept and no script is written; the caller gets a string to place.
 */
#include "tarnwick/DBComparer/other_run_texts.h"

#include "tarnwick/DBComparer/column_alter_other.h"
#include "tarnwick/DBComparer/domain.h"
#include "tarnwick/DBComparer/exception.h"
#include "tarnwick/DBComparer/generator.h"
#include "tarnwick/DBComparer/index.h"
#include "tarnwick/DBComparer/objs.h"
#include "tarnwick/DBComparer/other_modules.h"
#include "tarnwick/DBComparer/other_servers.h"
#include "tarnwick/DBComparer/other_types.h"
#include "tarnwick/DBComparer/udf.h"
#include "tarnwick/DBComparer/view.h"

namespace tarnwick::dbc {

using enum TDatabaseType;

namespace {

// dbAbstract is treated like dbInterBase, so such objects take the Firebird texts and do not reach
// the switches for the other kinds.
bool Firebird(const TDbObj& o) {
    const TDatabaseType k = o.GetDatabaseType();
    return k == dbInterBase || k == dbAbstract;
}

// The trigger's events and timing from Firebird's type code (the model keeps no other).
TOtherTriggerOptions TriggerOptions(const TTrgData& t) {
    TOtherTriggerOptions o;
    // Adding one turns the code into a timing bit followed by three event slots of two bits. Code
    // 17 becomes 18, binary 10010: the low bit 0 gives BEFORE, the first slot 1 gives INSERT and
    // the second slot 2 gives UPDATE. Code 2 becomes 3, which gives AFTER INSERT.
    const int type = t.TriggerType + 1;
    o.Timing = (type & 1) ? 2 : 1;
    for (int slot = 0; slot < 3; ++slot) switch ((type >> (1 + 2 * slot)) & 3) {
            case 1: o.Insert = true; break;
            case 2: o.Update = true; break;
            case 3: o.Delete = true; break;
            default: break;
        }
    // Without a linked table both names stay empty.
    if (const TDbObj* table = t.Table) {
        o.TableSchema = table->Schema;
        o.TableOwner = table->OwnerName;
    }
    return o;
}

// MySQL has no domains, DB2 only distinct types.
bool NoDomains(const TDbObj& o) { return o.GetDatabaseType() == dbMySQL || o.GetDatabaseType() == dbDB2; }

// An empty result leaves the table name unqualified in the drop text.
std::string TableSchema(const TTrgData& t) { return t.Table ? t.Table->Schema : std::string(); }

// Sequences: Oracle's own text; PostgreSQL and DB2 take the plain statement.
std::string SequenceCreateText(const TGnrData& g) {
    switch (g.GetDatabaseType()) {
        // Default sequence options are passed, as they are a separate argument and the generator
        // is not asked for any here.
        case dbOracle: return OracleSequenceCreateText(g, {});
        case dbPostgreSQL: case dbDB2: return "CREATE SEQUENCE " + QualifiedQuotedName(g);
        default: return {};
    }
}

std::string SequenceDropText(const TGnrData& g) {
    switch (g.GetDatabaseType()) {
        case dbOracle: return OracleSequenceDropText(g);
        case dbPostgreSQL: case dbDB2: return "DROP SEQUENCE " + QualifiedQuotedName(g);
        default: return {};
    }
}

}  // namespace

// Firebird drops a constraint by name only, so AltName stands in for a missing Name.
std::string RunDropConstraintText(const TCtrData& c) {
    if (!Firebird(c)) return OtherConstraintDropText(c);
    const std::string name = !c.Name.empty() ? c.Name : c.AltName;
    if (name.empty()) return {};
    return "ALTER TABLE " + c.QuoteName(c.TableName) + " DROP CONSTRAINT " + c.QuoteName(name);
}

// Kinds not listed, dbInterBase and dbAbstract among them, read as Firebird.
std::string KindName(TDatabaseType kind) {
    switch (kind) {
        case dbMSSQL: return "MS SQL";
        case dbMySQL: return "MySQL";
        case dbSybaseASA: return "Sybase ASA";
        case dbSybaseASE: return "Sybase ASE";
        case dbOracle: return "Oracle";
        case dbPostgreSQL: return "PostgreSQL";
        case dbDB2: return "DB2";
        case dbPervasiveSQL: return "Pervasive SQL";
        case dbMSAccess: return "MS Access";
        case dbParadox: return "Paradox";
        case dbDBASE: return "dBASE";
        default: return "Firebird";
    }
}

// The casts rest on ObjectKind, which must match the object's real class because static_cast
// checks nothing at run time.
std::string RunDropText(const TDbObj& o) {
    const bool fb = Firebird(o);
    switch (o.ObjectKind) {
        case ok::Generator:
            return fb ? "DROP GENERATOR " + o.GetQuotedName() : SequenceDropText(static_cast<const TGnrData&>(o));
        case ok::Trigger: {
            if (fb) return "DROP TRIGGER " + o.GetQuotedName();
            const auto& t = static_cast<const TTrgData&>(o);
            // The table's name and schema go along because some kinds name the table in DROP
            // TRIGGER.
            return o.GetDatabaseType() == dbMySQL ? std::string() : OtherTriggerDropText(t, t.TableName, TableSchema(t));
        }
        case ok::Index:
            return fb ? "DROP INDEX " + o.GetQuotedName() : OtherIndexDropText(static_cast<const TIdxData&>(o));
        case ok::View: return fb ? "DROP VIEW " + o.GetQuotedName() : OtherViewDropText(o);
        case ok::Procedure: {
            if (fb) return "DROP PROCEDURE " + o.GetQuotedName();
            const TDatabaseType k = o.GetDatabaseType();
            // No creation text there: nothing to drop either.
            if (k == dbMySQL || k == dbDB2) return {};
            return OtherProcedureDropText(static_cast<const TPrcData&>(o));
        }
        case ok::Exception: return fb ? "DROP EXCEPTION " + o.GetQuotedName() : std::string();
        case ok::Function: return fb ? "DROP EXTERNAL FUNCTION " + o.GetQuotedName() : std::string();
        case ok::Domain:
            if (fb) return "DROP DOMAIN " + o.GetQuotedName();
            return NoDomains(o) ? std::string() : OtherDomainDropText(static_cast<const TDmnData&>(o));
        case ok::Role: return "DROP ROLE " + o.GetQuotedName();
        case ok::Table: return "DROP TABLE " + (fb ? o.GetQuotedName() : QualifiedQuotedName(o));
        default: return {};
    }
}

std::string RunCreateText(const TDbObj& o) {
    if (Firebird(o)) return o.GetDDL();
    switch (o.ObjectKind) {
        case ok::View: {
            const auto& v = static_cast<const TViwData&>(o);
            // A view that carries no options is written with the default ones.
            return v.OtherOptions ? OtherViewCreateText(v, *v.OtherOptions) : OtherViewCreateText(v);
        }
        case ok::Trigger: {
            const auto& t = static_cast<const TTrgData&>(o);
            // A trigger with DBEvent set has no text here, and RunAlterTriggerText, which starts
            // from this result, then returns nothing either.
            if (o.GetDatabaseType() == dbMySQL || !t.DBEvent.empty()) return {};
            // Options the trigger carries win over those derived from its type code.
            // OtherTriggerOptionsChanged makes the same choice, so the comparison and the written
            // text agree.
            return OtherTriggerCreateText(t, t.OtherOptions ? *t.OtherOptions : TriggerOptions(t));
        }
        case ok::Procedure: {
            const auto& p = static_cast<const TPrcData&>(o);
            return OtherProcedureCreateText(p, ProcedureOptions(p));
        }
        case ok::Domain: return NoDomains(o) ? std::string() : OtherDomainCreateText(static_cast<const TDmnData&>(o));
        case ok::Generator: return SequenceCreateText(static_cast<const TGnrData&>(o));
        case ok::Exception: case ok::Function: return {};
        default: return o.GetDDL();
    }
}

// The full text is built first and its body swapped afterwards, so the header is the one the real
// procedure will have.
std::string RunEmptyProcedureText(const TPrcData& p, bool create, const std::string& firebirdText) {
    if (Firebird(p)) return firebirdText;
    std::string text = create ? OtherProcedureCreateText(p, ProcedureOptions(p)) : RunAlterProcedureText(p);
    // Searching from the end avoids a match in the header when the body is short. An empty Source
    // is ruled out first, since rfind would find an empty string at the end of any text.
    const std::size_t at = p.Source.empty() ? std::string::npos : text.rfind(p.Source);
    if (text.empty() || at == std::string::npos) return {};
    return text.replace(at, p.Source.size(), OtherEmptyBody(p, ProcedureOptions(p)));
}

bool RunCreatesWhole(const TPrcData& p) { return p.GetDatabaseType() == dbMSSQL && IsTableFunction(p); }

std::string RunAlterProcedureText(const TPrcData& p) {
    std::string text = OtherProcedureCreateText(p, ProcedureOptions(p));
    if (text.empty()) return text;
    switch (p.GetDatabaseType()) {
        // The 6 is the length of CREATE, so the creation text must begin with that word: CREATE
        // FUNCTION f becomes ALTER FUNCTION f.
        case dbMSSQL: case dbSybaseASE: case dbSybaseASA: return text.replace(0, 6, "ALTER");
        case dbPostgreSQL: return text.replace(0, 6, "CREATE OR REPLACE");
        default: return text;  // Oracle's is CREATE OR REPLACE already
    }
}

bool OtherTriggerOptionsChanged(const TTrgData& m, const TTrgData& t) {
    if (Firebird(t)) return false;
    // Each side falls back on its own, so carried options on one side can equal derived ones on
    // the other.
    return !((m.OtherOptions ? *m.OtherOptions : TriggerOptions(m)) == (t.OtherOptions ? *t.OtherOptions : TriggerOptions(t)));
}

std::string RunAlterTriggerText(const TTrgData& t) {
    std::string text = RunCreateText(t);
    if (Firebird(t)) return text.replace(0, 6, "CREATE OR ALTER");
    switch (t.GetDatabaseType()) {
        // The test for an empty text keeps a lone ALTER from being returned.
        case dbMSSQL: case dbSybaseASE: return text.empty() ? text : text.replace(0, 6, "ALTER");
        case dbOracle: return text;  // CREATE OR REPLACE
        default: return {};          // dropped and created again
    }
}

std::string RunAlterTriggerBodyText(const TTrgData& t) {
    // AS is added only where the stored body does not start with it, because the statement needs
    // it exactly once.
    return "ALTER TRIGGER " + t.GetQuotedName() + "\n" + (StartsWithAs(t.Source) ? "" : "AS\n") + t.Source;
}

std::string RunIndexActivityText(const TIdxData& i, bool active) {
    if (!Firebird(i)) return {};
    return "ALTER INDEX " + i.GetQuotedName() + (active ? " ACTIVE" : " INACTIVE");
}

// firebirdDefinition serves Firebird alone; the other kinds build the definition from the field.
std::string RunAddColumnText(const TTblData& t, const TFldData& f, const std::string& firebirdDefinition) {
    if (Firebird(t)) return "ALTER TABLE " + t.GetQuotedName() + " ADD " + firebirdDefinition;
    // Only MS SQL and Sybase ASE state computed columns ("AS expression").
    if (f.IsComputed() && t.GetDatabaseType() != dbMSSQL && t.GetDatabaseType() != dbSybaseASE) return {};
    return OtherFieldAddText(f);
}

std::string RunDropColumnText(const TTblData& t, const TFldData& f) {
    if (Firebird(t)) return "ALTER TABLE " + t.GetQuotedName() + " DROP " + f.GetQuotedName();
    return OtherFieldDropText(f);
}

}  // namespace tarnwick::dbc

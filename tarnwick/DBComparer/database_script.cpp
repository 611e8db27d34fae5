/*
 * Writes the script that recreates a whole database from a container's objects.
 * BuildDatabaseScript walks the object lists in an order that lets a statement find what it refers
 * to, and hands the texts to a ScriptWriter, which adds settings, terminator, owner and
 * description and splits the result into the container's ScriptLines. The writer and the builder
 * share state in the container: StatementSeparator, which is switched around routine bodies, and
 * the two SET flags last written for MS SQL. GetDatabaseScript wraps the build for callers that
 * want the lines.
 */
#include "tarnwick/DBComparer/database_script.h"

#include <functional>
#include <set>

#include "tarnwick/DBComparer/description.h"
#include "tarnwick/DBComparer/objs.h"
#include "tarnwick/DBComparer/other_run_texts.h"
#include "tarnwick/DBComparer/other_servers.h"
#include "tarnwick/DBComparer/other_types.h"
#include "tarnwick/DBComparer/pg_oracle_objects.h"
#include "tarnwick/DBComparer/reserved_words.h"

namespace tarnwick::dbc {

namespace {

constexpr const char* kMaskedPassword = "'********'";

bool IsKind(const TObjs& objs, TDatabaseType k) { return objs.DatabaseType == k; }

// Writes texts into the container's ScriptLines, one entry per line.
class ScriptWriter {
public:
    // Both members are references into the container, so writing goes straight to its ScriptLines
    // and the container must outlive the writer.
    explicit ScriptWriter(TObjs& objs) : objs_(objs), lines_(objs.ScriptLines) {}

    // A text ending in a line break ends its last line there.
    void Put(const std::string& text) {
        // "a\n\nb\n" gives the lines "a", "" and "b". An empty text still gives one empty line,
        // through the test for start == 0, so callers that want nothing written must not call Put.
        std::size_t start = 0;
        while (true) {
            const std::size_t nl = text.find('\n', start);
            if (nl == std::string::npos) {
                if (start < text.size() || start == 0) lines_.push_back(text.substr(start));
                return;
            }
            lines_.push_back(text.substr(start, nl - start));
            start = nl + 1;
            if (start == text.size()) return;
        }
    }
    void Blank() { lines_.emplace_back(); }
    // Read from the container at the moment of use, so a separator changed halfway through the
    // script applies from the next statement on.
    const std::string& Sep() const { return objs_.StatementSeparator; }

    void Header();
    void Object(const TDbObj& obj, const std::string& createText, bool blankAfter);
    void Constraint(const TCtrData& c);
    void MSSQLSettings(const TDbObj& obj);

private:
    void Ownership(const TDbObj& obj);
    void Description(const TDbObj& obj);
    void IBHeader();
    void ASEHeader();

    TObjs& objs_;
    std::vector<std::string>& lines_;
};

// Every view after the views it selects from (through the view or one of its columns).
std::vector<const TViwData*> ViewsInDependencyOrder(const TObjs& objs) {
    // A depth-first walk that appends a view after the views it uses: if A selects from B,
    // visiting A first visits B, and the order becomes B, A. Views that don't depend on each other
    // keep the order of the container's list.
    std::vector<const TViwData*> order;
    std::set<const TDbObj*> seen;
    std::function<void(const TViwData&)> visit = [&](const TViwData& v) {
        // The view is marked before its dependencies are followed, so views that refer to each
        // other in a circle end the recursion here instead of looping.
        if (!seen.insert(&v).second) return;
        auto used = [&](const TDbObj& o) {
            for (const auto& d : o.DependsOn) {
                const TDbObj* r = d->RefObject;
                // A dependency may point at a column; its parent is then the object to test for
                // being a view.
                if (r && r->ObjectKind == ok::Field) r = static_cast<const TFldData*>(r)->Parent;
                // Views of another container are passed over, so the order holds this container's
                // views alone.
                if (r && r != &v && r->ObjectKind == ok::View && r->Objs == &objs)
                    visit(static_cast<const TViwData&>(*r));
            }
        };
        used(v);
        for (const auto& f : v.Fields.Items()) used(*f);
        order.push_back(&v);
    };
    for (const auto& [k, v] : objs.Views) visit(*v);
    return order;
}

// A Firebird domain whose check reads a table, view, routine or another domain: made without the
// check, which follows once those exist.
bool CheckReadsObjects(const TDmnData& d) {
    // Other server kinds answer false and keep the check in the domain's creation text.
    if (d.CheckSource.empty() || d.GetDatabaseType() != TDatabaseType::dbInterBase) return false;
    // Collations don't count, because the script writes them before the domains.
    for (const auto& u : d.DependsOn)
        if (u->RefObject->ObjectKind != ok::Collation) return true;  // a domain it casts to may follow it
    return false;
}

std::string Qualified(const TDbObj& obj) {
    // Schema and name are quoted apart, so the dot between them stays outside the quotes.
    return obj.Schema.empty() ? obj.GetQuotedName() : obj.QuoteName(obj.Schema) + "." + obj.GetQuotedName();
}

}  // namespace

// PostgreSQL: "ALTER <kind> <name> OWNER TO <owner>" of an object with an owner.
std::string OwnershipText(const TDbObj& obj) {
    // An empty result tells the caller to write nothing; this also covers object kinds that match
    // none of the branches below.
    if (obj.GetDatabaseType() != TDatabaseType::dbPostgreSQL || obj.OwnerName.empty()) return {};
    std::string what;
    if (const auto* s = dynamic_cast<const TSchData*>(&obj)) {
        if (s->Name == "public") return {};
        what = "ALTER SCHEMA " + obj.GetQuotedName();
    } else if (obj.ObjectKind == ok::Table) {
        what = "ALTER TABLE " + Qualified(obj);
    } else if (const auto* d = dynamic_cast<const TDmnData*>(&obj)) {
        // A base type is a type, not a domain.
        what = std::string(d->PGType ? "ALTER TYPE " : "ALTER DOMAIN ") + Qualified(obj);
    } else if (const auto* p = dynamic_cast<const TPrcData*>(&obj)) {
        // PostgreSQL functions can share a name, so the input types are listed to pick one of
        // them; without parameters the list is "()".
        std::string params;
        for (const auto& f : p->InputParams.Items())
            params += (params.empty() ? "" : ", ") + OtherTypeText(*f, TDatabaseType::dbPostgreSQL);
        what = "ALTER FUNCTION " + Qualified(obj) + "(" + params + ")";
    } else if (const auto* o = dynamic_cast<const TOprData*>(&obj)) {
        // An operator is known by its symbol and its operand types.
        what = "ALTER OPERATOR " + (obj.Schema.empty() ? std::string() : obj.QuoteName(obj.Schema) + ".") + obj.Name + " " +
               o->ArgumentText();
    } else if (const auto* c = dynamic_cast<const TOpcData*>(&obj)) {
        // PostgreSQL identifies an operator class by its name together with its index method.
        what = "ALTER OPERATOR CLASS " + Qualified(obj) + " USING " + c->Method;
    } else if (obj.ObjectKind == ok::View) {
        what = "ALTER VIEW " + Qualified(obj);
    } else {
        return {};
    }
    return what + " OWNER TO " + obj.QuoteName(obj.OwnerName);
}

namespace {

// Collects the head into one text and writes it in one go. The character set and dialect come
// before CREATE DATABASE, since they govern the attachment that statement makes. If the options
// and the data leave no part to write, the head is a single empty line.
void ScriptWriter::IBHeader() {
    const TIBServerOptions& ib = objs_.IBServerOptions;
    const TConnectionOptions& c = objs_.ConnectionOptions;
    const TScriptOptions& so = objs_.ScriptOptions;
    std::string h;
    // NONE is left out here but is still written as the default character set of CREATE DATABASE
    // below.
    if (so.DBCharSet && !ib.DBCharSet().empty() && ib.DBCharSet() != "NONE")
        h += "SET NAMES " + ib.DBCharSet() + Sep() + "\n";
    if (so.SQLDialect && (ib.SQLDialect == 2 || ib.SQLDialect == 3))
        h += "SET SQL DIALECT " + std::to_string(ib.SQLDialect) + Sep() + "\n";
    if (so.Connect && !c.DatabaseName.empty()) {
        h += "CREATE DATABASE " + QuoteLiteral(c.DatabaseName);
        // The line break belongs to the user and password together, so either one alone still
        // starts a new line.
        if (!c.UserName.empty() || !c.Password.empty()) {
            h += "\n";
            if (!c.UserName.empty()) h += " USER " + QuoteLiteral(c.UserName);
            // A password never reaches a script in the clear.
            if (!c.Password.empty()) h += std::string(" PASSWORD ") + kMaskedPassword;
        }
        const TIBDatabaseOptions& d = ib.DatabaseOptions;
        if (d.PageSize != 0) h += "\nPAGE_SIZE " + std::to_string(d.PageSize);
        if (!ib.DBCharSet().empty()) h += "  DEFAULT CHARACTER SET " + ib.DBCharSet();
        h += Sep() + "\n";
    }
    const TIBDatabaseOptions& d = ib.DatabaseOptions;
    // An ODS major of 0 means the version isn't known, and the comment is dropped.
    if (d.ODSMajor != 0)
        h += "/* Server Version: " + d.ServerVersion + ".  ODS Version: " + std::to_string(d.ODSMajor) + "." +
             std::to_string(d.ODSMinor) + ". */\n";
    Put(h);
}

// Writes the known facts as comment lines, then the statements that drop and create the database,
// then its options. The comment lines and the options don't depend on the Connect option; the drop
// and create do.
void ScriptWriter::ASEHeader() {
    const TOtherServerOptions& o = objs_.Other.Options;
    const std::string& name = objs_.ConnectionOptions.DatabaseName;
    std::string h;
    auto comment = [&](const char* label, const std::string& v) {
        // A fact that is empty loses its whole line, label included.
        if (!v.empty()) h += label + v + "\n";
    };
    comment("-- ", o.ASEServerText);
    comment("-- Database: ", name);
    comment("-- Size    : ", o.ASESize);
    comment("-- Owner   : ", o.ASEOwner);
    comment("-- Created : ", o.ASECreated);
    comment("-- Options : ", o.ASEOptions);
    if (!o.ASEServerText.empty()) h += "\n";
    // The separator for this server is a line break and "go", so each statement ended with this
    // becomes a batch of its own.
    const std::string end = Sep() + "\n";
    if (objs_.ScriptOptions.Connect && !name.empty()) {
        h += "use " + name + end + "use master" + end;
        h += "if exists( select 1 from master.dbo.sysdatabases where name = " + QuoteLiteral(name) + ")\n";
        h += "  drop database " + name + end;
        h += "create database " + name + end + "use " + name + end;
    }
    // The mask 0x7fff covers bits 0 to 14, the same 15 bits the loop walks, so a higher bit alone
    // writes nothing. Bits of 5 give two sp_dboption calls, for bits 0 and 2, followed by one
    // checkpoint.
    if (o.ASEOptionBits & 0x7fffu) {
        for (int bit = 0; bit < 15; ++bit)
            if (o.ASEOptionBits & (1u << bit))
                h += "exec master.dbo.sp_dboption " + name + ", " + QuoteLiteral(ASEOptionName(bit)) + ", True" + end;
        h += "checkpoint" + end;
    }
    Put(h);
}

void ScriptWriter::Header() {
    const TConnectionOptions& c = objs_.ConnectionOptions;
    const bool connect = objs_.ScriptOptions.Connect && !c.DatabaseName.empty();
    const std::string end = Sep() + "\n";
    switch (objs_.DatabaseType) {
        case TDatabaseType::dbInterBase: IBHeader(); break;
        case TDatabaseType::dbMSSQL:
            if (connect) Put("USE " + c.DatabaseName + end);
            objs_.ScriptQuotedIdentifier = objs_.ScriptAnsiNulls = true;
            Put("SET QUOTED_IDENTIFIER OFF" + end + "SET ANSI_NULLS OFF" + end);
            // The flags now say what the script has just set, OFF for both, so MSSQLSettings
            // writes ON ahead of the first object that needs it. They must change together with
            // the SET lines.
            objs_.ScriptQuotedIdentifier = objs_.ScriptAnsiNulls = false;
            break;
        case TDatabaseType::dbOracle:
            // The connection is written as an SQL comment with the password masked, and just when
            // both a user and a password are known.
            if (objs_.ScriptOptions.Connect && !c.UserName.empty() && !c.Password.empty())
                Put("-- CONNECT " + c.UserName + "/*****@" + c.DatabaseName + end);
            break;
        case TDatabaseType::dbMySQL:
            if (connect) Put("USE " + c.DatabaseName + end);
            break;
        case TDatabaseType::dbSybaseASE: ASEHeader(); break;
        case TDatabaseType::dbPostgreSQL:
            if (!c.DatabaseName.empty()) Put("/* Database: " + c.DatabaseName + " */\n");
            break;
        default: break;
    }
}

// Compares the object's two settings with those last written and writes a SET line just for a
// difference. Three objects with QuotedIdentifier on, on and off, after the head's OFF, give one
// ON line and one OFF line. SQL Server stores these settings with a module when it is created, so
// the lines must stand before the creation text.
void ScriptWriter::MSSQLSettings(const TDbObj& obj) {
    if (!IsKind(objs_, TDatabaseType::dbMSSQL)) return;
    const std::string end = Sep() + "\n";
    if (obj.QuotedIdentifier != objs_.ScriptQuotedIdentifier) {
        Put(std::string("SET QUOTED_IDENTIFIER ") + (obj.QuotedIdentifier ? "ON" : "OFF") + end);
        objs_.ScriptQuotedIdentifier = obj.QuotedIdentifier;
    }
    if (obj.AnsiNulls != objs_.ScriptAnsiNulls) {
        Put(std::string("SET ANSI_NULLS ") + (obj.AnsiNulls ? "ON" : "OFF") + end);
        objs_.ScriptAnsiNulls = obj.AnsiNulls;
    }
}

void ScriptWriter::Ownership(const TDbObj& obj) {
    const std::string text = OwnershipText(obj);
    if (text.empty()) return;
    Put(text + Sep());
    Blank();
}

// Writes the object's own description, then those of a table's columns or a procedure's input and
// output parameters. An empty description, or one for which no statement comes back, leaves no
// line and no blank.
void ScriptWriter::Description(const TDbObj& obj) {
    auto one = [&](const TDbObj& o) {
        if (o.Description.empty()) return;
        const std::string text = GetDescriptionStatement(o);
        if (text.empty()) return;
        Put(text + Sep());
        Blank();
    };
    one(obj);
    if (const auto* t = dynamic_cast<const TTblData*>(&obj))
        for (const auto& f : t->Fields.Items()) one(*f);
    if (const auto* p = dynamic_cast<const TPrcData*>(&obj)) {
        for (const auto& f : p->InputParams.Items()) one(*f);
        for (const auto& f : p->OutputParams.Items()) one(*f);
    }
}

// The common path of an object: settings, creation text, owner, description. With an empty
// creation text the owner and description are still written, which serves a schema that exists
// already but may have a description.
void ScriptWriter::Object(const TDbObj& obj, const std::string& createText, bool blankAfter) {
    MSSQLSettings(obj);
    if (!createText.empty()) {
        Put(createText + Sep());
        if (blankAfter) Blank();
    }
    Ownership(obj);
    Description(obj);
}

void ScriptWriter::Constraint(const TCtrData& c) {
    // Called ahead of Object so that the SET lines stand above the name comment; the call inside
    // Object then finds no difference and writes nothing.
    MSSQLSettings(c);
    if (!c.Name.empty()) Put("/* " + c.Name + " */");
    Object(c, c.GetDDL(), true);
}

}  // namespace

// Works from this object's own copies of the options, not the container's, and ends its statements
// with ";" whatever the container's separator is. The script options play no part, unlike in the
// head of the whole script.
std::string TDataBaseObj::GetDDL() const {
    if (GetDatabaseType() != TDatabaseType::dbInterBase) return {};
    const TIBServerOptions& ib = IBServerOptions;
    const TConnectionOptions& c = ConnectionOptions;
    std::string r;
    if (!ib.DBCharSet().empty()) r += "SET NAMES " + ib.DBCharSet() + ";\n";
    if (ib.SQLDialect == 2 || ib.SQLDialect == 3) r += "SET SQL DIALECT " + std::to_string(ib.SQLDialect) + ";\n";
    if (!c.DatabaseName.empty()) {
        // Names are quoted as literals and the password masked, whatever they hold.
        r += "CREATE DATABASE " + QuoteLiteral(c.DatabaseName) + "\n";
        // USER and PASSWORD are both written even when empty; an empty password shows as '' and
        // not as the mask.
        r += "USER " + QuoteLiteral(c.UserName) + " PASSWORD " + (c.Password.empty() ? "''" : kMaskedPassword);
        if (ib.DatabaseOptions.PageSize != 0) r += "\nPAGE_SIZE " + std::to_string(ib.DatabaseOptions.PageSize);
        if (!ib.DBCharSet().empty()) r += "  DEFAULT CHARACTER SET " + ib.DBCharSet();
        r += ";\n";
    }
    const TIBDatabaseOptions& d = ib.DatabaseOptions;
    if (!d.ServerVersion.empty()) {
        r += "/* Server: " + d.ServerVersion + ".  ODS: " + std::to_string(d.ODSMajor) + "." +
             std::to_string(d.ODSMinor) + ".";
        // A value other than 0 or 1 leaves the forced writes out of the comment.
        if (d.ForcedWrites == 0) r += " Forced Writes: Disabled.";
        if (d.ForcedWrites == 1) r += " Forced Writes: Enabled. ";
        r += " */";
    }
    return r;
}

void TObjs::SaveInitialDDL() {
    // Both fields start out with the same text, taken from the object as it stands at the time of
    // the call.
    auto keep = [](TDbObj& o) { o.InitialDDL = o.LastDDL = o.GetDDL(); };
    for (const auto& [k, v] : Views) keep(*v);
    for (const auto& [k, p] : Procedures) keep(*p);
    for (const auto& [k, t] : Triggers) keep(*t);
}

void TObjs::GetDatabaseScript(std::vector<std::string>& lines) {
    // BuildDatabaseScript appends without clearing, so leftovers are removed first. The result is
    // added behind what the caller's list already holds, and the container keeps no copy.
    ScriptLines.clear();
    BuildDatabaseScript();
    lines.insert(lines.end(), ScriptLines.begin(), ScriptLines.end());
    ScriptLines.clear();
}

void TObjs::BuildDatabaseScript() {
    const bool ib = DatabaseType == TDatabaseType::dbInterBase;
    TIBCompareOptions& cmp = IBServerOptions.IBCompareOptions;
    // The mode is changed in the container's own options for the length of the build and put back
    // at the end, so a return added in between would have to restore it too.
    const TUpdateDescriptionMode savedMode = cmp.UpdateDescriptionMode;
    // A script cannot write the system tables: COMMENT ON where the server has it, else DESCRIBE.
    if (ib && savedMode == TUpdateDescriptionMode::udSysTables)
        cmp.UpdateDescriptionMode = IsFirebird2x(IBServerOptions.SQLServerVersion) ? TUpdateDescriptionMode::udComment
                                                                                  : TUpdateDescriptionMode::udDescribe;
    const bool goKinds = DatabaseType == TDatabaseType::dbSybaseASA || DatabaseType == TDatabaseType::dbMSSQL ||
                         DatabaseType == TDatabaseType::dbSybaseASE;
    // The line break in front puts "go" on a line of its own, where the client tools expect it.
    StatementSeparator = goKinds ? "\ngo" : ";";
    ScriptWriter w(*this);

    w.Header();
    w.Blank();
    for (const auto& s : Other.Schemas.Schemas) {
        // PostgreSQL has "public" from the start, so no CREATE is written for it, nor for an MS
        // SQL schema named like its owner. Object is still called for them.
        const bool skip = (DatabaseType == TDatabaseType::dbPostgreSQL && s->Name == "public") ||
                          (DatabaseType == TDatabaseType::dbMSSQL && s->Name == s->SchemaOwner);
        w.Object(*s, skip ? std::string() : s->GetDDL(), true);
    }
    w.Blank();
    for (const auto& [k, f] : Functions) w.Object(*f, RunCreateText(*f), true);
    w.Blank();
    if (ib && (Collations.Count() > 0 || !CharsetDefaultCollations.empty())) {
        for (const auto& [k, c] : Collations) w.Object(*c, c->GetDDL(), true);
        // A set's default may be a user collation: after the collations.
        for (const auto& [set, collation] : CharsetDefaultCollations) w.Put(CharsetDefaultDDL(set, collation) + ";\n");
        w.Blank();
    }
    for (const auto& [k, d] : Domains) {
        // The flag holds the check back just while the creation text is built. It is cleared
        // straight after, so other texts of the domain show the check, and the loop after the
        // routines adds it.
        d->WithoutCheck = CheckReadsObjects(*d);
        w.Object(*d, RunCreateText(*d), true);
        d->WithoutCheck = false;
    }
    for (const auto& [k, t] : Tables) w.Object(*t, RunCreateText(*t), true);
    for (const auto& [k, i] : Indices) w.Object(*i, RunCreateText(*i), false);
    if (DatabaseType == TDatabaseType::dbOracle)
        for (const auto& p : Other.Packages) {
            // The "/" is written by hand because the separator is still ";" here, while a package
            // text has semicolons of its own.
            w.Put("CREATE OR REPLACE PACKAGE " + p->GetQuotedName() + "\n" + p->Declaration + "\n/");
            w.Blank();
            w.Put("CREATE OR REPLACE PACKAGE BODY " + p->GetQuotedName() + "\n" + p->Body + "\n/");
            w.Blank();
        }
    // Constraints come after the tables and in the order of their kinds. A foreign key needs the
    // primary or unique key it refers to, which may belong to a table later in the list, so those
    // two kinds go first across the whole database.
    std::vector<const TCtrData*> order;
    // Defaults are gathered for MS SQL alone; the NotNull and References kinds are not gathered
    // here on any server.
    if (DatabaseType == TDatabaseType::dbMSSQL)
        for (const auto& [k, c] : Constraints)
            if (c->CtrKind() == TCtrData::Default) order.push_back(c.get());
    for (TCtrData::Kind kind : {TCtrData::PrimaryKey, TCtrData::Unique, TCtrData::ForeignKey, TCtrData::Check})
        for (const auto& [k, c] : Constraints)
            if (c->CtrKind() == kind) order.push_back(c.get());
    for (const TCtrData* c : order) w.Constraint(*c);
    for (const auto& [k, e] : Exceptions) w.Object(*e, RunCreateText(*e), true);
    w.Blank();
    for (const auto& [k, g] : Generators) w.Object(*g, RunCreateText(*g), false);
    w.Blank();
    // Firebird routines as isql-fb -x writes them: each package's header, each function and each
    // procedure with an empty body before the views (they may call them); the bodies once the views
    // exist, when every routine a body calls is there.
    auto routines = [&](bool bodies) {
        // Without this test a database with no routines would get an empty pair of SET TERM lines.
        if (!ib || (PsqlFunctions.Count() == 0 && Packages.Count() == 0 && Procedures.Count() == 0)) return;
        w.Put("SET TERM ^ ;\n");
        // Routine bodies contain semicolons, so the terminator becomes "^". The separator must
        // change together with the SET TERM lines and go back to ";" after the last body, or the
        // views that follow would end in the wrong terminator.
        StatementSeparator = "\n^";
        auto body = [&w](const std::string& text) {  // described with its header already
            w.Put(text + w.Sep());
            w.Blank();
        };
        for (const auto& [k, p] : Procedures) {
            if (!bodies) w.Object(*p, p->EmptyBodyDDL(true), true);
            else body("ALTER" + p->GetDDL().substr(6));
        }
        for (const auto& [k, p] : Packages) {
            if (!bodies) w.Object(*p, p->HeaderDDL(), true);
            else if (!p->Source.empty()) body(p->BodyDDL());
        }
        for (const auto& [k, f] : PsqlFunctions) {
            if (!bodies) w.Object(*f, f->Header() + "BEGIN END", true);
            else body("ALTER" + f->GetDDL().substr(6));
        }
        w.Put("SET TERM ; ^\n");
        StatementSeparator = ";";
    };
    // The first pass creates the routines as shells, so that the views can name them; the second,
    // after the views, fills in the bodies.
    routines(false);
    for (const TViwData* v : ViewsInDependencyOrder(*this)) w.Object(*v, RunCreateText(*v), true);
    // Each object in its server kind's own text; a kind without such an object gives none.
    // Modules end with their own terminator: "^" under SET TERM, "/" on Oracle.
    auto modules = [&](const auto& list) {
        if (list.Count() == 0) return;
        if (ib) {
            w.Put("SET TERM ^ ;\n");
            StatementSeparator = "\n^";
        } else if (DatabaseType == TDatabaseType::dbOracle) {
            StatementSeparator = "\n/";
        }
        for (const auto& [k, o] : list) w.Object(*o, RunCreateText(*o), true);
        if (ib) w.Put("SET TERM ; ^\n");
        if (ib || DatabaseType == TDatabaseType::dbOracle) StatementSeparator = ";";
    };
    // InterBase and Firebird procedures have gone through the two passes instead, and the call
    // after this returns at once on other servers.
    if (!ib) modules(Procedures);
    routines(true);
    // The same test as in the domain section picks the domains, so a check held back there is
    // added here once. By now the tables, views and routines it may read exist.
    for (const auto& [k, d] : Domains)
        if (CheckReadsObjects(*d)) w.Put("ALTER DOMAIN " + d->GetQuotedName() + " ADD" + d->CheckClause() + w.Sep() + "\n");
    // Triggers come after the tables, views and procedures they may use.
    modules(Triggers);
    w.Blank();
    for (const auto& e : Other.Events) w.Object(*e, e->GetDDL(), false);
    for (const auto& [k, r] : Roles) w.Object(*r, r->GetDDL(), false);
    w.Blank();
    // Grants follow the roles and the objects, since they refer to both.
    for (const auto& [k, g] : Grants) w.Object(*g, g->GetDDL(), false);
    w.Blank();
    cmp.UpdateDescriptionMode = savedMode;
}

}  // namespace tarnwick::dbc

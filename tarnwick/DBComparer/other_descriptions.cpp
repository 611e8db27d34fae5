/*
 * Builds the statement that stores an object's description on a server of another kind.
 * OtherDescriptionStatement is the entry: it checks that descriptions are compared, then branches
 * on the database kind, since each server names the described object differently. MS SQL goes to
 * MSSQLProperty, which calls a stored procedure in place of COMMENT ON. An empty result means
 * there is nothing to send. Statements come without a separator at the end.
 */
#include "tarnwick/DBComparer/other_descriptions.h"

#include "tarnwick/DBComparer/objs.h"
#include "tarnwick/DBComparer/other_types.h"
#include "tarnwick/DBComparer/reserved_words.h"
#include "tarnwick/DBComparer/schema_objects.h"

namespace tarnwick::dbc {

using enum TDatabaseType;

namespace {

// The object word for the Sybase ASA and Oracle branches; a null result tells them that the kind
// has none. The cast for procedures relies on ObjectKind being Procedure only for a TPrcData.
const char* KindWord(const TDbObj& obj, TDatabaseType kind) {
    switch (obj.ObjectKind) {
        case ok::Domain: return kind == dbOracle ? "TYPE" : "DOMAIN";
        case ok::Table: return "TABLE";
        case ok::View: return "VIEW";
        case ok::Index: return "INDEX";
        case ok::Procedure: return static_cast<const TPrcData&>(obj).IsFunction ? "FUNCTION" : "PROCEDURE";
        case ok::Trigger: return "TRIGGER";
        case ok::Generator: return "SEQUENCE";
        case ok::Role: return "ROLE";
        case ok::Package: return "PACKAGE";
        default: return nullptr;
    }
}

// The object serves only to quote; the schema is passed in because a column or trigger is
// addressed through the schema of its table.
std::string SchemaPrefix(const TDbObj& obj, const std::string& schema) {
    return schema.empty() ? std::string() : obj.QuoteName(schema) + ".";
}

// Collects a path of up to three levels, from the schema down to the object, and writes it as
// arguments of the property procedure. Column ID of table dbo.T gives SCHEMA dbo, TABLE T, COLUMN
// ID. Without a known server version no statement is made.
std::string MSSQLProperty(const TDbObj& obj) {
    const TOtherServerOptions& o = obj.Objs->Other.Options;
    if (o.MSSQLServerVersion.empty()) return {};
    std::vector<std::pair<std::string, std::string>> levels;
    const auto* f = dynamic_cast<const TFldData*>(&obj);
    // Adds the two upper levels for a table, view or routine. A null relation counts as a table
    // with an empty schema, which the check after the branches turns into an empty result.
    auto relation = [&](const TDbObj* rel, const std::string& name) {
        const auto* proc = dynamic_cast<const TPrcData*>(rel);
        const char* word = rel && rel->ObjectKind == ok::View ? "VIEW"
                           : proc                              ? (proc->IsFunction ? "FUNCTION" : "PROCEDURE")
                                                               : "TABLE";
        levels.emplace_back("SCHEMA", rel ? rel->Schema : std::string());
        levels.emplace_back(word, name);
    };
    // Fields are handled first, as their path is that of the parent with one more level; a
    // procedure's field is a parameter, any other a column.
    if (f) {
        relation(f->Parent, f->ParentName);
        levels.emplace_back(f->Parent && f->Parent->ObjectKind == ok::Procedure ? "PARAMETER" : "COLUMN", f->Name);
    } else if (dynamic_cast<const TSchData*>(&obj)) {
        levels = {{"SCHEMA", obj.Name}};
    } else if (obj.ObjectKind == ok::Domain) {
        const bool xml = static_cast<const TDmnData&>(obj).IsXmlSchemaCollection();
        levels = {{"SCHEMA", obj.Schema}, {xml ? "XML SCHEMA COLLECTION" : "TYPE", obj.Name}};
    } else if (obj.ObjectKind == ok::Table || obj.ObjectKind == ok::View || obj.ObjectKind == ok::Procedure) {
        relation(&obj, obj.Name);
    } else if (const auto* t = dynamic_cast<const TTrgData*>(&obj)) {
        // A trigger without a schema is addressed at the top level by its own name, the form MS
        // SQL uses for triggers on the database.
        if (!obj.Schema.empty()) levels = {{"SCHEMA", obj.Schema}, {"TABLE", t->TableName}, {"TRIGGER", obj.Name}};
        else levels = {{"TRIGGER", obj.Name}};
    } else if (const auto* i = dynamic_cast<const TIdxData*>(&obj)) {
        // The index knows its relation only by name, so the views are searched to choose the level
        // word; a name not found there counts as a table.
        const bool view = obj.Objs->FindView(i->TableName) != nullptr;
        levels = {{"SCHEMA", obj.Schema}, {view ? "VIEW" : "TABLE", i->TableName}, {"INDEX", obj.Name}};
    } else {
        return {};
    }
    // The top level needs a name, so an object whose schema is unknown gets no statement.
    if (levels.empty() || levels[0].second.empty()) return {};
    auto lit = [](const std::string& s) { return QuoteLiteral(s, dbMSSQL); };
    // The server refuses to add a property the object already has: a description the target holds
    // is changed in place, or dropped when the master has none.
    const bool held = obj.Counterpart && !obj.Counterpart->Description.empty();
    // Compatibility levels 1 to 90 call the procedures through dbo; 0 and levels above 90, such as
    // 100, through sys.
    const bool dbo = o.MSSQLCompatLevel > 0 && o.MSSQLCompatLevel <= 90;
    std::string r = !held ? (dbo ? "exec dbo.sp_addextendedproperty " : "exec sys.sp_addextendedproperty ")
                          : std::string(dbo ? "exec dbo." : "exec sys.") +
                                (obj.Description.empty() ? "sp_dropextendedproperty " : "sp_updateextendedproperty ");
    r += "@name=N" + lit("MS_Description");
    // The drop procedure takes no value, so the argument is left out when a held description gives
    // way to an empty one.
    if (!held || !obj.Description.empty()) r += ", @value=N" + lit(obj.Description);
    static const char* const kLevel[3][2] = {{", @level0type=N", ", @level0name=N"},
                                             {", @level1type=N", ", @level1name=N"},
                                             {", @level2type=N", ", @level2name=N"}};
    for (std::size_t n = 0; n < levels.size() && n < 3; ++n) {
        if (levels[n].second.empty()) break;
        r += kLevel[n][0] + lit(levels[n].first) + kLevel[n][1] + lit(levels[n].second);
    }
    return r;
}

}  // namespace

std::string OtherDescriptionStatement(const TDbObj& obj) {
    if (!obj.Objs || !HasKind(obj.Objs->CompareObjects, coDescription)) return {};
    const TDatabaseType kind = obj.GetDatabaseType();
    const auto* f = dynamic_cast<const TFldData*>(&obj);
    // Quoted by the rules of the server kind, while the next one uses the default quoting; the
    // branches choose between them.
    const std::string lit = QuoteLiteral(obj.Description, kind);
    const std::string quoted = QuoteLiteral(obj.Description);  // single quotes, inner ones doubled
    switch (kind) {
        case dbSybaseASA: {
            // A column can be named only through its table, so one without a parent name yields
            // nothing.
            if (f) return f->ParentName.empty() ? std::string()
                                                : "COMMENT ON COLUMN " + obj.QuoteName(f->ParentName) + "." +
                                                      obj.GetQuotedName() + " IS\n" + lit;
            const char* word = KindWord(obj, kind);
            return word ? std::string("COMMENT ON ") + word + " " + obj.GetQuotedName() + " IS\n" + quoted : std::string();
        }
        case dbMySQL:
            if (f) {
                if (f->ParentName.empty()) return {};
                // MySQL has no statement for a column comment alone. MODIFY COLUMN replaces the
                // whole definition, so attributes missing from the OtherTypeDef text would be lost
                // from the column.
                return "ALTER TABLE " + obj.QuoteName(f->ParentName) + " MODIFY COLUMN " + obj.GetQuotedName() + " " +
                       OtherTypeDef(*f, kind) + " COMMENT " + lit;
            }
            // Among the objects that are not fields, only tables get a statement for MySQL.
            return obj.ObjectKind == ok::Table ? "ALTER TABLE " + obj.GetQuotedName() + " COMMENT = " + lit : std::string();
        case dbOracle: {
            // Qualifies a table or view with its own schema, looked up by name in the same
            // container; an unknown name is written without a prefix.
            auto relation = [&](const std::string& name) {
                const TDbObj* rel = obj.Objs->FindRelation(name);
                return (rel ? SchemaPrefix(obj, rel->Schema) : std::string()) + obj.QuoteName(name);
            };
            if (f && !f->ParentName.empty())
                return "COMMENT ON COLUMN " + relation(f->ParentName) + "." + obj.GetQuotedName() + " IS\n" + lit;
            if (const auto* t = dynamic_cast<const TTrgData*>(&obj); t && !t->TableName.empty())
                return "COMMENT ON TRIGGER " + relation(t->TableName) + "." + obj.GetQuotedName() + " IS\n" + lit;
            if (const char* word = KindWord(obj, kind))
                return std::string("COMMENT ON ") + word + " " + SchemaPrefix(obj, obj.Schema) + obj.GetQuotedName() +
                       " IS\n" + quoted;
            return "/* COMMENT ON... */";
        }
        case dbMSSQL: return MSSQLProperty(obj);
        case dbPostgreSQL: {
            std::string word, target;
            if (f) {
                // Only columns of tables are described; view columns and parameters get no
                // statement.
                if (!f->Parent || f->Parent->ObjectKind != ok::Table) return {};
                word = "COLUMN";
                target = SchemaPrefix(obj, f->Parent->Schema) + obj.QuoteName(f->ParentName) + "." + obj.GetQuotedName();
            } else if (const auto* c = dynamic_cast<const TCtrData*>(&obj)) {
                word = "CONSTRAINT";
                // PostgreSQL constraint names are unique within a table, not a schema, so the
                // table has to be named too.
                target = obj.GetQuotedName() + " ON " + SchemaPrefix(obj, c->Schema) + obj.QuoteName(c->TableName);
            } else if (const auto* t = dynamic_cast<const TTrgData*>(&obj)) {
                // The prefix belongs to the table, so its schema is looked up and the trigger's
                // own is not used.
                const TDbObj* rel = obj.Objs->FindRelation(t->TableName);
                word = "TRIGGER";
                target = obj.GetQuotedName() + " ON " + SchemaPrefix(obj, rel ? rel->Schema : std::string()) +
                         obj.QuoteName(t->TableName);
            } else if (dynamic_cast<const TSchData*>(&obj)) {
                word = "SCHEMA";
                target = obj.GetQuotedName();
            } else if (const auto* p = dynamic_cast<const TPrcData*>(&obj)) {
                word = "FUNCTION";
                std::string args;
                // PostgreSQL functions can be overloaded, so the argument types select the right
                // one: inputs of integer and text give a list such as (integer, text). Output
                // parameters are no part of that identity.
                for (const auto& a : p->InputParams.Items()) args += (args.empty() ? "" : ", ") + OtherTypeText(*a, kind);
                target = SchemaPrefix(obj, obj.Schema) + obj.GetQuotedName() + "(" + args + ")";
            } else {
                switch (obj.ObjectKind) {
                    case ok::Domain: word = "DOMAIN"; break;
                    case ok::Table: word = "TABLE"; break;
                    case ok::View: word = "VIEW"; break;
                    case ok::Index: word = "INDEX"; break;
                    case ok::Generator: word = "SEQUENCE"; break;
                    default: return {};
                }
                // Shared by the simple kinds of the switch, which are addressed by schema and name
                // alone.
                target = SchemaPrefix(obj, obj.Schema) + obj.GetQuotedName();
            }
            // An empty description still makes a statement; PostgreSQL takes an empty string as
            // removal of the comment.
            return "COMMENT ON " + word + " " + target + " IS " + lit;
        }
        default: return {};
    }
}

}  // namespace tarnwick::dbc

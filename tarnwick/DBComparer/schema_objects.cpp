/*
 * Pairs the schemas and publications of two databases by name and writes the CREATE, DROP and
 * description statements that bring the target in line with the master. MatchSchemaObjects has to
 * run first, since the later phases go by the Counterpart links it sets. Creating or dropping an
 * object also updates its existence flag, which the phases test before they act.
 * DropPublicationsOf is meant to run before PublicationPhases, with the table changes in between.
 */
#include "tarnwick/DBComparer/schema_objects.h"

#include "tarnwick/DBComparer/objs.h"
#include "tarnwick/DBComparer/other_descriptions.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

using enum TDatabaseType;

std::string TSchData::GetDDL() const {
    std::string r = "CREATE SCHEMA " + GetQuotedName();
    // Only MS SQL gets the owner, and only when it differs from the schema's name: schema sales
    // owned by dbo gives AUTHORIZATION dbo, schema dbo owned by dbo gives none.
    if (GetDatabaseType() == dbMSSQL && !SchemaOwner.empty() && SchemaOwner != Name)
        r += " AUTHORIZATION " + QuoteName(SchemaOwner);
    return r;
}

// An article knows no database, so the publication passes itself as quoter to lend its quoting
// rule. Without columns the parentheses are left out and the whole table is published.
std::string TPblArtData::Text(const TDbObj& quoter) const {
    std::string r = "    TABLE " + quoter.QuoteName(TableOwner) + "." + quoter.QuoteName(TableName);
    if (!ArticleColumns.empty()) {
        r += "(";
        for (std::size_t i = 0; i < ArticleColumns.size(); ++i)
            r += (i ? ", " : "") + quoter.QuoteName(ArticleColumns[i]);
        r += ")";
    }
    return r;
}

std::string TPblData::GetDDL() const {
    std::string r = "CREATE PUBLICATION " + QuoteName(OwnerName) + "." + GetQuotedName() + " (" + "\r\n";
    // The separator follows each article but the last, so an empty list still gives a pair of
    // parentheses.
    for (std::size_t i = 0; i < Articles.size(); ++i)
        r += Articles[i].Text(*this) + (i + 1 < Articles.size() ? ", " : "") + "\r\n";
    return r + ")";
}

std::string TPblData::DropText() const { return "DROP PUBLICATION " + QuoteName(OwnerName) + "." + GetQuotedName(); }

// A dependency without a resolved object is passed over. Fields count as well as tables, so losing
// one published column is enough to return true.
bool TPblData::UsesAny(const std::function<bool(const TDbObj*)>& gone) const {
    for (const auto& d : DependsOn)
        if (d->RefObject && (d->RefObject->ObjectKind == ok::Table || d->RefObject->ObjectKind == ok::Field) &&
            gone(d->RefObject))
            return true;
    return false;
}

namespace {

// Two owners may each have a publication of the same name, so the owner is part of its key; a
// schema goes by its name alone.
std::string Key(const TDbObj& o) {
    return dynamic_cast<const TPblData*>(&o) ? UpperCase(o.OwnerName + "." + o.Name) : UpperCase(o.Name);
}

template <class T>
void MatchList(std::vector<std::unique_ptr<T>>& m, std::vector<std::unique_ptr<T>>& t) {
    // All target links are cleared before the search, because a set link means "already taken"
    // below; one left from an earlier run would hide its object.
    for (auto& o : t) o->Counterpart = nullptr;
    for (auto& o : m) {
        o->Counterpart = nullptr;
        // The first free target object with the same key wins, which keeps the pairing one to one.
        for (auto& c : t)
            if (!c->Counterpart && Key(*c) == Key(*o)) {
                o->Counterpart = c.get();
                c->Counterpart = o.get();
                break;
            }
    }
}

void Create(TIBSQLExec& exec, TDbObj& o) {
    exec.AddStatement({o.GetDDL(), StmtKind::Statement, {}, {}, act::Create, ot::None, o.Name});
    o.SetExists(true);
}

template <class T>
void Drop(TIBSQLExec& exec, T& o) {
    exec.AddStatement({o.DropText(), StmtKind::Statement, {}, {}, act::Drop, ot::None, o.Name});
    o.SetExists(false);
}

// PostgreSQL's "public" and an MS SQL schema named like its owner come with the database.
bool BuiltIn(const TSchData& s) {
    const TDatabaseType k = s.GetDatabaseType();
    return (k == dbPostgreSQL && s.Name == "public") || (k == dbMSSQL && s.Name == s.SchemaOwner);
}

void Description(TIBSQLExec& exec, const TDbObj& o) {
    // An empty text means there is no description statement for this object, and nothing is added.
    const std::string text = OtherDescriptionStatement(o);
    if (!text.empty()) exec.AddStatement({text, StmtKind::Description, {}, {}, act::Alter, ot::None, o.Name});
}

}  // namespace

void MatchSchemaObjects(TSchemaObjects& master, TSchemaObjects& target) {
    MatchList(master.Schemas, target.Schemas);
    MatchList(master.Publications, target.Publications);
}

bool HasSchemas(TDatabaseType kind) {
    return kind == dbOracle || kind == dbMSSQL || kind == dbPostgreSQL || kind == dbDB2;
}

void CreateSchemas(TIBSQLExec& exec, TSchemaObjects& master) {
    for (auto& s : master.Schemas) {
        // A built-in schema gets neither a CREATE nor a description statement.
        if (BuiltIn(*s)) continue;
        if (!s->Counterpart || !s->Counterpart->Exists) {
            Create(exec, *s);
            if (!s->Description.empty()) Description(exec, *s);
        } else if (s->Counterpart->Description != s->Description) {
            // This is also reached when the master's description is empty and the target's is not.
            Description(exec, *s);
        }
    }
}

void DropSchemas(TIBSQLExec& exec, TSchemaObjects& target) {
    // An unmatched schema that is built in stays, though the master lacks it.
    for (auto& s : target.Schemas)
        if (!s->Counterpart && s->Exists && !BuiltIn(*s)) Drop(exec, *s);
}

void DropPublicationsOf(TIBSQLExec& exec, TSchemaObjects& target, const std::function<bool(const TDbObj*)>& gone) {
    for (auto& p : target.Publications)
        if (p->Exists && p->UsesAny(gone)) Drop(exec, *p);
}

void PublicationPhases(TIBSQLExec& exec, TSchemaObjects& master, TSchemaObjects& target) {
    for (auto& p : target.Publications)
        if (!p->Counterpart && p->Exists) Drop(exec, *p);
    for (auto& p : master.Publications) {
        auto* t = static_cast<TPblData*>(p->Counterpart);
        // A publication dropped earlier because of its tables no longer exists here, so it is
        // passed over and left to the last loop. The comparison takes the whole DDL, so a changed
        // article or column list means drop and create.
        if (!t || !t->Exists || SameText(t->GetDDL(), p->GetDDL())) continue;  // ASA names ignore case
        Drop(exec, *t);
        Create(exec, *p);
    }
    for (auto& p : master.Publications)
        if (!p->Counterpart || !p->Counterpart->Exists) Create(exec, *p);
}

}  // namespace tarnwick::dbc

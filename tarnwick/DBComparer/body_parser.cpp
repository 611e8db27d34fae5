/*
 * Turns the names used in stored SQL bodies into dependency links between database objects. For
 * each body, LinkBody runs the grammar with a BodyLinks listener, which looks names up in TObjs
 * through a stack of scopes and collects what it finds. Only when the whole text has parsed does
 * it hand the collected links to AddDependency. LinkAllBodies repeats this over the containers of
 * the structure, so the objects must be loaded first: a name that is not found gives no link and
 * no message, and only a text refused by CheckBody makes the result false.
 */
#include "tarnwick/DBComparer/body_parser.h"

#include <algorithm>
#include <vector>

#include "tarnwick/DBComparer/psql_parser.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

namespace {

// Resolves what the body grammar hands over against the structure: a scope
// per query and data statement, names looked up from the innermost scope
// outwards. Names local to the body (WITH queries, derived tables, cursors,
// sub-routines, variables) link nothing. The links are kept until the text
// has been read in full, so a refused text links nothing.
class BodyLinks : public TBodyUses {
public:
    // Keeps a reference to ctx, not a copy, so the context must outlive this object.
    BodyLinks(TObjs& objs, const BodyContext& ctx) : objs_(objs), ctx_(ctx) {
        // A check, computed column or expression index reads its own table by bare names or its name.
        if (ctx_.Relation && ctx_.Owner->ObjectKind != ok::Trigger) {
            // For CHECK (PRICE > 0) on table ITEMS, the bare PRICE is found through this outermost
            // scope. A trigger gets no such scope: its table's columns are reached through NEW and
            // OLD only, in Column.
            scopes_.emplace_back();
            scopes_.back().relations.push_back({ctx_.Relation->Name, {}, ctx_.Relation});
        }
        // 1 when the owner's table was pushed above, else 0. CloseScope does not pop below this
        // depth, so the table stays visible to the end of the text.
        base_ = scopes_.size();
    }

    // To be called only after the parse succeeded, since a refused text may already have filled
    // found_ with part of its names.
    void Apply() const {
        for (const Found& f : found_) AddDependency(ctx_.Owner, f.ref, f.field, f.line, f.column);
    }

    void OpenScope() override { scopes_.emplace_back(); }
    void CloseScope() override {
        if (scopes_.size() > base_) scopes_.pop_back();
    }
    void CommonTable(const BodyName& name) override { Innermost().commons.push_back(name.Text); }
    // Kept outside the scopes, so closing a scope does not forget the name: once declared, it
    // hides a procedure, function or relation of the same name for the rest of the body.
    void Subroutine(const BodyName& name) override { local_.push_back(name.Text); }

    void Relation(const BodyName& name, const BodyName& alias) override {
        TDbObj* obj = nullptr;
        // An empty name, a WITH query or a sub-routine leaves obj null. An object of the structure
        // that happens to share the name must not be linked.
        if (!name.empty() && !IsCommon(name.Text) && !IsLocal(name.Text)) {
            obj = objs_.FindRelation(name.Text);
            if (!obj) obj = objs_.FindProcedure(name.Text);
            Link(obj, {}, name);
        }
        // Pushed even with a null obj: its alias must still answer in Qualified, and its presence
        // stops a bare column from being searched in outer scopes.
        Innermost().relations.push_back({name.Text, alias.Text, obj});
    }

    void Column(const BodyName& qualifier, const BodyName& column) override {
        if (!qualifier.empty()) {
            // Tried before NEW and OLD, so a relation or alias of that name in the text wins over
            // the trigger's row.
            if (const Rel* r = Qualified(qualifier.Text)) {
                if (column.Text == "*") LinkAllColumns(r->obj, column);
                else LinkColumn(r->obj, column);
            } else if ((qualifier.Text == "NEW" || qualifier.Text == "OLD") && ctx_.Relation) {
                LinkColumn(ctx_.Relation, column);
            }
            // A qualified name that matched nothing is not tried again as a bare column, which
            // could link an unrelated table.
            return;
        }
        // A bare star covers the relations of its own query only, so outer scopes are left alone.
        if (column.Text == "*") {
            if (!scopes_.empty())
                for (const Rel& r : scopes_.back().relations) LinkAllColumns(r.obj, column);
            return;
        }
        // The innermost scope with a relation of that column wins; one that reads rows of unknown
        // columns (a WITH query, a derived table) holds the name as its own.
        for (auto s = scopes_.rbegin(); s != scopes_.rend(); ++s) {
            // The loop does not stop at the first match: if T and U in one scope both have ID, a
            // bare ID links to both.
            bool found = false, opaque = false;
            for (const Rel& r : s->relations) {
                if (!r.obj) opaque = true;
                else if (HasColumn(*r.obj, column.Text)) {
                    LinkColumn(r.obj, column);
                    found = true;
                }
            }
            if (found || opaque) return;
        }
    }

    void Procedure(const BodyName& name) override {
        if (!IsLocal(name.Text)) Link(objs_.FindProcedure(name.Text), {}, name);
    }
    void Generator(const BodyName& name) override { Link(objs_.FindGenerator(name.Text), {}, name); }
    void Exception(const BodyName& name) override { Link(objs_.FindException(name.Text), {}, name); }
    void Function(const BodyName& name) override {
        if (IsLocal(name.Text)) return;
        if (TDbObj* udf = objs_.FindExternalFunction(name.Text)) Link(udf, {}, name);
        else Link(objs_.FindPsqlFunction(name.Text), {}, name);
    }
    void Package(const BodyName& name) override {
        // A package that names itself in its own text does not depend on itself.
        if (name.Text != ctx_.Owner->Name || ctx_.Owner->ObjectKind != ok::Package) Link(objs_.FindPackage(name.Text), {}, name);
    }
    void Domain(const BodyName& name) override { Link(objs_.FindDomain(name.Text), {}, name); }
    // Makes two links, one to the relation as a whole and one to the column, each with its own
    // position. An unknown relation makes neither.
    void TypeOfColumn(const BodyName& relation, const BodyName& column) override {
        TDbObj* r = objs_.FindRelation(relation.Text);
        Link(r, {}, relation);
        LinkColumn(r, column);
    }
    void Index(const BodyName& name) override {
        TDbObj* x = objs_.FindIndex(name.Text);
        if (!x)  // the index a key made for itself goes by the key
            for (const auto& [k, c] : objs_.Constraints)
                if (c->CtrKind() != TCtrData::Check && (c->IndexName.empty() ? c->Name : c->IndexName) == name.Text) {
                    x = c.get();
                    break;
                }
        Link(x, {}, name);
    }

private:
    struct Rel {
        std::string name, alias;
        TDbObj* obj;  // nullptr: rows of no object of the structure
    };
    struct Scope {
        std::vector<Rel> relations;
        std::vector<std::string> commons;
    };
    struct Found {
        // Not owned; an empty field below means the link is to the object as a whole.
        TDbObj* ref;
        std::string field;
        int line, column;
    };

    Scope& Innermost() {
        // A relation or WITH name may arrive with no scope open, and back() on an empty vector is
        // undefined.
        if (scopes_.empty()) scopes_.emplace_back();
        return scopes_.back();
    }
    bool IsLocal(const std::string& name) const {
        return std::find(local_.begin(), local_.end(), name) != local_.end();
    }
    bool IsCommon(const std::string& name) const {
        for (const Scope& s : scopes_)
            if (std::find(s.commons.begin(), s.commons.end(), name) != s.commons.end()) return true;
        return false;
    }
    // The relation a qualifier names: by alias, then by name, innermost scope first.
    const Rel* Qualified(const std::string& q) const {
        for (auto s = scopes_.rbegin(); s != scopes_.rend(); ++s) {
            // Aliases of a scope are tried before its names: in FROM A B, B C the qualifier B
            // means table A, not table B.
            for (const Rel& r : s->relations)
                if (r.alias == q) return &r;
            for (const Rel& r : s->relations)
                if (!r.name.empty() && r.name == q) return &r;
        }
        return nullptr;
    }
    static bool HasColumn(const TDbObj& obj, const std::string& column) {
        // A procedure read like a table offers its output parameters as columns; its inputs do not
        // count.
        if (obj.ObjectKind == ok::Procedure) return static_cast<const TPrcData&>(obj).OutputParams.Find(column);
        return obj.FieldByName(column) != nullptr;
    }
    void Link(TDbObj* ref, const std::string& field, const BodyName& at) {
        // Dropping null here lets the callers pass the result of a lookup straight in.
        if (ref) found_.push_back({ref, field, at.Line, at.Column});
    }
    void LinkColumn(TDbObj* rel, const BodyName& column) {
        if (rel && HasColumn(*rel, column.Text)) Link(rel, column.Text, column);
    }
    void LinkAllColumns(TDbObj* rel, const BodyName& at) {
        const TFieldList* fields = nullptr;
        if (!rel) return;
        if (rel->ObjectKind == ok::Table) fields = &static_cast<TTblData*>(rel)->Fields;
        else if (rel->ObjectKind == ok::View) fields = &static_cast<TViwData*>(rel)->Fields;
        // A star over a table with fields A, B and C gives three links, all at the star's
        // position. A procedure leaves fields null, so its star links no parameters.
        if (fields)
            for (const auto& f : fields->Items()) Link(rel, f->Name, at);
    }

    TObjs& objs_;
    const BodyContext& ctx_;
    std::vector<Scope> scopes_;
    std::size_t base_ = 0;
    std::vector<std::string> local_;  // sub-routines
    std::vector<Found> found_;
};

// The class an object is known by in messages.
const char* ClassOf(const TDbObj& obj) {
    switch (obj.ObjectKind) {
        case ok::Domain: return "TDmnData";
        case ok::Table: return "TTblData";
        case ok::Field: return "TFldData";
        case ok::View: return "TViwData";
        case ok::Index: return "TIdxData";
        case ok::Procedure: return "TPrcData";
        case ok::Trigger: return "TTrgData";
        case ok::Generator: return "TGnrData";
        case ok::Exception: return "TExcData";
        case ok::Function: return "TUdfData";
        case ok::Role: return "TRolData";
        case ok::Grant: return "TGntData";
        default: break;
    }
    // Constraints are told by their C++ type here, not by ObjectKind.
    return dynamic_cast<const TCtrData*>(&obj) ? "TCtrData" : "TDbObj";
}

// Kinds whose text is a body: procedures, triggers, views, indices, columns, domains' and tables'
// checks.
bool HasBody(const TDbObj& obj) {
    switch (obj.ObjectKind) {
        case ok::Procedure: case ok::Trigger: case ok::View: case ok::Index: case ok::Field: case ok::PsqlFunction:
        case ok::Package: case ok::Domain:
            return true;
        default: break;
    }
    const auto* c = dynamic_cast<const TCtrData*>(&obj);
    // Key constraints have no text to parse, so only checks pass.
    return c && c->CtrKind() == TCtrData::Check;
}

}  // namespace

BodyKind KindOfBody(const TDbObj& owner) {
    switch (owner.ObjectKind) {
        case ok::Procedure: case ok::PsqlFunction: return BodyKind::Procedure;
        case ok::Package: return BodyKind::Package;
        case ok::Trigger: return BodyKind::Trigger;
        case ok::View: return BodyKind::View;
        // Checks, computed columns, expression indices and domain checks are all read as a single
        // expression.
        default: return BodyKind::Expression;
    }
}

bool CheckBody(const BodyContext& ctx, TMsgManager& messages, TIBSQLServerVersionType version, TBodyUses& uses) {
    // A blank text passes before the kind is tested, so an owner without a body is refused only
    // when it has text.
    if (!ctx.Owner || Trim(ctx.Text).empty()) return true;
    if (!HasBody(*ctx.Owner)) {
        messages.AddAt(std::string("Body parsing for DB-Obj: (") + ClassOf(*ctx.Owner) + ") not implemented.",
                       ctx.ScriptName, ctx.Column - 1, ctx.Line, TMsgManager::kError);
        return false;
    }
    BodyText body;
    body.Kind = KindOfBody(*ctx.Owner);
    body.Text = ctx.Text;
    body.ScriptName = ctx.ScriptName;
    body.Line = ctx.Line;
    body.Column = ctx.Column;
    body.Version = version;
    body.Prefix = BodyMessagePrefix(*ctx.Owner);
    return ParseBody(body, uses, messages);
}

bool LinkBody(TObjs& objs, const BodyContext& ctx, TMsgManager& messages) {
    if (!ctx.Owner || Trim(ctx.Text).empty()) return true;
    BodyLinks links(objs, ctx);
    if (!CheckBody(ctx, messages, objs.IBServerOptions.SQLServerVersion, links)) return false;
    // Reached only after the full text was accepted, which is what keeps a refused body from
    // leaving half of its links.
    links.Apply();
    return true;
}

bool LinkAllBodies(TObjs& objs, TMsgManager& messages, const std::string& scriptName) {
    bool ok = true;
    auto body = [&](TDbObj* owner, TDbObj* relation, const std::string& text, int line, int column) {
        // The script an object came from wins over the caller's name, so messages point to the
        // right one.
        const std::string& script = owner->SourceScript.empty() ? scriptName : owner->SourceScript;
        // LinkBody stands before && ok on purpose: the other way round, the first failure would
        // skip the remaining bodies and their messages and links.
        ok = LinkBody(objs, {owner, relation, text, script, line, column}, messages) && ok;
    };
    for (const auto& [k, v] : objs.Views) body(v.get(), nullptr, v->Source, v->SourceLine, v->SourceColumn);
    for (const auto& [k, p] : objs.Procedures) body(p.get(), nullptr, p->Source, p->SourceLine, p->SourceColumn);
    for (const auto& [k, f] : objs.PsqlFunctions) body(f.get(), nullptr, f->Source, f->SourceLine, f->SourceColumn);
    for (const auto& [k, p] : objs.Packages) {
        // Header and body are parsed separately, each from its own position; a missing one is
        // blank and passes.
        body(p.get(), nullptr, p->Header, p->HeaderLine, p->HeaderColumn);
        body(p.get(), nullptr, p->Source, p->SourceLine, p->SourceColumn);
    }
    // If the trigger's table is not found, relation is null and NEW and OLD columns link nothing.
    for (const auto& [k, t] : objs.Triggers)
        body(t.get(), objs.FindRelation(t->TableName), t->Source, t->SourceLine, t->SourceColumn);
    // A domain's check may read tables: it depends on them.
    for (const auto& [k, d] : objs.Domains)
        if (!d->CheckSource.empty()) body(d.get(), nullptr, d->CheckSource, d->SourceLine, d->SourceColumn);
    for (const auto& [k, c] : objs.Constraints)
        if (c->CtrKind() == TCtrData::Check)
            body(c.get(), objs.FindTable(c->TableName), c->Source, c->SourceLine, c->SourceColumn);
    // The owner is the column itself, so its dependencies hang on the field, while the table
    // serves to resolve bare names.
    for (const auto& [k, t] : objs.Tables)
        for (const auto& f : t->Fields.Items())
            if (f->IsComputed()) body(f.get(), t.get(), f->Source, f->SourceLine, f->SourceColumn);
    // An index on plain columns has no expression and is passed over.
    for (const auto& [k, i] : objs.Indices)
        if (!i->ExpressionSource.empty())
            body(i.get(), objs.FindTable(i->TableName), i->ExpressionSource, i->SourceLine, i->SourceColumn);
    return ok;
}

}  // namespace tarnwick::dbc

#include "tarnwick/DBComparer/body_parser.h"

#include <map>
#include <vector>

#include "tarnwick/DBComparer/parser.h"
#include "tarnwick/DBComparer/psql_parser.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

namespace {

struct Tok {
    int code;
    std::string text;  // upper case for words; quoted names as written
    int line, column;
    bool word;         // an identifier or a keyword
};

// The body scanner: Firebird 3 words, double-quoted names, no terminator.
class BodyScanner : public TCustomParser {
public:
    BodyScanner() {
        SetTerm("");
        Version = st_Firebird_30;
        Dialect = 3;
    }

protected:
    void ScanToken() override {
        if (Ch() == '_' && ((Peek() >= 'A' && Peek() <= 'Z') || (Peek() >= 'a' && Peek() <= 'z'))) {
            Advance();
            ReadIdent();
            Token = IBIntroducerCode();
            return;
        }
        TCustomParser::ScanToken();
        if (Token == tk::String && QuoteChar == '"' && !TokenText.empty()) Token = tk::Ident;
    }
};

bool Is(const Tok& t, const char* word) { return t.word && t.text == word; }

class Linker {
public:
    Linker(TObjs& objs, const BodyContext& ctx) : objs_(objs), ctx_(ctx) {}

    void Run(const std::vector<Tok>& toks) {
        std::size_t start = 0;
        int depth = 0, caseDepth = 0;
        bool merge = false;  // MERGE's WHEN ... THEN clauses belong to it, up to its ";"
        for (std::size_t i = 0; i < toks.size(); ++i) {
            const Tok& t = toks[i];
            if (i == start) merge = Is(t, "MERGE");
            if (merge && (Is(t, "THEN") || Is(t, "ELSE"))) continue;
            if (t.code == tk::LParen) ++depth;
            else if (t.code == tk::RParen) --depth;
            else if (Is(t, "CASE")) ++caseDepth;
            else if (Is(t, "END") && caseDepth > 0) { --caseDepth; continue; }
            if (depth > 0 || caseDepth > 0) continue;
            if (t.code == tk::Semicolon || Is(t, "DO") || Is(t, "THEN") || Is(t, "ELSE") || Is(t, "BEGIN") ||
                Is(t, "END")) {
                Segment(toks, start, i);
                start = i + 1;
            }
        }
        Segment(toks, start, toks.size());
    }

private:
    TDbObj* Relation(const std::string& name) const { return objs_.FindRelation(name); }

    void Link(TDbObj* ref, const std::string& field, const Tok& at) {
        AddDependency(ctx_.Owner, ref, field, at.line, at.column);
    }

    // A domain named at i, after an optional TYPE OF; in a cast only when ")" follows.
    void LinkDomain(const std::vector<Tok>& toks, std::size_t i, std::size_t to, bool cast = false) {
        if (i + 1 < to && Is(toks[i], "TYPE") && Is(toks[i + 1], "OF")) i += 2;
        if (i >= to || !toks[i].word || (cast && (i + 1 >= to || toks[i + 1].code != tk::RParen))) return;
        if (TDmnData* d = objs_.FindDomain(toks[i].text)) Link(d, {}, toks[i]);
    }

    // One SQL statement (or PSQL step): its tables first, then its names.
    void Segment(const std::vector<Tok>& toks, std::size_t from, std::size_t to) {
        if (from >= to) return;
        // Each (SELECT ...) has its own aliases; a name is looked up from its own query outwards.
        std::vector<int> scope(to - from, 0), parent{-1};
        {
            std::vector<std::pair<int, int>> open;  // depth of the "(" that opened a query, the scope outside
            int depth = 0, cur = 0;
            for (std::size_t i = from; i < to; ++i) {
                if (toks[i].code == tk::LParen) {
                    ++depth;
                    if (i + 1 < to && Is(toks[i + 1], "SELECT")) {
                        open.emplace_back(depth, cur);
                        parent.push_back(cur);
                        cur = static_cast<int>(parent.size()) - 1;
                    }
                }
                scope[i - from] = cur;
                if (toks[i].code == tk::RParen) {
                    if (!open.empty() && open.back().first == depth) {
                        cur = open.back().second;
                        open.pop_back();
                    }
                    --depth;
                }
            }
        }
        std::map<std::pair<int, std::string>, TDbObj*> names;  // (scope, alias or name) -> relation or procedure
        std::vector<std::pair<int, TDbObj*>> relations;
        auto lookup = [&](std::size_t i, const std::string& name) -> TDbObj* {
            for (int sc = scope[i - from]; sc >= 0; sc = parent[static_cast<std::size_t>(sc)])
                if (auto it = names.find({sc, name}); it != names.end()) return it->second;
            return nullptr;
        };
        auto visible = [&](std::size_t i, int sc) {
            for (int x = scope[i - from]; x >= 0; x = parent[static_cast<std::size_t>(x)])
                if (x == sc) return true;
            return false;
        };
        const bool insert = Is(toks[from], "INSERT") || Is(toks[from], "MERGE") ||
                            (Is(toks[from], "UPDATE") && from + 1 < to && Is(toks[from + 1], "OR"));
        auto word = [&](std::size_t i) { return i < to && toks[i].word; };
        auto take = [&](std::size_t i) -> std::size_t {  // a table reference at i; returns the next index
            if (!word(i)) return i;
            const Tok& t = toks[i];
            TDbObj* obj = Relation(t.text);
            if (!obj && !t.text.starts_with("RDB$") && !t.text.starts_with("MON$"))
                obj = objs_.FindProcedure(t.text);
            if (!obj) return i + 1;
            Link(obj, {}, t);
            const int sc = scope[i - from];
            if (obj->ObjectKind != ok::Procedure) relations.emplace_back(sc, obj);
            names[{sc, t.text}] = obj;
            std::size_t j = i + 1;
            if (j < to && toks[j].code == tk::LParen) {  // a selectable procedure's arguments
                int d = 0;
                for (; j < to; ++j) {
                    if (toks[j].code == tk::LParen) ++d;
                    else if (toks[j].code == tk::RParen && --d == 0) { ++j; break; }
                }
            }
            if (j < to && Is(toks[j], "AS")) ++j;
            if (j < to && toks[j].code == tk::Ident) names[{sc, toks[j].text}] = obj;
            return j;
        };
        // A local variable typed by a domain: DECLARE [VARIABLE] name [TYPE OF] domain.
        const std::size_t declare = Is(toks[from], "AS") ? from + 1 : from;  // a trigger's text starts with AS
        if (declare < to && Is(toks[declare], "DECLARE")) {
            std::size_t i = declare + 1;
            if (i < to && Is(toks[i], "VARIABLE")) ++i;
            LinkDomain(toks, i + 1, to);
        }
        bool plan = false;  // past PLAN: the indices it names
        for (std::size_t i = from; i < to; ++i) {
            const Tok& t = toks[i];
            if (Is(t, "PLAN")) plan = true;
            else if (plan && t.word)
                if (TIdxData* x = objs_.FindIndex(t.text)) Link(x, {}, t);
            // CAST(... AS [TYPE OF] domain)
            if (Is(t, "AS") && i > from) LinkDomain(toks, i + 1, to, true);
            if (Is(t, "FROM") || Is(t, "JOIN")) {
                std::size_t j = take(i + 1);
                while (j + 1 < to && toks[j].code == tk::Comma && Is(toks[i], "FROM") && toks[j + 1].word) j = take(j + 1);
            } else if (Is(t, "UPDATE") && i == from && word(i + 1) && !Is(toks[i + 1], "OR")) {
                take(i + 1);
            } else if (Is(t, "INTO") && insert) {
                take(i + 1);
            } else if (Is(t, "USING") && Is(toks[from], "MERGE")) {
                take(i + 1);
            } else if (Is(t, "PROCEDURE") && i > from && Is(toks[i - 1], "EXECUTE") && word(i + 1)) {
                if (TPrcData* p = objs_.FindProcedure(toks[i + 1].text)) Link(p, {}, toks[i + 1]);
            } else if (Is(t, "EXCEPTION") && word(i + 1)) {
                if (TExcData* e = objs_.FindException(toks[i + 1].text)) Link(e, {}, toks[i + 1]);
            } else if (Is(t, "GEN_ID") && i + 2 < to && toks[i + 1].code == tk::LParen && toks[i + 2].word) {
                if (TGnrData* g = objs_.FindGenerator(toks[i + 2].text)) Link(g, {}, toks[i + 2]);
            } else if (Is(t, "VALUE") && i > from && Is(toks[i - 1], "NEXT") && i + 2 < to && Is(toks[i + 1], "FOR")) {
                if (TGnrData* g = objs_.FindGenerator(toks[i + 2].text)) Link(g, {}, toks[i + 2]);
            }
        }
        // A check, computed column or trigger sees its own table by NEW, OLD or its name.
        if (ctx_.Relation) {
            names.emplace(std::make_pair(0, std::string("NEW")), ctx_.Relation);
            names.emplace(std::make_pair(0, std::string("OLD")), ctx_.Relation);
            names.emplace(std::make_pair(0, ctx_.Relation->Name), ctx_.Relation);
        }
        const bool bareOwnColumns = ctx_.Relation && ctx_.Owner->ObjectKind != ok::Trigger;
        for (std::size_t i = from; i < to; ++i) {
            const Tok& t = toks[i];
            if (!t.word) continue;
            const bool afterColon = i > from && toks[i - 1].code == tk::Colon;
            const bool afterDot = i > from && toks[i - 1].code == tk::Dot;
            if (afterColon || afterDot) continue;
            if (i + 2 < to && toks[i + 1].code == tk::Dot && toks[i + 2].word) {
                TDbObj* named = lookup(i, t.text);
                if (named && named->ObjectKind != ok::Procedure) {
                    if (named->FieldByName(toks[i + 2].text)) Link(named, toks[i + 2].text, toks[i + 2]);
                } else if (!named && toks[i + 2].text != "*") {
                    if (TDbObj* r = Relation(t.text)) Link(r, toks[i + 2].text, toks[i + 2]);
                }
                continue;
            }
            if (i + 1 < to && toks[i + 1].code == tk::LParen) {
                if (TUdfData* f = objs_.FindExternalFunction(t.text)) Link(f, {}, t);
                continue;
            }
            for (const auto& [sc, r] : relations)
                if (visible(i, sc) && r->FieldByName(t.text)) Link(r, t.text, t);
            if (bareOwnColumns && ctx_.Relation->FieldByName(t.text)) Link(ctx_.Relation, t.text, t);
        }
    }

    TObjs& objs_;
    const BodyContext& ctx_;
};

}  // namespace

BodyKind KindOfBody(const TDbObj& owner) {
    switch (owner.ObjectKind) {
        case ok::Procedure: return BodyKind::Procedure;
        case ok::Trigger: return BodyKind::Trigger;
        case ok::View: return BodyKind::View;
        default: return BodyKind::Expression;
    }
}

bool CheckBody(const BodyContext& ctx, TMsgManager& messages, TIBSQLServerVersionType version) {
    TBodyUses none;
    return CheckBody(ctx, messages, version, none);
}

bool CheckBody(const BodyContext& ctx, TMsgManager& messages, TIBSQLServerVersionType version, TBodyUses& uses) {
    if (!ctx.Owner || Trim(ctx.Text).empty()) return true;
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
    if (!CheckBody(ctx, messages, objs.IBServerOptions.SQLServerVersion)) return false;
    BodyScanner scanner;
    scanner.ScriptName = ctx.ScriptName;
    scanner.Load(ctx.Text, ctx.Line, ctx.Column);
    std::vector<Tok> toks;
    for (scanner.NextToken(); scanner.Token != tk::Eof; scanner.NextToken()) {
        const bool word = scanner.Token == tk::Ident || scanner.Token >= tk::FirstKeyword;
        toks.push_back({scanner.Token,
                        word && scanner.Token != tk::Ident ? UpperCase(scanner.TokenText) : scanner.TokenText,
                        scanner.TokenLine, scanner.TokenColumn, word});
    }
    Linker(objs, ctx).Run(toks);
    return true;
}

bool LinkAllBodies(TObjs& objs, TMsgManager& messages, const std::string& scriptName) {
    bool ok = true;
    auto body = [&](TDbObj* owner, TDbObj* relation, const std::string& text, int line, int column) {
        const std::string& script = owner->SourceScript.empty() ? scriptName : owner->SourceScript;
        ok = LinkBody(objs, {owner, relation, text, script, line, column}, messages) && ok;
    };
    for (const auto& [k, v] : objs.Views) body(v.get(), nullptr, v->Source, v->SourceLine, v->SourceColumn);
    for (const auto& [k, p] : objs.Procedures) body(p.get(), nullptr, p->Source, p->SourceLine, p->SourceColumn);
    for (const auto& [k, t] : objs.Triggers)
        body(t.get(), objs.FindRelation(t->TableName), t->Source, t->SourceLine, t->SourceColumn);
    for (const auto& [k, c] : objs.Constraints)
        if (c->CtrKind() == TCtrData::Check)
            body(c.get(), objs.FindTable(c->TableName), c->Source, c->SourceLine, c->SourceColumn);
    for (const auto& [k, t] : objs.Tables)
        for (const auto& f : t->Fields.Items())
            if (f->IsComputed()) body(f.get(), t.get(), f->Source, f->SourceLine, f->SourceColumn);
    for (const auto& [k, i] : objs.Indices)
        if (!i->ExpressionSource.empty())
            body(i.get(), objs.FindTable(i->TableName), i->ExpressionSource, i->SourceLine, i->SourceColumn);
    return ok;
}

}  // namespace tarnwick::dbc

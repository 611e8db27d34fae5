#include "tarnwick/DBComparer/dialect_texts.h"

#include "tarnwick/DBComparer/objs.h"
#include "tarnwick/DBComparer/reserved_words.h"
#include "tarnwick/engine/firebird_lexis.h"
#include "tarnwick/engine/firebird_words.h"

namespace tarnwick::dbc {

namespace {

// The content of a whole "..." lexeme, doubled quotes made single.
std::string QuotedContent(std::string_view lexeme) {
    std::string r;
    const std::size_t end = lexeme.size() >= 2 && lexeme.back() == '"' ? lexeme.size() - 1 : lexeme.size();
    for (std::size_t i = 1; i < end; ++i) {
        r += lexeme[i];
        if (lexeme[i] == '"' && i + 1 < end && lexeme[i + 1] == '"') ++i;
    }
    return r;
}

}  // namespace

bool BareInDialect1(const std::string& name) {
    if (name.empty() || name[0] < 'A' || name[0] > 'Z') return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$')) return false;
    return !IsFirebird3Reserved(name);
}

std::optional<std::string> TextForDialect(std::string_view text, int from, int to) {
    const bool toLiterals = from == 1 && to == 3, toNames = from == 3 && to == 1;
    if (!toLiterals && !toNames) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const SqlLexeme kind = SqlLexemeAt(text, at);
        const std::size_t end = SkipSqlLexeme(text, at).end;
        if (kind == SqlLexeme::Other) {
            // A name's own characters go whole: the "x" of abc"x" is no literal start here, but the
            // lexis sees none inside a name anyway.
            std::size_t next = at + 1;
            if (IsSqlNameChar(text[at]))
                while (next < text.size() && IsSqlNameChar(text[next])) ++next;
            out.append(text.substr(at, next - at));
            at = next;
            continue;
        }
        const std::string_view lexeme = text.substr(at, end - at);
        if (kind != SqlLexeme::QuotedName) out.append(lexeme);
        else if (toLiterals) out += QuoteLiteral(QuotedContent(lexeme));
        else if (const std::string name = QuotedContent(lexeme); BareInDialect1(name)) out += name;
        else return std::nullopt;
        at = end;
    }
    return out;
}

namespace {

// Converts one text in place; false when it cannot be read in the target's dialect.
bool Convert(std::string& text, int from, int to) {
    if (text.find('"') == std::string::npos) return true;
    std::optional<std::string> done = TextForDialect(text, from, to);
    if (!done) return false;
    text = std::move(*done);
    return true;
}

}  // namespace

std::vector<TDbObj*> MasterTextsForTargetDialect(TObjs& master, int targetDialect) {
    const int from = master.IBServerOptions.SQLDialect;
    std::vector<TDbObj*> kept;
    if (from == targetDialect || (from != 1 && from != 3) || (targetDialect != 1 && targetDialect != 3)) return kept;
    auto texts = [&](TDbObj& o, std::initializer_list<std::string*> list) {
        bool ok = true;
        for (std::string* t : list) ok = Convert(*t, from, targetDialect) && ok;
        if (!ok) kept.push_back(&o);
    };
    for (const auto& [k, v] : master.Views) texts(*v, {&v->Source});
    for (const auto& [k, p] : master.Procedures) {
        texts(*p, {&p->Source});
        // A parameter's default as written: its DEFAULT (or "=") is kept with the converted text.
        for (const auto& f : p->InputParams.Items()) texts(*p, {&f->DefaultAsWritten});
    }
    for (const auto& [k, t] : master.Triggers) texts(*t, {&t->Source});
    for (const auto& [k, f] : master.PsqlFunctions) texts(*f, {&f->Source});
    for (const auto& [k, p] : master.Packages) texts(*p, {&p->Header, &p->Source});
    for (const auto& [k, c] : master.Constraints) texts(*c, {&c->Source, &c->SourceAsWritten});
    // An unnamed check is keyed by its text: by the converted one, as the target's reads.
    master.Constraints.Rekey();
    for (const auto& [k, d] : master.Domains) texts(*d, {&d->CheckSource, &d->CheckAsWritten});
    for (const auto& [k, i] : master.Indices) texts(*i, {&i->ExpressionSource});
    for (const auto& [k, t] : master.Tables)
        for (const auto& f : t->Fields.Items())
            if (f->IsComputed()) texts(*f, {&f->Source});
    return kept;
}

}  // namespace tarnwick::dbc

/*
 * Parses a view's query or a column expression with the comparer's body grammar and gathers the
 * names the parser reports. Read hands the parser a Collector, whose callbacks fill one TextUses,
 * and gives that out only when the parse succeeds. ViewQuery works on plain text instead: it cuts
 * the query out of a CREATE VIEW statement, in the form ReadQueryUses takes.
 */
#include "tarnwick/CASE/text_uses.h"

#include "tarnwick/DBComparer/psql_parser.h"
#include "tarnwick/engine/db_helpers.h"
#include "tarnwick/engine/firebird_lexis.h"
#include "tarnwick/engine/text_routines.h"

#include <algorithm>
#include <cstring>

namespace tarnwick::model {

namespace {

class Collector final : public dbc::TBodyUses {
public:
    void Relation(const dbc::BodyName& name, const dbc::BodyName&) override {
        if (!name.empty()) uses.relations.push_back(name.Text);
    }
    void CommonTable(const dbc::BodyName& name) override { commonTables.push_back(name.Text); }
    void Column(const dbc::BodyName& qualifier, const dbc::BodyName& column) override {
        // A star names no column. Leaving before either push keeps columns and qualifiers the same
        // length, so that entry i of one belongs to entry i of the other.
        if (column.Text == "*") return;
        uses.columns.push_back(column.Text);
        uses.qualifiers.push_back(qualifier.Text);
    }
    void Procedure(const dbc::BodyName& name) override { uses.relations.push_back(name.Text); }

    // The WITH names are taken out after the parse, so it does not matter whether a name was
    // reported as a relation before or after its WITH query. The comparison is exact, case
    // included.
    TextUses Result() {
        auto& r = uses.relations;
        r.erase(std::remove_if(r.begin(), r.end(),
                               [&](const std::string& n) {
                                   return std::find(commonTables.begin(), commonTables.end(), n) != commonTables.end();
                               }),
                r.end());
        return uses;
    }

    TextUses uses;
    std::vector<std::string> commonTables;
};

std::optional<TextUses> Read(dbc::BodyKind kind, const std::string& text) {
    dbc::BodyText body;
    body.Kind = kind;
    body.Text = text;
    Collector collector;
    dbc::TMsgManager messages;
    if (!dbc::ParseBody(body, collector, messages)) return std::nullopt;
    return collector.Result();
}

// Without the cast a byte from 0x80 up would be negative where char is signed, and would pass for
// a blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32 && c != 0; }

bool WordAt(const std::string& s, std::size_t at, const char* word) {
    const std::size_t n = std::strlen(word);
    if (at + n > s.size() || !SameText(s.substr(at, n), word)) return false;
    return at + n == s.size() || IsBlank(s[at + n]) || s[at + n] == '(';
}

}  // namespace

std::optional<std::string> ViewQuery(const std::string& createView) {
    const std::string s = RemoveSQLComments(createView, true);
    for (std::size_t i = 0; i + 2 < s.size(); ++i) {
        if (SqlLexemeAt(s, i) != SqlLexeme::Other) {
            // The loop's own increment then lands on the lexeme's end, so an AS inside a skipped
            // lexeme is never tested.
            i = SkipSqlLexeme(s, i).end - 1;
            continue;
        }
        if (!IsBlank(s[i]) || !SameText(s.substr(i + 1, 2), "AS")) continue;
        std::size_t p = i + 3;
        // The word must end after AS: in " ASSETS" the next character is an S, so the search goes
        // on.
        if (p < s.size() && !IsBlank(s[p]) && s[p] != '(') continue;
        while (p < s.size() && IsBlank(s[p])) ++p;
        if (WordAt(s, p, "SELECT") || WordAt(s, p, "WITH") || (p < s.size() && s[p] == '(')) return Trim(s.substr(p));
    }
    return std::nullopt;
}

std::optional<TextUses> ReadQueryUses(const std::string& query) { return Read(dbc::BodyKind::View, query); }

std::optional<TextUses> ReadExpressionUses(const std::string& expression) {
    return Read(dbc::BodyKind::Expression, "(" + expression + ")");
}

}  // namespace tarnwick::model

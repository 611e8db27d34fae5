/*
 * Answers a script's conditional directives and turns the answers into the executor's Executing
 * flag. TestConditionalDirective takes a directive apart, pushes, toggles or removes an entry on
 * the executor's stack, then has EvaluateDirective go through the entries from the outermost
 * inwards. An answer stays in the entry's state and is reused by later directives, while an entry
 * at state 0 is tried again. The tests read the executor's last error, the host file's version, or
 * the database through a query in the script's transaction.
 */
#include "tarnwick/engine/statements/directives.h"

#include "tarnwick/engine/format_identifier.h"
#include "tarnwick/engine/script_executor.h"
#include "tarnwick/engine/statements/families.h"
#include "tarnwick/engine/statements/version_info.h"
#include "tarnwick/engine/text_routines.h"

#include "fbapi/statement.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace tarnwick {

namespace {

std::string SqlLiteral(const std::string& text) { return SqlStringLiteral(text, false, false); }

// The text up to the first control character or blank, and the trimmed rest.
std::pair<std::string, std::string> SplitFirstWord(const std::string& text) {
    // Codes 1 to 32 end the word, but a zero byte does not. Text that starts with a blank gives an
    // empty first word.
    std::size_t end = 0;
    while (end < text.size() && !(static_cast<unsigned char>(text[end]) >= 1 &&
                                  static_cast<unsigned char>(text[end]) <= 32))
        ++end;
    return {text.substr(0, end), Trim(text.substr(end))};
}

// Accepts a number only when it fills the whole text: "-803" is read, while "", "12a" and a value
// too large for long long give none.
std::optional<long long> ReadInteger(const std::string& text) {
    long long v = 0;
    const char* b = text.data();
    const char* e = b + text.size();
    // from_chars does not take a leading plus, so it is stepped over.
    if (b != e && *b == '+') ++b;
    auto [ptr, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || ptr != e || b == e) return std::nullopt;
    return v;
}

// Splits at dots and commas and gives at least one part. A part that is not a number counts as 0:
// "2.10" gives 2 and 10, "2.x" gives 2 and 0, and empty text gives a single 0.
std::vector<long long> VersionParts(const std::string& text) {
    std::vector<long long> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t sep = text.find_first_of(".,", start);
        std::string part = Trim(text.substr(start, sep == std::string::npos ? std::string::npos : sep - start));
        parts.push_back(ReadInteger(part).value_or(0));
        if (sep == std::string::npos) break;
        start = sep + 1;
    }
    return parts;
}

// A lookup in the system tables: the name, as an SQL literal, goes between before and after.
struct ExistsQuery {
    const char* word;
    const char* before;
    const char* after;
};

// Tables and views share RDB$RELATIONS and are told apart by RDB$VIEW_BLR, so IFEXISTS TABLE is
// not satisfied by a view of that name. Their after part closes the bracket opened in before.
constexpr ExistsQuery kExistsQueries[] = {
    {"DOMAIN", "SELECT RDB$FIELD_NAME FROM RDB$FIELDS WHERE RDB$FIELD_NAME = ", ""},
    {"TABLE", "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE (RDB$VIEW_BLR IS NULL) AND (RDB$RELATION_NAME = ", ")"},
    {"VIEW", "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE (RDB$VIEW_BLR IS NOT NULL) AND (RDB$RELATION_NAME = ", ")"},
    {"TRIGGER", "SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = ", ""},
    {"PROCEDURE", "SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = ", ""},
    {"GENERATOR", "SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = ", ""},
    {"EXCEPTION", "SELECT RDB$EXCEPTION_NAME FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = ", ""},
    {"UDF", "SELECT RDB$FUNCTION_NAME FROM RDB$FUNCTIONS WHERE RDB$FUNCTION_NAME = ", ""},
    {"ROLE", "SELECT RDB$ROLE_NAME FROM RDB$ROLES WHERE RDB$ROLE_NAME = ", ""},
    {"INDEX", "SELECT RDB$INDEX_NAME FROM RDB$INDICES WHERE RDB$INDEX_NAME = ", ""},
};

// Expects word in upper case. For SELECT the whole argument is the query; for "TABLE t1" the name
// becomes 'T1' within the TABLE lookup, and a quoted name keeps its case. An unlisted word gives
// an empty text, which the caller counts as no row.
std::string ExistsQueryText(const std::string& word, const std::string& argument, const std::string& rest) {
    if (word == "SELECT") return argument;
    std::string name = !rest.empty() && rest[0] == '"' ? DequoteString(rest, '"') : UpperCase(rest);
    for (const ExistsQuery& q : kExistsQueries)
        if (word == q.word) return q.before + SqlLiteral(name) + q.after;
    return {};
}

// Runs the query in the executor's transaction: true when it gave a row.
bool QueryHasRow(TpFIBScript& script, const std::string& sql) {
    // One fetch is enough, since only the presence of a row matters. Exceptions pass to
    // EvaluateDirective, which reports them.
    script.StartTransaction();
    fbapi::Statement q(script.Transaction.Handle(), sql, false);
    q.execute(script.Transaction.Handle());
    bool row = q.fetch();
    q.close();
    return row;
}

// Settles the state only when the word is an integer. Otherwise the error is reported and the
// state stays 0, which holds the section back.
void EvaluateErrorCode(TpFIBScript& script, TConditionalDirective& d, const std::string& word,
                       long long actual) {
    if (auto n = ReadInteger(word)) {
        d.state = *n == actual ? 1 : 2;
        return;
    }
    const char* directive = d.kind == 3 ? "IFERROR" : d.kind == 4 ? "IFGDSCODE" : "IFSQLCODE";
    script.ReportError(d.statement, std::string("Incorrect ") + directive + " directive", d.argument);
}

}  // namespace

// Each entry is allocated on its own, so the returned reference stays valid when the vector grows.
TConditionalDirective& TConditionalDirectives::Push(std::uint8_t kind, std::string argument,
                                                    TScriptStatement* statement) {
    auto d = std::make_unique<TConditionalDirective>();
    d->kind = kind;
    d->argument = std::move(argument);
    d->statement = statement;
    items_.push_back(std::move(d));
    return *items_.back();
}

// Finds the entry by address and destroys it, so the caller's pointer must not be used afterwards.
void TConditionalDirectives::Remove(TConditionalDirective* directive) {
    std::erase_if(items_, [directive](const auto& d) { return d.get() == directive; });
}

bool CompareVersions(const std::string& a, const std::string& b, const std::string& op) {
    std::vector<long long> pa = VersionParts(a), pb = VersionParts(b);
    std::size_t n = std::max<std::size_t>({pa.size(), pb.size(), 4});
    pa.resize(n, 0);
    pb.resize(n, 0);
    auto cmp = pa <=> pb;
    std::string o = Trim(op);
    if (o == "=") return cmp == 0;
    if (o == "<") return cmp < 0;
    if (o == ">") return cmp > 0;
    if (o == "<=") return cmp <= 0;
    if (o == ">=") return cmp >= 0;
    if (o == "<>" || o == "!=") return cmp != 0;
    return false;
}

bool EvaluateDirective(TpFIBScript& script, TConditionalDirective& d) {
    // A settled answer is not worked out again. A section under IFNEXISTS that creates its table
    // therefore keeps running to its end, and ELSE can simply toggle the state.
    if (d.state != 0) return d.state == 1;
    auto [first, rest] = SplitFirstWord(d.argument);
    std::string word = UpperCase(first);
    switch (d.kind) {
        case 3:
            if (!first.empty() && first[0] == '\'') {
                // Both sides are put in upper case, so the quoted text is found anywhere in the
                // last error message whatever its case.
                std::string pattern = UpperCase(DequoteString(first, '\''));
                d.state = UpperCase(script.LastErrorMessage).find(pattern) != std::string::npos ? 1 : 2;
            } else {
                EvaluateErrorCode(script, d, word, script.LastErrorCode);
            }
            break;
        case 4:
            EvaluateErrorCode(script, d, word, script.LastErrorGDSCode);
            break;
        case 5:
            EvaluateErrorCode(script, d, word, script.LastErrorCode);
            break;
        case 6:
            // The argument is an operator and then a version: with ">= 2.5" the host file's
            // version is the left side and 2.5 the right.
            d.state = CompareVersions(GetHostFileVersion(), rest, first) ? 1 : 2;
            break;
        case 1:
        case 2: {
            std::string sql = ExistsQueryText(word, d.argument, rest);
            try {
                bool row = !sql.empty() && QueryHasRow(script, sql);
                // IFEXISTS (1) is true with a row and IFNEXISTS (2) without one. If the query
                // throws, this line is not reached and the state stays 0.
                d.state = (row == (d.kind == 1)) ? 1 : 2;
            } catch (const std::exception& e) {
                script.ReportError(d.statement,
                                   "Error occured while testing condition: " + d.argument + "\n" + e.what(),
                                   d.argument);
            }
            break;
        }
        default:
            break;
    }
    return d.state == 1;
}

void TestConditionalDirective(TpFIBScript& script, TScriptStatement& statement, const std::string& text) {
    auto& stack = script.Extension<TConditionalDirectives>();
    // Drops the leading "{$" and the closing "}": "{$ENDIF}" has 8 characters, and the 5 from
    // index 2 are ENDIF.
    std::string body = text.size() >= 3 ? text.substr(2, text.size() - 3) : std::string();
    auto [first, argument] = SplitFirstWord(body);
    std::string word = UpperCase(first);
    TConditionalDirective* top = stack.Top();

    static const std::pair<const char*, std::uint8_t> kWords[] = {
        {"IFEXISTS", 1}, {"IFNEXISTS", 2}, {"IFNOTEXISTS", 2}, {"IFERROR", 3}, {"IFERR", 3},
        {"IFGDSCODE", 4}, {"IFSQLCODE", 5}, {"IFUVAVER", 6}, {"IFUVAVERSION", 6}};
    std::uint8_t kind = 0;
    for (const auto& [w, k] : kWords)
        if (word == w) kind = k;

    if (word == "ENDIF" && top) {
        stack.Remove(top);
    } else if (word == "ELSE" && top) {
        // A directive without an answer has nothing to invert, so its ELSE section is held back
        // too.
        if (top->state == 0) return;
        top->Toggle();
    } else if (kind != 0) {
        TConditionalDirective& d = stack.Push(kind, argument, &statement);
        if (!script.Executing) d.state = 2;   // inside a held-back section nothing is evaluated
    } else {
        // ELSE and ENDIF also end up here when no directive is open.
        script.ReportError(&statement, "Unknown directive: " + word, text, 0, true);
    }

    // The flag is worked out afresh from the whole stack, and a new directive gets its first
    // evaluation here. One entry that is not true holds everything back: if an inner ELSE turns
    // its state to 1 while the outer is 2, Executing still ends up false. Stopping at that entry
    // also leaves the inner ones unevaluated.
    script.Executing = true;
    for (std::size_t i = 0; i < stack.Count(); ++i)
        if (!EvaluateDirective(script, stack[i])) {
            script.Executing = false;
            break;
        }
    // A file run forgets the directive's statement once it is processed.
    if (script.FromFile())
        for (std::size_t i = 0; i < stack.Count(); ++i)
            if (stack[i].statement == &statement) stack[i].statement = nullptr;
}

void RegisterDirectiveStatements(HandlerRegistry& registry) { registry.SetDirective(TestConditionalDirective); }

}  // namespace tarnwick

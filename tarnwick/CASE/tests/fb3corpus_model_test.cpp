// The model of every schema of testdata/fb3corpus, as a user makes it: model_from_db reads the
// database (and, when it names what the model cannot keep, stops with 3 and is run again with
// --keep-going), uvac_CreateModelScript (tarnwick-run) writes the model's script with descriptions,
// and tarnwick-run runs it into an empty database of the schema's kind. isql-fb -x of that database then equals the
// source's, statement for statement (comments aside), but for statements that name an object the
// tool named. A schema the tool names nothing of replays without an error.
#include "tarnwick/DBComparer/tests/fb3corpus.h"
#include "tarnwick/DBComparer/tests/round_trip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace tarnwick::model {
namespace {

namespace fs = std::filesystem;
using namespace dbc::testing;

// The statements of an isql-fb -x output, comments dropped and blanks folded, sorted; each cut at
// the terminator SET TERM gives at that point. A trigger's events are put in one order: Firebird
// keeps them as declared, the model in its own.
std::vector<std::string> Statements(const std::string& ddl) {
    static const std::regex comment(R"(/\*[\s\S]*?\*/)"), setTerm(R"(^SET TERM (\S+) (\S+)\s*$)"), blanks(R"(\s+)"),
        events(R"(\b(BEFORE|AFTER) ((?:INSERT|UPDATE|DELETE)(?: OR (?:INSERT|UPDATE|DELETE))+))");
    std::vector<std::string> out;
    std::string term = ";", part;
    auto flush = [&] {
        for (std::size_t from = 0; from <= part.size();) {
            std::size_t to = part.find(term, from);
            if (to == std::string::npos) to = part.size();
            std::string s = Trim(std::regex_replace(part.substr(from, to - from), blanks, " "));
            from = to + term.size();
            if (s.empty() || s.starts_with("SET SQL DIALECT") || s.starts_with("COMMIT WORK") ||
                s.starts_with("SET AUTODDL"))
                continue;
            std::smatch m;
            if (std::regex_search(s, m, events)) {
                std::vector<std::string> list;
                std::istringstream words(m.str(2));
                for (std::string w; words >> w;)
                    if (w != "OR") list.push_back(w);
                std::sort(list.begin(), list.end());
                std::string sorted;
                for (const auto& w : list) sorted += (sorted.empty() ? "" : " OR ") + w;
                s = m.prefix().str() + m.str(1) + " " + sorted + m.suffix().str();
            }
            out.push_back(s);
        }
        part.clear();
    };
    std::istringstream lines(std::regex_replace(ddl, comment, " "));
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, setTerm)) {
            flush();
            term = m.str(1);
        } else {
            part += line + "\n";
        }
    }
    flush();
    std::sort(out.begin(), out.end());
    return out;
}

// The objects a warning of model_from_db names: the object of each kind word, a constraint's table
// and index, a granted object and its grantee, a procedure that is kept but not generated.
std::set<std::string> NamedObjects(const std::string& warning) {
    static const std::regex patterns[] = {
        std::regex(R"((?:column|domain|table|view|procedure|trigger|function|package|generator|constraint|role|parameter|collation|filter) ([^\s;,.]+))"),
        std::regex(R"( of (\S+) uses the (?:descending )?index ([^\s;]+))"),
        std::regex(R"( on (?:the \w+ )?([^\s;,]+) to )"),
        std::regex(R"(^grant of .* to (?:the \w+ )?([^\s;,]+))"),
        std::regex(R"(^(\S+) (?:indexes|calls|uses) )"),
    };
    std::set<std::string> names;
    for (const std::regex& p : patterns)
        for (std::sregex_iterator it(warning.begin(), warning.end(), p), end; it != end; ++it)
            for (std::size_t g = 1; g < it->size(); ++g) {
                std::string name = it->str(g);
                if (name.size() > 1 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
                names.insert(name);
            }
    return names;
}

// Whether the statement holds the name as a whole name (quoted or not).
bool Names(const std::string& statement, const std::string& name) {
    auto part = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; };
    for (std::size_t at = statement.find(name); at != std::string::npos; at = statement.find(name, at + 1)) {
        const std::size_t end = at + name.size();
        if ((at == 0 || !part(statement[at - 1])) && (end == statement.size() || !part(statement[end]))) return true;
    }
    return false;
}

// Objects whose statements may differ, with the reason, by schema.
constexpr const char* kNoDdlPrivileges = "the model keeps no DDL privileges (GRANT CREATE TABLE ...)";
constexpr const char* kMessageBytes =
    "an exception message is kept (CHARACTER SET NONE) in the bytes of the client that made it: WIN1251 bytes "
    "in the source, UTF-8 ones from the model's UTF-8 script; the letters are the same";
const std::map<std::string, std::vector<std::pair<std::string, const char*>>> kKnownFaults = {
    {"qstrings_ddl_privileges", {{"DDL_JOE", kNoDdlPrivileges}, {"DDL_ANN", kNoDdlPrivileges}, {"R_DDL", kNoDdlPrivileges}}},
    {"win1251", {{"E_NOT_FOUND", kMessageBytes}}},
    {"none_connection", {{"E_MISSING", kMessageBytes}}},
};

class Fb3CorpusModel : public CorpusTest {};

TEST_P(Fb3CorpusModel, ScriptGivesTheSourceBackButWhatIsNamed) {
    const std::string source = Build("source.fdb", true);
    const fs::path model = folder_ / "source.model", script = folder_ / "model.sql", block = folder_ / "block.sql";
    const std::string tool = std::string(MODEL_FROM_DB) + " ";
    Ran made = Command(tool + "'" + source + "' '" + model.string() + "'");
    std::vector<std::string> warnings;
    std::set<std::string> named;
    {
        std::istringstream lines(made.output);
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with("model_from_db: ") && line.find("the model would lose") == std::string::npos) {
                warnings.push_back(line);
                for (const std::string& n : NamedObjects(line.substr(15))) named.insert(n);
            }
    }
    if (const auto known = kKnownFaults.find(GetParam()); known != kKnownFaults.end())
        for (const auto& [name, fault] : known->second) {
            std::cout << "known fault, " << name << " not compared: " << fault << "\n";
            named.insert(name);
        }
    if (warnings.empty()) {
        ASSERT_EQ(made.code, 0) << made.output;
    } else {
        EXPECT_EQ(made.code, 3) << made.output;
        EXPECT_FALSE(fs::exists(model));
        made = Command(tool + "--keep-going '" + source + "' '" + model.string() + "'");
        ASSERT_EQ(made.code, 0) << made.output;
    }
    WriteFile(block, "EXECUTE UVABLOCK AS BEGIN uvac_CreateModelScript('" + model.string() + "', '" + script.string() +
                         "', 2); END;\n");
    const Ran produced = Command(std::string(TARNWICK_RUN) + " '" + block.string() + "'");
    ASSERT_EQ(produced.code, 0) << produced.output;
    ASSERT_TRUE(fs::exists(script)) << produced.output;

    // The script (UTF-8, descriptions as DESCRIBE statements) run by tarnwick-run.
    const std::string fresh = Build("fresh.fdb", false);
    const Ran ran = Command(std::string(TARNWICK_RUN) + " -c 'db_name=" + fresh + ";user_name=SYSDBA;lc_ctype=UTF8' '" +
                            script.string() + "'");
    std::string errors;
    {
        std::istringstream lines(ran.output);
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with("error") || line.starts_with("fatal") || line.find("FAILED") != std::string::npos)
                errors += line + "\n";
    }
    if (warnings.empty() && !kKnownFaults.contains(GetParam())) {
        EXPECT_EQ(errors, "") << ran.output;
    }
    const std::vector<std::string> a = Statements(BuiltDdl(source)), b = Statements(IsqlExtract(fresh));
    std::vector<std::string> differ;
    std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(differ));
    std::string unnamed;
    for (const std::string& s : differ)
        if (std::none_of(named.begin(), named.end(), [&](const std::string& n) { return Names(s, n); }))
            unnamed += (std::binary_search(a.begin(), a.end(), s) ? "- " : "+ ") + s + "\n";
    std::string told;
    for (const std::string& w : warnings) told += w + "\n";
    EXPECT_EQ(unnamed, "") << "named by the tool:\n" << told << "script errors:\n" << errors;
}

INSTANTIATE_TEST_SUITE_P(Schemas, Fb3CorpusModel, ::testing::ValuesIn(CorpusNames()), SchemaTestName);

}  // namespace
}  // namespace tarnwick::model

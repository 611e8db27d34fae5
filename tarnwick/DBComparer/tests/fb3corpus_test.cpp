// Every schema of testdata/fb3corpus, built by isql-fb:
// - extracted by the metadata extractor and replayed by isql-fb into a new database: isql-fb -x
//   and the rows equal the source's;
// - compared by the schema comparer against an empty database and against itself, the master
//   read from the database or from its own isql-fb -x script: the script applies, isql-fb -x of
//   the target equals the master's, a second comparison writes only the head.
// A case another part of the system cannot pass yet is skipped with the fault named (kKnownFaults).
#include "tarnwick/DBComparer/tests/round_trip.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "fbapi/testing/temp_database.h"
#include "tarnwick/engine/format_identifier.h"
#include "tarnwick/engine/text_routines.h"
#include "tarnwick/extract/extractor.h"

namespace tarnwick::dbc {
namespace {

namespace fs = std::filesystem;
using namespace testing;

const fs::path kCorpus = fs::path(TESTDATA_DIR) / "fb3corpus";

// Cases (schema, check) that fail for a fault outside the quoting and catalogue reading this
// corpus checks, each with that fault. Checks: Extract, EmptyTarget/Itself + DatabaseMaster/ScriptMaster.
const std::map<std::pair<std::string, std::string>, const char*> kKnownFaults = {
    {{"types_tables", "ItselfScriptMaster"},
     "isql-fb -x (3.0) writes no INACTIVE for an inactive index: the script master has IX_TYPES_OFF active, and "
     "the comparison activates it"},
};

std::vector<std::string> CorpusNames() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(kCorpus))
        if (e.path().extension() == ".sql") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// One schema: its script, the client character set it is written for, its dialect and the tables
// whose rows the database writes itself (a line "-- Rows written by the database: A, B").
struct Schema {
    std::string name, script, charset = "UTF8";
    int dialect = 3;
    std::set<std::string> selfWritten;

    explicit Schema(const std::string& n) : name(n), script(ReadFile(kCorpus / (n + ".sql"))) {
        // The WIN1251 schema is kept in UTF-8 here and given to isql-fb as a WIN1251 client writes it.
        if (script.find("SET NAMES WIN1251;") != std::string::npos) charset = "WIN1251";
        if (script.find("SET SQL DIALECT 1;") != std::string::npos) dialect = 1;
        if (dialect == 1 && script.find("SET NAMES") == std::string::npos) charset = "NONE";
        const std::string mark = "-- Rows written by the database: ";
        if (const std::size_t at = script.find(mark); at != std::string::npos) {
            std::istringstream names(script.substr(at + mark.size(), script.find('\n', at) - at - mark.size()));
            for (std::string n; std::getline(names >> std::ws, n, ',');) selfWritten.insert(Trim(n));
        }
    }
    // The statements up to CREATE DATABASE: an empty database of the same kind.
    std::string Head() const { return script.substr(0, script.find(';', script.find("CREATE DATABASE")) + 1) + "\n"; }
};

// Runs a script with isql-fb (stopping at the first error); "" when it ran cleanly, else the output.
std::string Isql(const fs::path& folder, const std::string& text, const std::string& charset,
                 const std::string& database = "") {
    // A file, not a pipe: isql-fb loses 8-bit characters it reads from a pipe.
    const fs::path utf8 = folder / "isql_utf8.sql", file = folder / "isql_input.sql";
    WriteFile(utf8, text);
    const std::string convert = charset == "WIN1251" ? "iconv -f UTF-8 -t CP1251 " : "cat ";
    RunCommand(convert + "'" + utf8.string() + "' > '" + file.string() + "'");
    const std::string out = RunCommand("/usr/bin/isql-fb -q -b -user SYSDBA -ch " + charset + " -i '" + file.string() +
                                       "'" + (database.empty() ? "" : " '" + database + "'") + " 2>&1 < /dev/null");
    // Dialect 1 warns of DATE on every use; a warning is no failure.
    std::string errors;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.find("DATE data type is now called TIMESTAMP") == std::string::npos &&
            line.find("SQL warning code") == std::string::npos)
            errors += line + "\n";
    return errors;
}

// isql-fb -x as the comparer's script leaves it: a dialect-1 default between double quotes is
// written as the single-quoted literal it stands for.
std::string AsWritten(std::string ddl) {
    static const std::regex quoted("DEFAULT \"((?:[^\"]|\"\")*)\"");
    std::string out;
    std::sregex_iterator it(ddl.begin(), ddl.end(), quoted), end;
    std::size_t at = 0;
    for (; it != end; ++it) {
        out += ddl.substr(at, it->position() - at) + "DEFAULT " +
               SqlStringLiteral(Replace(it->str(1), "\"\"", "\""), false, false);
        at = it->position() + it->length();
    }
    return out + ddl.substr(at);
}

fbapi::AttachParams Params(const std::string& path, const std::string& charset, int dialect) {
    fbapi::AttachParams p;
    p.database = path;
    p.user = "SYSDBA";
    p.lcCtype = charset;
    p.sqlDialect = dialect;
    return p;
}

// Every user table's rows (but blob, array and computed columns, and the tables left out) as text.
std::string Rows(const fbapi::AttachParams& params, const std::set<std::string>& leftOut) {
    fbapi::Database db = fbapi::Database::attach(params);
    fbapi::Transaction tr(db);
    std::map<std::string, std::vector<std::string>> columns;
    fbapi::Statement list(tr,
                          "select trim(r.rdb$relation_name), trim(rf.rdb$field_name) from rdb$relations r "
                          "join rdb$relation_fields rf on rf.rdb$relation_name = r.rdb$relation_name "
                          "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                          "where coalesce(r.rdb$system_flag, 0) = 0 and r.rdb$relation_type = 0 "
                          "and f.rdb$field_type <> 261 and f.rdb$dimensions is null and f.rdb$computed_blr is null "
                          "order by 1, rf.rdb$field_position");
    list.execute(tr);
    while (list.fetch()) columns[list.getText(0)].push_back(FormatIdentifier(list.getText(1), params.sqlDialect, nullptr));
    std::string out;
    for (const auto& [table, cols] : columns) {
        if (leftOut.contains(table)) continue;
        std::string select;
        for (const auto& c : cols) select += (select.empty() ? "" : ", ") + c;
        fbapi::Statement st(tr, "select " + select + " from " + FormatIdentifier(table, params.sqlDialect, nullptr) +
                                    " order by " + select);
        st.execute(tr);
        out += table + ":\n";
        while (st.fetch()) {
            for (std::size_t i = 0; i < cols.size(); ++i)
                out += (st.isNull(static_cast<int>(i)) ? "<null>" : st.getText(static_cast<int>(i))) + "|";
            out += "\n";
        }
    }
    return out;
}

class Fb3Corpus : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        schema_ = std::make_unique<Schema>(GetParam());
        fbapi::endEngineAtExit();
        char pattern[] = "/tmp/fb3corpus_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    // The fault that makes the table skip this case, or null.
    const char* Known(const std::string& check) const {
        const auto it = kKnownFaults.find({GetParam(), check});
        return it == kKnownFaults.end() ? nullptr : it->second;
    }
    // A new database from the whole schema (full) or its head only.
    std::string Build(const std::string& file, bool full) {
        const std::string path = (folder_ / file).string();
        const std::string text = Replace(full ? schema_->script : schema_->Head(), "%DB%", path);
        const std::string errors = Isql(folder_, text, schema_->charset);
        EXPECT_EQ(errors, "") << "isql-fb could not build " << file;
        return path;
    }
    fbapi::AttachParams ParamsOf(const std::string& path, const std::string& charset = "") const {
        return Params(path, charset.empty() ? schema_->charset : charset, schema_->dialect);
    }
    void RoundTrip(bool itself, MasterMode mode);

    std::unique_ptr<Schema> schema_;
    fs::path folder_;
};

TEST_P(Fb3Corpus, Extract) {
    if (const char* fault = Known("Extract")) GTEST_SKIP() << fault;
    const std::string source = Build("source.fdb", true);
    const fs::path script = folder_ / "extracted.sql";
    {
        fbapi::Database db = fbapi::Database::attach(ParamsOf(source));
        TpFIBExtract x;
        x.Options = kDefaultExtractOptions | Bit(eopExtractPrivileges) | Bit(eopSetGenerators) | Bit(eopUseComment) |
                    Bit(eopExtractData);
        for (int kind = 0; kind <= 9; ++kind) x.SetExtractAll(kind, true);
        x.ExtractBlobs = false;
        x.SetDatabase(&db);
        std::vector<std::string> lines;
        x.ExtractToStrings(lines);
        std::string text;
        for (const auto& l : lines) text += l + "\n";
        WriteFile(script, text);
    }
    const std::string replay = Build("replay.fdb", false);
    const std::string errors = Isql(folder_, "INPUT '" + script.string() + "';\n", schema_->charset, replay);
    ASSERT_EQ(errors, "") << ReadFile(script);
    EXPECT_EQ(IsqlExtract(replay), IsqlExtract(source));
    EXPECT_EQ(Rows(ParamsOf(replay), schema_->selfWritten), Rows(ParamsOf(source), schema_->selfWritten));
}

void Fb3Corpus::RoundTrip(bool itself, MasterMode mode) {
    const std::string master = Build("master.fdb", true);
    const std::string target = Build("target.fdb", itself);
    const std::string masterDdl = IsqlExtract(master);
    const std::string expectedDdl = schema_->dialect == 1 && !itself ? AsWritten(masterDdl) : masterDdl;
    auto readMaster = [&](TDBStructure& s) {
        if (mode == MasterMode::Database) ReadDatabase(ParamsOf(master), s);
        else ReadScript(masterDdl, s);
    };
    const std::string rowsBefore = Rows(ParamsOf(target), schema_->selfWritten);
    TDBStructure ms, ts;
    readMaster(ms);
    ReadDatabase(ParamsOf(target), ts);
    if (HasFatalFailure()) return;
    const Result r = testing::Compare(ms, ts);
    if (itself) {
        EXPECT_EQ(Body(r), "") << r.script;
    }
    {
        fbapi::Database db = fbapi::Database::attach(ParamsOf(target, "UTF8"));  // the script's SET NAMES
        if (!ApplyScript(db, r)) return;
    }
    TDBStructure ms2, ts2;
    readMaster(ms2);
    ReadDatabase(ParamsOf(target), ts2);
    if (HasFatalFailure()) return;
    const Result again = testing::Compare(ms2, ts2);
    EXPECT_EQ(Body(again), "") << "first:\n" << r.script << "\nsecond:\n" << again.script;
    EXPECT_EQ(Collapsed(IsqlExtract(target)), Collapsed(expectedDdl)) << r.script;
    if (itself) {
        EXPECT_EQ(Rows(ParamsOf(target), schema_->selfWritten), rowsBefore);
    }
}

TEST_P(Fb3Corpus, EmptyTargetDatabaseMaster) {
    if (const char* fault = Known("EmptyTargetDatabaseMaster")) GTEST_SKIP() << fault;
    RoundTrip(false, MasterMode::Database);
}
TEST_P(Fb3Corpus, EmptyTargetScriptMaster) {
    if (const char* fault = Known("EmptyTargetScriptMaster")) GTEST_SKIP() << fault;
    RoundTrip(false, MasterMode::IsqlScript);
}
TEST_P(Fb3Corpus, ItselfDatabaseMaster) {
    if (const char* fault = Known("ItselfDatabaseMaster")) GTEST_SKIP() << fault;
    RoundTrip(true, MasterMode::Database);
}
TEST_P(Fb3Corpus, ItselfScriptMaster) {
    if (const char* fault = Known("ItselfScriptMaster")) GTEST_SKIP() << fault;
    RoundTrip(true, MasterMode::IsqlScript);
}

INSTANTIATE_TEST_SUITE_P(Schemas, Fb3Corpus, ::testing::ValuesIn(CorpusNames()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

}  // namespace
}  // namespace tarnwick::dbc

// Every schema of testdata/fb3corpus, built by isql-fb:
// - extracted by the metadata extractor and replayed by isql-fb into a new database: isql-fb -x
//   and the rows equal the source's;
// - compared by the schema comparer against an empty database and against itself, the master
//   read from the database, from its own isql-fb -x script (also as isql-fb -x -ch writes it, for
//   a schema marked "-- Extracted also with: -ch CHARSET"), or from the schema's script itself as
//   isql-fb ran it: the script file applies whole through tarnwick-run and through isql-fb,
//   isql-fb -x of the target equals the master's, a second comparison writes only the head; and an
//   empty master against the schema, which the comparison takes away.
// A case another part of the system cannot pass yet is skipped with the fault named (kKnownFaults);
// one whose master database the server made otherwise than its script says still has the script
// run and compared again, but the target is not held to the master database (kMasterDatabaseDiffers).
#include "tarnwick/DBComparer/tests/fb3corpus.h"
#include "tarnwick/DBComparer/tests/round_trip.h"

#include <filesystem>
#include <fstream>
#include <iostream>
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

constexpr const char* kNoneSources =
    "Firebird 3 keeps every 8-bit character of a source or description written over a NONE connection as \"?\": "
    "the database isql-fb builds of the WIN1251 script reads \"?\" where the script, and the target the comparison "
    "makes of it, hold the letters";

// Cases (schema, check) that fail for a fault outside the quoting and catalogue reading this
// corpus checks, each with that fault. Checks: Extract, EmptyTarget/Itself/EmptyMaster + DatabaseMaster/ScriptMaster.
const std::map<std::pair<std::string, std::string>, const char*> kKnownFaults = {
    {{"types_tables", "ItselfScriptMaster"},
     "isql-fb -x (3.0) writes no INACTIVE for an inactive index: the script master has IX_TYPES_OFF active, and "
     "the comparison activates it"},
    {{"line_comments", "EmptyTargetScriptMaster"},
     "isql-fb -x (3.0) writes a body ending in a \"--\" comment as \"END -- done ^\": its terminator is part of the "
     "comment, and the script it writes does not read"},
    {{"line_comments", "ItselfScriptMaster"}, "isql-fb -x (3.0) puts terminators into \"--\" comments (as above)"},
};

// Cases whose script must still run whole and leave nothing to a second comparison, but whose
// master database cannot read as the master does (so the target's isql-fb -x is not the master's,
// and a schema against itself differs), each with the reason.
const std::map<std::pair<std::string, std::string>, const char*> kMasterDatabaseDiffers = {
    {{"none_connection", "EmptyTargetOwnScriptMaster"}, kNoneSources},
    {{"none_connection", "ItselfOwnScriptMaster"}, kNoneSources},
};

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

// How the script master is written: isql-fb -x (with -ch when charset is set), or the schema's own
// script as isql-fb ran it (own).
struct ScriptMaster {
    std::string charset;
    bool own = false;
};

class Fb3Corpus : public CorpusTest {
protected:
    // The fault that makes the table skip this case, or null.
    const char* Known(const std::string& check) const {
        const auto it = kKnownFaults.find({GetParam(), check});
        return it == kKnownFaults.end() ? nullptr : it->second;
    }
    // The schema against an empty database, against itself, or an empty master against the schema.
    enum class Sides { EmptyTarget, Itself, EmptyMaster };
    void RoundTrip(Sides sides, MasterMode mode, const ScriptMaster& script = ScriptMaster{});
    // The character set a schema asks its isql-fb -x script to be written in too, or "".
    std::string ExtractCharset() const {
        const std::string mark = "-- Extracted also with: -ch ";
        const std::size_t at = schema_->script.find(mark);
        if (at == std::string::npos) return {};
        const std::size_t from = at + mark.size();
        return Trim(schema_->script.substr(from, schema_->script.find('\n', from) - from));
    }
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
    // Over a NONE connection the script is UTF-8, a NONE column's texts in X'..' literals.
    const std::string errors = Isql(folder_, "INPUT '" + script.string() + "';\n",
                                    schema_->charset == "NONE" ? "UTF8" : schema_->charset, replay);
    ASSERT_EQ(errors, "") << ReadFile(script);
    EXPECT_EQ(IsqlExtract(replay), BuiltDdl(source));
    EXPECT_EQ(Rows(ParamsOf(replay), schema_->selfWritten), Rows(ParamsOf(source), schema_->selfWritten));
}

void Fb3Corpus::RoundTrip(Sides sides, MasterMode mode, const ScriptMaster& script) {
    const bool itself = sides == Sides::Itself;
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const auto differs = kMasterDatabaseDiffers.find({GetParam(), test.substr(0, test.find('/'))});
    const bool sameDdl = differs == kMasterDatabaseDiffers.end();
    if (!sameDdl) std::cout << "the target is not compared with the master database: " << differs->second << "\n";
    const std::string master = Build("master.fdb", sides != Sides::EmptyMaster);
    const std::string target = Build("target.fdb", sides != Sides::EmptyTarget);
    const std::string masterDdl = BuiltDdl(master);
    const std::string expectedDdl =
        schema_->dialect == 1 && sides == Sides::EmptyTarget ? AsWritten(masterDdl) : masterDdl;
    std::string scriptText = masterDdl;
    if (script.own) {
        // The bytes isql-fb read: the schema's script in its client character set.
        const fs::path utf8 = folder_ / "own_utf8.sql", own = folder_ / "own.sql";
        WriteFile(utf8, Replace(schema_->script, "%DB%", master));
        RunCommand((schema_->charset == "WIN1251" ? "iconv -f UTF-8 -t CP1251 '" : "cat '") + utf8.string() + "' > '" +
                   own.string() + "'");
        scriptText = ReadFile(own);
    } else if (!script.charset.empty()) {
        scriptText = std::regex_replace(
            RunCommand("/usr/bin/isql-fb -x -ch " + script.charset + " -user SYSDBA '" + master + "' 2>&1"),
            std::regex("/\\* CREATE DATABASE '[^']*'"), "/* CREATE DATABASE 'DB'");
    }
    auto readMaster = [&](TDBStructure& s) {
        if (mode == MasterMode::Database) ReadDatabase(ParamsOf(master), s);
        else ReadScript(scriptText, s, script.charset);
    };
    const std::string rowsBefore = Rows(ParamsOf(target), schema_->selfWritten);
    TDBStructure ms, ts;
    readMaster(ms);
    ReadDatabase(ParamsOf(target), ts);
    if (HasFatalFailure()) return;
    const Result r = testing::Compare(ms, ts);
    if (itself && sameDdl) {
        EXPECT_EQ(Body(r), "") << r.script;
    }
    std::string targetDdl;
    if (!ApplyScriptFile(target, r.script, schema_->dialect, &targetDdl)) return;
    TDBStructure ms2, ts2;
    readMaster(ms2);
    ReadDatabase(ParamsOf(target), ts2);
    if (HasFatalFailure()) return;
    const Result again = testing::Compare(ms2, ts2);
    EXPECT_EQ(Body(again), "") << "first:\n" << r.script << "\nsecond:\n" << again.script;
    if (sameDdl) {
        EXPECT_EQ(Collapsed(targetDdl), Collapsed(expectedDdl)) << r.script;
    }
    if (itself) {
        EXPECT_EQ(Rows(ParamsOf(target), schema_->selfWritten), rowsBefore);
    }
}

TEST_P(Fb3Corpus, EmptyTargetDatabaseMaster) {
    if (const char* fault = Known("EmptyTargetDatabaseMaster")) GTEST_SKIP() << fault;
    RoundTrip(Sides::EmptyTarget, MasterMode::Database);
}
TEST_P(Fb3Corpus, EmptyTargetScriptMaster) {
    if (const char* fault = Known("EmptyTargetScriptMaster")) GTEST_SKIP() << fault;
    RoundTrip(Sides::EmptyTarget, MasterMode::IsqlScript);
}
TEST_P(Fb3Corpus, ItselfDatabaseMaster) {
    if (const char* fault = Known("ItselfDatabaseMaster")) GTEST_SKIP() << fault;
    RoundTrip(Sides::Itself, MasterMode::Database);
}
TEST_P(Fb3Corpus, ItselfScriptMaster) {
    if (const char* fault = Known("ItselfScriptMaster")) GTEST_SKIP() << fault;
    RoundTrip(Sides::Itself, MasterMode::IsqlScript);
}
TEST_P(Fb3Corpus, EmptyMasterDatabaseMaster) {
    if (const char* fault = Known("EmptyMasterDatabaseMaster")) GTEST_SKIP() << fault;
    RoundTrip(Sides::EmptyMaster, MasterMode::Database);
}
TEST_P(Fb3Corpus, EmptyMasterScriptMaster) {
    if (const char* fault = Known("EmptyMasterScriptMaster")) GTEST_SKIP() << fault;
    RoundTrip(Sides::EmptyMaster, MasterMode::IsqlScript);
}

TEST_P(Fb3Corpus, EmptyTargetCharsetScriptMaster) {
    if (ExtractCharset().empty()) GTEST_SKIP() << "the schema asks for no isql-fb -x -ch script";
    RoundTrip(Sides::EmptyTarget, MasterMode::IsqlScript, {ExtractCharset()});
}
TEST_P(Fb3Corpus, ItselfCharsetScriptMaster) {
    if (ExtractCharset().empty()) GTEST_SKIP() << "the schema asks for no isql-fb -x -ch script";
    RoundTrip(Sides::Itself, MasterMode::IsqlScript, {ExtractCharset()});
}
TEST_P(Fb3Corpus, EmptyTargetOwnScriptMaster) {
    if (const char* fault = Known("EmptyTargetOwnScriptMaster")) GTEST_SKIP() << fault;
    RoundTrip(Sides::EmptyTarget, MasterMode::IsqlScript, {"", true});
}
TEST_P(Fb3Corpus, ItselfOwnScriptMaster) {
    if (const char* fault = Known("ItselfOwnScriptMaster")) GTEST_SKIP() << fault;
    RoundTrip(Sides::Itself, MasterMode::IsqlScript, {"", true});
}

INSTANTIATE_TEST_SUITE_P(Schemas, Fb3Corpus, ::testing::ValuesIn(CorpusNames()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

}  // namespace
}  // namespace tarnwick::dbc

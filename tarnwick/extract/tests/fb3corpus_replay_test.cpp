// Every schema of testdata/fb3corpus, built by isql-fb, extracted whole with GenerateCreate over a
// UTF8 and over a WIN1251 connection (rows, generators, descriptions and grants included), and the
// script replayed whole, as it stands, by isql-fb and by tarnwick-run, each making the database the
// script's CREATE DATABASE names: isql-fb -x of each replay and its rows, computed columns included,
// equal the source's. A script whose connection's set is not the database's must mean the same to
// both tools.
#include "tarnwick/DBComparer/tests/fb3corpus.h"
#include "tarnwick/DBComparer/tests/round_trip.h"

#include "tarnwick/extract/extractor.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tarnwick::extract {
namespace {

namespace fs = std::filesystem;
using namespace dbc::testing;

// Cases (schema, connection set) that cannot pass, or that another part of the system cannot pass
// yet, each with the reason.
const std::map<std::pair<std::string, std::string>, const char*> kKnownFaults = {
    {{"collations", "WIN1251"}, "its rows hold letters WIN1251 lacks: no WIN1251 connection reads them"},
    {{"collated_blobs_twin_checks", "WIN1251"}, "its rows hold letters WIN1251 lacks (É): no WIN1251 connection reads them"},
};

class Fb3CorpusReplay : public CorpusTest {
protected:
    void Replay(const std::string& connection);
};

void Fb3CorpusReplay::Replay(const std::string& connection) {
    if (const auto known = kKnownFaults.find({GetParam(), connection}); known != kKnownFaults.end())
        GTEST_SKIP() << known->second;
    const std::string source = Build("source.fdb", true);
    if (HasFailure()) return;
    std::string script;
    {
        fbapi::Database db = fbapi::Database::attach(Params(source, connection, schema_->dialect));
        TpFIBExtract x;
        x.Options = kDefaultExtractOptions | Bit(eopExtractPrivileges) | Bit(eopSetGenerators) | Bit(eopUseComment) |
                    Bit(eopExtractData) | Bit(eopCreateDatabase);
        for (int kind = 0; kind <= 9; ++kind) x.SetExtractAll(kind, true);
        x.ExtractBlobs = false;
        x.SetDatabase(&db);
        std::vector<std::string> lines;
        x.ExtractToStrings(lines);
        for (const auto& l : lines) script += l + "\n";
    }
    const std::string sourceDdl = BuiltDdl(source);
    const std::string sourceRows = Rows(ParamsOf(source), schema_->selfWritten, true);
    for (const std::string tool : {"isql-fb", "tarnwick-run"}) {
        SCOPED_TRACE(tool);
        const std::string replay = (folder_ / (tool + ".fdb")).string();
        const fs::path file = folder_ / (tool + ".sql");
        // The script as written, but for the database it creates.
        WriteFile(file, Replace(script, "'" + source + "'", "'" + replay + "'"));
        const Ran run = tool == "isql-fb" ? Command("/usr/bin/isql-fb -q -b -i '" + file.string() + "'")
                                          : Command(std::string(TARNWICK_RUN) + " '" + file.string() + "'");
        // isql-fb leaving a script that CONNECTs rolls back the transaction that CONNECT opened, whatever it did.
        std::string errors = Replace(IsqlErrors(run.output), "Rolling back work.\n", "");
        if (tool == "tarnwick-run") {
            // tarnwick-run reports every statement; its failures are its "error" and "fatal" lines.
            std::istringstream lines(run.output);
            errors.clear();
            for (std::string line; std::getline(lines, line);)
                if (line.starts_with("error") || line.starts_with("fatal")) errors += line + "\n";
        }
        ASSERT_TRUE(run.code == 0 && errors.empty()) << errors << "\nscript:\n" << script;
        EXPECT_EQ(IsqlExtract(replay), sourceDdl) << script;
        EXPECT_EQ(Rows(ParamsOf(replay), schema_->selfWritten, true), sourceRows);
    }
}

TEST_P(Fb3CorpusReplay, OverUtf8) { Replay("UTF8"); }
TEST_P(Fb3CorpusReplay, OverWin1251) { Replay("WIN1251"); }

INSTANTIATE_TEST_SUITE_P(Schemas, Fb3CorpusReplay, ::testing::ValuesIn(CorpusNames()), SchemaTestName);

}  // namespace
}  // namespace tarnwick::extract

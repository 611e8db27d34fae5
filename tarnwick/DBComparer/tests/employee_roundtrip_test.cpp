// Firebird's own example database (employee.sql, built by isql-fb) against an empty database and
// back, the master read from its database and from its isql-fb -x script: the comparison's script
// runs whole through tarnwick-run and isql-fb -b, the target then reads as the master (isql-fb -x),
// and a second comparison writes the head only. Taking it away drops checks that read other
// tables (SALES's reads CUSTOMER) before what they read, and every domain after the tables.
#include <stdlib.h>

#include <algorithm>
#include <sstream>

#include "tarnwick/DBComparer/tests/fb3corpus.h"
#include "tarnwick/DBComparer/tests/round_trip.h"

namespace tarnwick::dbc {
namespace {

using namespace testing;
namespace fs = std::filesystem;

constexpr const char* kEmployee = "/usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz";

// isql-fb -x as its statements, blanks collapsed, sorted: the server orders the checks by the names
// it gave them (INTEG_n), which a database made otherwise numbers otherwise.
std::string Statements(const std::string& ddl) {
    std::vector<std::string> out;
    std::string term = ";", statement;
    std::istringstream lines(ddl);
    for (std::string line; std::getline(lines, line);) {
        const std::string s = Trim(line);
        if (statement.empty() && (s.empty() || (s.starts_with("/*") && s.ends_with("*/")))) continue;
        if (statement.empty() && UpperCase(s).starts_with("SET TERM")) {
            term = Trim(s.substr(8));
            term = term.substr(0, term.find(' '));
            continue;
        }
        statement += (statement.empty() ? "" : " ") + s;
        if (s.ends_with(term)) {
            out.push_back(Collapsed(statement.substr(0, statement.size() - term.size())));
            statement.clear();
        }
    }
    std::sort(out.begin(), out.end());
    std::string text;
    for (const auto& st : out) text += st + "\n";
    return text;
}

class EmployeeRoundTrip : public ::testing::TestWithParam<MasterMode> {
protected:
    void SetUp() override {
        if (!fs::exists(kEmployee)) GTEST_SKIP() << kEmployee << " is not installed";
        fbapi::endEngineAtExit();
        char pattern[] = "/tmp/dbc_employee_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        if (!folder_.empty()) fs::remove_all(folder_);
    }

    std::string Empty(const std::string& name) {
        const std::string path = (folder_ / name).string();
        EXPECT_EQ(Isql(folder_, "CREATE DATABASE '" + path + "' USER 'SYSDBA';\n", "NONE"), "");
        return path;
    }
    std::string Employee(const std::string& name) {
        const std::string path = Empty(name);
        const std::string script = RunCommand(std::string("zcat ") + kEmployee);
        const std::string built = Replace(script, "create database 'employee.fdb';", "connect '" + path + "';");
        EXPECT_NE(built, script);
        EXPECT_EQ(Isql(folder_, built, "NONE"), "");
        return path;
    }
    // Compares, applies the script to the target by both tools, compares again.
    void RoundTrip(const std::string& master, const std::string& target) {
        const std::string masterDdl = IsqlExtract(master);
        auto readMaster = [&](TDBStructure& s) {
            if (GetParam() == MasterMode::Database) ReadDatabase(Params(master, "UTF8", 3), s);
            else ReadScript(masterDdl, s);
        };
        TDBStructure ms, ts;
        readMaster(ms);
        ReadDatabase(Params(target, "UTF8", 3), ts);
        if (HasFatalFailure()) return;
        const Result r = Compare(ms, ts);
        if (!ApplyScriptFile(target, r.script)) return;
        TDBStructure ms2, ts2;
        readMaster(ms2);
        ReadDatabase(Params(target, "UTF8", 3), ts2);
        if (HasFatalFailure()) return;
        const Result again = Compare(ms2, ts2);
        EXPECT_EQ(Body(again), "") << "first:\n" << r.script << "\nsecond:\n" << again.script;
        EXPECT_EQ(Statements(IsqlExtract(target)), Statements(masterDdl)) << r.script;
    }

    fs::path folder_;
};

TEST_P(EmployeeRoundTrip, AgainstAnEmptyDatabase) { RoundTrip(Employee("master.fdb"), Empty("target.fdb")); }

TEST_P(EmployeeRoundTrip, AnEmptyMasterTakesItAway) { RoundTrip(Empty("master.fdb"), Employee("target.fdb")); }

INSTANTIATE_TEST_SUITE_P(Masters, EmployeeRoundTrip, ::testing::Values(MasterMode::Database, MasterMode::IsqlScript),
                         [](const ::testing::TestParamInfo<MasterMode>& i) {
                             return i.param == MasterMode::Database ? "DatabaseMaster" : "ScriptMaster";
                         });

}  // namespace
}  // namespace tarnwick::dbc

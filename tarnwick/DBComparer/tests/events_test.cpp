// A host receiving the comparer's and the statement executor's events, in order; the comparer's
// own statement list; the error texts that name the component.
#include <gtest/gtest.h>

#include "fbapi/testing/temp_database.h"
#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/script_reader.h"

namespace tarnwick::dbc {
namespace {

// Records the callbacks of a comparer and of a statement executor, and checks which reach the
// host, in what order and with what text. ReadScript makes an extract callback that holds its own
// copy of the script, parses it into the structure it is given and passes the reader's messages on
// to the log. The tests set the callbacks first, run the component, then compare the recorded
// vectors whole or by their last entry; a vector is cleared between steps so that each check sees
// one step's events.
std::function<bool(TDBStructure&, TMsgManager&)> ReadScript(const std::string& text) {
    return [text](TDBStructure& s, TMsgManager& log) {
        TIBScriptExtract reader;
        reader.DBStructure = &s;
        const bool ok = reader.ExtractTexts({{"s.sql", text}});
        log.AddFrom(&reader.Messages);
        return ok;
    };
}

TEST(ComparerEvents, HostReceivesEveryEventInOrder) {
    TDBStructure master, target;
    TDBComparer cmp;
    cmp.DBStructureMaster = &master;
    cmp.DBStructureTarget = &target;
    cmp.ExtractTarget = ReadScript("CREATE TABLE T (A INTEGER);\n");
    cmp.ExtractMaster = ReadScript("CREATE TABLE T (A INTEGER, B INTEGER);\nCREATE VIEW V AS SELECT A FROM T;\n");
    std::vector<std::string> events;
    // Makes a callback that records a fixed name. The name is captured by value because the
    // parameter is gone when the event fires; the vector is captured by reference so that every
    // callback adds to the same list.
    auto note = [&](const char* name) { return [&events, name] { events.push_back(name); }; };
    cmp.OnBeforeExtract = note("BeforeExtract");
    cmp.OnBeforeExtractTarget = note("BeforeExtractTarget");
    cmp.OnAfterExtractTarget = note("AfterExtractTarget");
    cmp.OnBeforeExtractMaster = note("BeforeExtractMaster");
    cmp.OnAfterExtractMaster = note("AfterExtractMaster");
    cmp.OnAfterExtract = note("AfterExtract");
    cmp.OnBeforeCompare = note("BeforeCompare");
    cmp.OnAfterCompare = note("AfterCompare");
    // Log lines go into the same vector as the events, so their place among them is checked too.
    cmp.OnLogNextLine = [&](const std::string& line) { events.push_back("log: " + line); };
    EXPECT_EQ(cmp.DatabaseType, TDatabaseType::dbAbstract);
    ASSERT_TRUE(cmp.Execute());
    // The target is extracted before the master, and the comparison starts once both are read.
    EXPECT_EQ(events, (std::vector<std::string>{"BeforeExtract", "BeforeExtractTarget", "AfterExtractTarget",
                                                "BeforeExtractMaster", "AfterExtractMaster", "AfterExtract",
                                                "BeforeCompare", "log: Comparing databases...", "AfterCompare"}));
    EXPECT_EQ(cmp.DatabaseType, TDatabaseType::dbInterBase);
    // Without a statement list of its own the comparer makes one and keeps it.
    ASSERT_NE(cmp.SQLExec, nullptr);
    const std::string script = cmp.SQLExec->GetScriptText();
    EXPECT_NE(script.find("ALTER TABLE T ADD B INTEGER;"), std::string::npos) << script;
    EXPECT_NE(script.find("CREATE VIEW V"), std::string::npos) << script;
    // Kept to show that a second Compare reuses the list the first run made instead of replacing
    // it.
    TIBSQLExec* own = cmp.SQLExec;
    cmp.Compare();
    EXPECT_EQ(cmp.SQLExec, own);
}

TEST(ComparerEvents, MissingPartsNameTheComponent) {
    TDBStructure target;
    TDBComparer cmp;
    cmp.Name = "Cmp1";
    std::vector<std::string> errors, events;
    cmp.OnErrorMessage = [&](const std::string& e) { errors.push_back(e); };
    cmp.OnBeforeExtractTarget = [&] { events.push_back("BeforeExtractTarget"); };
    cmp.OnAfterExtract = [&] { events.push_back("AfterExtract"); };
    // Neither the target's extractor nor its structure is set, and both are reported in one call.
    // The master lacks the same two, yet no error names them, and AfterExtract does not fire.
    EXPECT_FALSE(cmp.ExtractStructures());
    EXPECT_EQ(errors, (std::vector<std::string>{"TDBComparer(Cmp1): property ExtractorTarget not assigned.",
                                                "TDBComparer(Cmp1): property DBStructureTarget not assigned."}));
    EXPECT_EQ(events, std::vector<std::string>{"BeforeExtractTarget"});  // stopped at once
    errors.clear();
    // With the target in place, the missing master structure is the one error left for Compare to
    // report.
    cmp.DBStructureTarget = &target;
    TIBSQLExec exec;
    exec.AddComment("kept");
    cmp.SQLExec = &exec;
    cmp.Compare();
    EXPECT_EQ(errors, std::vector<std::string>{"TDBComparer(Cmp1): property DBStructureMaster not assigned."});
    EXPECT_EQ(exec.Count(), 1u);  // the statement list is left as it was
}

TEST(ExecutorEvents, HostReceivesEveryEventInOrder) {
    fbapi::TempDatabase db;
    TDBCConnection conn(db.params());
    TIBSQLExec x;
    x.Name = "Exec1";
    std::vector<std::string> events;
    x.OnLogNextLine = [&](const std::string& l) { events.push_back("log: " + l); };
    x.OnErrorMessage = [&](const std::string& e) { events.push_back("error: " + e); };
    x.OnBeforeStatementExecute = [&](int i) { events.push_back("before " + std::to_string(i)); };
    x.OnAfterStatementExecute = [&](int i) { events.push_back("after " + std::to_string(i)); };
    int created = 0;
    // The host puts its own object into the pointer, and the executor then owns it. The text
    // "supplied" marks the object so that it can be recognised in the list later.
    x.OnStatementCreate = [&](std::unique_ptr<TStatement>& st) {
        ++created;
        st = std::make_unique<TStatement>();
        st->ErrorText = "supplied";
    };
    // The host supplies the script text itself and no file is read. Returning false means the name
    // could not be loaded, which the executor reports as an error.
    x.OnLoadScript = [&](const std::string& name, std::string& text) {
        events.push_back("load " + name);
        if (name != "in-memory.sql") return false;
        text = "SET SQL DIALECT 3;\nSET NAMES UTF8;\nCONNECT '" + db.path() + "' USER 'SYSDBA';\nCREATE TABLE X (A INTEGER);\nCREATE VIEW VX AS\nSELECT A FROM X;\n";
        return true;
    };
    x.LoadScriptFromFile("missing.sql");
    EXPECT_EQ(events.back(), "error: Script not load: missing.sql");
    events.clear();
    x.LoadScriptFromFile("in-memory.sql");
    EXPECT_EQ(x.ScriptFileName, "in-memory.sql");
    // Must stop on a wrong count, as Statements()[3] below needs at least four entries.
    ASSERT_EQ(x.Count(), 5u);  // dialect, names, connect, table, view
    EXPECT_EQ(created, 5);
    EXPECT_EQ(x.Statements()[3]->ErrorText, "supplied");  // the host's own object was filled
    // A view of several lines ends with its terminator on a line of its own; one of one line does not.
    EXPECT_NE(x.GetScriptText().find("CREATE VIEW VX AS\nSELECT A FROM X\n;\n"), std::string::npos)
        << x.GetScriptText();
    // Becomes statement 5, after the five loaded ones. The action and the name given here show up
    // again in the log line "V1: create".
    x.AddStatement({"CREATE VIEW V1 AS SELECT A FROM X", StmtKind::Statement, {}, {}, act::Create, ot::View, "V1"});
    EXPECT_NE(x.GetScriptText().find("CREATE VIEW V1 AS SELECT A FROM X;\n"), std::string::npos);
    // Without a connection the run fails; once one is assigned, the same list runs from statement
    // 0.
    EXPECT_FALSE(x.Execute());
    EXPECT_EQ(events.back(), "error: TIBSQLExec(Exec1): Connection property not assigned.");
    events.clear();
    x.DBCConnection = &conn;
    ASSERT_TRUE(x.Execute());
    // Each statement's log lines stand between its "before" and "after". Statements 0 and 1 log
    // nothing of their own; their dialect 3 and UTF8 appear when statement 2 connects. Statements
    // 3 to 5 log object name and action.
    EXPECT_EQ(events, (std::vector<std::string>{
                          "log: Updating target database...", "before 0", "after 0", "before 1", "after 1",
                          "before 2", "log: Connect: \"" + db.path() + "\"", "log: Dialect: 3. DBCharSet: UTF8.",
                          "after 2", "before 3", "log: < Exec SQL >: X: create", "after 3", "before 4",
                          "log: < Exec SQL >: VX: create", "after 4", "before 5", "log: < Exec SQL >: V1: create",
                          "after 5", "log: < Script executed succesfully! >"}));
}

TEST(ExecutorEvents, StatementWithoutAConnectionReportsIt) {
    fbapi::TempDatabase db;
    fbapi::AttachParams p = db.params();
    // Takes the parameters of a working database and changes the path alone, to a file that does
    // not exist in its folder, so that attaching fails.
    p.database = db.folder() + "/missing.fdb";
    TDBCConnection conn(p);
    TIBSQLExec x;
    x.DBCConnection = &conn;
    std::vector<std::string> errors;
    x.OnErrorMessage = [&](const std::string& e) { errors.push_back(e); };
    x.AddStatement({"CREATE TABLE X (A INTEGER)", StmtKind::Statement, {}, {}, act::Create, ot::Table, "X"});
    EXPECT_FALSE(x.Execute());
    // Two errors are expected for the one failed statement. The size is asserted first because
    // errors[1] is read next; the wording of the first error is not checked.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1], "Disconnected from database...");
    // The statement keeps the error too, so a host can find which one failed after the run.
    EXPECT_EQ(x.Statements()[0]->ErrorText, "Disconnected from database...");
}

}  // namespace
}  // namespace tarnwick::dbc

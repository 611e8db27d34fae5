// A script master whose bodies use a column, index or view that differs in the target database,
// through aliases reused in subqueries, PLAN, MERGE, WITH queries and derived tables: the script
// the comparison writes runs in isql-fb without a failed statement, rows stay, and a second
// comparison writes the head only.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "fbapi/statement.h"
#include "fbapi/testing/temp_database.h"
#include "tarnwick/DBComparer/tests/run_command.h"
#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/db_reader.h"
#include "tarnwick/DBComparer/script_reader.h"

namespace tarnwick::dbc {
namespace {

using testing::RunCommand;

// True for what only sets up the session or is a comment. Compare drops these from the body, so a
// script that holds nothing else gives an empty body, which is how the test recognises that no
// difference is left.
bool IsHead(const TStatement& st) {
    switch (st.Kind) {
        case StmtKind::Comment: case StmtKind::SetNames: case StmtKind::SqlDialect: case StmtKind::Set:
        case StmtKind::Connect: case StmtKind::ReConnect: return true;
        default: return false;
    }
}

// The script is the full text to hand to isql-fb. The body holds the statements that are not head,
// each followed by a line break, and is empty when there are none.
struct Compared {
    std::string script, body;
};

// Reads the master from script text and the target from the live database, then compares them. The
// structures are declared ahead of the readers and the comparer, which hold plain pointers to
// them, so they are destroyed last.
Compared Compare(const std::string& masterScript, fbapi::TempDatabase& target) {
    TDBStructure ms, ts;
    TIBScriptExtract scriptReader;
    scriptReader.DBStructure = &ms;
    EXPECT_TRUE(scriptReader.ExtractTexts({{"master.sql", masterScript}}))
        << (scriptReader.Messages.Count() ? TMsgManager::Format(scriptReader.Messages.Items()[0]) : "");
    // A connection of its own, made from the target's parameters. It ends when this function
    // returns, so it does not keep the file open once the test detaches and starts isql-fb.
    TDBCConnection conn(target.params());
    TIBDBExtract dbReader;
    dbReader.DBCConnection = &conn;
    dbReader.DBStructure = &ts;
    EXPECT_TRUE(dbReader.ExtractDatabase());
    TIBSQLExec exec;
    TDBComparer cmp;
    cmp.DBStructureMaster = &ms;
    cmp.DBStructureTarget = &ts;
    cmp.SQLExec = &exec;
    // isql-fb knows no RECONNECT: the script connects again by name where it must.
    cmp.IBServerOptions.IBCompareOptions.UseRECONNECT = false;
    // Set before Compare() so that whatever the comparer reports as an error during the run fails
    // the test.
    cmp.OnErrorMessage = [](const std::string& e) { ADD_FAILURE() << e; };
    cmp.Compare();
    Compared r;
    r.script = exec.GetScriptText();
    for (const auto& st : exec.Statements())
        if (!IsHead(*st)) r.body += st->Text + "\n";
    return r;
}

// COUNT(*) without GROUP BY gives one row even for an empty table, so the fetch result needs no
// check. The table name is joined into the SQL as it is and has to be a plain identifier.
std::int64_t Count(fbapi::TempDatabase& db, const std::string& table) {
    fbapi::Transaction tr(db.db());
    fbapi::Statement st(tr, "SELECT COUNT(*) FROM " + table);
    st.execute(tr);
    st.fetch();
    return st.getInt64(0);
}

// The statements of one side, each ending in "^".
std::string Script(const std::vector<std::string>& statements) {
    // Procedure and trigger bodies contain semicolons, so the terminator becomes "^" for the whole
    // list. The last line switches back and must itself end in "^", the terminator still in force
    // there. One statement S gives "S^" between the two SET TERM lines.
    std::string s = "SET SQL DIALECT 3;\nSET TERM ^ ;\n";
    for (const auto& st : statements) s += st + "^\n";
    return s + "SET TERM ; ^\n";
}

// Created first on both sides, so U itself never differs. The bodies read its X through a reused
// alias, and MERGE and the trigger write its M.
const char* kTables[] = {
    "CREATE TABLE U (ID INTEGER NOT NULL PRIMARY KEY, X INTEGER, M INTEGER)",
};

// The statements of each side that follow kTables.
struct Case {
    const char* what;
    std::vector<std::string> master, target;
};

TEST(BodyUsesRoundTrip, ChangedColumnIndexOrViewUnderBodiesAppliesInIsql) {
    // In the first three cases the bodies are the same on both sides and only what they use
    // differs: IX_T on (X, ID) against (X), C as X + 2 against X + 1, V with and without its
    // WHERE. In the last the procedure changes along with the column. Inside EXISTS the alias A
    // means U, while outside it means T, so A.C or A.NEWC belongs to T and the inner A.X to U.
    const Case cases[] = {
        {"an index named in PLANs of a view and a procedure",
         {"CREATE TABLE T (ID INTEGER NOT NULL, X INTEGER, Y VARCHAR(10))", "CREATE INDEX IX_T ON T (X, ID)",
          "CREATE VIEW V AS SELECT ID FROM T WHERE X > 0 PLAN (T INDEX (IX_T))",
          "CREATE PROCEDURE P RETURNS (R INTEGER) AS BEGIN FOR SELECT A.ID FROM T A WHERE A.X > 0 "
          "PLAN (A INDEX (IX_T)) INTO :R DO SUSPEND; END"},
         {"CREATE TABLE T (ID INTEGER NOT NULL, X INTEGER, Y VARCHAR(10))", "CREATE INDEX IX_T ON T (X)",
          "CREATE VIEW V AS SELECT ID FROM T WHERE X > 0 PLAN (T INDEX (IX_T))",
          "CREATE PROCEDURE P RETURNS (R INTEGER) AS BEGIN FOR SELECT A.ID FROM T A WHERE A.X > 0 "
          "PLAN (A INDEX (IX_T)) INTO :R DO SUSPEND; END"}},
        {"a computed column read through an alias reused in a subquery and by MERGE ... USING",
         {"CREATE TABLE T (ID INTEGER NOT NULL, X INTEGER, C COMPUTED BY (X + 2))",
          "CREATE PROCEDURE P RETURNS (R INTEGER) AS BEGIN FOR SELECT A.C FROM T A WHERE EXISTS "
          "(SELECT 1 FROM U A WHERE A.X = 1) INTO :R DO SUSPEND; END",
          "CREATE PROCEDURE Q AS BEGIN MERGE INTO U USING (SELECT ID, C FROM T) S ON U.ID = S.ID "
          "WHEN MATCHED THEN UPDATE SET M = S.C; END"},
         {"CREATE TABLE T (ID INTEGER NOT NULL, X INTEGER, C COMPUTED BY (X + 1))",
          "CREATE PROCEDURE P RETURNS (R INTEGER) AS BEGIN FOR SELECT A.C FROM T A WHERE EXISTS "
          "(SELECT 1 FROM U A WHERE A.X = 1) INTO :R DO SUSPEND; END",
          "CREATE PROCEDURE Q AS BEGIN MERGE INTO U USING (SELECT ID, C FROM T) S ON U.ID = S.ID "
          "WHEN MATCHED THEN UPDATE SET M = S.C; END"}},
        {"a view read through a WITH query, a derived table and a trigger's subquery",
         {"CREATE TABLE T (ID INTEGER NOT NULL, X INTEGER)", "CREATE VIEW V AS SELECT ID, X FROM T WHERE X > 0",
          "CREATE PROCEDURE P RETURNS (R INTEGER) AS BEGIN FOR WITH W AS (SELECT ID FROM V) SELECT D.X FROM W "
          "JOIN (SELECT ID, X FROM V) D ON D.ID = W.ID INTO :R DO SUSPEND; END",
          "CREATE TRIGGER U_BI FOR U BEFORE INSERT AS BEGIN NEW.M = (SELECT MAX(X) FROM V); END"},
         {"CREATE TABLE T (ID INTEGER NOT NULL, X INTEGER)", "CREATE VIEW V AS SELECT ID, X FROM T",
          "CREATE PROCEDURE P RETURNS (R INTEGER) AS BEGIN FOR WITH W AS (SELECT ID FROM V) SELECT D.X FROM W "
          "JOIN (SELECT ID, X FROM V) D ON D.ID = W.ID INTO :R DO SUSPEND; END",
          "CREATE TRIGGER U_BI FOR U BEFORE INSERT AS BEGIN NEW.M = (SELECT MAX(X) FROM V); END"}},
        {"a column the target's body reads is dropped, one the master's body reads is added",
         {"CREATE TABLE T (ID INTEGER NOT NULL, NEWC INTEGER)",
          "CREATE PROCEDURE P RETURNS (R INTEGER) AS BEGIN FOR SELECT A.NEWC FROM T A WHERE EXISTS "
          "(SELECT 1 FROM U A WHERE A.X = 1) INTO :R DO SUSPEND; END"},
         {"CREATE TABLE T (ID INTEGER NOT NULL, OLDC INTEGER)",
          "CREATE PROCEDURE P RETURNS (R INTEGER) AS BEGIN FOR SELECT A.OLDC FROM T A WHERE EXISTS "
          "(SELECT 1 FROM U A WHERE A.X = 1) INTO :R DO SUSPEND; END"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declarators are initialised from left to right, so target copies a master that holds
        // just the shared tables. The case's own statements are added to each side afterwards.
        std::vector<std::string> master(std::begin(kTables), std::end(kTables)), target = master;
        master.insert(master.end(), c.master.begin(), c.master.end());
        target.insert(target.end(), c.target.begin(), c.target.end());
        fbapi::TempDatabase db;
        for (const auto& s : target) db.execute(s);
        // T is filled before U because the trigger of the view case reads T through V when a row
        // goes into U. The rows are there for the counts below: a table made again without its
        // data would show 0.
        db.execute("INSERT INTO T (ID) VALUES (1)");
        db.execute("INSERT INTO U (ID, X) VALUES (1, 1)");
        const std::string masterScript = Script(master);
        const Compared first = Compare(masterScript, db);
        // Every case differs, so an empty body means the difference was missed, and the checks
        // below would then prove nothing.
        ASSERT_NE(first.body, "");
        // isql-fb applies the script on the target; the embedded engine lets one process open the file.
        const std::string file = db.path() + ".sql";
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before isql-fb reads it.
        std::ofstream(file) << first.script;
        db.db().detach();
        const std::string out = RunCommand("/usr/bin/isql-fb -q -user SYSDBA -i '" + file + "' '" + db.path() + "' 2>&1");
        // Count and the second Compare need the database again, so it is attached as soon as
        // isql-fb has ended.
        db.db() = db.attach();
        std::filesystem::remove(file);
        // isql-fb goes on after a failed statement unless told to bail out, so its output, with
        // the error stream merged in, is searched for the failure text.
        EXPECT_EQ(out.find("Statement failed"), std::string::npos) << out << "\nscript:\n" << first.script;
        EXPECT_EQ(Count(db, "T"), 1);
        EXPECT_EQ(Count(db, "U"), 1);
        // The target is read afresh from the database, against the same master text. Anything in
        // the body now is a difference that the first script did not settle.
        const Compared again = Compare(masterScript, db);
        EXPECT_EQ(again.body, "") << "first:\n" << first.script << "\nsecond:\n" << again.script;
    }
}

}  // namespace
}  // namespace tarnwick::dbc

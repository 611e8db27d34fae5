// The executor's run loop, errors and statements against the embedded engine.
#include "tarnwick/engine/script_executor.h"
#include "tarnwick/engine/statement_kinds.h"

#include "fbapi/statement.h"
#include "fbapi/testing/temp_database.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>

using namespace tarnwick;

namespace {

// An executor on a fresh database that records its events.
struct Harness {
    // Members are destroyed in reverse order: the script goes before the database it points to,
    // and both go before the temporary database.
    fbapi::TempDatabase temp;
    ScriptDatabase db;
    TpFIBScript script;
    // All callbacks write to this one list, so comparing it whole also checks the order in which
    // they fired.
    std::vector<std::string> events;
    int ignoreErrors = 0;   // OnError sets IgnoreError this many times
    int abortAfter = -1;    // Abort from the after-event of this statement (0-based)
    int afterCount = 0;

    // The callbacks capture this and the script holds the address of db, so a Harness must stay
    // where it was built and not be copied or moved.
    Harness() {
        db.DatabaseName = temp.path();
        db.Params = {"user_name=SYSDBA", "lc_ctype=UTF8"};
        db.Open();
        script.SetDatabase(&db);
        script.OnBeforeExecuteStatement = [this](TScriptStatement& s) {
            events.push_back("before " + std::to_string(s.kind) + " " + s.text);
        };
        script.OnAfterExecuteStatement = [this](TScriptStatement&, const std::string& src, bool ok) {
            events.push_back(std::string(ok ? "ok " : "failed ") + src);
            // The count is compared before it is raised, so 0 aborts after the first statement,
            // and the default -1 never matches. Failed statements count too.
            if (afterCount++ == abortAfter) script.Abort();
        };
        script.OnError = [this](EScriptError& e) {
            events.push_back("error " + std::string(e.what()));
            // Each error uses up one of the allowance; once it is spent, the error is left to the
            // script's own settings.
            if (ignoreErrors > 0) {
                --ignoreErrors;
                script.IgnoreError = true;
            }
        };
        script.AfterScriptExecuted = [this](TpFIBScript&) { events.push_back("end"); };
    }

    // Clears the record and the statement count only. ignoreErrors, abortAfter and the script's
    // properties carry over, so a test with several runs must reset them itself.
    void Run(const std::string& text) {
        events.clear();
        afterCount = 0;
        script.ScriptText = text;
        script.ExecuteScript();
    }

    // Reads through an attachment and transaction of its own. It therefore sees only committed
    // rows, and works even after the run has closed db.
    std::int64_t Count(const std::string& table) {
        fbapi::Database d = temp.attach();
        fbapi::Transaction tr(d);
        fbapi::Statement st(tr, "select count(*) from " + table);
        st.execute(tr);
        st.fetch();
        return st.getInt64(0);
    }
};

// Matches only at the start of an event, so a test can give the first words of a server message
// and leave out the details that follow.
bool Has(const std::vector<std::string>& events, const std::string& prefix) {
    for (const auto& e : events)
        if (e.rfind(prefix, 0) == 0) return true;
    return false;
}

}  // namespace

TEST(Executor, EndOfRunAndConnection) {
    Harness h;
    h.Run("");
    EXPECT_TRUE(h.events.empty());   // an empty script fires nothing and keeps the connection
    EXPECT_TRUE(h.db.Connected());

    h.script.KeepConnection = true;
    // The script never sets the terminator back, yet it is a semicolon again after the run, which
    // the next script relies on.
    h.Run("SET TERM ^ ;\nCREATE TABLE T (A INT)^");
    EXPECT_TRUE(h.db.Connected());
    EXPECT_EQ(h.script.Terminator(), ";");
    EXPECT_EQ(h.events.back(), "end");

    h.script.KeepConnection = false;
    h.Run("INSERT INTO T VALUES (1);");
    EXPECT_FALSE(h.db.Connected());
    EXPECT_EQ(h.Count("T"), 1);   // a finished run commits its open transaction
}

TEST(Executor, AbortsAndIgnoredErrors) {
    Harness h;
    h.script.KeepConnection = true;
    h.script.AbortOnError = true;
    // CREATE TABLE is committed at once, so T outlives the rollback and can still be counted
    // below; the row 1 is not committed and is lost.
    h.Run("CREATE TABLE T (A INT); INSERT INTO T VALUES (1); INSERT INTO NOPE VALUES (1); "
          "INSERT INTO T VALUES (2);");
    EXPECT_FALSE(h.db.Connected());   // an aborting error disconnects, kept connection or not
    EXPECT_EQ(h.Count("T"), 0);       // and its open work is rolled back
    EXPECT_FALSE(Has(h.events, "before 57 INSERT INTO T VALUES (2)"));

    h.db.Open();
    h.script.UseCurrentConnect = true;
    // One allowance for two failures: the first NOPE is ignored and 3 is inserted, the second
    // aborts the run, so 4 never starts.
    h.ignoreErrors = 1;
    h.Run("INSERT INTO NOPE VALUES (1); INSERT INTO T VALUES (3); INSERT INTO NOPE VALUES (2); "
          "INSERT INTO T VALUES (4);");
    EXPECT_TRUE(h.db.Connected());   // UseCurrentConnect: never disconnected
    EXPECT_TRUE(Has(h.events, "ok INSERT INTO T VALUES (3)"));
    EXPECT_FALSE(Has(h.events, "before 57 INSERT INTO T VALUES (4)"));

    h.script.AbortOnError = false;
    // Turned off so that the open connection checked below cannot be credited to this setting.
    h.script.UseCurrentConnect = false;
    h.abortAfter = 0;
    h.Run("INSERT INTO T VALUES (5); INSERT INTO T VALUES (6);");
    // The second insert leaves no event, but the end event still fires after a host abort. The
    // before event carries the parsed text with a trailing blank, the after event the source text.
    EXPECT_EQ(h.events, (std::vector<std::string>{"before 57 INSERT INTO T VALUES (5) ",
                                                  "ok INSERT INTO T VALUES (5)", "end"}));
    EXPECT_TRUE(h.db.Connected());   // a host abort does not disconnect
}

// A statement the script's end cuts off is a failed statement: reported with its line, never run,
// and with errors stopping the run its open work goes back.
TEST(Executor, AStatementCutOffAtTheEndFails) {
    Harness h;
    h.script.KeepConnection = true;
    // The unclosed quote swallows the closing parenthesis and the semicolon, so the end of the
    // script comes first. The reported line is where the statement starts, 4, with the blank line
    // counted.
    h.Run("CREATE TABLE T (A INT);\nINSERT INTO T VALUES (1);\n\nINSERT INTO T VALUES ('open);");
    EXPECT_TRUE(Has(h.events, "error Expected end of statement, encountered EOF (the statement from line 4 is not complete)"));
    EXPECT_TRUE(Has(h.events, "failed INSERT INTO T VALUES ('open);"));
    EXPECT_EQ(h.Count("T"), 1);   // the whole statements ran and were committed

    h.script.AbortOnError = true;
    // Two BEGINs meet one END, so the block is still open when the text runs out, and the
    // semicolon after EXIT does not end the statement.
    h.Run("INSERT INTO T VALUES (2);\nEXECUTE BLOCK AS BEGIN IF (1 = 1) THEN BEGIN EXIT; END");
    EXPECT_TRUE(Has(h.events, "error Expected end of statement, encountered EOF (the statement from line 2 is not complete)"));
    EXPECT_FALSE(h.db.Connected());
    h.db.Open();
    EXPECT_EQ(h.Count("T"), 1);
}

TEST(Executor, AutoDDLAndFailingStatementsRollBack) {
    Harness h;
    h.script.KeepConnection = true;
    // U is created with AUTODDL off and stays uncommitted; the second CREATE TABLE T then fails,
    // and its rollback takes U along.
    h.Run("CREATE TABLE T (A INT); SET AUTODDL OFF; CREATE TABLE U (A INT); CREATE TABLE T (A INT);"
          "SET AUTODDL; SET AUTO; SET AUTO DDL ON;");
    EXPECT_TRUE(Has(h.events, "error unsuccessful metadata update\n-CREATE TABLE T failed\n-Table T already exists"));
    EXPECT_TRUE(Has(h.events, "error Incorrect SET AUTO DDL statement."));
    // The script's last statement asks for ON, yet the setting is still off, so the malformed
    // statement changed nothing.
    EXPECT_FALSE(h.script.AutoDDL);
    h.Run("SELECT * FROM U;");
    EXPECT_TRUE(Has(h.events, "error Dynamic SQL Error"));   // U went with the failed statement
}

TEST(Executor, TransactionStatements) {
    Harness h;
    h.script.KeepConnection = true;
    h.Run("CREATE TABLE T (A INT); INSERT INTO T VALUES (1); ROLLBACK WORK; INSERT INTO T VALUES (2);"
          "COMMIT RETAIN; INSERT INTO T VALUES (3); QUIT; INSERT INTO T VALUES (4);");
    EXPECT_TRUE(Has(h.events, "error Incorrect COMMIT (WORK) statement!"));
    EXPECT_TRUE(Has(h.events, "ok QUIT"));
    // QUIT closes the connection even though KeepConnection is set, so the test opens it again
    // before the next run.
    EXPECT_FALSE(h.db.Connected());
    EXPECT_EQ(h.Count("T"), 1);   // 1 rolled back, 2 committed anyway, 3 rolled back by QUIT

    h.db.Open();
    h.Run("INSERT INTO T VALUES (5); EXIT; INSERT INTO T VALUES (6);");
    // The row 2 from the run before plus 5; EXIT ends the run before 6 is reached.
    EXPECT_EQ(h.Count("T"), 2);
    EXPECT_FALSE(Has(h.events, "ok EXIT"));   // EXIT commits and fires no event

    h.db.Open();
    h.Run("SET STOPONERROR ON OFF; SET STOPONERROR; SET TRPARAMS 'isc_tpb_concurrency;isc_tpb_wait';"
          "INSERT INTO T VALUES (7);");
    EXPECT_TRUE(Has(h.events, "error Incorrect SET STOPONERROR statement."));
    EXPECT_TRUE(h.script.AbortOnError);
    // The semicolon inside the quotes does not end the statement, and the parameters are stored
    // separated by commas.
    EXPECT_EQ(h.script.Transaction.Params(), "isc_tpb_concurrency,isc_tpb_wait");
}

TEST(Executor, EscapingFailureEndsTheRun) {
    Harness h;
    // Handlers are registered by kind outside the script object, so the previous one is kept and
    // put back after the run; otherwise later tests would get the throwing one.
    StatementHandler previous = FindStatementHandler(kind::Display);
    RegisterStatementHandler(kind::Display, [](TpFIBScript&, TScriptStatement&) {
        throw std::runtime_error("escaped");
    });
    h.script.KeepConnection = true;
    h.script.ScriptText = "CREATE TABLE T (A INT); INSERT INTO T VALUES (1); DISPLAY 'x'; SELECT 1 FROM RDB$DATABASE;";
    EXPECT_THROW(h.script.ExecuteScript(), std::runtime_error);
    RegisterStatementHandler(kind::Display, previous);
    // The run state must return to 0 even when an exception leaves ExecuteScript.
    EXPECT_EQ(h.script.RunState.load(), 0);
    EXPECT_EQ(h.Count("T"), 0);
}

TEST(Executor, ConnectAndCreateDatabase) {
    Harness h;
    std::string path = h.temp.folder() + "/it's made.fdb";
    // The file name holds one apostrophe; inside an SQL literal it has to be doubled, so the
    // script uses this form and the file check uses path.
    std::string quoted = h.temp.folder() + "/it''s made.fdb";
    // Differs from the name expected at the end, so that check proves the run replaced it.
    h.script.ClientLibName = "fbclient.dll";
    h.Run("SET SQL DIALECT 3; SET NAMES UTF8; CREATE DATABASE '" + quoted +
          "' USER 'SYSDBA' PASSWORD 'masterkey' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;"
          "CREATE TABLE T (A VARCHAR(5)); INSERT INTO T VALUES ('ü');"
          "CONNECT '" + quoted + "' USER 'SYSDBA' ROLE 'R1'; SELECT A FROM T; DROP DATABASE;"
          "CONNECT 'nowhere/none.fdb'; CONNECT; SET CLIENTLIB; SET SQL DIALECT 2;");
    EXPECT_TRUE(Has(h.events, "ok CREATE DATABASE"));
    EXPECT_TRUE(Has(h.events, "ok SELECT A FROM T"));
    EXPECT_TRUE(Has(h.events, "before 0 CONNECT '" + quoted + "' USER 'SYSDBA' ROLE 'R1'"));
    EXPECT_TRUE(Has(h.events, "error Database name not defined!"));
    EXPECT_TRUE(Has(h.events, "error Empty file name in SET CLIENTLIB directive."));
    // DROP DATABASE has removed the file, found under its name with the single apostrophe.
    EXPECT_FALSE(std::filesystem::exists(path));
    // The closing SET SQL DIALECT 2 leaves the 3 set at the start in place.
    EXPECT_EQ(h.script.NewDatabaseDialect, 3);
    EXPECT_EQ(h.script.ClientLibName, "gds32.dll");
}

TEST(Executor, ConnectionStatementsReportCodeZero) {
    Harness h;
    std::vector<int> codes;
    // The harness's handler is copied first because the next assignment replaces it; calling the
    // copy keeps the events recorded for the failure message.
    auto record = h.script.OnError;
    h.script.OnError = [&](EScriptError& e) {
        codes.push_back(e.code);
        record(e);
    };
    // the temporary database's own attachment keeps DROP DATABASE from succeeding
    h.Run("SELECT * FROM NOSUCH;\nDROP DATABASE;\nCONNECT '" + h.temp.folder() + "/none.fdb' USER 'SYSDBA';\n"
          "CREATE DATABASE '/nonexistent/dir/x.fdb';\n");
    // The failed SELECT carries the server's SQL code -204, while the three connection statements
    // report 0.
    EXPECT_EQ(codes, (std::vector<int>{-204, 0, 0, 0})) << ::testing::PrintToString(h.events);
    EXPECT_TRUE(std::filesystem::exists(h.temp.path()));
}

TEST(Executor, ScriptSourcesThatCannotRun) {
    Harness h;
    h.script.KeepConnection = true;
    // The explicit length keeps the NUL, at which a plain C string would end: 24 bytes for the
    // first line, 26 for the second, then the NUL and INS. Reading past the NUL would leave an
    // unfinished statement and an error.
    h.Run(std::string("CREATE TABLE T (A INT);\nINSERT INTO T VALUES (1);\n\0INSERT INTO T VALUES (2);", 54));
    EXPECT_FALSE(Has(h.events, "error"));
    EXPECT_EQ(h.Count("T"), 1);   // the script ends at the NUL, as a finished run

    std::array<std::uint8_t, ScriptReader::kKeySize> key{};
    std::string file = h.temp.folder() + "/protected.sql";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before ExecuteFile reads it.
    std::ofstream(file, std::ios::binary) << ScriptReader::Protect("INSERT INTO T VALUES (3);", key, true);
    h.events.clear();
    h.script.ExecuteFile(file);
    // The refusal is the only event: no statement starts and no end event follows.
    EXPECT_EQ(h.events, (std::vector<std::string>{"error Script is password-protected but no password specified!"}));
    EXPECT_TRUE(h.script.IsProtected());

    // Passing false lets the file run without a password. With 2000 blanks in front, the insert is
    // reached only if the text is restored that far.
    std::ofstream(file, std::ios::binary) << ScriptReader::Protect(
        std::string(2000, ' ') + "INSERT INTO T VALUES (4);", key, false);
    h.events.clear();
    h.db.Open();
    h.script.ExecuteFile(file);
    // Rows 1 and 4; the insert of 3 in the refused file never ran.
    EXPECT_EQ(h.Count("T"), 2);
    EXPECT_EQ(h.script.BaseDir, h.temp.folder());
    // A file that cannot be opened is reported through OnError and does not throw to the caller.
    h.script.ExecuteFile(h.temp.folder() + "/missing.sql");
    EXPECT_TRUE(Has(h.events, "error Cannot open file: " + h.temp.folder() + "/missing.sql"));
}

// The statement collector: script text, isql-fb running it, and execution on a real database.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>

#include "fbapi/statement.h"
#include "fbapi/testing/temp_database.h"
#include "tarnwick/DBComparer/tests/run_command.h"
#include "tarnwick/DBComparer/ib_parser.h"
#include "tarnwick/DBComparer/objs.h"
#include "tarnwick/DBComparer/sql_exec.h"
#include "tarnwick/DBComparer/database_script.h"

namespace tarnwick::dbc {
namespace {

using testing::RunCommand;

// The order matters, as the statements are really run: the procedure and the table both use domain
// D, and the trigger needs the table. Plain and PSQL statements alternate so that the terminator
// has to be switched back and forth. The trigger overwrites the inserted 5 with 2, which shows
// later whether it was created and fired.
void Fill(TIBSQLExec& x) {
    x.AddStatement({"CREATE DOMAIN D AS INTEGER", StmtKind::Statement, {}, {}, act::Create, ot::Domain, "D"});
    x.AddStatement({"CREATE PROCEDURE P RETURNS (R D) AS\nBEGIN\n  R = 1;\n  SUSPEND;\nEND", StmtKind::Procedure, {}, {},
                    act::Create, ot::Procedure, "P"});
    x.AddComment("/* between */");
    x.AddStatement({"CREATE TABLE T (A D)", StmtKind::Statement, {}, {}, act::Create, ot::Table, "T"});
    x.AddStatement({"CREATE TRIGGER TR FOR T BEFORE INSERT AS\nBEGIN\n  NEW.A = 2;\nEND", StmtKind::Trigger, {}, {},
                    act::Create, ot::Trigger, "TR"});
    x.AddStatement({"INSERT INTO T (A) VALUES (5)", StmtKind::Insert, {}, {}, act::Insert, ot::Table, "T"});
}

TEST(Collector, ScriptTextAndLineNumbers) {
    TIBSQLExec x;
    Fill(x);
    // An empty statement is refused with a null pointer, while an empty comment is accepted and
    // becomes an empty line. That line is the last line feed of the text expected below.
    EXPECT_EQ(x.AddStatement({"", StmtKind::Statement, {}, {}, act::None, ot::None, {}}), nullptr);
    ASSERT_NE(x.AddComment(""), nullptr);
    std::vector<std::string> lines;
    x.GetScript(lines, true);
    const std::string text = x.GetScriptText();
    EXPECT_EQ(text,
              "CREATE DOMAIN D AS INTEGER;\n\nSET TERM ^ ;\n\nCREATE PROCEDURE P RETURNS (R D) AS\nBEGIN\n  R = 1;\n"
              "  SUSPEND;\nEND^\n\n/* between */\nSET TERM ; ^\n\nCREATE TABLE T (A D);\n\nSET TERM ^ ;\n\n"
              "CREATE TRIGGER TR FOR T BEFORE INSERT AS\nBEGIN\n  NEW.A = 2;\nEND^\n\nSET TERM ; ^\n\n"
              "INSERT INTO T (A) VALUES (5);\n\n\n");
    EXPECT_EQ(x.Statements()[1]->ScriptLine, 4);  // after "SET TERM ^ ;" and its empty line
    x.IBServerOptions.IBCompareOptions.GenerateCOMMIT = true;
    const std::string withCommits = x.GetScriptText();
    // The commit ends with the terminator in force at that point, ^ after a procedure and ; after
    // a table. With the wrong one, isql would read on into the next statement.
    EXPECT_NE(withCommits.find("END^\n\nCOMMIT WORK ^\n"), std::string::npos);
    EXPECT_NE(withCommits.find("CREATE TABLE T (A D);\n\nCOMMIT WORK;\n"), std::string::npos);
}

TEST(Collector, ScriptRunsInIsql) {
    fbapi::TempDatabase db;
    TIBSQLExec x;
    Fill(x);
    const std::string path = db.folder() + "/script.sql";
    // The stream is a temporary, closed and flushed at the end of this statement, so the file is
    // complete before isql opens it. CONNECT is put in front because the collected text holds no
    // connection of its own.
    std::ofstream(path) << "CONNECT '" << db.path() << "';\n" << x.GetScriptText() << "COMMIT;\n"
                        << "SELECT A FROM T;\nSELECT R FROM P;\n";
    db.db().detach();  // the embedded engine lets one process at a time open the file
    // Without -b isql carries on after an error, so the test looks for its message in the output.
    // The redirection is needed because errors go to the error stream.
    const std::string out = RunCommand("/usr/bin/isql-fb -q -user SYSDBA -i '" + path + "' 2>&1");
    EXPECT_EQ(out.find("Statement failed"), std::string::npos) << out;
    // isql sets an INTEGER right-aligned in a column, hence the blanks before the digit. A 5 in
    // its place would mean that the trigger had not fired.
    EXPECT_NE(out.find("           2"), std::string::npos) << out;  // the trigger set A
}

// Packages are PSQL as procedures are, and a text ending in a "--" comment keeps what follows it.
TEST(Collector, PackagesAndLineCommentsRunInIsql) {
    fbapi::TempDatabase db;
    TIBSQLExec x;
    x.AddStatement({"CREATE TABLE T (A INTEGER)", StmtKind::Statement, {}, {}, act::Create, ot::Table, "T"});
    // With the terminator on the same line, the comment would swallow it and isql would join this
    // statement to the next. It has to go on a line of its own.
    x.AddStatement({"ALTER TABLE T ADD C INTEGER DEFAULT 2 -- two", StmtKind::Statement, {}, {}, act::Alter,
                    ot::Table, "T"});
    // The header has a semicolon inside its body, so it must be written under the ^ terminator
    // like a procedure. The body and the procedure calling PK.ONE follow in the order in which
    // they depend on each other.
    x.AddStatement({"CREATE PACKAGE PK AS BEGIN FUNCTION ONE RETURNS INTEGER; END -- header", StmtKind::Package, {},
                    {}, act::Create, ot::Package, "PK"});
    x.AddStatement({"CREATE PACKAGE BODY PK AS BEGIN FUNCTION ONE RETURNS INTEGER AS BEGIN RETURN 1; END END",
                    StmtKind::Package, {}, {}, act::Create, ot::Package, "PK"});
    x.AddStatement({"CREATE PROCEDURE P RETURNS (R INTEGER) AS BEGIN R = PK.ONE(); SUSPEND; END -- done",
                    StmtKind::Procedure, {}, {}, act::Create, ot::Procedure, "P"});
    // A plain statement after the PSQL ones forces the switch back to ; right behind a text that
    // ended in a comment.
    x.AddStatement({"ALTER TABLE T ADD B INTEGER", StmtKind::Statement, {}, {}, act::Alter, ot::Table, "T"});
    const std::string text = x.GetScriptText();
    EXPECT_NE(text.find("SET TERM ^ ;\n\nCREATE PACKAGE PK"), std::string::npos) << text;
    EXPECT_NE(text.find("-- done\n^"), std::string::npos) << text;
    const std::string path = db.folder() + "/script.sql";
    std::ofstream(path) << "CONNECT '" << db.path() << "';\n" << text << "COMMIT;\nSELECT R FROM P;\n";
    db.db().detach();
    const std::string out = RunCommand("/usr/bin/isql-fb -q -user SYSDBA -i '" + path + "' 2>&1");
    EXPECT_EQ(out.find("Statement failed"), std::string::npos) << out << text;
    // The 1 comes from the package body by way of P, so header, body and procedure must all have
    // been created.
    EXPECT_NE(out.find("           1"), std::string::npos) << out;
}

TEST(Collector, ParseConnect) {
    TIBSQLExec x;
    x.ParseConnect("CONNECT 'host:/db/a.fdb' USER 'SYSDBA' PASSWORD 'secret' ROLE 'R1'");
    EXPECT_EQ(x.ConnectionOptions.DatabaseName, "host:/db/a.fdb");
    EXPECT_EQ(x.ConnectionOptions.UserName, "SYSDBA");
    EXPECT_EQ(x.ConnectionOptions.Password, "secret");
    EXPECT_EQ(x.ConnectionOptions.RoleName, "R1");
    // Each parse starts afresh: the role R1 of the first CONNECT must not linger when the second
    // names none.
    x.ParseConnect("CONNECT '/a.fdb' USER 'U'");
    EXPECT_EQ(x.ConnectionOptions.RoleName, "");
    // Without a quoted database name nothing is taken from the text, and the values of the earlier
    // parse are cleared, not kept.
    x.ParseConnect("CONNECT nothing");
    EXPECT_EQ(x.ConnectionOptions.DatabaseName, "");
    EXPECT_EQ(x.ConnectionOptions.UserName, "");
    // A generated CONNECT never shows the password.
    x.ConnectionOptions.DatabaseName = "/a.fdb";
    x.ConnectionOptions.UserName = "U";
    x.ConnectionOptions.Password = "secret";
    EXPECT_EQ(x.AddConnect()->Text, "RECONNECT");  // the default: the script's own connection again
    x.IBServerOptions.IBCompareOptions.UseRECONNECT = false;
    EXPECT_EQ(x.AddConnect()->Text, "CONNECT '/a.fdb' USER 'U' PASSWORD '********'");
    // New names take effect only on a new attachment: RECONNECT would keep the old character set.
    x.IBServerOptions.IBCompareOptions.UseRECONNECT = true;
    const std::size_t before = x.Count();
    x.AddSetNames("NONE");
    // AddSetNames adds two statements, the SET NAMES and a full connect, although UseRECONNECT is
    // on. The option must have its old value again afterwards, so that the next AddConnect writes
    // RECONNECT as before.
    ASSERT_EQ(x.Count(), before + 2);
    EXPECT_EQ(x.Statements()[before]->Text, "SET NAMES NONE");
    EXPECT_EQ(x.Statements()[before + 1]->Kind, StmtKind::Connect);
    EXPECT_TRUE(x.IBServerOptions.IBCompareOptions.UseRECONNECT);
    EXPECT_EQ(x.AddConnect()->Text, "RECONNECT");
}

// A reference is H, eight hexadecimal digits for the offset, an underscore and eight for the
// length. So 0000001A gives 26 and 00000010 gives 16. A digit that is not hexadecimal, or another
// separator, makes the parse return false.
TEST(Collector, BlobReferences) {
    std::uint64_t off = 0, len = 0;
    EXPECT_TRUE(ParseBlobReference("H0000001A_00000010", off, len));
    EXPECT_EQ(off, 26u);
    EXPECT_EQ(len, 16u);
    EXPECT_FALSE(ParseBlobReference("H000000ZZ_00000010", off, len));
    EXPECT_FALSE(ParseBlobReference("H0000001A-00000010", off, len));
}

TEST(Collector, ExecuteOnTheComparerConnection) {
    fbapi::TempDatabase db;
    // The script below names data.lob without a folder, and it is found beside ScriptFileName, so
    // both are placed in the folder of the database. The reference in the INSERT has offset 0A,
    // that is 10, and length 6: it skips the ten digits and takes abcdef, leaving XYZ unread.
    std::ofstream(db.folder() + "/data.lob", std::ios::binary) << "0123456789abcdefXYZ";
    TIBSQLExec x;
    EXPECT_TRUE(x.Execute());  // nothing to do
    x.AddStatement({"CREATE TABLE Z (A INTEGER)", StmtKind::Statement, {}, {}, act::Create, ot::Table, "Z"});
    EXPECT_FALSE(x.Execute());  // no connection
    x.ScriptFileName = db.folder() + "/script.sql";
    x.LoadScript("SET SQL DIALECT 3;\nCREATE TABLE T (A INTEGER, B BLOB SUB_TYPE 0);\nSET BLOBFILE 'data.lob';\n"
                 "INSERT INTO T (A, B) VALUES (1, :h0000000A_00000006);\nCOMMENT ON TABLE T IS 'rows';\n"
                 "DESCRIBE FIELD A TABLE T 'the a';\nSET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN END^\nSET TERM ; ^\n");
    ASSERT_FALSE(x.Messages.HasErrors());
    TDBCConnection conn(db.params());
    x.DBCConnection = &conn;
    std::vector<std::string> log;
    x.OnLogNextLine = [&](const std::string& s) { log.push_back(s); };
    const bool ran = x.Execute();
    EXPECT_TRUE(ran);
    // Any message fails the test and is shown with its text, even if Execute returned true.
    for (const auto& m : x.Messages.Items()) ADD_FAILURE() << m.Text;
    // The reading goes through the attachment of db, not that of the collector, so it sees only
    // what Execute has committed.
    fbapi::Transaction tr(db.db());
    fbapi::Statement st(tr, "SELECT T.B, (SELECT RDB$DESCRIPTION FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'T'), "
                            "(SELECT RDB$DESCRIPTION FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'T' AND "
                            "RDB$FIELD_NAME = 'A') FROM T");
    st.execute(tr);
    ASSERT_TRUE(st.fetch());
    EXPECT_EQ(st.getBytes(0), "abcdef");
    EXPECT_EQ(st.getText(1), "rows");
    EXPECT_EQ(st.getText(2), "the a");
    EXPECT_EQ(log.back(), "< Script executed succesfully! >");
    // Done statements are left out of a second run and of the script.
    EXPECT_TRUE(x.Execute());
    // Statements already done are left out of the script, so a text written after a run holds only
    // what remains to be run.
    EXPECT_EQ(x.GetScriptText().find("CREATE TABLE"), std::string::npos);
}

// A DESCRIBE run on a dialect 1 attachment names as dialect 1 does: bare, no quotes it lacks. A
// loaded ALTER TABLE ... ADD runs whole.
TEST(Collector, DescribeOnADialect1DatabaseNamesBare) {
    fbapi::TempDatabaseOptions o;
    o.sqlDialect = 1;
    o.charset = "";
    o.lcCtype = "NONE";
    fbapi::TempDatabase db(o);
    db.execute("CREATE TABLE T (ID INTEGER, KEY INTEGER)");
    db.execute("CREATE PROCEDURE P (KEY INTEGER) AS BEGIN END");
    TIBSQLExec x;
    // LENGTH is added by the script itself and described right after, so the DESCRIBE works only
    // if the ALTER TABLE before it has taken effect. KEY exists already, as a column and as a
    // parameter.
    x.LoadScript("SET SQL DIALECT 1;\nALTER TABLE T ADD LENGTH INTEGER;\nDESCRIBE FIELD LENGTH TABLE T 'l';\n"
                 "DESCRIBE FIELD KEY TABLE T 'k';\nDESCRIBE PARAMETER KEY PROCEDURE P 'p';\nDESCRIBE TABLE T 't';\n");
    ASSERT_FALSE(x.Messages.HasErrors());
    TDBCConnection conn(db.params());
    x.DBCConnection = &conn;
    EXPECT_TRUE(x.Execute());
    for (const auto& m : x.Messages.Items()) ADD_FAILURE() << m.Text;
    // The collector's attachment is given up first; the check then reads through the attachment of
    // db.
    conn.Disconnect();
    fbapi::Transaction tr(db.db());
    // Dialect 1 reads "..." as a string: the texts are cast for the reading.
    fbapi::Statement st(tr, "SELECT (SELECT CAST(RDB$DESCRIPTION AS VARCHAR(10)) FROM RDB$RELATION_FIELDS WHERE "
                            "RDB$RELATION_NAME = 'T' AND RDB$FIELD_NAME = 'LENGTH'), (SELECT CAST(RDB$DESCRIPTION AS "
                            "VARCHAR(10)) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'T' AND RDB$FIELD_NAME = "
                            "'KEY'), (SELECT CAST(RDB$DESCRIPTION AS VARCHAR(10)) FROM RDB$PROCEDURE_PARAMETERS WHERE "
                            "RDB$PROCEDURE_NAME = 'P' AND RDB$PARAMETER_NAME = 'KEY'), CAST(RDB$DESCRIPTION AS "
                            "VARCHAR(10)) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'T'");
    st.execute(tr);
    ASSERT_TRUE(st.fetch());
    EXPECT_EQ(st.getText(0), "l");
    EXPECT_EQ(st.getText(1), "k");
    EXPECT_EQ(st.getText(2), "p");
    EXPECT_EQ(st.getText(3), "t");
}

// The descriptions of a PSQL function, its parameters and a package, whatever the description
// mode: written and run as COMMENT ON (the script language has no DESCRIBE for them).
TEST(Collector, RoutineDescriptionsRunAsCommentOn) {
    // The same definitions go two ways: into a real database, and through the parser into objs.
    // The descriptions come only from the parsed COMMENT ON lines, so what the database holds at
    // the end must have been written by the collector.
    fbapi::TempDatabase db;
    const std::string function = "CREATE FUNCTION F (X INTEGER) RETURNS INTEGER AS BEGIN RETURN X; END";
    const std::string package = "CREATE PACKAGE PK AS BEGIN FUNCTION ONE RETURNS INTEGER; END";
    const std::string collation = "CREATE COLLATION C_CI FOR UTF8 FROM UNICODE CASE INSENSITIVE";
    db.execute(function);
    db.execute(package);
    db.execute(collation);
    TObjs objs;
    TIbParser p(&objs);
    p.ParseScript("SET TERM ^ ;\n" + function + "^\n" + package + "^\nSET TERM ; ^\n" + collation + ";\n"
                  "COMMENT ON FUNCTION F IS 'f';\nCOMMENT ON FUNCTION PARAMETER F.X IS 'the x';\n"
                  "COMMENT ON PACKAGE PK IS 'pk';\nCOMMENT ON COLLATION C_CI IS 'c';\n", "m.sql");
    ASSERT_FALSE(p.Messages.HasErrors());
    // DESCRIBE is chosen on purpose: the statements added below must come out as COMMENT ON in
    // spite of it.
    objs.IBServerOptions.IBCompareOptions.UpdateDescriptionMode = TUpdateDescriptionMode::udDescribe;
    TIBSQLExec x;
    x.AddDescription(*objs.FindPsqlFunction("F"));
    x.AddDescription(*objs.FindPsqlFunction("F")->InputParams.Find("X"));
    x.AddDescription(*objs.FindPackage("PK"));
    // DESCRIBE has no form for a collation or the database either.
    ASSERT_NE(objs.FindCollation("C_CI"), nullptr);
    x.AddDescription(*objs.FindCollation("C_CI"));
    // The database object is made by hand and given its description directly, as the parsed script
    // has no comment on the database.
    TDataBaseObj database(&objs);
    database.Description = "the db";
    x.AddDescription(database);
    EXPECT_NE(x.GetScriptText().find("COMMENT ON FUNCTION PARAMETER F.X IS\n'the x';"), std::string::npos)
        << x.GetScriptText();
    TDBCConnection conn(db.params());
    x.DBCConnection = &conn;
    EXPECT_TRUE(x.Execute());
    for (const auto& m : x.Messages.Items()) ADD_FAILURE() << m.Text;
    fbapi::Transaction tr(db.db());
    // RDB$DATABASE has exactly one row, so the query gives one row whose subselects fetch the
    // other four descriptions.
    fbapi::Statement st(tr, "SELECT (SELECT RDB$DESCRIPTION FROM RDB$FUNCTIONS WHERE RDB$FUNCTION_NAME = 'F'), "
                            "(SELECT RDB$DESCRIPTION FROM RDB$FUNCTION_ARGUMENTS WHERE RDB$FUNCTION_NAME = 'F' AND "
                            "RDB$ARGUMENT_NAME = 'X'), (SELECT RDB$DESCRIPTION FROM RDB$PACKAGES WHERE "
                            "RDB$PACKAGE_NAME = 'PK'), (SELECT RDB$DESCRIPTION FROM RDB$COLLATIONS WHERE "
                            "RDB$COLLATION_NAME = 'C_CI'), RDB$DESCRIPTION FROM RDB$DATABASE");
    st.execute(tr);
    ASSERT_TRUE(st.fetch());
    EXPECT_EQ(st.getText(0), "f");
    EXPECT_EQ(st.getText(1), "the x");
    EXPECT_EQ(st.getText(2), "pk");
    EXPECT_EQ(st.getText(3), "c");
    EXPECT_EQ(st.getText(4), "the db");
}

// The collector's own attachment says where it goes; a row another attachment holds fails the
// statement at once ("nowait") instead of holding the run.
TEST(Collector, ConnectDisconnectAndLockedRows) {
    fbapi::TempDatabase db;
    db.execute("CREATE TABLE L (A INTEGER)");
    db.execute("INSERT INTO L (A) VALUES (1)");
    TIBSQLExec x;
    TDBCConnection conn(db.params());
    x.DBCConnection = &conn;
    std::vector<std::string> log;
    x.OnLogNextLine = [&](const std::string& s) { log.push_back(s); };
    x.Disconnect();  // not attached: nothing to say
    EXPECT_TRUE(log.empty());
    ASSERT_TRUE(x.Connect());
    EXPECT_TRUE(conn.Connected());
    x.Disconnect();
    EXPECT_FALSE(conn.Connected());
    // The log puts the database name in double quotes. Comparing the whole list also proves that
    // the early Disconnect added no line.
    const std::string where = "\"" + db.params().database + "\"";
    EXPECT_EQ(log, (std::vector<std::string>{"Connect: " + where, "Disconnect: " + where}));
    fbapi::Transaction holder(db.db());
    // This update is left uncommitted, so its transaction keeps the row locked while the collector
    // tries to change it.
    holder.executeImmediate("UPDATE L SET A = 3");
    x.AddStatement({"UPDATE L SET A = 2", StmtKind::Statement, {}, {}, act::Alter, ot::Table, "L"});
    EXPECT_FALSE(x.Execute());
    ASSERT_TRUE(x.Messages.HasErrors());
    // The lock is released only here, after Execute has returned. A collector that waited for the
    // row would never let the test get this far, as both run in one thread.
    holder.rollback();
}

TEST(Collector, FailedStatementKeepsItsError) {
    fbapi::TempDatabase db;
    TDBCConnection conn(db.params());
    TIBSQLExec x;
    x.DBCConnection = &conn;
    x.BreakOnError = true;
    // The pointer is used after another statement has been added and the script has run, so the
    // collector must keep its statements at a fixed address. The text is broken SQL, which the
    // server refuses.
    TStatement* bad = x.AddStatement({"CREATE TABLE (", StmtKind::Statement, {}, {}, act::Create, ot::Table, "X"});
    x.AddStatement({"CREATE TABLE Y (A INTEGER)", StmtKind::Statement, {}, {}, act::Create, ot::Table, "Y"});
    EXPECT_FALSE(x.Execute());
    // The count stays at 1 because BreakOnError ends the run at the first failure.
    EXPECT_EQ(x.ErrorCount, 1);
    EXPECT_FALSE(bad->Done);
    EXPECT_FALSE(bad->ErrorText.empty());
    EXPECT_FALSE(x.Statements()[1]->Done);  // broken off
}

}  // namespace
}  // namespace tarnwick::dbc

// INSERTEX, INPUT, SHELL, DESCRIBE, BATCH and the version history.
#include "script_harness.h"

#include "tarnwick/engine/statements/batch.h"
#include "tarnwick/engine/statements/text_sets.h"

#include <gtest/gtest.h>

#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using tarnwick::testing::ScriptHarness;

namespace {

// The skipped head has two values and the first loaded line three, yet NEWT gets f_1 to f_3, so
// the columns are counted on the first line after SKIP. The quote character keeps the comma inside
// x, y from splitting that value.
TEST(InsertEx, CreatesTheTableAndLoadsTheLines) {
    ScriptHarness h;
    h.Write("a.csv", "head,er\r\n1,\"x, y\",z\r\n2,,\r\n\r\n3,never\r\n");
    h.Run("INSERTEX INTO NEWT FROM CSV 'a.csv' QUOTECHAR '\"' SKIP 1;\n");
    EXPECT_TRUE(h.errors.empty());
    // The source text handed to the event ends in a blank where the semicolon stood.
    EXPECT_EQ(h.after, (std::vector<std::string>{"ok INSERTEX INTO NEWT FROM CSV 'a.csv' QUOTECHAR '\"' SKIP 1 "}));
    // The empty line ends the load; empty values are NULL.
    EXPECT_EQ(h.Rows("SELECT \"f_1\", \"f_2\", \"f_3\" FROM NEWT ORDER BY 1"),
              (std::vector<std::string>{"1|x, y|z", "2|<null>|<null>"}));
}

// A new table's columns are named as the user wrote them: a quoted name exactly, a bare one
// upper-cased; a dialect 1 connection, which has no quoted names, takes them all upper-cased.
TEST(InsertEx, NewTableColumnsAsWritten) {
    // Dialect 3 runs both loads. Dialect 1 runs just the second, because the first names its table
    // and some of its columns in quotes that carry meaning.
    for (const int dialect : {3, 1}) {
        SCOPED_TRACE(dialect);
        ScriptHarness h;
        if (dialect == 1) {
            // The harness has already opened the connection, so it is closed before the dialect is
            // set. Run finds it closed and opens it again with dialect 1.
            h.db.Close();
            h.db.SQLDialect = 1;
        }
        h.Write("a.csv", "1;2;3;4\n");
        if (dialect == 3) {
            h.Run("INSERTEX INTO \"New Tab\" (\"Код товара\", \"ORDER\", type, \"a\"\"b\") FROM CSV 'a.csv' DELIMITER ';';\n");
            EXPECT_TRUE(h.errors.empty()) << h.errors.front();
            EXPECT_EQ(h.Rows("SELECT \"Код товара\" || \"ORDER\" || TYPE || \"a\"\"b\" FROM \"New Tab\""),
                      (std::vector<std::string>{"1234"}));
        }
        h.Run("INSERTEX INTO NT2 (\"Name\",\"Price\") FROM CSV 'a.csv' DELIMITER ';';\n");
        EXPECT_TRUE(h.errors.empty()) << h.errors.front();
        EXPECT_EQ(h.Rows(dialect == 3 ? "SELECT \"Name\" || \"Price\" FROM NT2" : "SELECT NAME || PRICE FROM NT2"),
                  (std::vector<std::string>{"12"}));
    }
}

// Covers lines that do not fit their table: too many values, too few, a text too long for its
// column, and one that is no integer. Three further statements fail on a column, a file and a
// missing word. The harness collects the errors of all five statements in order.
TEST(InsertEx, ColumnsLengthsAndBadLines) {
    ScriptHarness h;
    h.temp.execute("CREATE TABLE T (ID INTEGER, S VARCHAR(4), N INTEGER)");
    std::string lines;
    // The ids run from 1001 to 2203, with two values a line for a table of three columns. The
    // unusable line added after the loop is therefore number 1204.
    for (int i = 1; i <= 1203; ++i) lines += std::to_string(1000 + i) + "\tabcdefgh\n";
    lines += "oops\tx\n";
    h.Write("t.txt", "5;äöüßx;9\n6\n" );
    h.Write("many.txt", lines);
    h.Run("INSERTEX INTO T (ID, S) FROM CSV 't.txt' DELIMITER ';';\n"
          "INSERTEX INTO T FROM CSV 'many.txt' DELIMITER $09;\n"
          "INSERTEX INTO T (ID, NOPE) FROM CSV 't.txt' DELIMITER ';';\n"
          "INSERTEX INTO T FROM CSV 'missing.csv';\n"
          "INSERTEX INTO T FROM 'x.csv';\n");
    // S takes four characters, not four bytes: äöüßx is cut to äöüß, which is eight bytes in
    // UTF-8. The third value 9 has no column in the list and is dropped, and the line holding just
    // 6 leaves S NULL.
    EXPECT_EQ(h.Rows("SELECT ID, S, N FROM T WHERE ID < 10 ORDER BY ID"),
              (std::vector<std::string>{"5|äöüß|<null>", "6|<null>|<null>"}));
    EXPECT_EQ(h.Rows("SELECT S FROM T WHERE ID = 2203"), (std::vector<std::string>{"abcd"}));
    // 1203 rows from many.txt and 2 from t.txt make 1205, so the bad line at the end takes back
    // none of the rows loaded before it.
    EXPECT_EQ(h.Rows("SELECT COUNT(*) FROM T"), (std::vector<std::string>{"1205"}));
    ASSERT_EQ(h.errors.size(), 4u);
    // The message counts source lines from 1 and quotes the line itself, so a user can find it in
    // the file.
    EXPECT_NE(h.errors[0].find("\r\nSource line (#1204) is: oops\tx"), std::string::npos) << h.errors[0];
    EXPECT_EQ(h.errors[1], "Column NOPE not found in table T.");
    EXPECT_EQ(h.errors[2], "File \"" + h.Path("missing.csv") + "\" doesn't exist.");
    EXPECT_EQ(h.errors[3], "Incorrect INSERTEX statement.");
    EXPECT_EQ(h.after[1], "failed INSERTEX INTO T FROM CSV 'many.txt' DELIMITER $09 ");
}

// Outside files are read within limits: a line of a delimited file holds at most 16 MiB, a
// parameter file (held whole) 64 MiB; a FIFO or device is no data file, and nothing waits on it.
TEST(InsertEx, LongLinesHugeParameterFilesAndFifosEndInErrors) {
    ScriptHarness h;
    // No writer ever opens this FIFO. A plain blocking open for reading would wait for one without
    // end, so a regression here shows as a hanging test rather than a failed check.
    ASSERT_EQ(::mkfifo(h.Path("quiet.fifo").c_str(), 0600), 0);
    h.Write("long.csv", "");
    // The size is 16777218 bytes with no line break, two more than the limit of 16777216. Growing
    // the file with truncate saves writing the bytes out.
    ASSERT_EQ(::truncate(h.Path("long.csv").c_str(), (16 << 20) + 2), 0);   // one line of NUL bytes
    h.Write("params.txt", "");
    // One byte more than the 67108864 allowed, so the check sits right at the edge.
    ASSERT_EQ(::truncate(h.Path("params.txt").c_str(), (64 << 20) + 1), 0);
    h.Run("INSERTEX INTO T FROM CSV 'long.csv';\n"
          "INSERTEX INTO T FROM CSV 'quiet.fifo';\n"
          "SET PARAMFILE 'params.txt';\n"
          "SET PARAMFILE 'quiet.fifo';\n");
    ASSERT_EQ(h.errors.size(), 4u);
    EXPECT_EQ(h.errors[0], "Line #1 of file \"" + h.Path("long.csv") + "\" is longer than 16777216 bytes.");
    EXPECT_EQ(h.errors[1], "File \"" + h.Path("quiet.fifo") + "\" doesn't exist.");
    EXPECT_EQ(h.errors[2], "File \"" + h.Path("params.txt") + "\" is larger than 67108864 bytes.");
    EXPECT_EQ(h.errors[3], "File \"" + h.Path("quiet.fifo") + "\" doesn't exist!");
}

TEST(Input, NestedScriptSharesTransactionAndOutput) {
    ScriptHarness h;
    h.temp.execute("CREATE TABLE T (ID INTEGER)");
    // The count goes to the caller's first.txt, as the included script has not yet named an
    // output. Its own OUTPUT then applies to the caller's next SELECT too, which is why the ids 1
    // and 2 land in o.txt.
    h.Write("sub.sql", "SELECT COUNT(*) FROM T;\nINSERT INTO T VALUES (2);\nOUTPUT 'o.txt' DELIMITER ';';\n");
    // The file includes itself, so only the depth limit ends it. The failure is reported once, not
    // again by each level on the way out.
    h.Write("self.sql", "INPUT 'self.sql';\n");
    h.Run("OUTPUT 'first.txt';\nINSERT INTO T VALUES (1);\nINPUT sub.sql;\nSELECT ID FROM T ORDER BY ID;\n"
          "INPUT 'self.sql';\nINPUT 'none.sql';\nINPUT ;\n");
    EXPECT_EQ(h.Read("first.txt"), std::string(19, ' ') + "1 \r\n");   // the nested run saw the uncommitted row
    EXPECT_EQ(h.Read("o.txt"), "1\r\n2\r\n");            // its OUTPUT stayed open
    ASSERT_EQ(h.errors.size(), 3u);
    EXPECT_EQ(h.errors[0], "INPUT files nested too deeply: " + h.Path("self.sql"));
    EXPECT_EQ(h.errors[1], "Cannot open file: " + h.Path("none.sql"));
    EXPECT_EQ(h.errors[2], "Invalid file name in input directive!");
}

// A long comment before the head is passed (a licence); a file whose SET NAMES does not end within
// the head INPUT reads cannot be told: none of it runs.
TEST(Input, AHeadPastItsLimitIsRefused) {
    ScriptHarness h;
    h.temp.execute("CREATE TABLE T (ID INTEGER)");
    // With the 4096 bytes named in the message, this comment is 4101 bytes long, so by itself it
    // is longer than the head that is searched.
    const std::string comment = "/*" + std::string(tarnwick::kNamesHeadSize, '=') + "*/\n";
    // The three files differ in where the long comment stands. Before SET NAMES it is skipped;
    // inside the statement it pushes the semicolon out of reach; after the statement it no longer
    // matters. Rows 1 and 3 arrive and row 2 does not.
    h.Write("licence.sql", comment + "SET NAMES WIN1251;\nINSERT INTO T VALUES (1);\n");
    h.Write("long.sql", "SET NAMES " + comment + "WIN1251;\nINSERT INTO T VALUES (2);\n");
    h.Write("short.sql", "SET NAMES WIN1251;\n" + comment + "INSERT INTO T VALUES (3);\n");
    h.Run("INPUT 'licence.sql';\nINPUT 'long.sql';\nINPUT 'short.sql';\n");
    EXPECT_EQ(h.errors, (std::vector<std::string>{"The first statement of file \"" + h.Path("long.sql") +
                                                  "\" does not end within its first 4096 bytes, where SET NAMES is looked for"}));
    EXPECT_EQ(h.Rows("SELECT ID FROM T ORDER BY ID"), (std::vector<std::string>{"1", "3"}));
}

// A FIFO is read as a stream (zcat sub.sql.gz into it); a folder is no script.
TEST(Input, AFifoIsReadAndAFolderRefused) {
    ScriptHarness h;
    h.temp.execute("CREATE TABLE T (ID INTEGER)");
    ASSERT_EQ(::mkfifo(h.Path("sub.fifo").c_str(), 0600), 0);
    // Opening a FIFO for writing blocks until a reader opens it, so the writing needs a thread of
    // its own while Run reads on this one.
    std::thread feeder([&h] { h.Write("sub.fifo", "INSERT INTO T VALUES (7);\nOUTPUT 'o.txt';\nSELECT ID FROM T;\n"); });
    h.Run("INPUT 'sub.fifo';\nINPUT '" + h.temp.folder() + "';\n");
    // Had INPUT refused the FIFO, the feeder would still be blocked in its open and join would
    // never return. This open does not wait for a writer and lets the feeder go on. The descriptor
    // is closed only after join, since a write to a FIFO without a reader raises SIGPIPE.
    const int release = ::open(h.Path("sub.fifo").c_str(), O_RDONLY | O_NONBLOCK);   // a feeder nobody read
    feeder.join();
    ::close(release);
    EXPECT_EQ(h.errors, (std::vector<std::string>{"Cannot open file: " + h.temp.folder()}));
    EXPECT_EQ(h.Rows("SELECT ID FROM T"), (std::vector<std::string>{"7"}));
    EXPECT_EQ(h.Read("o.txt"), std::string(10, ' ') + "7 \r\n");   // relative to the caller's folder
}

// ROLLBACK in the caller removes row 1 and also row 2 from the included file, so both belong to
// one transaction. In the second half row 4 stays, row 5 after the unknown directive never runs,
// and the caller goes on to row 6.
TEST(Input, TheIncludedScriptLeavesTheTransactionToTheCaller) {
    ScriptHarness h;
    h.temp.execute("CREATE TABLE T (ID INTEGER)");
    h.Write("sub.sql", "INSERT INTO T VALUES (2);\n");
    h.Write("stop.sql", "INSERT INTO T VALUES (4);\n{$NOSUCH}\nINSERT INTO T VALUES (5);\n");
    // its end commits nothing; a fatal error stops it but keeps the caller's rows and connection
    h.Run("SET AUTODDL OFF;\nINSERT INTO T VALUES (1);\nINPUT 'sub.sql';\nROLLBACK;\n"
          "INSERT INTO T VALUES (3);\nINPUT 'stop.sql';\nINSERT INTO T VALUES (6);\n");
    EXPECT_EQ(h.errors, (std::vector<std::string>{"Unknown directive: NOSUCH"}));
    EXPECT_EQ(h.Rows("SELECT ID FROM T ORDER BY ID"), (std::vector<std::string>{"3", "4", "6"}));
    EXPECT_TRUE(h.db.Connected());

    // the host's abort in the included file ends the whole run, which rolls back
    h.script.OnError = [&h](tarnwick::EScriptError& e) {
        // This handler takes the place of the harness's own, so it has to record the message
        // itself before it aborts.
        h.errors.push_back(e.what());
        h.script.Abort();
    };
    h.Run("SET AUTODDL OFF;\nINSERT INTO T VALUES (7);\nINPUT 'stop.sql';\nINSERT INTO T VALUES (8);\n");
    // Without the rollback a 7 and a second 4 would show up here. Row 8 is never reached.
    EXPECT_EQ(h.Rows("SELECT ID FROM T ORDER BY ID"), (std::vector<std::string>{"3", "4", "6"}));
}

// Text on the error output is reported as an error, but the statement still counts as ok. An exit
// status other than zero makes it failed. The redirected file is found in the script's folder, so
// that is where the command runs.
TEST(Shell, ExitStatusAndErrorOutputAreErrors) {
    ScriptHarness h;
    h.Run("SHELL echo out > shell.txt;\nSHELL echo bad >&2;\nSHELL exit 4;\n");
    EXPECT_EQ(h.Read("shell.txt"), "out\n");
    EXPECT_EQ(h.after, (std::vector<std::string>{"ok SHELL echo out > shell.txt ", "ok SHELL echo bad >&2 ",
                                                 "failed SHELL exit 4 "}));
    EXPECT_EQ(h.errors, (std::vector<std::string>{"bad", "The command ended with exit status 4."}));

    std::string shown;
    // DISPLAY only hands the name to the host, and as written: report.html arrives without the
    // script's folder in front, and no such file has to exist.
    h.script.OnDisplay = [&](tarnwick::TScriptStatement&, const std::string& name, bool&) { shown = name; };
    h.Run("DISPLAY 'report.html';\n");
    EXPECT_EQ(shown, "report.html");
}

TEST(Describe, WritesDescriptions) {
    ScriptHarness h;
    // Bare names in DESCRIBE are upper-cased, so clients finds CLIENTS, while Mixed and Id can be
    // reached only in quotes.
    h.temp.execute("CREATE TABLE CLIENTS (ID INTEGER)");
    h.temp.execute("CREATE TABLE \"Mixed\" (\"Id\" INTEGER)");
    h.temp.execute("CREATE TABLE QT (ID INTEGER)");
    h.Run("CREATE PROCEDURE CALC (P1 INTEGER) AS BEGIN END;\n");
    // a q-literal is read whole, and a double quote inside the text does not make the name quoted
    h.Run("DESCRIBE TABLE qt q'{it's \"q\"; here}';\nDESCRIBE FIELD id TABLE qt Q'[a 'b']';\n");
    EXPECT_TRUE(h.errors.empty()) << h.errors[0];
    EXPECT_EQ(h.Rows("SELECT RDB$DESCRIPTION FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'QT'"),
              (std::vector<std::string>{"it's \"q\"; here"}));
    EXPECT_EQ(h.Rows("SELECT RDB$DESCRIPTION FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'QT'"),
              (std::vector<std::string>{"a 'b'"}));
    // The later query reads every column description in the database. If QT stayed, its text a 'b'
    // would appear there as a third row.
    h.temp.execute("DROP TABLE QT");
    h.Run("DESCRIBE TABLE clients 'Our clients';\nDESCRIBE TABLE \"Mixed\" 'x';\n"
          "DESCRIBE FIELD id TABLE clients 'Key''s';\nDESCRIBE COLUMN \"Id\" TABLE \"Mixed\" 'y';\n"
          "DESCRIBE PARAMETER p1 PROCEDURE calc 'Input';\nDESCRIBE PROCEDURE calc;\nDESCRIBE TABLE nothere 'z';\n");
    // Seven statements give one error, and the queries below find the five texts that were
    // written.
    ASSERT_EQ(h.errors.size(), 1u) << h.errors[0] << h.errors[1];
    EXPECT_EQ(h.Rows("SELECT TRIM(RDB$RELATION_NAME), RDB$DESCRIPTION FROM RDB$RELATIONS "
                     "WHERE RDB$RELATION_NAME IN ('CLIENTS', 'Mixed') ORDER BY 1"),
              (std::vector<std::string>{"CLIENTS|Our clients", "Mixed|x"}));
    EXPECT_EQ(h.Rows("SELECT RDB$DESCRIPTION FROM RDB$RELATION_FIELDS WHERE RDB$DESCRIPTION IS NOT NULL ORDER BY 1"),
              (std::vector<std::string>{"Key's", "y"}));
    EXPECT_EQ(h.Rows("SELECT RDB$DESCRIPTION FROM RDB$PROCEDURE_PARAMETERS"), (std::vector<std::string>{"Input"}));
    // DESCRIBE PROCEDURE without a text is accepted, and the description reads NULL.
    EXPECT_EQ(h.Rows("SELECT RDB$DESCRIPTION FROM RDB$PROCEDURES"), (std::vector<std::string>{"<null>"}));
}

TEST(Batch, CollectsOnlyWhenTheClientHasTheCall) {
    ScriptHarness h;
    h.temp.execute("CREATE TABLE T (ID INTEGER)");
    // Firebird's client has no batch call: the statements run one by one.
    h.Run("BATCH START;\nINSERT INTO T VALUES (1);\nINSERT INTO T VALUES (2);\nBATCH EXECUTE;\n");
    EXPECT_TRUE(h.errors.empty());
    EXPECT_EQ(h.Rows("SELECT COUNT(*) FROM T"), (std::vector<std::string>{"2"}));

    std::vector<std::vector<std::string>> sent;
    // The batch state belongs to the script and lasts between runs, so the two functions set here
    // serve the next Run. probe claims that the client has the call, and send keeps the list
    // instead of passing it to a server.
    auto& batch = h.script.Extension<tarnwick::BatchState>();
    batch.probe = [](tarnwick::TpFIBScript&) { return true; };
    batch.send = [&](tarnwick::TpFIBScript&, const std::vector<std::string>& list) { sent.push_back(list); };
    h.Run("BATCH START;\nINSERT INTO T VALUES (3);\n/* c */ INSERT INTO T VALUES (4) ;\nBATCH EXECUTE;\nBATCH EXECUTE;\n"
          "BATCH START;\nBATCH EXECUTE;\n");
    // Each statement arrives without its comment, its semicolon and the blank before it. send is
    // called once: the first BATCH EXECUTE empties the list, and an empty list ends in an error
    // and is not sent.
    EXPECT_EQ(sent, (std::vector<std::vector<std::string>>{{"INSERT INTO T VALUES (3)", "INSERT INTO T VALUES (4)"}}));
    // Still the two rows of the first run, because collected statements are not executed one by
    // one as well.
    EXPECT_EQ(h.Rows("SELECT COUNT(*) FROM T"), (std::vector<std::string>{"2"}));
    EXPECT_EQ(h.errors, (std::vector<std::string>{"BATCH EXECUTE: There are no statements to execute",
                                                  "BATCH EXECUTE: There are no statements to execute"}));
}

// BATCH with another word runs nothing and reaches the error callback with its own text.
TEST(Batch, AnotherWordIsRefusedWithItsText) {
    ScriptHarness h;
    std::vector<std::string> texts;
    h.script.OnError = [&](tarnwick::EScriptError& e) { texts.push_back(e.Message() + " | " + e.statementText); };
    h.Run("BATCH STOP;\nSELECT 1 FROM RDB$DATABASE;\n");
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Invalid BATCH statement: must be BATCH START or BATCH EXECUTE. | BATCH STOP "}));
    // The refused statement does not stop the script; the SELECT after it still runs.
    EXPECT_EQ(h.after.back(), "ok SELECT 1 FROM RDB$DATABASE");
}

TEST(VersionHistory, WrittenAfterEachCommitWhenTheTableExists) {
    ScriptHarness h;
    // Without the table nothing is written and nothing fails; the entry waits
    // in the queue and is written once the table is found.
    h.Run("CREATE PROCEDURE P1 AS BEGIN END;\n");
    EXPECT_TRUE(h.errors.empty());
    h.temp.execute(
        "CREATE TABLE UVA$VERSION_HISTORY (UVA$VH_ID BIGINT, UVA$VH_OBJECT_TYPE INTEGER, UVA$VH_OBJECT_NAME VARCHAR(64), "
        "UVA$VH_BODY BLOB SUB_TYPE TEXT, UVA$VH_USER_NAME VARCHAR(64), UVA$VH_MODIFY_DATE TIMESTAMP)");
    h.temp.execute("CREATE GENERATOR UVA$VERSION_HISTORY_ID_GEN");
    h.temp.execute("CREATE TABLE T (ID INTEGER)");
    // The new table is looked at through a reopened connection that is set on the script again.
    // The waiting entry for P1 outlives this, as it comes out below with id 1.
    h.db.Close();
    h.db.Open();
    h.script.SetDatabase(nullptr);
    h.script.SetDatabase(&h.db);
    // With AUTODDL off both objects wait for the one COMMIT, which writes their entries in the
    // order they were created.
    h.Run("SET AUTODDL OFF;\n\nCREATE OR ALTER TRIGGER TR1 FOR T ACTIVE BEFORE INSERT AS BEGIN END;\n"
          "CREATE VIEW V1 AS SELECT 1 A FROM RDB$DATABASE;\nCOMMIT;\n");
    EXPECT_TRUE(h.errors.empty()) << h.errors[0];
    // The object types expected are 1 for the procedure, 2 for the trigger and 3 for the view. The
    // user is the one the harness connects with, and the date only has to lie within the last day.
    EXPECT_EQ(h.Rows("SELECT UVA$VH_ID, UVA$VH_OBJECT_TYPE, TRIM(UVA$VH_OBJECT_NAME), UVA$VH_USER_NAME, "
                     "UVA$VH_MODIFY_DATE > CURRENT_TIMESTAMP - 1 FROM UVA$VERSION_HISTORY ORDER BY 1"),
              (std::vector<std::string>{"1|1|P1|SYSDBA|TRUE", "2|2|TR1|SYSDBA|TRUE", "3|3|V1|SYSDBA|TRUE"}));
    // The body is the statement as written, without its semicolon and with a line break added.
    EXPECT_EQ(h.Rows("SELECT UVA$VH_BODY FROM UVA$VERSION_HISTORY WHERE UVA$VH_ID = 3"),
              (std::vector<std::string>{"CREATE VIEW V1 AS SELECT 1 A FROM RDB$DATABASE\r\n"}));
}

}  // namespace

// Round trips (round_trip.h, both master modes) over what the catalogue and script readers must
// read as the server keeps it: reserved words as names, dialect-1 defaults and dates, 8-bit
// exception messages, BLOB external functions and databases whose transactions write.
#include "tarnwick/DBComparer/tests/round_trip.h"

namespace tarnwick::dbc {
namespace {

using namespace testing;

TEST(ReaderRoundTrip, ReservedWordsOfFirebird3AsNames) {
    const std::vector<std::string> schema = {
        "CREATE TABLE \"ROW\" (\"OFFSET\" INTEGER NOT NULL PRIMARY KEY, TYPE INTEGER, YEARDAY INTEGER, "
        "PRESERVE INTEGER, \"OVER\" VARCHAR(5), \"SQLSTATE\" INTEGER)",
        "CREATE INDEX \"RECURSIVE\" ON \"ROW\" (TYPE)",
        "CREATE VIEW \"SCROLL\" (\"OFFSET\", TYPE) AS SELECT \"OFFSET\", TYPE FROM \"ROW\"",
        "CREATE GENERATOR \"SENSITIVE\"",
        "CREATE EXCEPTION \"CORR\" 'x'",
        "INSERT INTO \"ROW\" (\"OFFSET\", TYPE) VALUES (1, 2)"};
    // The expected texts are searched one after the other, so YEARDAY must be added before OVER,
    // the first bare and the second quoted. In the second case the target's own row must survive
    // the new columns.
    RunCases({
        {"every name a reserved word, on an empty target", schema, {}, {}, {"CREATE TABLE \"ROW\""}},
        {"a kept table gains reserved-word columns",
         schema,
         {"CREATE TABLE \"ROW\" (\"OFFSET\" INTEGER NOT NULL PRIMARY KEY, TYPE INTEGER)",
          "INSERT INTO \"ROW\" (\"OFFSET\", TYPE) VALUES (1, 2)"},
         {{"\"ROW\"", 1}},
         {"ALTER TABLE \"ROW\" ADD YEARDAY", "ALTER TABLE \"ROW\" ADD \"OVER\""}},
    });
}

// In dialect 1 double quotes can enclose a string, in dialect 3 they enclose a name, so the
// default has to be written with single quotes. The text it's becomes 'it''s', its quote doubled;
// in the second case each doubled quote of "say ""hi""" stands for one, which gives 'say "hi"'.
TEST(ReaderRoundTrip, DoubleQuotedDefaultOfDialect1BecomesALiteral) {
    Case toDialect3{"a dialect 1 default on a dialect 3 target",
                    {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(10) DEFAULT \"it's\")"},
                    {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(10) DEFAULT 'x')",
                     "INSERT INTO T (ID) VALUES (1)"},
                    {{"T", 1}},
                    {"SET DEFAULT 'it''s'"}};
    // The target keeps the default options, so the dialects differ and the isql-fb texts of the
    // two databases are not compared.
    toDialect3.masterDb = Dialect1();
    toDialect3.isqlEqual = false;
    Case newColumn{"a new column of a dialect 1 database",
                   {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(10) DEFAULT \"say \"\"hi\"\"\")"},
                   {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)", "INSERT INTO T (ID) VALUES (1)"},
                   {{"T", 1}},
                   {"DEFAULT 'say \"hi\"'"}};
    newColumn.masterDb = newColumn.targetDb = Dialect1();
    newColumn.isqlEqual = false;  // the target's source reads the single-quoted form
    RunCases({toDialect3, newColumn});
}

// A dialect 1 DATE holds a time as well and is the TIMESTAMP of dialect 3, so the new column is
// expected under that name. D is the same on both sides and needs no statement.
TEST(ReaderRoundTrip, Dialect1DateReadsAsTheTimestampItIs) {
    Case c{"an identical DATE column and a new one",
           {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, D DATE, D2 DATE)"},
           {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, D DATE)", "INSERT INTO T (ID, D) VALUES (1, '2020-01-02')"},
           {{"T", 1}},
           {"ALTER TABLE T ADD D2 TIMESTAMP"}};
    c.masterDb = c.targetDb = Dialect1();
    RunCases({c});
}

TEST(ReaderRoundTrip, ExceptionMessagesOfAn8BitDatabaseKeepTheirBytes) {
    // WIN1251, as its client wrote it, as a literal.
    const std::string message = "'\xcf\xf0\xe8\xe2\xe5\xf2 ''x'''";
    fbapi::TempDatabaseOptions win1251Client, utf8Client;
    win1251Client.charset = utf8Client.charset = "WIN1251";
    win1251Client.lcCtype = "WIN1251";
    // The expected x' opens a hexadecimal literal: the bytes of the message travel as ASCII
    // digits, which the UTF8 of the script's connection cannot misread.
    Case created{"a new exception", {"CREATE EXCEPTION E1 " + message}, {}, {}, {"CREATE EXCEPTION E1 x'"}};
    Case altered{"a changed exception", {"CREATE EXCEPTION E1 " + message}, {"CREATE EXCEPTION E1 'old'"}, {},
                 {"ALTER EXCEPTION E1 x'"}};
    for (Case* c : {&created, &altered}) {
        c->masterDb = win1251Client;
        c->targetDb = utf8Client;  // the script runs under SET NAMES UTF8
    }
    RunCases({created, altered});
}

TEST(ReaderRoundTrip, BlobExternalFunctionReadsAsFirebirdRecordsIt) {
    const std::string declaration =
        "DECLARE EXTERNAL FUNCTION BLOBCAT BLOB BY DESCRIPTOR, BLOB BY DESCRIPTOR RETURNS BLOB BY DESCRIPTOR "
        "ENTRY_POINT 'blobcat' MODULE_NAME 'myudf'";
    // The function takes two BLOBs and gives its result through one more descriptor, so the return
    // is recorded as parameter 3 and the script must write it that way.
    RunCases({{"a new BLOB function", {declaration}, {}, {}, {"RETURNS PARAMETER 3"}}});
    // The declaration itself as master: the database made from it is equal.
    fbapi::TempDatabase db;
    db.execute(declaration);
    TDBStructure ms, ts;
    // A script needs the terminator that execute does without. The target is built from the same
    // text, so an empty body shows that the script reader and the database reader agree on the
    // function.
    ReadScript(declaration + ";\n", ms);
    ReadDatabase(db, ts);
    EXPECT_EQ(Body(Compare(ms, ts)), "");
}

// The trigger's insert fails in a read-only transaction, so a reader that fires it must use one
// that may write. LOG_T grows with such transactions, so the row count is checked for T alone.
TEST(ReaderRoundTrip, TransactionStartTriggerThatWrites) {
    const std::vector<std::string> common = {
        "CREATE TABLE LOG_T (N INTEGER)",
        "CREATE TRIGGER TR_START ACTIVE ON TRANSACTION START AS BEGIN INSERT INTO LOG_T (N) VALUES (1); END",
        "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)", "INSERT INTO T (ID) VALUES (1)"};
    std::vector<std::string> master = common;
    master.push_back("ALTER TABLE T ADD N INTEGER");
    RunCases({{"a database whose every transaction writes a log row", master, common, {{"T", 1}},
               {"ALTER TABLE T ADD N INTEGER"}}});
}

}  // namespace
}  // namespace tarnwick::dbc

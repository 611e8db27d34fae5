// Round trips (round_trip.h) over domain checks that read tables: the server takes such a check only
// once what it reads is there, and lets nothing it reads go while it stands.
#include "tarnwick/DBComparer/tests/fb3corpus.h"
#include "tarnwick/DBComparer/tests/round_trip.h"

namespace tarnwick::dbc {
namespace {

using namespace testing;

// Checks that a script adds or drops a domain's check in an order the server accepts when the
// check reads a table, a view or another domain. The first test hands RunCases pairs of schemas,
// the wanted one first and the target second, with the statements the script should hold. The
// second builds a source database with isql-fb, reads it into a structure, replays its
// whole-database script into a copy and compares what isql-fb extracts from both.
TEST(ComparerDomainChecks, CheckComesAfterWhatItReadsAndGoesBeforeIt) {
    const std::string codes = "CREATE TABLE CODES (ID INTEGER NOT NULL PRIMARY KEY)";
    const std::string code = "CREATE DOMAIN D_CODE AS INTEGER CHECK (VALUE IN (SELECT ID FROM CODES))";
    const std::string items = "CREATE TABLE ITEMS (ID INTEGER, CODE D_CODE)";
    // It has the same name as the D_CODE above, so a case with one on each side sees a single
    // domain whose check changed, not one domain dropped and another created.
    const std::string positive = "CREATE DOMAIN D_CODE AS INTEGER CHECK (VALUE > 0)";
    // Domain and table need each other: NODES.PARENT is of D_NODE, and the check of D_NODE reads
    // NODES. So the domain is made bare and gets its check last. Both rows pass that check: PARENT
    // is NULL in row 1, and in row 2 it is 1, the ID of row 1.
    const std::vector<std::string> nodes = {
        "CREATE DOMAIN D_NODE AS INTEGER", "CREATE TABLE NODES (ID INTEGER NOT NULL PRIMARY KEY, PARENT D_NODE)",
        "INSERT INTO NODES VALUES (1, NULL)", "INSERT INTO NODES VALUES (2, 1)",
        "ALTER DOMAIN D_NODE ADD CHECK (VALUE IS NULL OR VALUE IN (SELECT N.ID FROM NODES N))"};
    // The domain is the same on both sides of its case; its check goes and comes back because the
    // view V it reads is changed.
    const std::string viewCheck = "CREATE DOMAIN D_V AS INTEGER CHECK (VALUE IN (SELECT ID FROM V))";
    RunCases({
        {"a new domain over a new table, a column of it in another new table",
         {codes, code, items},
         {},
         {},
         {"CREATE DOMAIN D_CODE AS INTEGER;", "CREATE TABLE CODES", "CREATE TABLE ITEMS", "ALTER DOMAIN D_CODE ADD CHECK"}},
        {"a new domain over the table that has a column of it",
         nodes,
         {},
         {},
         {"CREATE DOMAIN D_NODE AS INTEGER;", "CREATE TABLE NODES", "ALTER DOMAIN D_NODE ADD CHECK"}},
        {"a domain's check changed to read a new table",
         {codes, code, items, "INSERT INTO CODES VALUES (1)", "INSERT INTO ITEMS VALUES (1, 1)"},
         {positive, items, "INSERT INTO ITEMS VALUES (1, 1)"},
         {{"ITEMS", 1}},
         {"ALTER DOMAIN D_CODE DROP CONSTRAINT", "CREATE TABLE CODES", "ALTER DOMAIN D_CODE ADD CHECK"}},
        {"a domain's check changed to read a new column of a table that stays",
         {"CREATE TABLE CODES (ID INTEGER, CODE INTEGER)",
          "CREATE DOMAIN D_CODE AS INTEGER CHECK (VALUE IN (SELECT CODE FROM CODES))", items},
         {"CREATE TABLE CODES (ID INTEGER)", positive, items},
         {},
         {"ALTER DOMAIN D_CODE DROP CONSTRAINT", "ALTER TABLE CODES ADD CODE", "ALTER DOMAIN D_CODE ADD CHECK"}},
        {"target-only domains over target-only tables, one with a column of its own domain",
         {},
         [&] {
             // A copy, as nodes also serves a case above. The three added statements keep their
             // order: the check of D_CODE needs CODES, and ITEMS needs D_CODE.
             std::vector<std::string> t = nodes;
             t.insert(t.end(), {codes, code, items});
             return t;
         }(),
         {},
         {"ALTER DOMAIN D_CODE DROP CONSTRAINT", "ALTER DOMAIN D_NODE DROP CONSTRAINT", "DROP TABLE CODES",
          "DROP TABLE NODES", "DROP DOMAIN D_CODE", "DROP DOMAIN D_NODE"}},
        {"a domain's check that read a target-only table reads no table",
         {positive, items},
         {codes, code, items, "INSERT INTO CODES VALUES (1)", "INSERT INTO ITEMS VALUES (1, 1)"},
         {{"ITEMS", 1}},
         {"ALTER DOMAIN D_CODE DROP CONSTRAINT", "DROP TABLE CODES", "ALTER DOMAIN D_CODE ADD CHECK (VALUE > 0)"}},
        {"a new domain's check casts to a new domain named after it",
         {"CREATE DOMAIN D_Z AS BIGINT", "CREATE DOMAIN D_A AS INTEGER CHECK (CAST(VALUE AS D_Z) > 0)"},
         {},
         {},
         {"CREATE DOMAIN D_A AS INTEGER;", "CREATE DOMAIN D_Z", "ALTER DOMAIN D_A ADD CHECK"}},
        {"a view that a domain's check reads is made anew",
         {codes, "CREATE VIEW V AS SELECT ID FROM CODES WHERE ID > 1", viewCheck},
         {codes, "CREATE VIEW V AS SELECT ID FROM CODES", viewCheck},
         {},
         {"ALTER DOMAIN D_V DROP CONSTRAINT", "DROP VIEW V", "CREATE VIEW V", "ALTER DOMAIN D_V ADD CHECK"}},
    });
}

// The whole-database script of the corpus schema (a domain over the table with a column of it, a
// procedure's parameter and variables of such domains) replays by isql-fb into an equal database.
TEST(ComparerDomainChecks, WholeDatabaseScriptAddsTheChecksAfterWhatTheyRead) {
    fbapi::endEngineAtExit();
    fbapi::TempDatabase scratch;  // a folder of its own
    const std::filesystem::path folder = scratch.folder();
    const Schema schema("domain_check_reads_table");
    const std::string source = (folder / "source.fdb").string(), copy = (folder / "copy.fdb").string();
    ASSERT_EQ(Isql(folder, Replace(schema.script, "%DB%", source), schema.charset), "");
    TDBStructure s;
    ReadDatabase(Params(source, schema.charset, schema.dialect), s);
    // Set after reading and before the script is made, so that the script is for copy.fdb: Isql
    // below is given no database and relies on the script to name it.
    s.Objs.ConnectionOptions.DatabaseName = copy;
    std::vector<std::string> lines;
    s.Objs.GetDatabaseScript(lines);
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    EXPECT_LT(text.find("CREATE TABLE NODES"), text.find("ALTER DOMAIN D_NODE ADD CHECK"));
    EXPECT_EQ(Isql(folder, text + "COMMIT;\n", schema.charset), "") << text;
    // The head of an extract names its database file, which differs here, so the comparison starts
    // at the domains. Without that heading find gives npos and substr throws.
    const auto withoutHead = [](const std::string& ddl) { return ddl.substr(ddl.find("/* Domain definitions */")); };
    EXPECT_EQ(withoutHead(IsqlExtract(copy)), withoutHead(IsqlExtract(source))) << text;
}

}  // namespace
}  // namespace tarnwick::dbc

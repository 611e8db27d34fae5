// A DDL script as master against the Firebird 3 database built from the same statements: the two
// read alike (the head only), and what truly differs still shows.
#include <gtest/gtest.h>

#include "fbapi/testing/temp_database.h"
#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/db_reader.h"
#include "tarnwick/DBComparer/script_reader.h"

namespace tarnwick::dbc {
namespace {

// The comparison's statements past the head, each as written.
std::vector<std::string> Changes(TDBStructure& master, TDBStructure& target) {
    TIBSQLExec exec;
    TDBComparer cmp;
    cmp.DBStructureMaster = &master;
    cmp.DBStructureTarget = &target;
    cmp.SQLExec = &exec;
    cmp.CompareObjects = kAllCmpObjTypes;
    cmp.IBServerOptions.IBCompareOptions.UpdateDescriptionMode = TUpdateDescriptionMode::udComment;
    cmp.Compare();
    std::vector<std::string> out;
    for (const auto& st : exec.Statements())
        if (st->Kind != StmtKind::Comment && st->Kind != StmtKind::SetNames && st->Kind != StmtKind::SqlDialect &&
            st->Kind != StmtKind::Set && st->Kind != StmtKind::Connect && st->Kind != StmtKind::ReConnect)
            out.push_back(st->Text);
    return out;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string r;
    for (const auto& l : lines) r += l + "\n";
    return r;
}

// The master script of the statements (terminated by "^"), compared with a database built from
// the target's statements.
std::vector<std::string> CompareScript(const std::vector<std::string>& master, const std::vector<std::string>& target) {
    fbapi::TempDatabase db;
    for (const auto& s : target) db.execute(s);
    TDBStructure ts, ms;
    TDBCConnection conn(db.params());
    TIBDBExtract dbReader;
    dbReader.DBCConnection = &conn;
    dbReader.DBStructure = &ts;
    EXPECT_TRUE(dbReader.ExtractDatabase());
    std::string script = "SET SQL DIALECT 3;\nSET TERM ^ ;\n";
    for (const auto& s : master) script += s + "^\n";
    TIBScriptExtract scriptReader;
    scriptReader.DBStructure = &ms;
    EXPECT_TRUE(scriptReader.ExtractTexts({{"master.sql", script}}))
        << (scriptReader.Messages.Count() ? scriptReader.Messages.Items()[0].Text : "");
    return Changes(ms, ts);
}

const std::vector<std::string> kSchema = {
    "CREATE DOMAIN D_POS AS INTEGER CHECK (VALUE > 0)",
    "CREATE TABLE T_MAIN (ID D_POS NOT NULL PRIMARY KEY, NAME VARCHAR(20), QTY INTEGER, TOTAL COMPUTED BY (QTY * 2))",
    "CREATE TABLE \"t_Main\" (ID INTEGER, \"Name\" VARCHAR(10))",
    "CREATE VIEW V_MAIN AS SELECT ID, NAME FROM T_MAIN WHERE QTY > 0",
    "CREATE VIEW V_NAMES (MAIN_NAME, N) AS\n  SELECT m.NAME, COUNT(*)\n  FROM V_MAIN m GROUP BY m.NAME",
    "CREATE VIEW \"v_Lower\" AS SELECT \"Name\" FROM \"t_Main\"",
    "CREATE PROCEDURE P_ONE (X INTEGER) RETURNS (Y INTEGER) AS BEGIN Y = X * 2; SUSPEND; END",
    "CREATE PROCEDURE P_TWO RETURNS (Y INTEGER) AS BEGIN FOR SELECT Y FROM P_ONE(1) INTO :Y DO SUSPEND; END",
    "CREATE TRIGGER V_MAIN_BI FOR V_MAIN BEFORE INSERT AS BEGIN INSERT INTO T_MAIN (ID) VALUES (NEW.ID); END",
    "CREATE ROLE R_READ",
    "GRANT SELECT ON T_MAIN TO R_READ",
    "GRANT SELECT, UPDATE (NAME) ON T_MAIN TO USER1",
    "GRANT UPDATE (QTY, NAME), REFERENCES (NAME) ON T_MAIN TO USER2 WITH GRANT OPTION",
    "GRANT REFERENCES (ID) ON T_MAIN TO USER2 WITH GRANT OPTION",
    "GRANT SELECT ON \"v_Lower\" TO \"User5\"",
    "GRANT INSERT ON T_MAIN TO TRIGGER V_MAIN_BI",
    "GRANT EXECUTE ON PROCEDURE P_ONE TO PROCEDURE P_TWO",
    "GRANT R_READ TO USER3 WITH ADMIN OPTION",
};

TEST(ScriptMaster, ReadsAsTheDatabaseBuiltFromIt) {
    // The owner's own privileges on every table and view, views without a column list and
    // column privileges in any order: nothing to change.
    EXPECT_EQ(Joined(CompareScript(kSchema, kSchema)), "");
    // What isql-fb -x writes: a computed column's type and stand-in body, its real one and a
    // domain's check later on.
    const std::vector<std::string> extracted = {
        "CREATE DOMAIN D_POS AS INTEGER",
        "CREATE TABLE T (A D_POS, N VARCHAR(10), C VARCHAR(11) COMPUTED BY (NULL))",
        "ALTER TABLE T ALTER C TYPE VARCHAR(11) COMPUTED BY (N || '!')",
        "ALTER DOMAIN D_POS ADD CONSTRAINT CHECK (VALUE > 0)",
    };
    const std::vector<std::string> plain = {
        "CREATE DOMAIN D_POS AS INTEGER CHECK (VALUE > 0)",
        "CREATE TABLE T (A D_POS, N VARCHAR(10), C COMPUTED BY (N || '!'))",
    };
    EXPECT_EQ(Joined(CompareScript(extracted, plain)), "");
}

// Names that read like kind words, and the Firebird 3 statements that drop or redefine routines
// and sequences: nothing to change against the database built from the same objects.
TEST(ScriptMaster, QuotedKindWordsDropsAndRedefinitions) {
    const std::vector<std::string> objects = {
        "CREATE TABLE \"VIEW\" (A INTEGER)",
        "CREATE FUNCTION F (X INTEGER) RETURNS INTEGER AS BEGIN RETURN X; END",
        "CREATE PACKAGE PK AS BEGIN FUNCTION ONE RETURNS INTEGER; END",
        "CREATE PACKAGE BODY PK AS BEGIN FUNCTION ONE RETURNS INTEGER AS BEGIN RETURN 1; END END",
    };
    std::vector<std::string> grants;
    for (const char* name : {"USER", "ROLE", "GROUP", "PROCEDURE", "FUNCTION", "PACKAGE", "TRIGGER", "VIEW"})
        grants.push_back(std::string("GRANT SELECT ON \"VIEW\" TO \"") + name + "\"");
    grants.push_back("GRANT UPDATE ON \"VIEW\" TO USER \"ROLE\" WITH GRANT OPTION");
    grants.push_back("GRANT EXECUTE ON FUNCTION F TO \"PACKAGE\"");
    std::vector<std::string> master = {"DROP PACKAGE BODY PK", "DROP PACKAGE PK", "DROP FUNCTION F",
                                       "RECREATE SEQUENCE S1 START WITH 3 INCREMENT BY 2",
                                       "CREATE OR ALTER SEQUENCE S2 START WITH 5",
                                       "CREATE OR ALTER SEQUENCE S2 RESTART", "CREATE OR ALTER GENERATOR S3 RESTART"};
    master.insert(master.end(), objects.begin(), objects.end());
    master.insert(master.end(), grants.begin(), grants.end());
    std::vector<std::string> target = {"CREATE SEQUENCE S1 START WITH 3 INCREMENT BY 2", "CREATE SEQUENCE S2 START WITH 5",
                                       "CREATE SEQUENCE S3"};
    target.insert(target.end(), objects.begin(), objects.end());
    target.insert(target.end(), grants.begin(), grants.end());
    EXPECT_EQ(Joined(CompareScript(master, target)), "");
}

TEST(ScriptMaster, WhatDiffersStillShows) {
    struct Case {
        std::vector<std::string> master, target;
        std::string expected;  // the changes, one a line
    };
    const Case cases[] = {
        // A view's SELECT.
        {{"CREATE TABLE T (A INTEGER, B INTEGER)", "CREATE VIEW V AS SELECT A FROM T"},
         {"CREATE TABLE T (A INTEGER, B INTEGER)", "CREATE VIEW V AS SELECT B FROM T"},
         "DROP VIEW V\nCREATE VIEW V AS\nSELECT A FROM T\n"},
        // A privilege on a column is not one on the table, nor the other way.
        {{"CREATE TABLE T (A INTEGER, B INTEGER)", "GRANT UPDATE (A) ON T TO U"},
         {"CREATE TABLE T (A INTEGER, B INTEGER)", "GRANT UPDATE ON T TO U"},
         "REVOKE UPDATE ON T FROM U\nGRANT UPDATE (A) ON T TO U\n"},
        {{"CREATE TABLE T (A INTEGER, B INTEGER)", "GRANT UPDATE (B, A) ON T TO U"},
         {"CREATE TABLE T (A INTEGER, B INTEGER)", "GRANT UPDATE (A) ON T TO U"},
         "REVOKE UPDATE (A) ON T FROM U\nGRANT UPDATE (A, B) ON T TO U\n"},
        // A computed column's declared type, its expression the same: made anew.
        {{"CREATE TABLE T (A INTEGER, B NUMERIC(15,2) COMPUTED BY (A / 3))"},
         {"CREATE TABLE T (A INTEGER, B DOUBLE PRECISION COMPUTED BY (A / 3))"},
         "/* Drop: B (TFldData) */\nALTER TABLE T DROP B\nALTER TABLE T ADD B NUMERIC(15,2) COMPUTED BY (A / 3)\n"},
        // A procedure parameter's NOT NULL, and a new sequence's start.
        {{"CREATE PROCEDURE P (X INTEGER NOT NULL) AS BEGIN END"}, {"CREATE PROCEDURE P (X INTEGER) AS BEGIN END"},
         "ALTER PROCEDURE P (\n    X INTEGER NOT NULL)\nAS\nBEGIN\n  EXIT;\nEND\n"
         "ALTER PROCEDURE P (\n    X INTEGER NOT NULL)\nAS\nBEGIN END\n"},
        {{"CREATE TABLE T (A INTEGER)", "CREATE SEQUENCE S START WITH 100"}, {"CREATE TABLE T (A INTEGER)"},
         "CREATE GENERATOR S START WITH 100\n"},
        // A grant to a user is compared, the owner's own privileges aside.
        {{"CREATE TABLE T (A INTEGER)", "GRANT SELECT ON T TO U"}, {"CREATE TABLE T (A INTEGER)"},
         "GRANT SELECT ON T TO U\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(Joined(CompareScript(c.master, c.target)), c.expected) << c.master.back();
}

}  // namespace
}  // namespace tarnwick::dbc

// The extractor's statements on a small database, read back as the lines ExtractToStrings gives.
#include "tarnwick/extract/extractor.h"

#include "fbapi/testing/temp_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tarnwick {
namespace {

// Every line gets a newline, the last one too, so one expected text can span several lines of the
// script.
std::string Join(const std::vector<std::string>& lines) {
    std::string t;
    for (const auto& l : lines) t += l + "\n";
    return t;
}

// One database is built for the whole suite and shared through db_. The tests run no statements of
// their own on it, and each makes its own extractors, so options and selections do not carry over
// from test to test.
class ExtractorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        db_ = new fbapi::TempDatabase();
        // Order matters in this list: a table comes before those whose foreign keys name it, and
        // tables, procedures and the role come before the grants on them.
        for (const char* sql : {
                 "CREATE TABLE ORDERS (ID INTEGER NOT NULL, LONGNAME VARCHAR(10), B SMALLINT, "
                 "TOTAL INTEGER COMPUTED BY (ID * 2), CONSTRAINT PK_ORDERS PRIMARY KEY (ID))",
                 "CREATE TABLE LINES (ID INTEGER NOT NULL PRIMARY KEY, ORDER_ID INTEGER, "
                 "FOREIGN KEY (ORDER_ID) REFERENCES ORDERS (ID) ON DELETE CASCADE)",
                 "CREATE TABLE A_FIRST (ID INTEGER NOT NULL PRIMARY KEY, LINE_ID INTEGER REFERENCES LINES (ID))",
                 "CREATE GLOBAL TEMPORARY TABLE TMP_ROWS (A INTEGER) ON COMMIT DELETE ROWS",
                 "CREATE EXCEPTION E_QUOTE 'It''s wrong'",
                 "CREATE DOMAIN D_QTY INTEGER",
                 "CREATE DOMAIN D_NAME VARCHAR(5)",
                 "CREATE SEQUENCE G1",
                 "CREATE VIEW X1 AS SELECT ID FROM Y9",
                 "CREATE PROCEDURE P_EXEC (A INTEGER, B VARCHAR(5) = 'x') AS BEGIN EXIT; END",
                 "CREATE PROCEDURE P_SEL RETURNS (N INTEGER) AS BEGIN N = 1; SUSPEND; END",
                 "CREATE TRIGGER ORDERS_BI FOR ORDERS ACTIVE BEFORE INSERT POSITION 0 AS BEGIN NEW.B = 1; END",
                 "CREATE ROLE R1",
                 "CREATE INDEX ORDERS_B ON ORDERS (B)",
                 "ALTER INDEX ORDERS_B INACTIVE",
                 "GRANT SELECT, INSERT, UPDATE, DELETE, REFERENCES ON ORDERS TO USER ALICE",
                 "GRANT UPDATE (LONGNAME, B) ON ORDERS TO USER BOB",
                 "GRANT R1 TO USER CAROL WITH ADMIN OPTION",
                 "GRANT EXECUTE ON PROCEDURE P_EXEC TO PROCEDURE P_SEL",
                 "GRANT SELECT ON LINES TO PUBLIC",
                 "GRANT UPDATE (ID) ON LINES TO USER DAVE",
             }) {
            // X1 selects from Y9, so Y9 has to exist first. The names are chosen so that
            // alphabetical order is the reverse of the order of dependence, which the view check
            // relies on.
            if (std::string(sql).find("X1") != std::string::npos) db_->execute("CREATE VIEW Y9 AS SELECT ID FROM ORDERS");
            db_->execute(sql);
        }
        // Makes 1200 rows, enough to cross two commit points of 500. Only row 1 has a name, with a
        // quote in it, and the others hold NULL. B is not given, so the 1 found in it later comes
        // from the trigger ORDERS_BI.
        db_->execute("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 1200) DO BEGIN "
                     "INSERT INTO ORDERS (ID, LONGNAME) VALUES (:I, IIF(:I = 1, 'O''Brien', NULL)); I = I + 1; END END");
    }
    static void TearDownTestSuite() {
        delete db_;
        db_ = nullptr;
    }

    // Attaches the shared database and extracts at once, so the caller must have set options,
    // selections and callbacks before this call.
    std::string Run(TpFIBExtract& x) {
        x.SetDatabase(&db_->db());
        std::vector<std::string> lines;
        x.ExtractToStrings(lines);
        return Join(lines);
    }
    static fbapi::TempDatabase* db_;
};
fbapi::TempDatabase* ExtractorTest::db_ = nullptr;

TEST(ExtractorText, BoxedCommentAndInFilter) {
    const std::string box = TpFIBExtract::BoxedComment("Tables");
    // A box line is 80 characters wide: two to open the comment, 76 of filling and two to close
    // it.
    EXPECT_EQ(box.substr(0, 80), "/*" + std::string(76, '*') + "*/");
    // The second line starts at 82 because two characters of line break follow the first 80.
    // "Tables" has 6 letters, which leaves 76 - 6 = 70 spaces, 35 on each side.
    EXPECT_EQ(box.substr(82, 80), "/*" + std::string(35, ' ') + "Tables" + std::string(35, ' ') + "*/");
    std::vector<std::string> names;
    for (int i = 0; i < 450; ++i) names.push_back("N" + std::to_string(i));
    // A quote inside a name has to be doubled in the filter, or it would end the SQL literal
    // early.
    names[3] = "O'B";
    const std::string filter = TpFIBExtract::InFilter(names, "c");
    EXPECT_EQ(filter.substr(0, 12), "((c in ('N0'");
    EXPECT_NE(filter.find("'O''B'"), std::string::npos);
    // The list is split into groups joined by "or". With 450 names the first group runs from N0 to
    // N200 (201 names), the second from N201 to N400 (200) and the last from N401 to N449 (49).
    EXPECT_NE(filter.find("'N200')) or (c in ('N201'"), std::string::npos);
    EXPECT_NE(filter.find("'N400')) or (c in ('N401'"), std::string::npos);
    // The three closing parentheses end the last list, its group and the whole filter, matching
    // the three opened at the start.
    EXPECT_EQ(filter.substr(filter.size() - 9), "'N449')))");
}

// Column names line up by characters: a Cyrillic name is padded as far as a Latin one.
TEST(ExtractorText, CyrillicColumnNamesLineUpByCharacters) {
    fbapi::TempDatabase db;
    db.execute("CREATE TABLE T (\"Код\" INTEGER, LONGER_NAME INTEGER)");
    TpFIBExtract x;
    x.AddObjectName(ekTable, "T");
    x.SetDatabase(&db.db());
    std::vector<std::string> lines;
    x.ExtractToStrings(lines);
    const std::string t = Join(lines);
    // With its quotes the Cyrillic name has 5 characters against 11 in LONGER_NAME, so it gets 6
    // spaces of padding and the gap of 2, 8 in all. Counted in UTF-8 bytes it would be 8 long and
    // get only 5.
    EXPECT_NE(t.find("    \"Код\"        INTEGER,\n    LONGER_NAME  INTEGER\n"), std::string::npos) << t;
}

TEST_F(ExtractorTest, TablesKeysAndIndices) {
    TpFIBExtract x;
    x.Options |= Bit(eopExtractPrimaryKeys);
    x.AddObjectName(ekTable, "ORDERS");
    x.AddObjectName(ekTable, "TMP_ROWS");
    x.AddObjectName(ekTable, "LINES");
    x.AddObjectName(ekTable, "orders");   // names match exactly: selects nothing
    const std::string t = Run(x);
    // Types start two spaces after the longest name: LONGNAME has 8 characters, so ID is followed
    // by 8 spaces. The computed column stands in its place in the list, with its type written out.
    EXPECT_NE(t.find("CREATE TABLE ORDERS (\n    ID        INTEGER NOT NULL,\n    LONGNAME  VARCHAR(10),\n"
                     "    B         SMALLINT,\n    TOTAL     INTEGER COMPUTED BY (ID * 2)\n);"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("CREATE GLOBAL TEMPORARY TABLE TMP_ROWS (\n    A  INTEGER\n) ON COMMIT DELETE ROWS;"), std::string::npos);
    EXPECT_NE(t.find("ALTER TABLE ORDERS ADD CONSTRAINT PK_ORDERS PRIMARY KEY (ID);"), std::string::npos);
    EXPECT_NE(t.find("ALTER TABLE LINES ADD PRIMARY KEY (ID)"), std::string::npos);   // INTEG_ names are not written
    EXPECT_NE(t.find("ALTER TABLE LINES ADD FOREIGN KEY (ORDER_ID) REFERENCES ORDERS (ID) ON DELETE CASCADE;"),
              std::string::npos);
    // The inactive state takes a statement of its own. Both lines are matched as one text, so
    // nothing may come between them.
    EXPECT_NE(t.find("CREATE INDEX ORDERS_B ON ORDERS (B);\nALTER INDEX ORDERS_B INACTIVE;"), std::string::npos);
    EXPECT_EQ(t.find("INSERT INTO"), std::string::npos);

    TpFIBExtract apart;
    // This option takes the computed column out of CREATE TABLE and adds it by ALTER TABLE, still
    // with its type.
    apart.Options |= Bit(eopCreateComputedFieldsSeparately);
    apart.AddObjectName(ekTable, "ORDERS");
    const std::string s = Run(apart);
    EXPECT_EQ(s.find("TOTAL     COMPUTED"), std::string::npos);
    EXPECT_NE(s.find("ALTER TABLE ORDERS ADD TOTAL INTEGER COMPUTED BY (ID * 2);"), std::string::npos) << s;
}

TEST_F(ExtractorTest, ProceduresTriggersViewsAndObjects) {
    TpFIBExtract x;
    x.Options |= Bit(eopUseSequenceSyntax) | Bit(eopSetGenerators);
    for (const char* p : {"P_EXEC", "P_SEL"}) x.AddObjectName(ekProcedure, p);
    x.AddObjectName(ekTrigger, "ORDERS_BI");
    x.AddObjectName(ekView, "X1");
    x.AddObjectName(ekView, "Y9");
    x.AddObjectName(ekException, "E_QUOTE");
    x.AddObjectName(ekGenerator, "G1");
    x.AddObjectName(ekRole, "R1");
    const std::string t = Run(x);
    // A procedure is first written as a stub with its full header, default values included, and
    // gets its real body later by ALTER. That way procedures that call one another can be created
    // in any order.
    EXPECT_NE(t.find("CREATE PROCEDURE P_EXEC (\n    A INTEGER,\n    B VARCHAR(5) = 'x')\nAS\nBEGIN\n  EXIT;\nEND^"),
              std::string::npos)
        << t;
    // The stub of P_SEL holds SUSPEND where that of P_EXEC holds EXIT, because Firebird treats a
    // procedure as selectable when its body has a SUSPEND.
    EXPECT_NE(t.find("CREATE PROCEDURE P_SEL\nRETURNS (\n    N INTEGER)\nAS\nBEGIN\n  SUSPEND;\nEND^"), std::string::npos);
    EXPECT_NE(t.find("ALTER PROCEDURE P_SEL\nRETURNS (\n    N INTEGER)\nAS\nBEGIN N = 1; SUSPEND; END^"), std::string::npos);
    EXPECT_NE(t.find("CREATE TRIGGER ORDERS_BI FOR ORDERS\nACTIVE BEFORE INSERT POSITION 0\nAS BEGIN NEW.B = 1; END\n^"),
              std::string::npos);
    // X1 was selected first and also sorts first by name, so only the dependence between the views
    // can put Y9 ahead of it.
    EXPECT_LT(t.find("CREATE VIEW Y9"), t.find("CREATE VIEW X1"));
    EXPECT_NE(t.find("CREATE EXCEPTION E_QUOTE 'It''s wrong';"), std::string::npos);
    // G1 has not been advanced, so its value is 0. The RESTART line goes with eopSetGenerators,
    // and the word SEQUENCE with eopUseSequenceSyntax.
    EXPECT_NE(t.find("CREATE SEQUENCE G1;\nALTER SEQUENCE G1 RESTART WITH 0;"), std::string::npos);
    EXPECT_NE(t.find("CREATE ROLE R1;"), std::string::npos);

    TpFIBExtract once;
    // With eopCreateProcsOnly the CREATE carries the real body at once, so there is neither a stub
    // nor an ALTER.
    once.Options = Bit(eopSingleObject) | Bit(eopCreateProcsOnly);
    once.OmitHeader = true;
    once.AddObjectName(ekProcedure, "P_SEL");
    const std::string p = Run(once);
    EXPECT_EQ(p.find("SET TERM"), std::string::npos);
    // Position 0 means that nothing precedes the procedure, not even a blank line.
    EXPECT_EQ(p.find("CREATE PROCEDURE P_SEL\nRETURNS (\n    N INTEGER)\nAS\nBEGIN N = 1; SUSPEND; END"), 0u) << p;
    EXPECT_EQ(p.find("ALTER PROCEDURE"), std::string::npos);

    // One procedure's script as a stub and its body: the stub's terminator is set before it.
    TpFIBExtract single;
    single.Options = Bit(eopSingleObject) | Bit(eopUseDomainDefault);
    single.OmitHeader = true;
    single.AddObjectName(ekProcedure, "P_SEL");
    const std::string two = Run(single);
    const std::size_t stub = two.find("CREATE PROCEDURE P_SEL");
    EXPECT_EQ(two.find("SET TERM ^ ;"), 0u) << two;
    EXPECT_NE(stub, std::string::npos) << two;
    EXPECT_LT(stub, two.find("SET TERM ; ^")) << two;
    // find gives the first return to the semicolon, so this shows that the stub's own terminator
    // block is closed before the ALTER with the real body begins.
    EXPECT_LT(two.find("SET TERM ; ^"), two.find("ALTER PROCEDURE P_SEL")) << two;
}

TEST_F(ExtractorTest, Privileges) {
    TpFIBExtract x;
    // No object is selected here: this one bit is enough to write the grants of the database.
    x.Options = Bit(eopExtractPrivileges);
    const std::string t = Run(x);
    // ALICE holds all five table privileges, SELECT, INSERT, UPDATE, DELETE and REFERENCES, and
    // they are folded into ALL.
    EXPECT_NE(t.find("GRANT ALL ON ORDERS TO ALICE;"), std::string::npos) << t;
    // The order of the columns within one grant is not fixed, so either order passes.
    EXPECT_TRUE(t.find("GRANT UPDATE(LONGNAME,B) ON ORDERS TO BOB;") != std::string::npos ||
                t.find("GRANT UPDATE(B,LONGNAME) ON ORDERS TO BOB;") != std::string::npos);
    EXPECT_NE(t.find("GRANT R1 TO CAROL WITH ADMIN OPTION;"), std::string::npos);
    // A user is written by name alone, but a procedure that receives a grant keeps the word
    // PROCEDURE before its name.
    EXPECT_NE(t.find("/* Privileges of procedures */\nGRANT EXECUTE ON PROCEDURE P_EXEC TO PROCEDURE P_SEL;"),
              std::string::npos);
    EXPECT_NE(t.find("GRANT SELECT ON LINES TO PUBLIC;"), std::string::npos);
    // A last group made of a column UPDATE alone is written, not dropped.
    EXPECT_NE(t.find("GRANT UPDATE(ID) ON LINES TO DAVE;"), std::string::npos);
    // Firebird's own objects never appear.
    EXPECT_EQ(t.find("RDB$"), std::string::npos);
    EXPECT_EQ(t.find("SYSDBA"), std::string::npos);
}

TEST_F(ExtractorTest, EachObjectStartsAndIsDoneInTurn) {
    TpFIBExtract x;
    x.Options = 0;
    for (const char* t : {"ORDERS", "LINES", "A_FIRST"}) x.AddObjectName(ekTable, t);
    for (const char* d : {"D_QTY", "D_NAME"}) x.AddObjectName(ekDomain, d);
    std::vector<std::string> events;
    // The callback names run against the order of events: OnAfterExtractMetaObject fires when an
    // object starts and OnBeforeExtractMetaObject when it is done. A handler must go by this
    // order, not by the names.
    x.OnAfterExtractMetaObject = [&](int kind, const std::string& name) {
        events.push_back("start " + std::to_string(kind) + " " + name);
    };
    x.OnBeforeExtractMetaObject = [&](int kind, const std::string& name) {
        events.push_back("done " + std::to_string(kind) + " " + name);
    };
    Run(x);
    // Domains (kind 0) come before tables (kind 1), although the tables were selected first.
    // Within a kind the order is by name: D_QTY was added before D_NAME but follows it.
    EXPECT_EQ(events, std::vector<std::string>({"start 0 D_NAME", "done 0 D_NAME", "start 0 D_QTY", "done 0 D_QTY",
                                                "start 1 A_FIRST", "done 1 A_FIRST", "start 1 LINES", "done 1 LINES",
                                                "start 1 ORDERS", "done 1 ORDERS"}));
}

TEST_F(ExtractorTest, DataRowsCommitsAndOrder) {
    TpFIBExtract x;
    x.Options = Bit(eopExtractData) | Bit(eopUseReinsert);
    // The tables are selected with the details first, so the order expected below cannot come from
    // the selection.
    for (const char* t : {"A_FIRST", "LINES", "ORDERS"}) x.AddObjectName(ekData, t);
    std::vector<std::string> events;
    x.OnBeforeExtractData = [&](int, const std::string& name) { events.push_back(name); };
    const std::string t = Run(x);
    // Masters before details, over a chain of two references.
    EXPECT_EQ(events, std::vector<std::string>({"ORDERS", "LINES", "A_FIRST"}));
    // The first row is a full INSERT that names the columns, and REINSERT repeats it with new
    // values only. The quote in O'Brien is doubled.
    EXPECT_NE(t.find("INSERT INTO ORDERS (ID, LONGNAME, B) VALUES (1, 'O''Brien', 1);\nREINSERT (2, NULL, 1);"),
              std::string::npos)
        << t.substr(0, 400);
    std::size_t commits = 0;
    // Each search resumes one character after the last hit, so every commit is counted once. LINES
    // and A_FIRST are empty and add none.
    for (std::size_t at = t.find("COMMIT WORK;"); at != std::string::npos; at = t.find("COMMIT WORK;", at + 1)) ++commits;
    EXPECT_EQ(commits, 3u);   // after rows 500 and 1000, and the last 200
    EXPECT_EQ(t.find("TOTAL"), std::string::npos);   // computed columns carry no data
}

// Firebird 3's functions, packages and DDL triggers as one object's script (what uvac_GetObjectScript
// asks for: a function by kind 7, a package by kind 3, a DDL trigger by kind 4), each started and
// done once, inside a step of its own kind.
TEST(ExtractorRoutines, OneObjectEachWithItsEvents) {
    fbapi::TempDatabase db;
    // T must come before F, whose parameter takes its type from T.A, and the package header before
    // its body.
    for (const char* sql : {
             "CREATE TABLE T (A INTEGER)",
             "CREATE FUNCTION F (X TYPE OF COLUMN T.A) RETURNS INTEGER DETERMINISTIC AS BEGIN RETURN X; END",
             "CREATE PACKAGE PK AS BEGIN FUNCTION G RETURNS INTEGER; END",
             "CREATE PACKAGE BODY PK AS BEGIN FUNCTION G RETURNS INTEGER AS BEGIN RETURN 1; END END",
             "CREATE TRIGGER TR_DDL INACTIVE BEFORE CREATE TABLE OR DROP PACKAGE BODY POSITION 3 AS BEGIN END",
             "CREATE TRIGGER TR_ANY AFTER ANY DDL STATEMENT AS BEGIN END",
         })
        db.execute(sql);
    // kind is the number used to select the object, and its own events report it too; step is the
    // kind that the surrounding step events report. For F these are ekUDF and ekFunction.
    struct Case {
        int kind;
        int step;
        const char* name;
        std::vector<const char*> texts;   // in this order
    };
    // The stub of F declares X as plain INTEGER and returns NULL, so it does not need T to exist.
    // The ALTER then brings back TYPE OF COLUMN T.A and the real body.
    const Case cases[] = {
        {ekUDF, ekFunction, "F", {"CREATE FUNCTION F (\n    X INTEGER)\nRETURNS INTEGER\nDETERMINISTIC\nAS\nBEGIN\n  RETURN NULL;\nEND^",
                      "ALTER FUNCTION F (\n    X TYPE OF COLUMN T.A)\nRETURNS INTEGER\nDETERMINISTIC\nAS\nBEGIN RETURN X; END^"}},
        {ekProcedure, ekPackage, "PK", {"CREATE PACKAGE PK AS\nBEGIN FUNCTION G RETURNS INTEGER; END^",
                             "CREATE PACKAGE BODY PK AS\nBEGIN FUNCTION G RETURNS INTEGER AS BEGIN RETURN 1; END END^"}},
        {ekTrigger, ekDdlTrigger, "TR_DDL", {"CREATE TRIGGER TR_DDL\nINACTIVE BEFORE CREATE TABLE OR DROP PACKAGE BODY POSITION 3\nAS BEGIN END^"}},
        {ekTrigger, ekDdlTrigger, "TR_ANY", {"CREATE TRIGGER TR_ANY\nACTIVE AFTER ANY DDL STATEMENT POSITION 0\nAS BEGIN END^"}},
    };
    for (const Case& c : cases) {
        TpFIBExtract x;
        x.Options = Bit(eopSingleObject) | Bit(eopUseDomainDefault);
        x.OmitHeader = true;
        x.AddObjectName(c.kind, c.name);
        std::vector<std::string> events;
        // Step callbacks fire as their names say, Before at the start and After at the end, unlike
        // the two object callbacks below.
        x.OnBeforeExtractObjects = [&](int kind, const std::string&) { events.push_back("step " + std::to_string(kind)); };
        x.OnAfterExtractObjects = [&](int kind, const std::string&) { events.push_back("end " + std::to_string(kind)); };
        x.OnAfterExtractMetaObject = [&](int kind, const std::string& name) {
            events.push_back("start " + std::to_string(kind) + " " + name);
        };
        x.OnBeforeExtractMetaObject = [&](int kind, const std::string& name) {
            events.push_back("done " + std::to_string(kind) + " " + name);
        };
        x.SetDatabase(&db.db());
        std::vector<std::string> lines;
        x.ExtractToStrings(lines);
        const std::string t = Join(lines);
        std::size_t at = 0;
        for (const char* text : c.texts) {
            // Searching from the previous hit enforces the order of the texts. After a miss the
            // position stays where it was, so the remaining texts are still looked for.
            const std::size_t found = t.find(text, at);
            EXPECT_NE(found, std::string::npos) << c.name << ": " << text << "\nin:\n" << t;
            if (found != std::string::npos) at = found;
        }
        EXPECT_EQ(t.find("SET TERM"), std::string::npos) << t;
        const std::string k = std::to_string(c.kind) + " " + c.name;
        const std::string step = std::to_string(c.step);
        // The selection kind's own step (with nothing of its kind) comes first.
        ASSERT_GE(events.size(), 4u) << c.name;
        EXPECT_EQ(std::vector<std::string>(events.end() - 4, events.end()),
                  std::vector<std::string>({"step " + step, "start " + k, "done " + k, "end " + step})) << c.name;
    }
}

}  // namespace
}  // namespace tarnwick

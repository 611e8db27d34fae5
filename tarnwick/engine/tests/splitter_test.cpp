// Reading, splitting and classifying scripts, without a database.
#include "tarnwick/engine/script_splitter.h"
#include "tarnwick/engine/stream64.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace tarnwick;

namespace {

// Feeds whole scripts to ScriptSplitter and compares what reaches its sink with fixed
// expectations: kinds by number, names, exact text, lines and positions. Scripts come from memory
// (Split), from a file (SplitFile) or from a generated stream (SplitEndless); each way resets the
// run, hands the source to the reader, calls Start and goes on to Run only after an Ok. Recorder
// turns the callbacks into Seen records during the run, and the tests look at them afterwards.
// Completed statements and directives share one list in order of arrival, while statements cut off
// by the end of the script go to a list of their own.
struct Seen {
    int kind;
    std::string objectName;
    std::string text;
    int line;
    int start;
    int end;
    std::string details;
    bool createOrAlter;
};

// The text and the createOrAlter flag are read from the splitter, not from the statement passed
// in, so they have to be copied inside the callback while they still belong to that statement.
// Directives and cut-off statements get empty details and a false flag.
class Recorder : public SplitterSink {
public:
    explicit Recorder(ScriptSplitter& s) : splitter(s) {}
    bool IsRunning() const override { return true; }
    bool IsExecuting() const override { return true; }
    void StatementComplete(const SplitStatement& s) override {
        seen.push_back({s.kind, s.objectName, splitter.StatementText(), s.line, s.start, s.end,
                        s.details, splitter.createOrAlter});
    }
    void DirectiveRead(const SplitStatement& s) override {
        seen.push_back({s.kind, {}, splitter.StatementText(), s.line, s.start, s.end, {}, false});
    }
    void ReportError(const std::string& message, bool fatal) override {
        // The suffix lets a test tell fatal from plain errors by comparing one string.
        errors.push_back(message + (fatal ? " (fatal)" : ""));
    }
    void StatementCutOff(const SplitStatement& s) override {
        cutOff.push_back({s.kind, s.objectName, splitter.StatementText(), s.line, s.start, s.end, {}, false});
    }
    ScriptSplitter& splitter;
    std::vector<Seen> seen;
    std::vector<std::string> errors;
    std::vector<Seen> cutOff;
};

// The whole run happens in the constructor, so a test can look at rec at once. rec refers to
// splitter, which must therefore be declared first; a copy of this struct would have a recorder
// that still points at the old splitter. When Start fails, the lists stay empty and the size
// checks of the tests fail.
struct Split {
    ScriptSplitter splitter;
    Recorder rec{splitter};
    std::string text;
    explicit Split(std::string script) : text(std::move(script)) {
        splitter.ResetRun();
        splitter.reader.SetText(text);
        if (splitter.reader.Start() == ScriptReader::StartResult::Ok) splitter.Run(rec);
    }
};

struct KindCase {
    const char* script;
    int kind;
    const char* objectName;
};

}  // namespace

TEST(Classification, FirstWordsDecideKindAndObjectName) {
    // The expected name is the word found at a fixed place for the kind, which need not be an
    // object's name: UPDATE OR INSERT gives OR, SET SQL DIALECT 3 gives DIALECT and ALTER DATABASE
    // ADD FILE gives ADD. Quotes stay part of it. Kind 109 is shared by several forms, among them
    // CREATE FUNCTION, DECLARE FILTER and EXECUTE STATEMENT.
    const KindCase cases[] = {
        {"CREATE TABLE T1 (A INT)", 9, "T1"},
        {"create global temporary table G (A INT)", 9, "G"},
        {"CREATE OR REPLACE PROCEDURE P AS BEGIN END", 109, "PROCEDURE"},
        {"CREATE UNIQUE DESC INDEX IDX1 ON T(A)", 32, "IDX1"},
        {"CREATE DESCENDING INDEX IDX2 ON T(A)", 32, "IDX2"},
        {"CREATE SEQUENCE S", 28, "S"},
        {"CREATE DOMAIN D AS INT", 6, "D"},
        {"CREATE USER U PASSWORD 'x'", 37, "U"},
        {"CREATE ROLE R", 35, "R"},
        {"CREATE FUNCTION F", 109, "F"},
        {"RECREATE VIEW V AS SELECT 1 FROM RDB$DATABASE", 16, "V"},
        {"CONNECT 'db.fdb' USER 'x'", 0, "'db.fdb'"},
        {"ALTER TABLE T ADD B INT", 10, "T"},
        {"ALTER SEQUENCE S RESTART WITH 1", 31, "S"},
        {"ALTER DATABASE ADD FILE 'x'", 2, "ADD"},
        {"DROP TABLE \"Mixed\"", 11, "\"Mixed\""},
        {"DROP EXTERNAL FUNCTION F", 52, "F"},
        {"DROP SEQUENCE S", 30, "S"},
        {"INSERT INTO T VALUES (1)", 57, "T"},
        {"UPDATE T SET A = 1", 58, "T"},
        {"UPDATE OR INSERT INTO T (A) VALUES (1) MATCHING (A)", 108, "OR"},
        {"DELETE FROM T", 59, "T"},
        {"MERGE INTO T USING S ON T.A = S.A WHEN MATCHED THEN DELETE", 106, "T"},
        {"DECLARE EXTERNAL FUNCTION F RETURNS INT ENTRY_POINT 'f' MODULE_NAME 'm'", 51, "F"},
        {"DECLARE FILTER X", 109, ""},
        {"DESCRIBE TABLE T 'text'", 41, "T"},
        {"DESCRIBE COLUMN T.A 'text'", 49, "T"},
        {"COMMENT ON COLUMN T.A IS 'x'", 102, "T.A"},
        {"COMMENT ON DATABASE IS 'x'", 92, ""},
        {"COMMENT ON PACKAGE P IS 'x'", 91, "P"},
        {"EXECUTE PROCEDURE P 1", 77, "P"},
        {"EXECUTE STATEMENT 'x'", 109, ""},
        {"SET GENERATOR G TO 1", 29, "G"},
        {"set autoddl off", 61, "off"},
        {"SET AUTO", 61, ""},
        {"SET NAMES UTF8", 62, "UTF8"},
        {"SET SQL DIALECT 3", 63, "DIALECT"},
        {"SET HEADING ON", 74, "ON"},
        {"SET STATISTICS INDEX I", 68, "INDEX"},
        {"SET TRPARAMS 'isc_tpb_wait'", 73, "'isc_tpb_wait'"},
        {"SELECT 1 FROM RDB$DATABASE", 80, ""},
        {"WITH X AS (SELECT 1 A FROM RDB$DATABASE) SELECT A FROM X", 107, ""},
        {"INPUT 'other.sql'", 81, "'other.sql'"},
        {"BATCH START", 104, ""},
        {"BATCH EXECUTE", 105, ""},
        {"GRANT SELECT ON T TO PUBLIC", 75, ""},
        {"REVOKE SELECT ON T FROM PUBLIC", 76, ""},
        {"COMMIT WORK", 53, ""},
        {"ROLLBACK", 54, ""},
        {"EXIT", 82, ""},
        {"QUIT", 83, ""},
        {"RECONNECT", 84, ""},
        {"INSERTEX INTO T FROM 'x.txt'", 85, "T"},
        {"SHELL ls", 87, ""},
        {"OUTPUT 'x.txt'", 88, ""},
        {"DISPLAY 'x'", 90, ""},
        {"SHUTDOWN", 4, ""},
        {"ONLINE", 5, ""},
        {"CREATE SHADOW 1 'x'", 55, "1"},
        {"SET DOCUMENTATION X", 56, "X"},
        {"SET STOPONERROR ON", 67, "ON"},
        {"SET BLOBFILE 'b.lob'", 69, "'b.lob'"},
        {"SET PARAMFILE 'p.txt'", 70, "'p.txt'"},
        {"SET CLIENTLIB 'fbclient.dll'", 71, "'fbclient.dll'"},
        {"SET GARBAGE_COLLECT OFF", 72, "OFF"},
    };
    for (const auto& c : cases) {
        Split s(std::string(c.script) + ";");
        // The lines below index element 0, so a wrong count has to leave the test here.
        ASSERT_EQ(s.rec.seen.size(), 1u) << c.script;
        EXPECT_EQ(s.rec.seen[0].kind, c.kind) << c.script;
        EXPECT_EQ(s.rec.seen[0].objectName, c.objectName) << c.script;
        // The terminator added above is not part of the text. This holds even for CREATE OR
        // REPLACE PROCEDURE with its BEGIN END, while CREATE PROCEDURE with a body keeps a closing
        // semicolon.
        EXPECT_EQ(s.rec.seen[0].text, c.script);
    }
}

TEST(Classification, NamesCarriedBetweenStatements) {
    Split s("CONNECT 'a.fdb'; DROP DATABASE; INSERT INTO T1 (A) VALUES (1); REINSERT (2);"
            "CREATE EXCEPTION E 'It''s bad'; create or alter procedure P as begin end;");
    ASSERT_EQ(s.rec.seen.size(), 6u);
    EXPECT_EQ(s.rec.seen[1].kind, 3);
    // DROP DATABASE names nothing itself; the name comes from the CONNECT before it, quotes
    // included.
    EXPECT_EQ(s.rec.seen[1].objectName, "'a.fdb'");
    EXPECT_EQ(s.rec.seen[3].kind, 86);
    // REINSERT takes its table from the last INSERT in the same way.
    EXPECT_EQ(s.rec.seen[3].objectName, "T1");
    // The details hold the exception's message as a value: outer quotes gone and the doubled quote
    // made single.
    EXPECT_EQ(s.rec.seen[4].details, "It's bad");
    // CREATE OR ALTER has the same kind as a plain CREATE PROCEDURE; only the flag tells them
    // apart.
    EXPECT_EQ(s.rec.seen[5].kind, 17);
    EXPECT_TRUE(s.rec.seen[5].createOrAlter);
    EXPECT_TRUE(s.splitter.hasConnectStatement);
}

TEST(Splitting, SetTermAndBodies) {
    Split s("SET TERM ^ ;\n"
            "CREATE PROCEDURE P AS BEGIN X = 1; Y = 2; END^\n"
            "SET TERM ; ^\n"
            "CREATE TABLE T (A INT);\n"
            "create procedure Q as declare x int; begin x = case when 1 = 1 then 1 else 2 end; "
            "if (1 = 1) then begin x = 2; end end;\n"
            "ALTER TRIGGER TR INACTIVE;\n"
            "EXECUTE BLOCK AS BEGIN END;\n"
            "SELECT 1 FROM RDB$DATABASE");
    // Eight pieces go in and six come out, because the two SET TERM statements are carried out by
    // the splitter and not recorded.
    ASSERT_EQ(s.rec.seen.size(), 6u);
    // Under ^ the semicolons of the body are plain text, and the terminator itself is left out.
    EXPECT_EQ(s.rec.seen[0].text, "CREATE PROCEDURE P AS BEGIN X = 1; Y = 2; END");
    EXPECT_EQ(s.rec.seen[1].text, "CREATE TABLE T (A INT)");
    EXPECT_EQ(s.rec.seen[2].kind, 17);
    // The body ends where its openers are balanced, and CASE counts as one: begin 1, case 2, end
    // 1, begin 2, end 1, end 0. Were CASE not counted, its END would close the body in the middle
    // of the statement.
    EXPECT_EQ(s.rec.seen[2].text.substr(s.rec.seen[2].text.size() - 8), "end end;");
    // ALTER TRIGGER keeps its semicolon here even though this one has no body.
    EXPECT_EQ(s.rec.seen[3].text, "ALTER TRIGGER TR INACTIVE;");
    EXPECT_EQ(s.rec.seen[4].kind, 78);
    EXPECT_EQ(s.rec.seen[5].kind, 80);   // the last statement needs no terminator
    EXPECT_TRUE(s.rec.errors.empty());
}

TEST(Splitting, FunctionAndPackageBodiesWithoutSetTerm) {
    const std::pair<const char*, const char*> cases[] = {
        {"CREATE FUNCTION F1 (X INTEGER) RETURNS INTEGER AS DECLARE Y INTEGER; BEGIN Y = X; RETURN Y; END;", "F1"},
        {"create or alter function \"f 2\" returns int as begin return case when 1 = 1 then 1 else 2 end; end;",
         "\"f 2\""},
        {"ALTER FUNCTION F1 RETURNS INTEGER AS BEGIN RETURN 1; END;", "F1"},
        {"RECREATE FUNCTION F3 RETURNS INTEGER AS BEGIN RETURN 1; END;", "F3"},
        {"CREATE PACKAGE PK AS BEGIN FUNCTION T (K INTEGER) RETURNS BIGINT; PROCEDURE P; END;", "PK"},
        {"CREATE PACKAGE BODY PK AS BEGIN FUNCTION T (K INTEGER) RETURNS BIGINT AS BEGIN RETURN K; END\n"
         "PROCEDURE P AS DECLARE V INT; BEGIN V = CASE WHEN 1 = 1 THEN 1 END; IF (V = 1) THEN BEGIN EXIT; END END END;",
         "PK"},
        {"RECREATE PACKAGE BODY PK AS BEGIN PROCEDURE P AS BEGIN EXIT; END END;", "PK"},
        {"CREATE OR ALTER PACKAGE BODY AS BEGIN PROCEDURE P AS BEGIN EXIT; END END;", "BODY"},
        {"RECREATE PROCEDURE RP RETURNS (R INTEGER) AS BEGIN R = 1; SUSPEND; END;", "RP"},
        {"RECREATE TRIGGER TR FOR T BEFORE INSERT AS BEGIN NEW.A = 1; NEW.B = 2; END;", "TR"},
        // An external routine has no body: its terminator ends it.
        {"CREATE FUNCTION FX (X INTEGER) RETURNS INTEGER EXTERNAL NAME 'm!f' ENGINE UDR;", "FX"},
        {"CREATE PROCEDURE PX (X INTEGER) EXTERNAL NAME 'm!p' ENGINE UDR;", "PX"},
    };
    for (const auto& [script, name] : cases) {
        // The SELECT behind each routine shows that the routine ended at the right place: ended
        // late it would swallow the SELECT, ended early it would leave extra statements.
        Split s(std::string(script) + "\nSELECT 1 FROM RDB$DATABASE;");
        ASSERT_EQ(s.rec.seen.size(), 2u) << script;
        // A body under the semicolon keeps that semicolon in its text. In the package body the
        // count runs 1, 2 and 1 for T, then 2 for P, 3 and 2 for CASE, 3 and 2 for IF's block, 1
        // at the END of P and 0 at the last END.
        std::string expected(script);
        if (expected.find(" EXTERNAL ") != std::string::npos) expected.pop_back();   // no body: no terminator kept
        EXPECT_EQ(s.rec.seen[0].text, expected);
        // BODY is a keyword in PACKAGE BODY PK, but the package's own name in PACKAGE BODY AS,
        // where no other name follows.
        EXPECT_EQ(s.rec.seen[0].objectName, name) << script;
        EXPECT_EQ(s.rec.seen[1].kind, 80) << script;
    }
    Split kinds("RECREATE PROCEDURE P AS BEGIN EXIT; END; RECREATE TRIGGER T FOR X AS BEGIN EXIT; END;"
                "CREATE OR ALTER FUNCTION F RETURNS INT AS BEGIN RETURN 1; END;");
    ASSERT_EQ(kinds.rec.seen.size(), 3u);
    // RECREATE has kinds of its own, 20 here against 17 for CREATE PROCEDURE, whereas functions
    // stay at 109 and show CREATE OR ALTER only by the flag.
    EXPECT_EQ(kinds.rec.seen[0].kind, 20);
    EXPECT_EQ(kinds.rec.seen[1].kind, 24);
    EXPECT_EQ(kinds.rec.seen[2].kind, 109);
    EXPECT_TRUE(kinds.rec.seen[2].createOrAlter);
}

// In a block under ";" TRY opens a statement only where a statement may start; elsewhere it is a
// name (a column or variable) and the block still ends at its own END.
TEST(Splitting, TryOpensABlockStatementOnlyWhereOneStarts) {
    // In these blocks a statement may start behind BEGIN, THEN, ELSE or a closing END, and a TRY
    // there shares one END with its EXCEPT or FINALLY. The fourth block counts BEGIN 1, TRY 2, END
    // 1, TRY 2, END 1, END 0. Behind SELECT, a bracket or a dot TRY must not count, or the last
    // END would leave the block open.
    const char* blocks[] = {
        "EXECUTE UVABLOCK AS DECLARE X INTEGER; BEGIN SELECT TRY FROM T INTO :X; END;",
        "EXECUTE UVABLOCK AS DECLARE X INTEGER; BEGIN SELECT MAX(TRY), T.TRY FROM T INTO :X, :X; X = X + 1; END;",
        "EXECUTE UVABLOCK AS DECLARE X INTEGER; BEGIN TRY X = 1; EXCEPT X = 2; END SELECT T.TRY FROM T INTO :X; END;",
        "EXECUTE UVABLOCK AS BEGIN IF (1 = 1) THEN TRY EXIT; FINALLY EXIT; END ELSE TRY EXIT; EXCEPT EXIT; END END;",
        "EXECUTE UVABLOCK AS BEGIN TRY EXIT; EXCEPT EXIT; END TRY EXIT; EXCEPT EXIT; END BEGIN END TRY EXIT; FINALLY EXIT; END END;",
    };
    for (const char* block : blocks) {
        Split s(std::string(block) + "\nSELECT 1 FROM RDB$DATABASE;");
        // A block left open would take the SELECT with it and give fewer than two statements.
        ASSERT_EQ(s.rec.seen.size(), 2u) << block;
        EXPECT_EQ(s.rec.seen[0].text, block);
        EXPECT_EQ(s.rec.seen[0].kind, 79) << block;
        EXPECT_EQ(s.rec.seen[1].kind, 80) << block;
    }
}

TEST(Splitting, OddTerminators) {
    // The second word must repeat the terminator in force, which is the semicolon and not an
    // exclamation mark. The error is not fatal, so the SELECT behind it still arrives.
    Split wrongRepeat("SET TERM ^ !;\nSELECT 1 FROM RDB$DATABASE^");
    ASSERT_EQ(wrongRepeat.rec.errors.size(), 1u);
    EXPECT_EQ(wrongRepeat.rec.errors[0], "Incorrect SET TERM statement!");
    EXPECT_EQ(wrongRepeat.rec.seen.size(), 1u);

    // With GO not seen as an end, both SELECTs run together up to the end of the text.
    Split go("SET TERM GO ;\nSELECT 1 FROM RDB$DATABASE GO\nSELECT 2 FROM RDB$DATABASE GO");
    ASSERT_EQ(go.rec.seen.size(), 1u);   // a word terminator is never recognised

    // A slash is not accepted as a new terminator: the line passes as an ordinary statement of
    // kind 109 and the semicolon stays in force.
    Split slash("SET TERM / ;\nSELECT 1 FROM RDB$DATABASE;");
    ASSERT_EQ(slash.rec.seen.size(), 2u);
    EXPECT_EQ(slash.rec.seen[0].kind, 109);
    EXPECT_EQ(slash.rec.seen[0].text, "SET TERM / ");

    // A terminator of two characters is found both behind a blank and directly behind a word, and
    // the quoted semicolon ends nothing.
    Split multi("SET TERM !! ;\nSELECT 1 FROM RDB$DATABASE !!\nSELECT ';' FROM RDB$DATABASE!!");
    ASSERT_EQ(multi.rec.seen.size(), 2u);
    EXPECT_EQ(multi.rec.seen[1].text, "SELECT ';' FROM RDB$DATABASE");
}

TEST(Splitting, CommentsQuotesAndLeftovers) {
    Split s("/* head */ -- line\nCREATE TABLE T (A INT) /* c; */ -- x;\n;"
            "INSERT INTO T VALUES ('a;b', \"q;\");\n"
            "(SELECT 1 FROM RDB$DATABASE);\n"
            "{$IFEXISTS TABLE T}SELECT 1 FROM RDB$DATABASE;");
    ASSERT_EQ(s.rec.seen.size(), 5u);
    // Comments ahead of the first word are dropped, but those between it and the terminator stay
    // in the text, and the semicolons in them end nothing.
    EXPECT_EQ(s.rec.seen[0].text, "CREATE TABLE T (A INT) /* c; */ -- x;\n");
    EXPECT_EQ(s.rec.seen[1].text, "INSERT INTO T VALUES ('a;b', \"q;\")");
    EXPECT_EQ(s.rec.seen[2].text, "(SELECT 1 FROM RDB$DATABASE)");   // "(" heads the next statement
    EXPECT_EQ(s.rec.seen[2].kind, 80);
    // The closing brace ends a directive, so the SELECT on the same line is a statement of its
    // own.
    EXPECT_EQ(s.rec.seen[3].kind, 89);
    EXPECT_EQ(s.rec.seen[3].text, "{$IFEXISTS TABLE T}");
}

TEST(Splitting, LinesAndPositions) {
    for (const char* nl : {"\n", "\r\n", "\r"}) {
        std::string nls(nl);
        // The x behind the second semicolon is a third statement, and it keeps a line break from
        // standing directly behind that terminator.
        Split s("\xEF\xBB\xBF" "SELECT 1 FROM RDB$DATABASE;" + nls + nls + "SELECT 'ü' FROM RDB$DATABASE;x" + nls);
        ASSERT_EQ(s.rec.seen.size(), 3u) << nls.size();
        EXPECT_EQ(s.rec.seen[0].line, 2);   // the break behind the terminator already counts
        // No break follows this terminator, so the line is the one the statement stands on: one
        // line, then two breaks, gives 3 for each of the three break styles.
        EXPECT_EQ(s.rec.seen[1].line, 3);
        // The byte order mark takes up no position.
        EXPECT_EQ(s.rec.seen[0].start, 1);
        // The end covers the terminator: 26 characters of text and the semicolon.
        EXPECT_EQ(s.rec.seen[0].end, 27);
        // code points, not bytes
        EXPECT_EQ(s.rec.seen[1].end - s.rec.seen[1].start, 28);
    }
}

TEST(Splitting, NulEndsWithAFlag) {
    // The length is given because a string built from the pointer alone would stop at the first
    // NUL, at offset 36. Reading stops there too, and SELECT 2 before it counts as a whole
    // statement.
    Split nul(std::string("SELECT 1 FROM RDB$DATABASE;\nSELECT 2\0 FROM X;", 46));
    EXPECT_TRUE(nul.splitter.reader.NulSeen());
    EXPECT_EQ(nul.rec.seen.size(), 2u);
    EXPECT_TRUE(nul.rec.cutOff.empty());
}

// A q-literal is one string whatever it holds: quotes, comment markers, terminators, BEGIN and END.
TEST(Splitting, AlternativeStringLiterals) {
    // The character behind q' picks the closing one: brackets pair up, and any other character
    // closes itself, even a blank or a quote. A literal closes only where that character meets a
    // quote, so q'[;]]' holds ;] since its first ] is followed by another. Each literal contains a
    // semicolon that would split the view if it were read as code.
    for (const char* literal : {"q'{it's; -- /* \"}'", "Q'(a;b)'", "q'[;]]'", "q'<;'>'", "q'!;'!'", "q'x;x'",
                                "q' ; '", "q'''a;''"}) {
        Split s(std::string("CREATE VIEW QV1 (X) AS SELECT ") + literal + " FROM RDB$DATABASE;\n"
                "SELECT 1 FROM RDB$DATABASE;");
        ASSERT_EQ(s.rec.seen.size(), 2u) << literal;
        EXPECT_EQ(s.rec.seen[0].text, std::string("CREATE VIEW QV1 (X) AS SELECT ") + literal + " FROM RDB$DATABASE")
            << literal;
        EXPECT_TRUE(s.rec.cutOff.empty()) << literal;
    }
    Split body("create procedure P returns (r varchar(20)) as begin r = q'{end; begin '}'; suspend; end;\n"
               "SET TERM ^ ;\nEXECUTE BLOCK RETURNS (R VARCHAR(9)) AS BEGIN R = q'!^!'; SUSPEND; END^\n"
               "SET TERM ; ^\nselect xq'a' from t;");
    ASSERT_EQ(body.rec.seen.size(), 3u);
    EXPECT_EQ(body.rec.seen[0].kind, 17);
    // Were the END inside the literal counted, the body would close at the semicolon behind it and
    // this tail would be missing.
    EXPECT_EQ(body.rec.seen[0].text.substr(body.rec.seen[0].text.size() - 13), "suspend; end;");
    // The same holds for a terminator set by SET TERM: the ^ in the literal ends nothing.
    EXPECT_EQ(body.rec.seen[1].text, "EXECUTE BLOCK RETURNS (R VARCHAR(9)) AS BEGIN R = q'!^!'; SUSPEND; END");
    EXPECT_EQ(body.rec.seen[2].text, "select xq'a' from t");   // q that ends a name opens no q-literal
    Split exception("CREATE EXCEPTION E q'{it's; -- x}';");
    ASSERT_EQ(exception.rec.seen.size(), 1u);
    // The details drop the q, the quotes and the braces, and keep the single quote inside.
    EXPECT_EQ(exception.rec.seen[0].details, "it's; -- x");
}

struct CutCase {
    const char* script;
    std::size_t run;    // statements before the cut
    int line;           // line of the statement that is cut off; 0: none is
};

TEST(Splitting, AStatementCutOffAtTheEndIsReportedNeverDropped) {
    // The first nine scripts end inside a body, a quoted text, a q-literal or a block comment.
    // q'{open} stays open because its brace is not followed by a quote, and an open comment counts
    // even with no statement begun. A line comment, in contrast, is closed by the end of the text.
    const CutCase cases[] = {
        {"SELECT 1 FROM RDB$DATABASE;\nCREATE PROCEDURE P AS DECLARE X INT;", 1, 2},
        {"SELECT 1 FROM RDB$DATABASE;\n\nCREATE PROCEDURE P AS\nBEGIN\n  X = 1;", 1, 3},
        {"EXECUTE BLOCK AS BEGIN IF (1 = 1) THEN BEGIN EXIT; END", 0, 1},
        {"SELECT 1 FROM T;\nSELECT 'open FROM T;\nSELECT 2 FROM T;", 1, 2},
        {"SELECT 1 FROM T;\nSELECT q'{open} FROM T;", 1, 2},
        {"SELECT 1 FROM T;\nSELECT q'", 1, 2},
        {"SELECT \"open FROM T;", 0, 1},
        {"SELECT 1 FROM T /* open;\nSELECT 2 FROM T;", 0, 1},
        {"SELECT 1 FROM T;\n\n/* open;\nSELECT 2 FROM T;", 1, 3},
        // whole without a terminator: run
        {"SELECT 1 FROM T;\nSELECT 2 FROM T -- done", 2, 0},
        {"SELECT 1 FROM T;\nSELECT q'{x}' FROM T", 2, 0},
        {"ALTER TRIGGER TR INACTIVE", 1, 0},
        {"CREATE PROCEDURE PX (X INTEGER) EXTERNAL NAME 'm!p' ENGINE UDR", 1, 0},
        {"EXECUTE BLOCK AS BEGIN EXIT; END", 1, 0},
    };
    for (const CutCase& c : cases) {
        Split s(c.script);
        // The cut-off statement is not among the completed ones, so it can't be run by mistake.
        EXPECT_EQ(s.rec.seen.size(), c.run) << c.script;
        if (c.line == 0) {
            EXPECT_TRUE(s.rec.cutOff.empty()) << c.script;
            continue;
        }
        ASSERT_EQ(s.rec.cutOff.size(), 1u) << c.script;
        EXPECT_EQ(s.rec.cutOff[0].line, c.line) << c.script;
    }
}

namespace {
std::filesystem::path TempFile(const std::string& name, const std::string& content) {
    // The process id in the folder name keeps test runs that go on at the same time apart.
    auto dir = std::filesystem::temp_directory_path() / ("tw_split_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto p = dir / name;
    // Binary mode keeps the bytes and the size exact, which the tests at chunk and signature sizes
    // depend on. The temporary stream closes at the end of this statement, so the file is complete
    // when its path is returned.
    std::ofstream(p, std::ios::binary) << content;
    return p;
}

// The stream is declared before the splitter that reads from it, so it is destroyed after it. When
// Start does not return Ok the list is empty, and result tells the caller why.
std::vector<Seen> SplitFile(const std::filesystem::path& p, ScriptReader::StartResult* result = nullptr) {
    TFileStream64 stream(p.string(), fmOpenRead);
    ScriptSplitter splitter;
    Recorder rec(splitter);
    splitter.ResetRun();
    splitter.reader.SetStream(&stream);
    auto r = splitter.reader.Start();
    if (result) *result = r;
    if (r == ScriptReader::StartResult::Ok) splitter.Run(rec);
    return rec.seen;
}
}  // namespace

TEST(Splitting, FileChunkBoundariesAndProtectedFiles) {
    // Statements of every length around the 256000-byte boundary stay whole.
    for (int shift = -3; shift <= 3; ++shift) {
        std::string script;
        // Each line adds 26 bytes, so with a chunk of 256000 bytes and shift -3 the loop stops at
        // 255996. The long statement then starts 4 bytes before the boundary and runs across it.
        while (script.size() < ScriptReader::kChunkSize - 20 + static_cast<std::size_t>(shift + 3))
            script += "INSERT INTO T VALUES (1);\n";
        std::string longOne = "INSERT INTO T VALUES ('" + std::string(40, 'x') + "');";
        // The comment directly before SET TERM must not hide it, or the procedure would not end at
        // ^.
        script += longOne + "\n/* c */SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN X = 1; END^";
        auto seen = SplitFile(TempFile("big.sql", script));
        ASSERT_GE(seen.size(), 3u);
        // SET TERM is not recorded, so the long statement is the last but one.
        EXPECT_EQ(seen[seen.size() - 2].text + ";", longOne);
        EXPECT_EQ(seen.back().kind, 17);

        std::array<std::uint8_t, ScriptReader::kKeySize> key{};
        // The cast keeps the low byte, so a negative shift wraps: -3 gives 253 for the first byte.
        for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 7 + shift);
        auto prot = SplitFile(TempFile("prot.sql", ScriptReader::Protect(script, key, false)));
        // Protecting a script must not change how it splits, so the plain file's result serves as
        // the expectation.
        ASSERT_EQ(prot.size(), seen.size());
        EXPECT_EQ(prot[prot.size() - 2].text, seen[seen.size() - 2].text);
    }
    std::array<std::uint8_t, ScriptReader::kKeySize> key{};
    ScriptReader::StartResult r{};
    // Start stops at the password, so there are no statements to look at and only the result
    // counts.
    SplitFile(TempFile("pw.sql", ScriptReader::Protect("SELECT 1 FROM RDB$DATABASE;", key, true)), &r);
    EXPECT_EQ(r, ScriptReader::StartResult::NeedsPassword);

    // A file of exactly 1035 bytes is plain text, even with the signature.
    std::string plain = "UVAESF_QOR";
    // Ten characters of signature, 1024 blanks and the semicolon make exactly 1035 bytes.
    plain += std::string(1035 - plain.size() - 1, ' ') + ";";
    auto seen = SplitFile(TempFile("exact.sql", plain), &r);
    EXPECT_EQ(r, ScriptReader::StartResult::Ok);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].objectName, "");
    // TempFile is called once more only to learn the folder, which then goes with all its files.
    std::filesystem::remove_all(TempFile("x", "").parent_path());
}

namespace {
// A script file that never ends: head, then body over and over, made as it is read.
class EndlessStream : public TStream64 {
public:
    // The body is repeated to at least one chunk so that Read can copy large pieces. It must not
    // be empty: the loop would not end, and period_ would be a zero divisor.
    EndlessStream(std::string head, const std::string& body) : head_(std::move(head)) {
        while (body_.size() < ScriptReader::kChunkSize) body_ += body;
        period_ = body.size();
    }
    // The size lies far beyond what a run reads, so the reader can't meet an end of file.
    std::int64_t GetSize() override { return std::int64_t{1} << 62; }
    std::int64_t Read(void* buffer, std::int64_t count) override {
        char* out = static_cast<char*>(buffer);
        // One call may cross from the head into the body or pass the end of body_, so it copies
        // piece by piece. body_ holds whole periods, so the next piece begins at offset 0 and the
        // text goes on without a seam.
        for (std::int64_t left = count; left > 0;) {
            const auto at = static_cast<std::size_t>(position_);
            const std::string& from = at < head_.size() ? head_ : body_;
            // For a body of 4 bytes, the position 10 bytes past the head maps to offset 2.
            const std::size_t offset = at < head_.size() ? at : (at - head_.size()) % period_;
            const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(left), from.size() - offset);
            std::memcpy(out, from.data() + offset, n);
            out += n;
            left -= static_cast<std::int64_t>(n);
            position_ += static_cast<std::int64_t>(n);
        }
        // The count is always met in full, as a short read could look like the end of the file.
        return count;
    }
    std::int64_t Write(const void*, std::int64_t) override { return 0; }
    std::int64_t Seek(std::int64_t offset, int origin) override {
        if (origin == soBeginning) position_ = offset;
        else if (origin == soCurrent) position_ += offset;
        return position_;
    }

private:
    std::string head_, body_;
    std::size_t period_ = 1;
    std::int64_t position_ = 0;
};

struct Endless {
    const char* head;
    const char* body;
    std::size_t before;   // statements complete before the endless one
    int line;             // where the endless one starts
};

// Splits an endless script until its statement passes the reader's limit.
void SplitEndless(const Endless& c, std::size_t limit) {
    EndlessStream stream(c.head, c.body);
    ScriptSplitter splitter;
    Recorder rec(splitter);
    splitter.ResetRun();
    // The limit has to be in place before the run, because only it ends a statement without an
    // end.
    splitter.reader.maxStatementSize = limit;
    splitter.reader.SetStream(&stream, "endless.sql");
    ASSERT_EQ(splitter.reader.Start(), ScriptReader::StartResult::Ok);
    try {
        splitter.Run(rec);
        // Reaching this line means the splitter took an endless statement as finished.
        ADD_FAILURE() << c.head << ": the run ended";
    } catch (const EStatementTooLong& e) {
        // The message gives the line where the statement starts and the name passed to SetStream.
        EXPECT_EQ(std::string(e.what()), "The statement from line " + std::to_string(c.line) +
                                             " of file \"endless.sql\" is longer than " + std::to_string(limit) +
                                             " bytes.")
            << c.head;
    }
    // The statements before the endless one have already been delivered when the error comes.
    EXPECT_EQ(rec.seen.size(), c.before) << c.head;
    // Read at most a chunk or two past the limit, and nothing of it is held afterwards.
    EXPECT_LE(stream.Position(), static_cast<std::int64_t>(limit + 3 * ScriptReader::kChunkSize)) << c.head;
    // An empty libstdc++ string holds up to 15 characters in itself, so a larger capacity would
    // mean the big buffer is still held, even with a size of zero.
    EXPECT_LE(splitter.StatementText().capacity(), 15u) << c.head;
}
}  // namespace

TEST(Splitting, AStatementWithoutEndStopsAtTheLimit) {
    // The limit of 1 MiB spans several chunks, so each statement grows across repeated reads. In
    // the last case each body line opens and closes its own BEGIN, which brings the count back to
    // 1 and never to 0.
    const Endless cases[] = {
        {"SELECT 1 FROM RDB$DATABASE;\n\nSELECT X\n", ", X\n", 1, 3},              // words
        {"INSERT INTO T VALUES (1);\r\nINSERT INTO T VALUES ('", "text\n", 1, 2},  // one quoted text
        {"\n/* a */ SELECT 1 /*", " comment\n", 0, 2},                            // a comment kept in it
        {"SET TERM ^ ;\nEXECUTE BLOCK AS BEGIN\n", "X = 1;\n", 0, 2},             // a body with its own terminator
        {"EXECUTE BLOCK AS BEGIN\n", "IF (1 = 1) THEN BEGIN X = 1; END\n", 0, 1},  // a body kept by BEGIN/END
    };
    // The reader's own 256 MiB is met through tarnwick-run (script_limits_acceptance.py).
    for (const Endless& c : cases) SplitEndless(c, 1 << 20);
}

// Conditional directives against a real database.
#include "script_harness.h"

#include "tarnwick/engine/statements/version_info.h"

#include <gtest/gtest.h>

using tarnwick::testing::ScriptHarness;

namespace {

struct Directives : ::testing::Test {
    ScriptHarness h;
    void SetUp() override {
        // T1 is stored in upper case, as unquoted names are, while the quoted "Mixed" keeps its
        // case; the existence tests rely on that difference.
        h.temp.execute("CREATE TABLE T1 (N VARCHAR(40))");
        h.temp.execute("CREATE TABLE \"Mixed\" (N INTEGER)");
    }
    // Runs the script and returns what it inserted into T1.
    std::vector<std::string> Marks(const std::string& text) {
        // Emptying the table first lets one test call Marks several times. The rows come back
        // sorted by text, so the marks start with letters that follow the script's order.
        h.temp.execute("DELETE FROM T1");
        h.Run(text);
        return h.Rows("SELECT N FROM T1 ORDER BY N");
    }
};

TEST_F(Directives, ExistenceTestsChooseTheBranch) {
    auto marks = Marks(
        "{$IFEXISTS TABLE t1} INSERT INTO T1 VALUES ('a table');\n"
        "{$ELSE} INSERT INTO T1 VALUES ('b no table'); {$ENDIF}\n"
        "{$IFEXISTS TABLE \"Mixed\"} INSERT INTO T1 VALUES ('c mixed'); {$ENDIF}\n"
        "{$IFEXISTS TABLE MIXED} INSERT INTO T1 VALUES ('d upper'); {$ENDIF}\n"
        "{$IFNEXISTS SELECT 1 FROM RDB$DATABASE WHERE 1=0} INSERT INTO T1 VALUES ('e no row'); {$ENDIF}\n"
        "{$IFNOTEXISTS VIEW T1} INSERT INTO T1 VALUES ('f no view'); {$ENDIF}\n"
        "{$IFEXISTS NONSENSE T1} INSERT INTO T1 VALUES ('g empty query'); {$ENDIF}\n");
    // Unquoted t1 finds T1, but MIXED does not find "Mixed". T1 is a table, so the VIEW test
    // counts it as absent. An unknown object word such as NONSENSE holds its section back without
    // an error.
    EXPECT_EQ(marks, (std::vector<std::string>{"a table", "c mixed", "e no row", "f no view"}));
    EXPECT_TRUE(h.errors.empty());
}

TEST_F(Directives, ErrorTestsSeeTheLastStatement) {
    auto marks = Marks(
        "INSERT INTO NOSUCH VALUES (1);\n"
        "{$IFERROR -204} INSERT INTO T1 VALUES ('a code'); {$ENDIF}\n"
        "INSERT INTO NOSUCH VALUES (1);\n"
        "{$IFERROR 'unknown'} INSERT INTO T1 VALUES ('b text'); {$ENDIF}\n"
        "INSERT INTO NOSUCH VALUES (1);\n"
        "{$IFSQLCODE -204} INSERT INTO T1 VALUES ('c sqlcode'); {$ENDIF}\n"
        "INSERT INTO NOSUCH VALUES (1);\n"
        "{$IFGDSCODE 335544569} INSERT INTO T1 VALUES ('d gdscode'); {$ENDIF}\n"
        "INSERT INTO T1 VALUES ('e fine');\n"
        "{$IFERROR 0} INSERT INTO T1 VALUES ('f zero after success'); {$ENDIF}\n");
    // The failing INSERT is repeated before each error test because a section that runs ends in a
    // successful INSERT, which would replace the error being tested. The last test shows that
    // success reads as 0.
    EXPECT_EQ(marks, (std::vector<std::string>{"a code", "b text", "c sqlcode", "d gdscode", "e fine",
                                               "f zero after success"}));
}

TEST_F(Directives, HeldBackSectionsEvaluateNothing) {
    auto marks = Marks(
        "{$IFEXISTS TABLE NOSUCH}\n"
        "  {$IFEXISTS SELECT * FROM NOSUCH} INSERT INTO T1 VALUES ('a'); {$ELSE} INSERT INTO T1 VALUES ('b'); {$ENDIF}\n"
        "{$ELSE}\n"
        "  INSERT INTO T1 VALUES ('c');\n"
        "{$ENDIF}\n"
        "{$IFERROR x} INSERT INTO T1 VALUES ('d'); {$ELSE} INSERT INTO T1 VALUES ('e'); {$ENDIF}\n");
    // The outer condition is false, so neither inner branch may run, not even the inner ELSE.
    EXPECT_EQ(marks, (std::vector<std::string>{"c"}));
    // Only the malformed IFERROR complains; its ELSE switches nothing on.
    EXPECT_EQ(h.errors, (std::vector<std::string>{"Incorrect IFERROR directive"}));
}

TEST_F(Directives, HostVersionAndUnknownWords) {
    std::string v = tarnwick::GetHostFileVersion();
    auto marks = Marks("{$IFUVAVER >= " + v + "} INSERT INTO T1 VALUES ('a same'); {$ENDIF}\n"
                       "{$IFUVAVER >= 999.0} INSERT INTO T1 VALUES ('b above'); {$ENDIF}\n"
                       "{$IFUVAVER => 0.1} INSERT INTO T1 VALUES ('c bad operator'); {$ENDIF}\n"
                       "{$IFUVAVERSION < 999.1} INSERT INTO T1 VALUES ('d below'); {$ENDIF}\n");
    // Equal versions satisfy >=, and "=>" is no operator, so its section is held back.
    // IFUVAVERSION works like IFUVAVER.
    EXPECT_EQ(marks, (std::vector<std::string>{"a same", "d below"}));

    // A fatal error: the run stops and its work is rolled back.
    marks = Marks("INSERT INTO T1 VALUES ('a');\n{$ENDIF}\nINSERT INTO T1 VALUES ('b');\n");
    // The first INSERT had already run, so an empty table proves the rollback.
    EXPECT_TRUE(marks.empty());
    EXPECT_EQ(h.errors, (std::vector<std::string>{"Unknown directive: ENDIF"}));
}

TEST_F(Directives, AFailingConditionReportsAndHoldsBack) {
    auto marks = Marks("{$IFEXISTS SELECT * FROM NOSUCH} INSERT INTO T1 VALUES ('a'); {$ENDIF}\n"
                       "INSERT INTO T1 VALUES ('b');\n");
    EXPECT_EQ(marks, (std::vector<std::string>{"b"}));
    ASSERT_EQ(h.errors.size(), 1u);
    // Searching backwards from position 0 tests for a prefix only, because the text after the line
    // break comes from the server.
    EXPECT_EQ(h.errors[0].rfind("Error occured while testing condition: SELECT * FROM NOSUCH\n", 0), 0u);
}

}  // namespace

// The table comparer against two real temporary databases: statement texts, the row comparison,
// key order as the server gives it, the commit rhythm, the side files and the refusals.
#include "tarnwick/extract/compare_error.h"
#include "tarnwick/extract/script_staging.h"
#include "tarnwick/extract/table_comparer.h"

#include "fbapi/testing/temp_database.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tarnwick::extract {
namespace {

// Binary mode keeps every "\r\n" as written, so the tests can compare scripts byte for byte. A
// file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class TableComparerTest : public ::testing::Test {
protected:
    // Each database is created before its script object takes the path and opens it. The comparer
    // gets plain pointers to the two script objects; they are declared before comparer_, so they
    // are destroyed after it.
    void SetUp() override {
        for (auto* side : {&masterDb_, &targetDb_}) {
            side->db = std::make_unique<fbapi::TempDatabase>();
            side->script.DatabaseName = side->db->path();
            side->script.Params = {"user_name=SYSDBA", "password=secret", "lc_ctype=UTF8"};
            side->script.Open();
        }
        comparer_.MasterDB = &masterDb_.script;
        comparer_.TargetDB = &targetDb_.script;
        comparer_.SetFileName(masterDb_.db->folder() + "/out.sql");
    }
    void Both(const std::string& sql) {
        masterDb_.db->execute(sql);
        targetDb_.db->execute(sql);
    }
    void Master(const std::string& sql) { masterDb_.db->execute(sql); }
    void Target(const std::string& sql) { targetDb_.db->execute(sql); }
    // Compares the table of this name in both databases and returns the whole script file. The
    // comparer is shared by all calls in one test, so options set before a call still hold for the
    // next one.
    std::string Compare(const std::string& table) {
        comparer_.MasterTable = comparer_.TargetTable = table;
        comparer_.Compare();
        return ReadFile(comparer_.FileName());
    }

    // Members are destroyed in reverse order, so script goes before the temporary database it was
    // opened on.
    struct Side {
        std::unique_ptr<fbapi::TempDatabase> db;
        ScriptDatabase script;
    };
    Side masterDb_;
    Side targetDb_;
    TUVATableComparer comparer_;
};

// Row 1 differs only in B and gives the UPDATE, row 2 exists only in the master and gives the
// INSERT, row 3 exists only in the target and gives the DELETE. ComparedRecords is 3 because the
// matched pair counts once.
TEST_F(TableComparerTest, StatementTextsAndTheHead) {
    Both("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, A VARCHAR(10), B INTEGER, C INTEGER, D INTEGER)");
    Master("INSERT INTO T VALUES (1, 'a', 1, 1, 1)");
    Master("INSERT INTO T VALUES (2, 'new', NULL, 2, 2)");
    Target("INSERT INTO T VALUES (1, 'a', 9, 1, 1)");
    Target("INSERT INTO T VALUES (3, 'gone', 3, 3, 3)");
    const std::string script = Compare("T");
    const std::string expected =
        "SET SQL DIALECT 3;\r\n\r\n"
        "SET NAMES UTF8;\r\n\r\n"
        "\r\nCONNECT '" + targetDb_.db->path() + "' USER 'SYSDBA';\r\n\r\n"
        "UPDATE T\r\nSET B = 1\r\nWHERE (ID = 1);\r\n\r\n"
        "INSERT INTO T (ID, A, B, C, D)\r\n  VALUES (2, 'new', NULL, 2, 2);\r\n\r\n"
        "DELETE FROM T\r\nWHERE (ID = 3);\r\n"
        "\r\nCOMMIT WORK;\r\n\r\n";
    EXPECT_EQ(script, expected);
    EXPECT_EQ(comparer_.InsertCount(), 1);
    EXPECT_EQ(comparer_.UpdateCount(), 1);
    EXPECT_EQ(comparer_.DeleteCount(), 1);
    EXPECT_EQ(comparer_.ComparedRecords, 3);

    comparer_.IncludePassword = true;
    // Without this action the SET list no longer stops at the changed column: it starts at B, the
    // first one that differs, and also takes the equal C and D. The databases are unchanged, since
    // the first script was only written, never run.
    comparer_.CompareActions.Exclude(caUpdateModifiedOnly);
    const std::string all = Compare("T");
    EXPECT_NE(all.find("USER 'SYSDBA' PASSWORD 'secret';"), std::string::npos);
    EXPECT_NE(all.find("UPDATE T\r\nSET B = 1,\r\n    C = 1,\r\n    D = 1\r\nWHERE (ID = 1);"), std::string::npos) << all;
}

TEST_F(TableComparerTest, EqualTablesWriteNothingAndReportEachStep) {
    Both("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, A VARCHAR(10))");
    Both("INSERT INTO T VALUES (1, 'a')");
    Both("INSERT INTO T VALUES (2, 'b')");
    std::vector<int> steps;
    // The callback is given 0 for a pair without differences, so two equal rows must yield exactly
    // two zeros.
    comparer_.OnRecordsCompared = [&](int r) { steps.push_back(r); };
    EXPECT_EQ(Compare("T"), "");
    EXPECT_EQ(steps, (std::vector<int>{0, 0}));
}

TEST_F(TableComparerTest, CommitEvery500StatementsAndAtTheEnd) {
    Both("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)");
    // Fills only the master with IDs 0 to 999, so the comparison has to write 1000 INSERTs.
    Master("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 1000) DO BEGIN INSERT INTO T VALUES (:I); "
           "I = I + 1; END END");
    const std::string script = Compare("T");
    EXPECT_EQ(comparer_.InsertCount(), 1000);
    // One commit after statement 500, one after statement 1000 and the closing one make three; the
    // closing commit is written even though the count has just reached a full 500.
    EXPECT_EQ(Count(script, "COMMIT WORK;"), 3);
    const auto first = script.find("COMMIT WORK;");
    EXPECT_EQ(Count(script.substr(0, first), "INSERT INTO"), 500);
    // Equal positions prove that the first INSERT is the one for row 0. If that exact text were
    // absent, the left side would be npos and the check would fail.
    EXPECT_EQ(script.find("INSERT INTO T (ID)\r\n  VALUES (0);"), script.find("INSERT INTO")) << "key columns only";
}

// The computed X, the array A and, through caDontCompareBlobs, the blob BL stay out of the INSERT.
// W goes into a DATE column, so its time of day is dropped and only '29-FEB-2024' remains. With no
// blob written, no blob file may appear.
TEST_F(TableComparerTest, ColumnsLeftOutAndTimestampIntoDate) {
    Master("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, W TIMESTAMP, X COMPUTED BY (ID * 2), "
           "A INTEGER[2], BL BLOB SUB_TYPE 0)");
    Target("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, W DATE, X INTEGER, A INTEGER[2], BL BLOB SUB_TYPE 0)");
    Master("INSERT INTO T (ID, W, BL) VALUES (1, '2024-02-29 13:14:15.1234', 'bytes')");
    comparer_.CompareActions.Include(caDontCompareBlobs);
    const std::string script = Compare("T");
    EXPECT_NE(script.find("INSERT INTO T (ID, W)\r\n  VALUES (1, '29-FEB-2024');"), std::string::npos) << script;
    EXPECT_FALSE(std::filesystem::exists(comparer_.BlobFileName()));
}

// No column is left outside the key, so rows can only match or be missing. (1, 'x') pairs up, and
// (1, 'y') must differ from it by the second key column alone. UVA$DUMMY_FIELD must not reach the
// script.
TEST_F(TableComparerTest, AllKeyTableComparesByKeyOnly) {
    Both("CREATE TABLE T (A INTEGER NOT NULL, B VARCHAR(5) NOT NULL, PRIMARY KEY (A, B))");
    Both("INSERT INTO T VALUES (1, 'x')");
    Master("INSERT INTO T VALUES (1, 'y')");
    const std::string script = Compare("T");
    EXPECT_NE(script.find("INSERT INTO T (A, B)\r\n  VALUES (1, 'y');"), std::string::npos) << script;
    EXPECT_EQ(script.find("UVA$DUMMY_FIELD"), std::string::npos);
    EXPECT_EQ(comparer_.DiffCount(), 1);
}

// Rows the server orders differently from a plain byte or value comparison: the walk must still
// pair every row, so equal tables (but one row) give exactly one statement.
TEST_F(TableComparerTest, KeysWalkInTheServersOrder) {
    // The keys are SQL expressions pasted into an INSERT, not plain values, which is why they
    // carry their own quotes, introducers and function calls.
    struct Case {
        const char* column;
        std::vector<std::string> keys;
    };
    // In the first case SQL compares 'a' as if padded with blanks, so it sorts after 'a' followed
    // by byte 1, because 0x20 is greater than 0x01. A plain byte comparison would put the shorter
    // text first.
    const Case cases[] = {
        {"VARCHAR(5) CHARACTER SET NONE", {"'a'", "'a' || ASCII_CHAR(1)", "'ab'", "''"}},
        {"CHAR(3) CHARACTER SET OCTETS", {"X'00'", "X'0001'", "X'01'", "X'20'"}},
        // transliterated to UTF8 these sort otherwise: U+2116 after U+0410
        {"VARCHAR(5) CHARACTER SET WIN1251", {"_WIN1251 X'B9'", "_WIN1251 X'C0'", "_WIN1251 X'A8'", "'z'"}},
        {"VARCHAR(5) CHARACTER SET UTF8", {"'я'", "'z'", "'ё'", "'Z'"}},
        {"NUMERIC(18,4)", {"-1.5", "-0.0001", "2", "0.0001"}},
        {"TIMESTAMP", {"'2020-01-01 00:00:00.0001'", "'2020-01-01'", "'1900-05-05 12:00'"}},
        {"BOOLEAN", {"TRUE", "FALSE"}},
        {"DOUBLE PRECISION", {"-1e300", "1e-300", "0", "-0.5"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string table = "K" + std::to_string(n++);
        Both("CREATE TABLE " + table + " (K " + c.column + " NOT NULL PRIMARY KEY, V INTEGER)");
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            const std::string insert = "INSERT INTO " + table + " VALUES (" + c.keys[i] + ", " + std::to_string(i) + ")";
            // The second key goes only into the master and is the single expected INSERT. V holds
            // the index, so pairing two different keys would show up as an UPDATE.
            if (i == 1) Master(insert); else Both(insert);
        }
        Compare(table);
        EXPECT_EQ(comparer_.InsertCount(), 1) << c.column;
        // A walk that misjudged the order would split an equal pair into an INSERT and a DELETE,
        // raising this count above 1.
        EXPECT_EQ(comparer_.DiffCount(), 1) << c.column;
    }
}

// C1 is identical on both sides, so its collation alone causes the refusal. C2 differs in key
// type, C3 has matching keys but lacks a master column in the target, and C4 is never created.
TEST_F(TableComparerTest, KeysTheWalkCannotOrderAreRefused) {
    Master("CREATE TABLE C1 (K VARCHAR(5) CHARACTER SET WIN1251 NOT NULL COLLATE PXW_CYRL, CONSTRAINT P1 PRIMARY KEY (K))");
    Target("CREATE TABLE C1 (K VARCHAR(5) CHARACTER SET WIN1251 NOT NULL COLLATE PXW_CYRL, CONSTRAINT P1 PRIMARY KEY (K))");
    Master("CREATE TABLE C2 (K INTEGER NOT NULL PRIMARY KEY)");
    Target("CREATE TABLE C2 (K BIGINT NOT NULL PRIMARY KEY)");
    Master("CREATE TABLE C3 (K INTEGER NOT NULL PRIMARY KEY, EXTRA INTEGER)");
    Target("CREATE TABLE C3 (K INTEGER NOT NULL PRIMARY KEY)");
    const std::pair<const char*, const char*> cases[] = {
        {"C1", "Key column K of table C1 has collation PXW_CYRL, whose order the comparison cannot follow"},
        {"C2", "Key column K of table C2 differs in type or collation between master and target"},
        {"C3", "Column EXTRA of master table C3 is missing in target table C3"},
        {"C4", "There is no C4 table in Master database!"},
    };
    for (const auto& [table, message] : cases) {
        try {
            Compare(table);
            ADD_FAILURE() << table;
        } catch (const CompareError& e) {
            // rfind with position 0 tests for a prefix, so the error may carry further text after
            // the expected message.
            EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
        }
    }
    // None of the four refusals may leave a script behind.
    EXPECT_FALSE(std::filesystem::exists(comparer_.FileName()));
}

// The only difference is a target row, so the only statement goes to the side file. The script
// still gets its CONNECT head, and the side file ends with a COMMIT of its own.
TEST_F(TableComparerTest, DeletesToTempFileKeepTheHeadInTheScript) {
    Both("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)");
    Target("INSERT INTO T VALUES (7)");
    comparer_.DeletesToTempFile = true;
    comparer_.TempFileName = masterDb_.db->folder() + "/deletes.sql";
    const std::string script = Compare("T");
    EXPECT_NE(script.find("CONNECT '"), std::string::npos);
    EXPECT_EQ(script.find("DELETE"), std::string::npos);
    EXPECT_EQ(ReadFile(comparer_.TempFileName), "DELETE FROM T\r\nWHERE (ID = 7);\r\n\r\nCOMMIT WORK;\r\n\r\n");

    // With the target emptied the tables are equal and there is nothing to delete; the comparer
    // then clears TempFileName, so it must be set again before a later run that needs it.
    Target("DELETE FROM T");
    Compare("T");
    EXPECT_EQ(comparer_.TempFileName, "");
}

// A blob parameter names its offset and length in the blob file: :h0_3 is three bytes from offset
// 0.
TEST_F(TableComparerTest, AppendModeContinuesScriptAndBlobFile) {
    Both("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, BL BLOB SUB_TYPE 0)");
    Master("INSERT INTO T VALUES (1, 'abc')");
    const std::string first = Compare("T");
    EXPECT_NE(first.find("\r\nSET BLOBFILE 'out.lob';\r\n\r\nINSERT INTO T (ID, BL)\r\n  VALUES (1, :h0_3);"),
              std::string::npos) << first;
    // The target is still empty because the first script was not run, so row 1 is written again.
    // Its 'abc' lands at offset 3 and 'defg' at offset 6 with length 4, giving "abcabcdefg".
    Master("INSERT INTO T VALUES (2, 'defg')");
    comparer_.AppendMode = true;
    comparer_.OmitScriptHead = true;
    const std::string both = Compare("T");
    EXPECT_EQ(both.rfind(first, 0), 0u);
    EXPECT_NE(both.find("VALUES (1, :h3_3);"), std::string::npos) << both;
    EXPECT_NE(both.find("VALUES (2, :h6_4);"), std::string::npos) << both;
    EXPECT_EQ(Count(both, "CONNECT"), 1);
    EXPECT_EQ(ReadFile(comparer_.BlobFileName()), "abcabcdefg");
}

TEST(ScriptStagingTest, NothingMovesUntilCommitAndTheFolderGoes) {
    fbapi::TempDatabase folderOwner;
    const std::string script = folderOwner.folder() + "/s.sql";
    std::ofstream(script) << "old";
    std::ofstream(folderOwner.folder() + "/s.lob") << "blob";
    // The staging folder of a writer that died (killed mid-way) goes with the next writer.
    const pid_t child = ::fork();
    // _exit ends the child at once, without the exit handlers and buffer flushes it inherited from
    // the test process.
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    // The folder name carries the process id of its writer. The child has ended and been waited
    // for, so its id stands for a process that is gone.
    const std::string dead = folderOwner.folder() + "/.s.sql.tmp-" + std::to_string(child) + "-Ab12Cd";
    std::filesystem::create_directory(dead);
    std::ofstream(dead + "/s.sql") << "part";
    {
        ScriptStaging staging(script, true);
        EXPECT_FALSE(std::filesystem::exists(dead));
        EXPECT_EQ(ReadFile(staging.ScriptPath()), "old");
        // Staging starts from a copy of the existing script, so the append touches only that copy.
        // The block ends without Commit, and the real file must still read "old".
        std::ofstream(staging.ScriptPath(), std::ios::app) << "+new";
    }
    EXPECT_EQ(ReadFile(script), "old");
    {
        ScriptStaging staging(script, true);
        std::ofstream(staging.PartPath("part.sql")) << "+part";
        // The part file's text is added to the staged script, and Commit then puts the result in
        // place; s.lob, which nothing wrote to, must keep its content.
        staging.AppendToScript(staging.PartPath("part.sql"));
        staging.Commit();
    }
    EXPECT_EQ(ReadFile(script), "old+part");
    EXPECT_EQ(ReadFile(folderOwner.folder() + "/s.lob"), "blob");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folderOwner.folder())) ++entries;
    EXPECT_EQ(entries, 3u) << "database, script and blob file only";
}

}  // namespace
}  // namespace tarnwick::extract

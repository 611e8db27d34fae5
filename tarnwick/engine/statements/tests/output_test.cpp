// OUTPUT: text lines and statements that insert the rows again.
#include "script_harness.h"

#include <gtest/gtest.h>

using tarnwick::testing::ScriptHarness;

namespace {

// The search goes on one character after each hit, so overlapping hits count too.
int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
    return n;
}

// The width is in bytes and must not be less than the text's size: the subtraction is unsigned and
// would wrap to a huge length. The last blank is the gap between columns.
std::string Padded(const std::string& text, std::size_t width) {
    return text + std::string(width - text.size(), ' ') + " ";
}

// Each test starts with T1 filled and T2 empty but of the same columns, so rows written from T1
// can be replayed into T2 and compared. Row 1 holds values that are hard to write as literals
// (quotes, a line feed, raw bytes, the largest BIGINT), row 2 is NULL but for its ID, and row 3
// has empty and zero values, which must not turn into NULL.
struct Output : ::testing::Test {
    ScriptHarness h;
    static constexpr const char* kColumns =
        "(ID INTEGER, NAME VARCHAR(20), CODE CHAR(5), BORN DATE, SEEN TIMESTAMP, AT_TIME TIME, "
        "PRICE NUMERIC(12,3), RATIO DOUBLE PRECISION, OK BOOLEAN, BIG BIGINT, RAW VARCHAR(4) CHARACTER SET OCTETS, "
        "DATA BLOB SUB_TYPE 0, NOTE BLOB SUB_TYPE TEXT)";
    void SetUp() override {
        h.temp.execute(std::string("CREATE TABLE T1 ") + kColumns);
        h.temp.execute(std::string("CREATE TABLE T2 ") + kColumns);
        h.temp.execute(
            "INSERT INTO T1 VALUES (1, 'It''s', 'ab', '2008-03-05', '2008-03-05 07:08:09.1234', '23:59:58.5', "
            "-12.345, 0.1, TRUE, 9223372036854775807, x'00FF0A27', x'000102', 'line 1' || ASCII_CHAR(10) || 'l''2')");
        h.temp.execute("INSERT INTO T1 (ID) VALUES (2)");
        h.temp.execute(
            "INSERT INTO T1 VALUES (3, '', 'x', '1900-01-01', '2024-12-31 00:00:00', '00:00:00', 0, -1.5e300, FALSE, "
            "-1, x'', x'', '')");
    }
    std::vector<std::string> Table(const char* name) {
        return h.Rows(std::string("SELECT ID, NAME, CODE, BORN, SEEN, AT_TIME, PRICE, RATIO, OK, BIG, RAW, DATA, NOTE FROM ") +
                      name + " ORDER BY ID");
    }
};

TEST_F(Output, InsertStatementsReplayToTheSameRows) {
    h.Run("OUTPUT 'r.sql' AS INSERT INTO T2;\nSELECT * FROM T1 ORDER BY ID;\nOUTPUT;\n");
    EXPECT_TRUE(h.errors.empty());
    std::string sql = h.Read("r.sql");
    EXPECT_EQ(Count(sql, "SET BLOBFILE 'r.lob';\r\n\r\n"), 1);
    EXPECT_EQ(Count(sql, "INSERT INTO T2 (ID, NAME, CODE,"), 3);
    EXPECT_NE(sql.find("'5-MAR-2008 07:08:09.1234'"), std::string::npos);
    // Blobs go to the side file, and the statement holds their place as hexadecimal offset and
    // length: the three bytes of DATA start at 0.
    EXPECT_NE(sql.find(":h00000000_00000003"), std::string::npos);
    EXPECT_EQ(sql.substr(sql.size() - 18), "\r\nCOMMIT WORK;\r\n\r\n");
    h.RunFile("r.sql");
    EXPECT_TRUE(h.errors.empty()) << h.errors[0];
    // T2 was empty before the replay, so equal rows mean that each type survived the way through
    // text and back.
    EXPECT_EQ(Table("T2"), Table("T1"));
}

TEST_F(Output, AnExistingFileAndItsSideFileAreAppendedTo) {
    const char* script = "OUTPUT 'r.sql' AS INSERT INTO T2;\nSELECT * FROM T1 WHERE ID = 1;\n";
    h.Run(script);
    std::size_t lob = h.Read("r.lob").size();
    h.Run(script);
    EXPECT_EQ(h.Read("r.lob").size(), 2 * lob);
    std::string sql = h.Read("r.sql");
    EXPECT_EQ(Count(sql, "SET BLOBFILE 'r.lob';"), 2);
    ASSERT_EQ(lob, 13u);   // three bytes of DATA, ten of NOTE
    // The second run starts at the old end of the side file: offset 0D is 13 with length 3 for
    // DATA, then 10 is 16 with length 0A, or 10, for NOTE. Offsets counted from 0 again would
    // fetch the first run's bytes.
    EXPECT_NE(sql.find(":h0000000D_00000003, :h00000010_0000000A"), std::string::npos) << sql;
    h.RunFile("r.sql");
    EXPECT_TRUE(h.errors.empty());
    EXPECT_EQ(h.Rows("SELECT COUNT(*) FROM T2 WHERE DATA = x'000102'"), (std::vector<std::string>{"2"}));
}

// The first row is a full INSERT that names the columns; the two after it are REINSERT and give
// values only. Replaying the file must still fill T2 with all three rows.
TEST_F(Output, ReinsertFormatAndCommitInterval) {
    h.Run("OUTPUT 'r.sql' AS REINSERT INTO T2 COMMIT AFTER 2;\nSELECT * FROM T1 ORDER BY ID;\n"
          "OUTPUT 'z.sql' ASINSERT COMMIT AFTER 0;\nSELECT ID FROM T1;\n");
    std::string sql = h.Read("r.sql");
    EXPECT_EQ(Count(sql, "INSERT INTO T2"), 1);
    EXPECT_EQ(Count(sql, "REINSERT ("), 2);
    EXPECT_EQ(Count(sql, "COMMIT WORK;"), 2);   // after the second row and after the last
    // An interval of 0 means no commits between rows, just the one at the end.
    EXPECT_EQ(Count(h.Read("z.sql"), "COMMIT WORK;"), 1);
    EXPECT_EQ(Count(h.Read("z.sql"), "INSERT INTO T2 (ID) VALUES ("), 3);   // the target is kept
    h.RunFile("r.sql");
    EXPECT_EQ(Table("T2"), Table("T1"));
}

TEST_F(Output, TextLines) {
    h.Run("OUTPUT 'c.txt' DELIMITER ';' FIELDNAMES NULLS;\nSELECT ID, NAME, PRICE FROM T1 ORDER BY ID;\n"
          "OUTPUT 'c.txt' DELIMITER #9 QUOTECHAR '\"' DECIMALSEPARATOR ',';\nSELECT ID, NAME, PRICE FROM T1 WHERE ID = 1;\n"
          "OUTPUT;\nOUTPUT 'w.txt' DATEFORMAT 'dd.mm.yyyy' TIMEFORMAT 'hh:nn';\nSELECT ID, BORN, SEEN, CODE FROM T1 WHERE ID < 3;\n"
          "OUTPUT;\nSELECT ID FROM T1;\n");
    EXPECT_TRUE(h.errors.empty());
    // The second OUTPUT adds to the same file but starts with fresh options: no field names, a
    // tab, quotes around the text but not the number, and a decimal comma. With NULLS a NULL reads
    // <null>, while the empty NAME of row 3 leaves nothing between its delimiters.
    EXPECT_EQ(h.Read("c.txt"), "ID;NAME;PRICE\r\n1;It's;-12.345\r\n2;<null>;<null>\r\n3;;0.000\r\n"
                               "1\t\"It's\"\t-12,345\r\n");
    // Fixed widths: INTEGER 11, DATE 20, TIMESTAMP 36, CHAR(5) in UTF8 20 bytes.
    EXPECT_EQ(h.Read("w.txt"), "          1 " + Padded("05.03.2008", 20) + Padded("05.03.2008 07:08", 36) +
                                   Padded("ab", 20) + "\r\n          2 " + std::string(20 + 1 + 36 + 1 + 20 + 1, ' ') +
                                   "\r\n");
}

// The block with RETURNS is written like a query, one line for each SUSPEND. The one without is
// simply executed and adds nothing to the file.
TEST_F(Output, BlocksThatReturnRowsWriteThem) {
    h.Run("OUTPUT 'b.txt' DELIMITER ';';\n"
          "EXECUTE BLOCK RETURNS (A INTEGER) AS BEGIN A = 5; SUSPEND; A = 6; SUSPEND; END;\n"
          "EXECUTE BLOCK AS BEGIN INSERT INTO T2 (ID) VALUES (9); END;\n");
    EXPECT_TRUE(h.errors.empty());
    EXPECT_EQ(h.Read("b.txt"), "5\r\n6\r\n");
    EXPECT_EQ(h.Rows("SELECT ID FROM T2"), (std::vector<std::string>{"9"}));
}

TEST_F(Output, Failures) {
    h.Run("OUTPUT 'r.sql' AS UPDATE INSERT;\nOUTPUT '/no/such/folder/x.txt';\nSELECT ID FROM T1;\n");
    ASSERT_EQ(h.errors.size(), 2u);
    EXPECT_EQ(h.errors[0], "UPDATE OR INSERT expected");
    EXPECT_EQ(h.errors[1], "Cannot create file /no/such/folder/x.txt. No such file or directory");
    // The file that cannot be created is reported once, and the SELECT after it still counts as
    // ok.
    EXPECT_EQ(h.after.back(), "ok SELECT ID FROM T1");

    h.Run("OUTPUT 'u.sql' AS UPDATE OR INSERT INTO T2;\nSELECT ID, NAME FROM T1 WHERE ID = 1;\n");
    EXPECT_EQ(Count(h.Read("u.sql"), "UPDATE OR INSERT INTO T2 (ID, NAME) VALUES (1, 'It''s');"), 1);
}

}  // namespace

// Data statements with a parameter file and a blob side file.
#include "script_harness.h"

#include <gtest/gtest.h>

using tarnwick::testing::ScriptHarness;

namespace {

struct DataFiles : ::testing::Test {
    ScriptHarness h;
    void SetUp() override {
        h.temp.execute("CREATE TABLE T (ID INTEGER, NAME VARCHAR(20), DATA BLOB SUB_TYPE 0, NOTE BLOB SUB_TYPE TEXT)");
        std::string side;
        // Each byte's value equals its offset, so the expected blob can be worked out from the
        // reference alone: offset 0x41 with length 3 gives "ABC".
        for (int i = 0; i < 256; ++i) side += static_cast<char>(i);
        h.Write("side.lob", side);
        // The file holds ID twice, a name indented by blanks, a value with blanks around it, the
        // word null and a name with no equals sign; ParameterFileValuesAndNulls depends on each of
        // these.
        h.Write("p.txt", "ID=7\n  NAME=  two blanks  \nNOTE=null\nID=8\nEMPTY\n");
    }
    // The markers keep a missing row, a NULL and an empty blob apart. Reading through a separate
    // attachment shows committed work only.
    std::string Blob(int id) {
        fbapi::Database d = h.temp.attach();
        fbapi::Transaction tr(d);
        fbapi::Statement st(tr, "SELECT DATA FROM T WHERE ID = " + std::to_string(id));
        st.execute(tr);
        if (!st.fetch()) return "<no row>";
        return st.isNull(0) ? "<null>" : st.getBytes(0);
    }
};

TEST_F(DataFiles, BlobReferencesReadTheSideFileByteForByte) {
    h.Run("SET BLOBFILE 'side.lob';\n"
          "INSERT INTO T (ID, DATA) VALUES (1, :h00000000_00000005);\n"
          "INSERT INTO T (ID, DATA) VALUES (2, :H000000fe_00000010);\n"   // clipped at the end
          "INSERT INTO T (ID, DATA) VALUES (3, :h00000010_00000000);\n"   // empty, not NULL
          "INSERT INTO T (ID, DATA) VALUES (4, :h00001000_00000004);\n"   // past the end
          "INSERT INTO T (ID, DATA, NOTE) VALUES (5, :h00000041_00000003, :h00000061_00000002);\n");
    // The message is evaluated only when the check fails, so errors[0] is read only if there is
    // one.
    EXPECT_TRUE(h.errors.empty()) << h.errors[0];
    // The length is given because the text starts with a zero byte, which would otherwise end it
    // at once.
    EXPECT_EQ(Blob(1), std::string("\0\1\2\3\4", 5));
    // Offset 0xFE is 254 and the length asks for 16 bytes, but the file of 256 has only two left.
    EXPECT_EQ(Blob(2), "\xfe\xff");
    EXPECT_EQ(Blob(3), "");
    EXPECT_EQ(Blob(4), "");
    EXPECT_EQ(h.Rows("SELECT DATA, NOTE FROM T WHERE ID = 5"), (std::vector<std::string>{"ABC|ab"}));
}

TEST_F(DataFiles, ParameterFileValuesAndNulls) {
    h.Run("SET PARAMFILE 'p.txt';\n"
          "INSERT INTO T (ID, NAME, NOTE) VALUES (:ID, :NAME, :NOTE);\n"
          "INSERT INTO T (ID, NAME) VALUES (:ID + 1, :EMPTY);\n"
          "INSERT INTO T (ID, NAME) VALUES (:ID + 2, :MISSING);\n");
    EXPECT_TRUE(h.errors.empty());
    // The first ID wins, giving 7, 7 + 1 and 7 + 2. EMPTY yields an empty string, while MISSING,
    // absent from the file, yields NULL.
    EXPECT_EQ(h.Rows("SELECT ID, NAME, NOTE FROM T ORDER BY ID"),
              (std::vector<std::string>{"7|  two blanks|<null>", "8||<null>", "9|<null>|<null>"}));
}

TEST_F(DataFiles, MissingFilesAreErrorsNotNulls) {
    h.Run("SET PARAMFILE 'nothere.txt';\n"
          "INSERT INTO T (ID) VALUES (1);\n"
          "INSERT INTO T (ID, DATA) VALUES (2, :h00000000_00000001);\n");
    // A missing parameter file is reported but does not stop the run, so row 1 is still inserted;
    // the second error comes from the blob reference.
    ASSERT_EQ(h.errors.size(), 2u);
    EXPECT_EQ(h.errors[0], "File \"" + h.Path("nothere.txt") + "\" doesn't exist!");
    EXPECT_NE(h.errors[1].find("No blob file"), std::string::npos);
    EXPECT_EQ(h.Rows("SELECT ID FROM T"), (std::vector<std::string>{"1"}));

    // A missing blob side file ends the run: nothing after it runs without its blob data.
    h.Run("SET BLOBFILE 'gone.lob';\nINSERT INTO T (ID) VALUES (3);\nINSERT INTO T (ID, DATA) VALUES (4, :h0_1);\n");
    EXPECT_EQ(h.errors, (std::vector<std::string>{"File \"" + h.Path("gone.lob") + "\" doesn't exist!"}));
    // Row 3 uses no blob and is absent all the same, because the run ended at SET BLOBFILE.
    EXPECT_EQ(h.Rows("SELECT ID FROM T WHERE ID > 2"), (std::vector<std::string>{}));

    h.Run("SET PARAMFILE ;\nSET BLOBFILE ;\n");
    EXPECT_EQ(h.errors, (std::vector<std::string>{"Empty file name in SET PARAMFILE directive.",
                                                  "Empty file name in SET BLOBFILE directive."}));
}

TEST_F(DataFiles, ReinsertAndStatementKinds) {
    h.Run("INSERT INTO T (ID, NAME) VALUES (1, 'a');\n"
          "REINSERT (2, 'b');\n"
          "UPDATE T SET NAME = 'c' WHERE ID = 2;\n"
          "UPDATE OR INSERT INTO T (ID, NAME) VALUES (3, 'd') MATCHING (ID);\n"
          "MERGE INTO T USING RDB$DATABASE ON T.ID = 4 WHEN NOT MATCHED THEN INSERT (ID, NAME) VALUES (4, 'e');\n"
          "DELETE FROM T WHERE ID = 1;\n"
          "EXECUTE BLOCK AS BEGIN INSERT INTO T (ID, NAME) VALUES (5, 'f'); END;\n"
          "WITH X AS (SELECT 1 A FROM RDB$DATABASE) SELECT A FROM X;\n"
          "SELECT * FROM NOSUCH;\n");
    EXPECT_EQ(h.Rows("SELECT ID, NAME FROM T ORDER BY ID"),
              (std::vector<std::string>{"2|c", "3|d", "4|e", "5|f"}));
    // Only the last SELECT fails, and the rows written before it are still there afterwards.
    ASSERT_EQ(h.errors.size(), 1u);
    EXPECT_EQ(h.after.back(), "failed SELECT * FROM NOSUCH");
    // Entry 1 belongs to REINSERT: the text reported is the full INSERT, built from the table and
    // columns of the statement before it.
    EXPECT_EQ(h.after[1], "ok INSERT INTO T (ID, NAME)  VALUES  (2, 'b')");
}

}  // namespace

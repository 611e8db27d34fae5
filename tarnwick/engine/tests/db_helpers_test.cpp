// The shared database helpers; the probe against the embedded engine.
#include "tarnwick/engine/db_helpers.h"

#include "fbapi/testing/temp_database.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tarnwick;

TEST(DbHelpers, TypeAndTriggerTexts) {
    EXPECT_EQ(GetTriggerTypeText(1), "BEFORE INSERT");
    EXPECT_EQ(GetTriggerTypeText(2), "AFTER INSERT");
    EXPECT_EQ(GetTriggerTypeText(17), "BEFORE INSERT OR UPDATE");
    // One is added before the bits are read: 114 + 1 = 115, binary 1110011. The low bit 1 is
    // AFTER, and the two-bit slots above it, 01, 10 and 11, are insert, update and delete.
    EXPECT_EQ(GetTriggerTypeText(114), "AFTER INSERT OR UPDATE OR DELETE");
    EXPECT_EQ(GetTriggerTypeText(8194), "ON TRANSACTION START");
    EXPECT_EQ(GetFieldTypeText(8, 0, 4, true, 3, 9, 0, 0, -2), "NUMERIC(9,2)");
    // With no stored precision the storage type supplies it: 4 digits for a SMALLINT here, 18 for
    // the BIGINT below. Subtype 2 makes it DECIMAL rather than NUMERIC, and scale -1 is one
    // decimal place.
    EXPECT_EQ(GetFieldTypeText(7, 2, 2, true, 3, 0, 0, 0, -1), "DECIMAL(4,1)");
    EXPECT_EQ(GetFieldTypeText(16, 0, 8, true, 3, 0, 0, 0, 0), "BIGINT");
    EXPECT_EQ(GetFieldTypeText(16, 1, 8, true, 3, 0, 0, 0, -3), "NUMERIC(18,3)");
    // The same field type 35 is DATE in dialect 1 and TIMESTAMP in dialect 3.
    EXPECT_EQ(GetFieldTypeText(35, 0, 8, true, 1, 0, 0, 0, 0), "DATE");
    EXPECT_EQ(GetFieldTypeText(35, 0, 8, true, 3, 0, 0, 0, 0), "TIMESTAMP");
    // The length shown is the 20 characters, not the 80 bytes of storage.
    EXPECT_EQ(GetFieldTypeText(37, 0, 80, true, 3, 0, 20, 0, 0), "VARCHAR(20)");
    EXPECT_EQ(GetFieldTypeText(261, 1, 8, true, 3, 0, 0, 80, 0), "BLOB SUB_TYPE 1 SEGMENT SIZE 80");
    EXPECT_EQ(GetFieldTypeText(23, 0, 1, true, 3, 0, 0, 0, 0), "BOOLEAN");
    EXPECT_EQ(GetFieldTypeText(99, 0, 1, true, 3, 0, 0, 0, 0), "");
    // An odd SQL type only adds the nullable flag: 449 is 448, a VARCHAR, and must map as 448
    // does.
    EXPECT_EQ(SQLTypeToFieldType(449), 37);
    EXPECT_EQ(SQLTypeToFieldType(580), 16);
    EXPECT_EQ(SQLTypeToFieldType(32764), 23);
    EXPECT_EQ(SQLTypeToFieldType(32766), 0);
}

TEST(DbHelpers, DateLiterals) {
    double dt = EncodeDateTime(2008, 3, 5, 7, 8, 9, 10);
    EXPECT_EQ(DateTimeToSQLText(dt, true), "5-MAR-2008 07:08:09.010");
    EXPECT_EQ(DateTimeToSQLText(dt, false), "5-MAR-2008 07:08:09");
    EXPECT_EQ(DateToSQLText(0), "30-DEC-1899");
    EXPECT_EQ(DateToSQLText(EncodeDateTime(2000, 2, 29, 0, 0, 0, 0)), "29-FEB-2000");
    // Before 1899-12-30 the whole part is the day and the fraction's magnitude the time.
    EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
    EXPECT_EQ(DateTimeToSQLText(-1.25, false), "29-DEC-1899 06:00:00");
    // The last millisecond of the day must not round up into 2-JAN, and year 1 is padded to four
    // digits.
    EXPECT_EQ(DateTimeToSQLText(EncodeDateTime(1, 1, 1, 23, 59, 59, 999), true), "1-JAN-0001 23:59:59.999");
}

TEST(DbHelpers, GeneratorNames) {
    std::vector<std::string> names;
    // Unquoted names are upper-cased, quoted ones keep their case, and the second my_gen adds no
    // duplicate.
    ExtractGeneratorNames("x = gen_id(my_gen, 1) + GEN_ID( \"Lower\", 1) + gen_id(my_gen,2);", names,
                          true, false);
    EXPECT_EQ(names, (std::vector<std::string>{"MY_GEN", "Lower"}));
    // The last argument keeps the quotes. The names of the call before are gone, so the list is
    // replaced, not extended.
    ExtractGeneratorNames("x = GEN_ID(\"Lower\", 1)", names, true, true);
    EXPECT_EQ(names, (std::vector<std::string>{"\"Lower\""}));
    ExtractGeneratorNames("GEN_ID(AT_START, 1)", names, true, false);
    EXPECT_TRUE(names.empty());
    ExtractGeneratorNames("new.id = gen_id(\r\n\tg_next, 1);", names, true, false);
    EXPECT_EQ(names, (std::vector<std::string>{"G_NEXT"}));
}

TEST(DbHelpers, ConnectionStrings) {
    EXPECT_EQ(GetConnectionProtocol("srv:/db/a.fdb"), 0);
    EXPECT_EQ(ExtractServerName("srv:/db/a.fdb"), "srv");
    EXPECT_EQ(ExtractDatabasePath("srv:/db/a.fdb"), "/db/a.fdb");
    EXPECT_EQ(GetConnectionProtocol("srv/3051:/db/a.fdb"), 0);
    EXPECT_EQ(GetConnectionProtocol("\\\\srv\\db"), 1);
    EXPECT_EQ(ExtractServerName("\\\\srv\\db"), "srv");
    EXPECT_EQ(ExtractDatabasePath("\\\\srv\\db"), "db");
    // A single letter before the colon is a drive, so the whole text stays a local path instead of
    // naming a server c.
    EXPECT_EQ(GetConnectionProtocol("c:\\db\\a.fdb"), 3);
    EXPECT_EQ(ExtractDatabasePath("c:\\db\\a.fdb"), "c:\\db\\a.fdb");
    EXPECT_EQ(GetConnectionProtocol("/var/db/a.fdb"), 3);
    EXPECT_EQ(ExtractServerName("/var/db/a.fdb"), "");
    EXPECT_EQ(GetConnectionProtocol("employee.fdb"), 3);
    EXPECT_EQ(GetConnectionProtocol("srv@vol"), 2);
}

TEST(DbHelpers, Environment) {
    ::setenv("TW_TEST_INNER", "in", 1);
    ::setenv("TW_TEST_OUTER", "a-%TW_TEST_INNER%-${TW_TEST_INNER}-%TW_TEST_NONE%", 1);
    std::string v;
    // Passing true expands both the %NAME% and the ${NAME} form inside the value; a reference to
    // an unset variable stays as written.
    EXPECT_TRUE(GetEnvVariable("TW_TEST_OUTER", v, true));
    EXPECT_EQ(v, "a-in-in-%TW_TEST_NONE%");
    EXPECT_FALSE(GetEnvVariable("TW_TEST_NONE", v, false));
    std::string lines = "\r\n  \nfirst\nsecond";
    // Blank lines go only from the front; the remaining line ends become CRLF, and the last line
    // gains one.
    TrimLeadingEmptyLines(lines);
    EXPECT_EQ(lines, "first\r\nsecond\r\n");
}

TEST(DbHelpers, ProbeRecognisesFirebird3) {
    fbapi::TempDatabase db;
    ServerCapabilities caps = ProbeServerCapabilities(db.db());
    EXPECT_EQ(caps.serverKind, 13);
    // Only the bits of the mask are required, so further flags do not fail the test.
    EXPECT_EQ(caps.flags & 0x0156, 0x0156);
    EXPECT_EQ(caps.charset, "UTF8");
}

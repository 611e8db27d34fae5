// Round trips in both master modes (round_trip.h): defaults and checks reach the target as the
// master stores them, letter case and spacing kept, while the comparison reads them normalised.
#include "tarnwick/DBComparer/tests/round_trip.h"

namespace tarnwick::dbc {
namespace {

using namespace testing;

const std::string kTable = "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER DEFAULT 4)";
const std::string kRow = "INSERT INTO T (ID) VALUES (1)";

TEST(ComparerRoundTrip, DefaultsAndChecksAreCopiedAsTheMasterWritesThem) {
    RunCases({
        {"new and changed defaults and checks of domains, tables and columns",
         {kTable, "CREATE DOMAIN DM INTEGER default   3 check(value  >0)",
          "CREATE DOMAIN DA INTEGER default  9 check (value<100)",
          "CREATE TABLE T2 (ID INTEGER default 1 NOT NULL, S VARCHAR(10) default 'x', D DM default 2, "
          "CONSTRAINT CK2 check(ID  >0))",
          "ALTER TABLE T ADD E INTEGER default   7", "ALTER TABLE T ALTER N SET default  5",
          "ALTER TABLE T ADD CONSTRAINT CK_N check(N   >0)", kRow},
         {kTable, "CREATE DOMAIN DA INTEGER DEFAULT 8 CHECK (VALUE < 50)", kRow},
         {{"T", 1}},
         {"CREATE DOMAIN DM AS INTEGER default   3 check(value  >0)", "ALTER DOMAIN DA SET default  9",
          "ALTER DOMAIN DA ADD check (value<100)", "CREATE TABLE T2", "ID INTEGER default 1 NOT NULL",
          "S VARCHAR(10) default 'x'", "D DM default 2", "ALTER TABLE T ALTER COLUMN N SET default  5",
          "ALTER TABLE T ADD E INTEGER default   7", "CONSTRAINT CK2 check(ID  >0)", "CONSTRAINT CK_N check(N   >0)"},
         {"DEFAULT 1", "DEFAULT 7", "CHECK ("}},
        {"a default written in other letters is the same default",
         {kTable, "ALTER TABLE T ADD E INTEGER default 1", kRow},
         {kTable, "ALTER TABLE T ADD E INTEGER DEFAULT 1", kRow},
         {{"T", 1}},
         {},
         {"ALTER TABLE T ALTER"},
         {},
         {},
         false},
    });
}

}  // namespace
}  // namespace tarnwick::dbc

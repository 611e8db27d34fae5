// Round trips (round_trip.h, both master modes) of new procedures, functions and package headers
// typed by view columns: their stubs come after the views they name.
#include "tarnwick/DBComparer/tests/round_trip.h"

namespace tarnwick::dbc {
namespace {

using namespace testing;

const std::string kTable = "CREATE TABLE T (ID INTEGER, NAME VARCHAR(20))";
const std::string kView = "CREATE VIEW V AS SELECT ID, NAME FROM T";
// P_NAMES names V both in its parameter types and in its body. Emptying the body therefore doesn't
// free it from the view: even a stub of it has to come after CREATE VIEW V.
const std::string kProcedureOverV =
    "CREATE PROCEDURE P_NAMES (K TYPE OF COLUMN V.ID) RETURNS (N TYPE OF COLUMN V.NAME) AS "
    "BEGIN FOR SELECT NAME FROM V WHERE ID >= :K INTO :N DO SUSPEND; END";
// Here too the signature alone ties the function to V, through K and through the return type.
const std::string kFunctionOverV = "CREATE FUNCTION F_NAME_OF (K TYPE OF COLUMN V.ID) RETURNS TYPE OF COLUMN V.NAME AS "
                                   "BEGIN RETURN (SELECT NAME FROM V WHERE ID = :K); END";

TEST(ComparerRoundTrip, RoutinesTypedByViewColumns) {
    // The last case is a chain no "all views, then all routines" order can satisfy: V, then
    // P_NAMES typed by V, V2 selecting from P_NAMES, P_AGAIN typed by V2.N, and V4 selecting from
    // P_AGAIN. The trailing space in its "CREATE VIEW V " keeps that piece from matching V2, V3 or
    // V4. In the quoted case NOPE exists nowhere, so a search of the header that looked inside
    // comments would wait for a view that never comes. The two cases over a kept V don't list the
    // section heading, as V is there from the start.
    RunCases({
        {"a procedure, a function and a package typed by a new view's columns",
         {kTable, kView,
          "CREATE PROCEDURE P_NAME (K TYPE OF COLUMN V.ID) RETURNS (N TYPE OF COLUMN V.NAME) AS "
          "BEGIN SELECT NAME FROM V WHERE ID = :K INTO :N; SUSPEND; END",
          "CREATE FUNCTION F_NAME (K TYPE OF COLUMN V.ID) RETURNS TYPE OF COLUMN V.NAME AS "
          "BEGIN RETURN (SELECT NAME FROM V WHERE ID = :K); END",
          "CREATE PACKAGE PK AS BEGIN FUNCTION NAME_OF (K TYPE OF COLUMN V.ID) RETURNS TYPE OF COLUMN V.NAME; END",
          "CREATE PACKAGE BODY PK AS BEGIN FUNCTION NAME_OF (K TYPE OF COLUMN V.ID) RETURNS TYPE OF COLUMN V.NAME "
          "AS BEGIN RETURN (SELECT NAME FROM V WHERE ID = :K); END END",
          "INSERT INTO T VALUES (1, 'one')"},
         {kTable, "INSERT INTO T VALUES (1, 'one')"},
         {{"T", 1}},
         {"CREATE VIEW V", "/* Create routines typed by view columns... */", "CREATE PROCEDURE P_NAME",
          "CREATE FUNCTION F_NAME", "CREATE PACKAGE PK"}},
        {"a package header naming a quoted view past a comment that names another",
         {kTable, "CREATE VIEW \"v q\" AS SELECT ID FROM T",
          "CREATE PACKAGE PQ AS BEGIN /* TYPE OF COLUMN NOPE.ID */ PROCEDURE P (K TYPE OF COLUMN \"v q\".ID); END",
          "CREATE PACKAGE BODY PQ AS BEGIN PROCEDURE P (K TYPE OF COLUMN \"v q\".ID) AS BEGIN END END"},
         {kTable},
         {},
         {"CREATE VIEW \"v q\"", "/* Create routines typed by view columns... */", "CREATE PACKAGE PQ"}},
        {"a new procedure typed by a kept view's column",
         {kTable, kView, "CREATE PROCEDURE P_ID (K TYPE OF COLUMN V.ID) AS BEGIN END"},
         {kTable, kView},
         {},
         {"CREATE PROCEDURE P_ID"}},
        {"a new view over a new procedure typed by a kept view's column",
         {kTable, kView, kProcedureOverV, "CREATE VIEW V2 AS SELECT N FROM P_NAMES(0)"},
         {kTable, kView},
         {},
         {"CREATE PROCEDURE P_NAMES", "CREATE VIEW V2"}},
        {"new views over new routines typed by a new view, over two levels",
         {kTable, kView, kProcedureOverV, kFunctionOverV, "CREATE VIEW V2 AS SELECT N FROM P_NAMES(0)",
          "CREATE VIEW V3 AS SELECT ID, F_NAME_OF(ID) AS N FROM T",
          "CREATE PROCEDURE P_AGAIN (K TYPE OF COLUMN V2.N) RETURNS (N TYPE OF COLUMN V2.N) AS "
          "BEGIN FOR SELECT N FROM V2 WHERE N > :K INTO :N DO SUSPEND; END",
          "CREATE VIEW V4 AS SELECT N FROM P_AGAIN('a')"},
         {kTable},
         {},
         {"CREATE VIEW V ", "/* Create routines typed by view columns... */", "CREATE PROCEDURE P_NAMES",
          "CREATE VIEW V2", "CREATE PROCEDURE P_AGAIN", "CREATE VIEW V4"}},
    });
}

// The routines read the same on both sides and only V's WHERE differs, so they enter the script
// solely because V has to be dropped.
TEST(ComparerRoundTrip, RoutinesTypedByAViewMadeAgain) {
    // The view changes and is made again: while it is away, the routines typed by its columns are
    // emptied with those columns' own types (Firebird refuses the drop while a parameter names it).
    auto side = [](const char* where) {
        // Builds one side's statements, with the condition spliced into the view. The order
        // matters because they run as listed: table, view, then the routines that name the view's
        // columns.
        return std::vector<std::string>{
            kTable, std::string("CREATE VIEW V AS SELECT ID, NAME FROM T WHERE ") + where, kProcedureOverV,
            kFunctionOverV,
            "CREATE PACKAGE PK AS BEGIN FUNCTION NAME_OF (K TYPE OF COLUMN V.ID) RETURNS TYPE OF COLUMN V.NAME; END",
            "CREATE PACKAGE BODY PK AS BEGIN FUNCTION NAME_OF (K TYPE OF COLUMN V.ID) RETURNS TYPE OF COLUMN V.NAME "
            "AS BEGIN RETURN (SELECT NAME FROM V WHERE ID = :K); END END",
            "INSERT INTO T VALUES (1, 'one')"};
    };
    // The pieces follow P_NAMES through the change. First K becomes INTEGER and N VARCHAR(20), the
    // types V.ID and V.NAME take from T, which frees V for the drop. Once V is back, a second
    // ALTER restores TYPE OF COLUMN V.ID. Leaving out that second step would keep the procedure
    // working but with plain types, and the next comparison would see a difference.
    RunCases({
        {"a procedure, a function and a package typed by the view's columns", side("ID > 0"), side("ID > 1"),
         {{"T", 1}},
         {"ALTER PROCEDURE P_NAMES (\n    K INTEGER)\nRETURNS (\n    N VARCHAR(20)", "DROP VIEW V", "CREATE VIEW V",
          "ALTER PROCEDURE P_NAMES (\n    K TYPE OF COLUMN V.ID)"}},
    });
}

}  // namespace
}  // namespace tarnwick::dbc

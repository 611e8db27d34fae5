// Round trips (round_trip.h, both master modes) over Firebird 3 PSQL functions, packages and DDL
// triggers: created before the views that call them (bodies once everything exists), altered,
// and dropped after what calls them.
#include "tarnwick/DBComparer/tests/round_trip.h"

namespace tarnwick::dbc {
namespace {

using namespace testing;

// Each case hands RunCases a title, the statements that build the master, those that build the
// target, tables paired with a number, script fragments to find and, in some cases, fragments that
// must not turn up. The expected fragments stand in script order, so a repeated BEGIN END or END^
// marks a separate step. Most cases follow one path: a routine is made or altered with an empty
// body, the objects that depend on it are handled, then its real body is restored. Within a side
// an object is listed before whatever uses it, because the statements build a real schema.
const std::string kTable = "CREATE TABLE T (ID INTEGER, PARENT INTEGER)";
// The body text counts here: the case with a differing body looks for RETURN X * 2; in the script
// and forbids X * 3, so a new expression has to change there as well.
const std::string kTwice = "CREATE FUNCTION TWICE (X INTEGER) RETURNS INTEGER DETERMINISTIC AS BEGIN RETURN X * 2; END";
// The header declares both routines, which lets TOTAL select from KIDS although the body
// implements KIDS after it. It is also enough for a view that calls PK.TOTAL, so such a view may
// come before the package body.
const std::string kPackage = "CREATE PACKAGE PK AS BEGIN FUNCTION TOTAL (P INTEGER) RETURNS BIGINT; "
                             "PROCEDURE KIDS (P INTEGER) RETURNS (ID INTEGER); END";
// TOTAL counts the rows KIDS yields for a parent. With rows (2, 1) and (3, 1) in T, KIDS(1)
// returns 2 and 3 and TOTAL(1) returns 2; a parent without children gives 0.
const std::string kPackageBody =
    "CREATE PACKAGE BODY PK AS BEGIN\n"
    "  FUNCTION TOTAL (P INTEGER) RETURNS BIGINT AS BEGIN RETURN (SELECT COUNT(*) FROM PK.KIDS(:P)); END\n"
    "  PROCEDURE KIDS (P INTEGER) RETURNS (ID INTEGER) AS\n"
    "  BEGIN FOR SELECT ID FROM T WHERE PARENT = :P INTO :ID DO SUSPEND; END\n"
    "END";

// Empty bodies free new functions from their order among themselves: ONE and PLUS_ONE both exist
// before V is created, and PLUS_ONE gets its call to ONE only afterwards. A changed body alone is
// altered in place, so the view calling it must stay. A changed parameter list is different: V
// calls F(ID) on the target and F(ID, 1) on the master, so V has to go before F takes its second
// parameter.
TEST(ComparerRoundTrip, PsqlFunctionsPackagesAndDdlTriggers) {
    // Whether a package body precedes a view depends on how the view uses the package. Calling
    // PK.TOTAL needs the header only, while selecting from PK.KIDS needs the body first. The case
    // with PK.KIDS in a literal and a comment checks that such mentions don't count as a use. In
    // the trigger case TR_KEPT differs by INACTIVE alone, and its script states POSITION 0 though
    // neither side wrote a position.
    RunCases({
        {"a new function a view calls, calling a new function itself",
         {kTable, "CREATE FUNCTION ONE RETURNS INTEGER AS BEGIN RETURN 1; END",
          "CREATE FUNCTION PLUS_ONE (X INTEGER) RETURNS INTEGER AS BEGIN RETURN X + ONE(); END",
          "CREATE VIEW V AS SELECT PLUS_ONE(ID) AS N FROM T", "INSERT INTO T VALUES (1, NULL)"},
         {kTable, "INSERT INTO T VALUES (1, NULL)"},
         {{"T", 1}},
         {"/* Create Function... */", "CREATE FUNCTION ONE", "BEGIN END", "CREATE FUNCTION PLUS_ONE", "BEGIN END",
          "CREATE VIEW V", "/* Restore function body: ONE */", "RETURN 1;", "ALTER FUNCTION PLUS_ONE",
          "RETURN X + ONE();"}},
        {"a function whose body differs, a view calling it kept",
         {kTable, kTwice, "CREATE VIEW V AS SELECT TWICE(ID) AS N FROM T"},
         {kTable, "CREATE FUNCTION TWICE (X INTEGER) RETURNS INTEGER DETERMINISTIC AS BEGIN RETURN X * 3; END",
          "CREATE VIEW V AS SELECT TWICE(ID) AS N FROM T"},
         {},
         {"/* Alter (TWICE) */", "ALTER FUNCTION TWICE", "RETURN X * 2;"},
         {"DROP VIEW", "CREATE FUNCTION", "X * 3"}},
        {"a function whose parameters change: the view calling it goes and comes back",
         {kTable, "CREATE FUNCTION F (X INTEGER, Y INTEGER) RETURNS INTEGER AS BEGIN RETURN X + Y; END",
          "CREATE VIEW V AS SELECT F(ID, 1) AS N FROM T"},
         {kTable, "CREATE FUNCTION F (X INTEGER) RETURNS INTEGER AS BEGIN RETURN X; END",
          "CREATE VIEW V AS SELECT F(ID) AS N FROM T"},
         {},
         {"DROP VIEW V", "ALTER FUNCTION F (\n    X INTEGER,\n    Y INTEGER)", "BEGIN END", "CREATE VIEW V",
          "ALTER FUNCTION F", "RETURN X + Y;"}},
        {"a target-only function a target-only procedure calls",
         {kTable},
         {kTable, kTwice, "CREATE PROCEDURE P RETURNS (N INTEGER) AS BEGIN N = TWICE(2); SUSPEND; END"},
         {},
         {"DROP PROCEDURE P", "/* Drop: TWICE (FUNCTION) */\nDROP FUNCTION TWICE"}},
        {"a new package of two routines, a view calling one",
         {kTable, kPackage, kPackageBody, "CREATE VIEW V AS SELECT ID, PK.TOTAL(ID) AS N FROM T"},
         {kTable},
         {},
         // header and body as isql-fb and tarnwick-run read them: under SET TERM, ended by its terminator
         {"/* Create Package... */", "SET TERM ^ ;\n\nCREATE PACKAGE PK\nAS\nBEGIN", "END^\n", "SET TERM ; ^",
          "CREATE VIEW V", "SET TERM ^ ;\n\nCREATE PACKAGE BODY PK", "PROCEDURE KIDS", "END^\n", "SET TERM ; ^"}},
        {"a new package whose procedure a new view selects from: the body before the view",
         {kTable, kPackage, kPackageBody, "CREATE VIEW V AS SELECT ID FROM PK.KIDS(1)"},
         {kTable},
         {},
         {"CREATE PACKAGE PK", "/* Create package body: PK before the views that read it */",
          "CREATE PACKAGE BODY PK", "CREATE VIEW V"}},
        {"a new view that names the package's procedure only in a literal and a comment: the body after it",
         {kTable, kPackage, kPackageBody,
          "CREATE VIEW V AS SELECT ID, PK.TOTAL(ID) AS N, 'PK.KIDS' AS S FROM T /* PK.KIDS(1) */"},
         {kTable},
         {},
         {"CREATE PACKAGE PK", "CREATE VIEW V", "CREATE PACKAGE BODY PK"},
         {"before the views that read it"}},
        {"a package whose body differs",
         {kTable, kPackage, kPackageBody},
         {kTable, kPackage,
          "CREATE PACKAGE BODY PK AS BEGIN FUNCTION TOTAL (P INTEGER) RETURNS BIGINT AS BEGIN RETURN 0; END "
          "PROCEDURE KIDS (P INTEGER) RETURNS (ID INTEGER) AS BEGIN END END"},
         {},
         {"RECREATE PACKAGE BODY PK"},
         {"DROP PACKAGE PK", "CREATE PACKAGE PK\n"}},
        {"a target-only package a target-only view calls",
         {kTable},
         {kTable, kPackage, kPackageBody, "CREATE VIEW V AS SELECT PK.TOTAL(ID) AS N FROM T"},
         {},
         {"DROP VIEW V", "/* Drop: PK (PACKAGE) */\nDROP PACKAGE PK"}},
        {"DDL triggers: one made, one dropped, one changed",
         {"CREATE TABLE DDL_LOG (EVT VARCHAR(100))",
          "CREATE TRIGGER TR_NEW AFTER CREATE TABLE OR DROP VIEW POSITION 2 AS BEGIN "
          "INSERT INTO DDL_LOG VALUES (RDB$GET_CONTEXT('DDL_TRIGGER', 'EVENT_TYPE')); END",
          "CREATE TRIGGER TR_KEPT INACTIVE BEFORE ANY DDL STATEMENT AS BEGIN END"},
         {"CREATE TABLE DDL_LOG (EVT VARCHAR(100))", "CREATE TRIGGER TR_OLD AFTER CREATE PACKAGE BODY AS BEGIN END",
          "CREATE TRIGGER TR_KEPT BEFORE ANY DDL STATEMENT AS BEGIN END"},
         {},
         {"DROP TRIGGER TR_OLD", "CREATE TRIGGER TR_NEW ACTIVE AFTER CREATE TABLE OR DROP VIEW POSITION 2",
          "CREATE OR ALTER TRIGGER TR_KEPT INACTIVE BEFORE ANY DDL STATEMENT POSITION 0"}},
    });
}

// A function's parameters are described in the function's phase, and take their domains' changes
// as a procedure's do.
TEST(ComparerRoundTrip, PsqlFunctionParameterDescriptionsAndDomains) {
    // In the domain case this INTEGER version belongs to the target and the master spells out a
    // BIGINT one. In the first case both sides share it, which keeps the domain out of the
    // difference.
    const std::string domain = "CREATE DOMAIN D_N AS INTEGER";
    // D_N is used for a parameter and for the result, so one domain change reaches the function in
    // both places. Y stays a plain INTEGER. HALF(10, 1) gives 10 / 2 + 1 = 6.
    const std::string half = "CREATE FUNCTION HALF (X TYPE OF D_N, Y INTEGER) RETURNS D_N AS BEGIN RETURN X / 2 + Y; END";
    // P calls HALF on both sides, so HALF can't simply be dropped and made again while the domain
    // changes. It is altered to an empty body, the domain gets its new type, and the real body
    // returns under the same name.
    const std::string caller = "CREATE PROCEDURE P RETURNS (N BIGINT) AS BEGIN N = HALF(10, 1); SUSPEND; END";
    // Descriptions are handled apart from the body: when only they differ, ALTER FUNCTION must not
    // appear. The statement has to say FUNCTION PARAMETER, and the form without FUNCTION is
    // forbidden. The quote in it's y checks that it is doubled again on output.
    RunCases({
        {"a new function with described parameters",
         {kTable, domain, half, "COMMENT ON FUNCTION HALF IS 'halved'", "COMMENT ON FUNCTION PARAMETER HALF.X IS 'the x'",
          "COMMENT ON FUNCTION PARAMETER HALF.Y IS 'it''s y'"},
         {kTable, domain},
         {},
         {"CREATE FUNCTION HALF", "BEGIN END", "COMMENT ON FUNCTION HALF IS\n'halved'",
          "COMMENT ON FUNCTION PARAMETER HALF.X IS\n'the x'", "COMMENT ON FUNCTION PARAMETER HALF.Y IS\n'it''s y'",
          "/* Restore function body: HALF */"}},
        {"a kept function whose parameter descriptions differ",
         {kTable, kTwice, "COMMENT ON FUNCTION PARAMETER TWICE.X IS 'doubled'"},
         {kTable, kTwice, "COMMENT ON FUNCTION PARAMETER TWICE.X IS 'old'"},
         {},
         {"COMMENT ON FUNCTION PARAMETER TWICE.X IS\n'doubled'"},
         {"ALTER FUNCTION", "COMMENT ON PARAMETER"}},
        {"a function's parameter description dropped",
         {kTable, kTwice},
         {kTable, kTwice, "COMMENT ON FUNCTION PARAMETER TWICE.X IS 'old'"},
         {},
         {"COMMENT ON FUNCTION PARAMETER TWICE.X IS\n''"}},
        {"the domain of a function's parameter and result changes type; a procedure calls it",
         {"CREATE DOMAIN D_N AS BIGINT", half, caller},
         {domain, half, caller},
         {},
         {"ALTER FUNCTION HALF", "BEGIN END", "ALTER DOMAIN D_N TYPE BIGINT", "/* Restore function body: HALF */",
          "RETURN X / 2 + Y;"}},
    });
}

// An expression index stores the values its function returned when the keys were made, so it is
// only right if it was built with the real body. Built while the function is still BEGIN END, it
// would hold none of the normalized titles. For the same reason a kept index is set INACTIVE and
// then ACTIVE after a body change, which rebuilds its keys without dropping it.
TEST(ComparerRoundTrip, ExpressionIndicesOverRoutinesFollowTheirBodies) {
    const std::string norm = "CREATE FUNCTION F_NORM (S VARCHAR(20)) RETURNS VARCHAR(20) DETERMINISTIC AS BEGIN "
                             "RETURN UPPER(TRIM(S)); END";
    const std::string items = "CREATE TABLE ITEMS (ID INTEGER, TITLE VARCHAR(20))";
    const std::string index = "CREATE INDEX ITEMS_NORM ON ITEMS COMPUTED BY (F_NORM(TITLE))";
    // The spaces and lower case make the two bodies disagree: F_NORM gives 'ABC' with
    // UPPER(TRIM(S)) and ' abc ' with RETURN S. A row without them could hide an index that was
    // not rebuilt.
    const std::string row = "INSERT INTO ITEMS VALUES (1, ' abc ')";
    // In the last case the index goes first because it holds on to F_NORM; only then can the
    // function be dropped, and the table follows. KEEP stands on both sides and takes no part in
    // the change.
    RunCases({
        {"a new index over a new function: built once the function has its body",
         {items, norm, index, row},
         {items, row},
         {{"ITEMS", 1}},
         {"CREATE FUNCTION F_NORM", "BEGIN END", "/* Restore function body: F_NORM */", "RETURN UPPER(TRIM(S));",
          "/* Create index on routines... */", "CREATE INDEX ITEMS_NORM"}},
        {"a kept index over a function whose body changes: rebuilt after it",
         {items, norm, index, row},
         {items, "CREATE FUNCTION F_NORM (S VARCHAR(20)) RETURNS VARCHAR(20) DETERMINISTIC AS BEGIN RETURN S; END",
          index, row},
         {{"ITEMS", 1}},
         {"ALTER FUNCTION F_NORM", "RETURN UPPER(TRIM(S));", "ALTER INDEX ITEMS_NORM INACTIVE",
          "ALTER INDEX ITEMS_NORM ACTIVE"},
         {"DROP INDEX"}},
        {"a target-only table whose index calls a target-only function",
         {"CREATE TABLE KEEP (ID INTEGER)"},
         {"CREATE TABLE KEEP (ID INTEGER)", items, norm, index, row},
         {},
         {"DROP INDEX ITEMS_NORM", "DROP FUNCTION F_NORM", "DROP TABLE ITEMS"}},
    });
}

// Firebird removes the privileges on a routine or package when it is dropped. A REVOKE would be
// needless before the drop and would name a missing object after it, so the script must hold none.
TEST(ComparerRoundTrip, GrantsOnDroppedRoutinesGoWithThem) {
    RunCases({
        {"target-only function and package granted to a user",
         {kTable},
         {kTable, kTwice, kPackage, kPackageBody, "GRANT EXECUTE ON FUNCTION TWICE TO JOE",
          "GRANT EXECUTE ON PACKAGE PK TO JOE"},
         {},
         {"DROP PACKAGE PK", "DROP FUNCTION TWICE"},
         {"REVOKE"}},
    });
}

TEST(ComparerRoundTrip, GrantsToRoutinesMadeAgainComeBack) {
    // A view the routines read is made again: the package is dropped and made again with it, the
    // procedure and the function emptied and restored; each keeps (or gets back) what it was granted.
    const std::string t2 = "CREATE TABLE T2 (ID INTEGER)";
    // Both sides come from this one list and differ only in the condition of V1, so whatever the
    // script does to the routines and grants follows from remaking that view. T2 is the same on
    // both sides: its grant to PK1 is lost only because the package itself is dropped, and has to
    // be written again.
    auto side = [&](const char* where) {
        return std::vector<std::string>{
            kTable, t2, std::string("CREATE VIEW V1 AS SELECT ID FROM T WHERE ") + where,
            "CREATE PACKAGE PK1 AS BEGIN FUNCTION N RETURNS BIGINT; END",
            "CREATE PACKAGE BODY PK1 AS BEGIN FUNCTION N RETURNS BIGINT AS BEGIN "
            "RETURN (SELECT COUNT(*) FROM V1) + (SELECT COUNT(*) FROM T2); END END",
            "CREATE PROCEDURE P1 RETURNS (N BIGINT) AS BEGIN "
            "SELECT COUNT(*) FROM V1 INTO :N; N = N + (SELECT COUNT(*) FROM T2); SUSPEND; END",
            "CREATE FUNCTION F1 RETURNS BIGINT AS BEGIN RETURN (SELECT COUNT(*) FROM V1) + (SELECT COUNT(*) FROM T2); END",
            "GRANT SELECT ON T2 TO PACKAGE PK1", "GRANT SELECT ON V1 TO PACKAGE PK1",
            "GRANT SELECT ON T2 TO PROCEDURE P1", "GRANT SELECT ON T2 TO FUNCTION F1",
            "GRANT EXECUTE ON PACKAGE PK1 TO JOE", "INSERT INTO T2 VALUES (1)"};
    };
    // T stays empty and T2 has one row, so PK1.N, P1 and F1 each give 0 + 1 = 1 under either
    // condition. The grant looked for is the package's on T2, since the package is dropped while
    // P1 and F1 are only emptied.
    RunCases({
        {"a package, a procedure and a function reading a view made again",
         side("ID > 0"),
         side("ID > 1"),
         {{"T2", 1}},
         {"DROP VIEW V1", "CREATE VIEW V1", "GRANT SELECT ON T2 TO PACKAGE PK1"}},
    });
}

}  // namespace
}  // namespace tarnwick::dbc

// Round trips in both master modes (round_trip.h): what the script says before the drops.
#include "tarnwick/DBComparer/tests/round_trip.h"

namespace tarnwick::dbc {
namespace {

using namespace testing;

// Checks the words and the order of the drops a comparison writes, and of the steps that must come
// before them. Three tests give RunCases a master schema, a target schema, the rows expected to
// survive, the texts the script should hold and, in some cases, texts it should not. The last test
// compares two structures directly and searches the script itself. The table and the row below are
// the common ground of the RunCases schemas.
const std::string kTable = "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER)";
// N is 2, so the row also passes CK_OLD (N > 0) in the target that has that check.
const std::string kRow = "INSERT INTO T (ID, N) VALUES (1, 2)";

TEST(ComparerRoundTrip, EveryTargetOnlyDropSaysWhatItDrops) {
    // This is the target's V_CHG, without N; the master's has it. The view is on both sides and is
    // made again, so its drop must not be worded as that of a target-only view.
    const std::string changedView = "CREATE VIEW V_CHG AS SELECT ID FROM T";
    RunCases({
        {"one of each kind only in the target",
         {kTable, "CREATE VIEW V_CHG AS SELECT ID, N FROM T", kRow},
         {kTable, changedView, "ALTER TABLE T ADD CONSTRAINT CK_OLD CHECK (N > 0)",
          "CREATE TABLE OLD_T (A INTEGER NOT NULL, CONSTRAINT UQ_OLD UNIQUE (A))",
          "CREATE TRIGGER TR_OLD FOR T BEFORE INSERT AS BEGIN END", "CREATE VIEW V_OLD AS SELECT ID FROM T",
          "CREATE PROCEDURE P_OLD AS BEGIN END", "CREATE GENERATOR G_OLD", "CREATE ROLE R_OLD", kRow},
         {{"T", 1}},
         {"/* Drop: CK_OLD (TCtrData) */\nALTER TABLE T DROP CONSTRAINT CK_OLD",
          "/* Drop: TR_OLD (TTrgData) */\nDROP TRIGGER TR_OLD", "/* Drop: V_OLD (TViwData) */\nDROP VIEW V_OLD",
          "/* Drop: P_OLD (TPrcData) */\nDROP PROCEDURE P_OLD", "/* Drop: OLD_T (TTblData) */\nDROP TABLE OLD_T",
          "/* Drop: G_OLD (TGnrData) */\nDROP GENERATOR G_OLD", "/* Drop: R_OLD (TRolData) */\nDROP ROLE R_OLD"},
         // A view made again says so in its own words; a dropped table takes its keys along.
         {"(TViwData) */\nDROP VIEW V_CHG", "UQ_OLD (TCtrData)"}},
    });
}

// The server refuses to drop a column that a procedure still reads. So P, which reads OLDC in the
// target, first gets a body without it, then the column goes, then the master's body with MAX(N)
// is restored. In the second case P2 also reads V_OLD, which is dropped before the column, so P2
// is altered ahead of the view and needs no emptying at the column.
TEST(ComparerRoundTrip, ProcedureReadingADroppedColumnIsEmptiedRightBeforeIt) {
    const std::string masterP = "CREATE PROCEDURE P RETURNS (R INTEGER) AS BEGIN SELECT MAX(N) FROM T INTO :R; SUSPEND; END";
    RunCases({
        {"a procedure that reads a target-only column",
         {kTable, masterP, kRow},
         {kTable, "ALTER TABLE T ADD OLDC INTEGER",
          "CREATE PROCEDURE P RETURNS (R INTEGER) AS BEGIN SELECT MAX(OLDC) FROM T INTO :R; SUSPEND; END", kRow},
         {{"T", 1}},
         {"/* Drop table-fields... */", "/* Empty P for drop T(OLDC) */", "ALTER PROCEDURE P", "SUSPEND;\nEND",
          "/* Drop: OLDC (TFldData) */\nALTER TABLE T DROP OLDC", "/* Restore proc. body: P */", "MAX(N)"},
         {"/* Alter Procedure (Before Drop)... */"}},
        {"a procedure that reads a target-only column and a view that goes earlier",
         {kTable, masterP, "CREATE PROCEDURE P2 RETURNS (R INTEGER) AS BEGIN R = 1; SUSPEND; END", kRow},
         {kTable, "ALTER TABLE T ADD OLDC INTEGER", "CREATE VIEW V_OLD AS SELECT ID FROM T",
          "CREATE PROCEDURE P RETURNS (R INTEGER) AS BEGIN SELECT MAX(OLDC) FROM T INTO :R; SUSPEND; END",
          "CREATE PROCEDURE P2 RETURNS (R INTEGER) AS BEGIN SELECT MAX(OLDC) FROM T INTO :R; "
          "SELECT MAX(ID) FROM V_OLD INTO :R; SUSPEND; END",
          kRow},
         {{"T", 1}},
         {"ALTER PROCEDURE P2", "/* Drop: V_OLD (TViwData) */", "/* Drop table-fields... */",
          "/* Empty P for drop T(OLDC) */", "ALTER PROCEDURE P", "/* Drop: OLDC (TFldData) */"},
         {"/* Empty P2 for drop"}},
    });
}

// W has one column in the target and two in the master, so it is dropped and created in each case.
// What varies is the wording: with a new view or procedure that reads W, the comments name that
// reader; with none, the plain altered-view texts are expected and the others must be absent.
TEST(ComparerRoundTrip, ChangedViewANewViewOrProcedureReadsIsMadeAgainForIt) {
    RunCases({
        {"a new view over a changed view",
         {kTable, "CREATE VIEW W AS SELECT ID, N FROM T", "CREATE VIEW V AS SELECT ID FROM W", kRow},
         {kTable, "CREATE VIEW W AS SELECT ID FROM T", kRow},
         {{"T", 1}},
         {"/* Alter view (drop/create): W for view: V */", "/* Alter view (drop): W for view: V */", "DROP VIEW W",
          "/* Alter view (create): W for view: V */", "CREATE VIEW W", "CREATE VIEW V"},
         {"/* Create view: W for view: V */", "/* Drop altered view: W */"}},
        {"a new procedure over a changed view",
         {kTable, "CREATE VIEW W AS SELECT ID, N FROM T",
          "CREATE PROCEDURE P RETURNS (R INTEGER) AS BEGIN SELECT MAX(N) FROM W INTO :R; SUSPEND; END", kRow},
         {kTable, "CREATE VIEW W AS SELECT ID FROM T", kRow},
         {{"T", 1}},
         {"/* Alter view (drop/create): W for procedure: P */", "/* Alter view (drop): W for procedure: P */",
          "DROP VIEW W", "/* Alter view (create): W for procedure: P */", "CREATE VIEW W"}},
        {"a changed view nothing new reads",
         {kTable, "CREATE VIEW W AS SELECT ID, N FROM T", kRow},
         {kTable, "CREATE VIEW W AS SELECT ID FROM T", kRow},
         {{"T", 1}},
         {"/* Drop altered view: W */", "DROP VIEW W", "/* Create altered view: W */", "CREATE VIEW W"},
         {"Alter view ("}},
    });
}

// Read from a database, a computed column's call of an external function is the server's record
// of the table's column: its drop before the function is declared again says so. The server here
// runs no external function, so no database holds such a column: the target read from its script
// stands for one read from a database.
TEST(ComparerRoundTrip, ComputedColumnOfADatabaseGoesBeforeItsFunctionIsDeclaredAgain) {
    // The entry point is the one thing that varies, so F counts as changed and must be dropped and
    // declared again, while T2 is equal on both sides. Column C calls F, which is why it has to go
    // first and come back last.
    auto script = [](const char* entry) {
        return std::string("SET SQL DIALECT 3;\nDECLARE EXTERNAL FUNCTION F INTEGER RETURNS INTEGER BY VALUE "
                           "ENTRY_POINT '") +
               entry + "' MODULE_NAME 'm';\nCREATE TABLE T2 (ID INTEGER, C COMPUTED BY (F(ID)));\n";
    };
    TDBStructure ms, ts;
    ReadScript(script("e2"), ms);
    ReadScript(script("e1"), ts);
    // The target alone is marked so, and before Compare runs; the master stays a structure read
    // from a script.
    ts.Objs.SourceKind = 1;
    const Result r = Compare(ms, ts);
    std::size_t at = 0;
    // Each search starts where the last match ended, so the texts must appear in this order; one
    // that occurs only earlier in the script counts as not found.
    for (const std::string w : {"/* Alter UDF(Drop/Declare) */", "/* Drop Computed field before Function Alter (Drop/Create) */",
                                "ALTER TABLE T2 DROP C", "DROP EXTERNAL FUNCTION F", "DECLARE EXTERNAL FUNCTION F",
                                "ALTER TABLE T2 ADD C"}) {
        const std::size_t found = r.script.find(w, at);
        // Must stop here: npos plus the length would wrap round, for the 20 characters of the last
        // text to 19, and the search would go on near the start of the script.
        ASSERT_NE(found, std::string::npos) << w << "\n" << r.script;
        at = found + w.size();
    }
    // Searched from the start of the script, not from the last match, so the other wording may not
    // occur anywhere.
    EXPECT_EQ(r.script.find("calc-field"), std::string::npos) << r.script;
}

}  // namespace
}  // namespace tarnwick::dbc

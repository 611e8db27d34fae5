// The block component's run loop and control flow: blocks run without a database, their
// SUSPEND rows, errors and progress collected from the events.
#include "tarnwick/block/interpreter/block.h"
#include "tarnwick/block/runtime/convert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwick::block {
namespace {

// What one run sent to its events, each list in order of arrival. The lists are separate, so a
// test can check the order among rows or among errors, but not whether a row came before an error.
struct Outcome {
    std::vector<std::string> rows;      // output parameters joined by "|" at each SUSPEND
    std::vector<std::string> errors;    // "message" or "handled: message"
    std::vector<std::string> progress;
};

// Hooks three events of the block so that each adds to run. The lambdas hold run by reference, so
// it has to be alive whenever the block executes, and repeated executions of one block add to the
// same lists.
void Watch(TUVABlock& block, Outcome& run) {
    block.OnSuspend = [&run](TUVABlock& b) {
        std::string row;
        // The parameters are read at the moment of the SUSPEND, so a row keeps those values even
        // when the block changes them afterwards. Outputs 'x' and 0 give the row x|0.
        for (const TVar* v : b.GetOutputParams()) {
            if (!row.empty()) row += "|";
            row += displayText(b.Value(*v).value());
        }
        run.rows.push_back(row);
    };
    block.OnError = [&run](TUVABlock&, const TUVAProcStatement*, const std::exception& e, bool dontRaise) {
        // Turning e.what() into a std::string makes + a concatenation, as two C strings cannot be
        // added. The prefix depends on dontRaise alone, which is not the same as being caught by
        // an EXCEPT part: the table's 'once' case expects it for an error raised again in FINALLY
        // with no EXCEPT around.
        run.errors.push_back((dontRaise ? "handled: " : "") + std::string(e.what()));
    };
    block.OnProgress = [&run](TUVABlock&, const std::string& m) { run.progress.push_back(m); };
}

// Takes a text through a block's whole life, with the events hooked before anything runs. The
// checks are EXPECT because ASSERT needs a function that returns void, so after a failed parse the
// helper goes on and still returns what it collected.
Outcome Execute(const std::string& text) {
    TUVABlock block;
    Outcome run;
    Watch(block, run);
    block.SetText(text);
    block.Prepare();
    EXPECT_TRUE(block.IsPrepared()) << text;
    block.Execute();
    // A run uses up the prepared state, also when an error ended it. Running the same block once
    // more takes a ResetForRun first, as the test further down does.
    EXPECT_FALSE(block.IsPrepared());
    return run;
}

using Rows = std::vector<std::string>;

struct FlowCase {
    const char* name;
    const char* text;
    Rows rows;
    Rows errors;
};

class ControlFlowTest : public ::testing::TestWithParam<FlowCase> {};

// Each case gets a block of its own, so nothing passes from one to the next. Whole lists are
// compared: a surplus row, a missing one or a wrong order fails, and an empty errors list means
// that the run must report none.
TEST_P(ControlFlowTest, GivesTheRowsAndErrors) {
    const FlowCase& c = GetParam();
    const Outcome run = Execute(c.text);
    EXPECT_EQ(run.rows, c.rows);
    // One error may be reported twice. With RAISE outside every TRY, 'again' is first reported as
    // handled by the EXCEPT part and then as unhandled, which makes two entries.
    EXPECT_EQ(run.errors, c.errors);
}

// In the WHILE case I = 2 misses its SUSPEND through CONTINUE and I = 5 leaves before it, so the
// rows are 1, 3, 4. The first FOR gives 1, 2, 3 and then 4, the value that ended the loop. FOREACH
// indexes count from 0 and a skipped NULL keeps its number, hence x|0 and z|2. In the date case
// 2958466 is the day after 9999-12-31; the failed assignment leaves D as it was, so the next row
// still shows 9999-12-31.
const FlowCase kFlowCases[] = {
    {"numeric FOR runs its body three times and leaves the variable past the end",
     "EXECUTE UVABLOCK RETURNS (I INTEGER) AS BEGIN FOR I = 1 TO 3 DO SUSPEND; SUSPEND; END",
     {"1", "2", "3", "4"}, {}},
    {"numeric FOR from a start above its end runs never",
     "EXECUTE UVABLOCK RETURNS (I INTEGER) AS BEGIN FOR I = 3 TO 1 DO SUSPEND; SUSPEND; END", {"3"}, {}},
    {"WHILE with BREAK and CONTINUE",
     "EXECUTE UVABLOCK RETURNS (I INTEGER) AS BEGIN I = 0; WHILE (I < 10) DO BEGIN I = I + 1; "
     "IF (I = 2) THEN CONTINUE; IF (I = 5) THEN BREAK; SUSPEND; END END",
     {"1", "3", "4"}, {}},
    {"IF with ELSE and an empty THEN part",
     "EXECUTE UVABLOCK RETURNS (R VARCHAR(10)) AS BEGIN IF (1 > 2) THEN R = 'a'; ELSE R = 'b'; SUSPEND; "
     "IF (1 < 2) THEN BEGIN END ELSE R = 'c'; SUSPEND; END",
     {"b", "b"}, {}},
    {"FOREACH with SKIP NULLS and an index",
     "EXECUTE UVABLOCK RETURNS (V VARCHAR(10), K INTEGER) AS DECLARE A VARIANT; BEGIN "
     "A = uvac_Array('x', NULL, 'z'); FOREACH (A AS V INDEX K SKIP NULLS) DO SUSPEND; END",
     {"x|0", "z|2"}, {}},
    {"a BREAK in an inner FOREACH: the outer loop's next turn starts it at its first element",
     "EXECUTE UVABLOCK RETURNS (R VARCHAR(20)) AS DECLARE A VARIANT; DECLARE V VARIANT; DECLARE I INTEGER; "
     "BEGIN A = uvac_Array('p', 'q', 'r'); FOR I = 1 TO 2 DO FOREACH (A AS V) DO BEGIN "
     "R = I || V; SUSPEND; IF (V = 'q') THEN BREAK; END END",
     {"1p", "1q", "2p", "2q"}, {}},
    {"a labelled LEAVE leaves the outer loop",
     "EXECUTE UVABLOCK RETURNS (R INTEGER) AS DECLARE I INTEGER; DECLARE J INTEGER; BEGIN "
     "OUTER1: WHILE (1 = 1) DO BEGIN FOR J = 1 TO 3 DO BEGIN R = J; SUSPEND; IF (J = 2) THEN LEAVE OUTER1; END END "
     "R = 99; SUSPEND; END",
     {"1", "2", "99"}, {}},
    {"an error in TRY ... EXCEPT runs the EXCEPT part once, handled, and goes on after the TRY",
     "EXECUTE UVABLOCK RETURNS (R VARCHAR(40)) AS DECLARE N SMALLINT; BEGIN "
     "TRY N = 70000; R = 'not here'; SUSPEND; EXCEPT R = 'caught ' || uvac_err_Name(); SUSPEND; END "
     "R = 'after'; SUSPEND; END",
     {"caught EBlockError", "after"}, {"handled: Arithmetic overflow: 70000 does not fit SMALLINT"}},
    {"an error in TRY ... FINALLY runs the FINALLY part, then ends the run reported once",
     "EXECUTE UVABLOCK RETURNS (R VARCHAR(20)) AS BEGIN TRY EXCEPTION E1 'boom'; FINALLY R = 'finally'; "
     "SUSPEND; END R = 'never'; SUSPEND; END",
     {"finally"}, {"boom"}},
    {"EXCEPTION caught: its message and name are the last error",
     "EXECUTE UVABLOCK RETURNS (M VARCHAR(20), N VARCHAR(20)) AS BEGIN TRY EXCEPTION my_error 'text'; "
     "EXCEPT M = uvac_err_Message(); N = uvac_err_Name(); SUSPEND; END END",
     {"text|MY_ERROR"}, {"handled: text"}},
    {"a failing statement in an EXCEPT part goes to the TRY around, never to its own part again",
     "EXECUTE UVABLOCK RETURNS (R VARCHAR(20)) AS BEGIN TRY TRY EXCEPTION E1 'one'; EXCEPT "
     "EXCEPTION E2 'two'; END EXCEPT R = uvac_GetLastError(); SUSPEND; END END",
     {"two"}, {"handled: one", "handled: two"}},
    {"RAISE in an inner EXCEPT part: the outer EXCEPT takes it, a later FINALLY goes on",
     "EXECUTE UVABLOCK RETURNS (R VARCHAR(20)) AS BEGIN TRY TRY EXCEPTION E1 'inner'; EXCEPT RAISE; END "
     "EXCEPT R = 'outer'; SUSPEND; END TRY R = 'body'; FINALLY SUSPEND; END R = 'end'; SUSPEND; END",
     {"outer", "body", "end"}, {"handled: inner", "handled: inner"}},
    {"RAISE inside FINALLY passes the error on to the enclosing TRY",
     "EXECUTE UVABLOCK RETURNS (R VARCHAR(20)) AS BEGIN TRY TRY TRY EXCEPTION E1 'deep'; EXCEPT R = 'x'; END "
     "FINALLY RAISE; END EXCEPT R = 'outer ' || uvac_GetLastError(); SUSPEND; END END",
     {"outer deep"}, {"handled: deep", "handled: deep"}},
    {"RAISE outside every compound statement reports the error, now unhandled, and goes on",
     "EXECUTE UVABLOCK RETURNS (R VARCHAR(20)) AS BEGIN TRY EXCEPTION E1 'again'; EXCEPT R = 'x'; END "
     "RAISE; R = 'on'; SUSPEND; END",
     {"on"}, {"handled: again", "again"}},
    {"an error raised again in FINALLY with no EXCEPT around is heard once",
     "EXECUTE UVABLOCK RETURNS (R VARCHAR(20)) AS BEGIN TRY EXCEPTION E1 'once'; FINALLY R = 'f'; SUSPEND; RAISE; END "
     "R = 'never'; SUSPEND; END",
     {"f"}, {"once", "handled: once"}},
    {"EXIT runs every FINALLY part outward, then ends the run",
     "EXECUTE UVABLOCK RETURNS (R VARCHAR(20)) AS BEGIN TRY TRY EXIT; R = 'no'; SUSPEND; FINALLY R = 'inner'; "
     "SUSPEND; END FINALLY R = 'outer'; SUSPEND; END R = 'no'; SUSPEND; END",
     {"inner", "outer"}, {}},
    {"empty FINALLY parts are passed over with and without a pending error",
     "EXECUTE UVABLOCK RETURNS (R VARCHAR(20)) AS BEGIN TRY R = 'a'; FINALLY END SUSPEND; "
     "TRY TRY EXCEPTION E1 'e'; FINALLY END EXCEPT R = 'b'; SUSPEND; END END",
     {"a", "b"}, {"handled: e"}},
    {"an error outside any TRY ends the run",
     "EXECUTE UVABLOCK RETURNS (R INTEGER) AS BEGIN R = 1; SUSPEND; R = 1 / 0; R = 2; SUSPEND; END",
     {"1"}, {"Division by zero"}},
    {"statements the block does not run raise an error that names them",
     "EXECUTE UVABLOCK RETURNS (R INTEGER) AS BEGIN TRY CASE R OF 1: R = 2; END EXCEPT R = 7; SUSPEND; END END",
     {"7"}, {"handled: CASE is not supported inside blocks"}},
    {"POST_EVENT, a procedure's statement, is no server statement of a block",
     "EXECUTE UVABLOCK RETURNS (R INTEGER) AS BEGIN TRY POST_EVENT 'done'; R = 1; EXCEPT R = 7; SUSPEND; END END",
     {"7"}, {"handled: POST_EVENT is not supported inside blocks"}},
    {"IN AUTONOMOUS TRANSACTION is named in its error",
     "EXECUTE UVABLOCK RETURNS (R INTEGER) AS BEGIN TRY IN AUTONOMOUS TRANSACTION DO R = 1; EXCEPT R = 7; SUSPEND; "
     "END END",
     {"7"}, {"handled: IN AUTONOMOUS TRANSACTION is not supported inside blocks"}},
    {"SQL statements without the SQL part are errors, never skipped",
     "EXECUTE UVABLOCK AS BEGIN MERGE INTO T USING S ON T.A = S.A WHEN MATCHED THEN UPDATE SET B = 1; END",
     {}, {"SQL statements inside blocks are not available: MERGE INTO T USING S ON T.A = S.A WHEN MATCHED THEN "
          "UPDATE SET B = 1"}},
    {"date-times outside 0001-01-01 .. 9999-12-31 are errors where they are made",
     "EXECUTE UVABLOCK RETURNS (R VARCHAR(80)) AS DECLARE D TIMESTAMP; DECLARE V VARIANT; BEGIN "
     "TRY D = 1e300; EXCEPT R = uvac_err_Message(); SUSPEND; END "
     "TRY D = uvac_EncodeDate(9999, 12, 31); D = D + 1; EXCEPT R = uvac_err_Message(); SUSPEND; END "
     "R = D || ''; SUSPEND; V = -1e300; TRY R = uvac_DayOfWeek(V); EXCEPT R = uvac_err_Message(); SUSPEND; END "
     "D = 1e300; R = 'not here'; SUSPEND; END",
     {"Date and time out of range (0001-01-01 to 9999-12-31): 1E300",
      "Date and time out of range (0001-01-01 to 9999-12-31): 2958466", "9999-12-31",
      "Date and time out of range (0001-01-01 to 9999-12-31): -1E300"},
     {"handled: Date and time out of range (0001-01-01 to 9999-12-31): 1E300",
      "handled: Date and time out of range (0001-01-01 to 9999-12-31): 2958466",
      "handled: Date and time out of range (0001-01-01 to 9999-12-31): -1E300",
      "Date and time out of range (0001-01-01 to 9999-12-31): 1E300"}},
};

// GoogleTest wants parameter names that are unique and made of letters, digits and underscores, so
// the sentence in name cannot serve. The table index does: the first case is case0, and inserting
// a case renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Blocks, ControlFlowTest, ::testing::ValuesIn(kFlowCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// A syntax error does not come out of Prepare as an exception here. The block stays unprepared and
// keeps the error for GetErrorPosition, which takes the error's index.
TEST(BlockComponent, ParseErrorsLeaveTheBlockUnpreparedWithTheirPosition) {
    TUVABlock block;
    block.SetText("EXECUTE UVABLOCK AS\r\nBEGIN\r\n  X = ;\r\nEND");
    block.Prepare();
    EXPECT_FALSE(block.IsPrepared());
    int line = 0, column = 0;
    block.GetErrorPosition(0, line, column);
    // Lines count from 0, so the third line of the text, the one holding X = ;, is 2.
    EXPECT_EQ(line, 2);
    EXPECT_EQ(column, 8);  // one more than the 1-based position of ";" in its line
    block.Execute();       // runs nothing
    // An index with no error behind it gives -1 for both. line and column still hold 2 and 8 at
    // this point, so the two checks prove that the call overwrites them.
    block.GetErrorPosition(5, line, column);
    EXPECT_EQ(line, -1);
    EXPECT_EQ(column, -1);
}

// An empty body still counts as a parsed block: the helper expects it to be prepared before the
// run and no longer prepared after it.
TEST(BlockComponent, AnEmptyBlockRunsNothing) {
    const Outcome run = Execute("EXECUTE UVABLOCK AS BEGIN END");
    EXPECT_TRUE(run.rows.empty());
    EXPECT_TRUE(run.errors.empty());
}

// With N = 2 the first run gives rows 1 and 2, then EXIT leaves from inside the FOR. With N = 1
// the second run gives the single row 1, which is possible only if the loop starts again at its
// first value; one that kept its place would already be past 1.
TEST(BlockComponent, ResetForRunStartsLoopsAfreshAndReadsInputs) {
    TUVABlock block;
    Outcome run;
    Watch(block, run);
    block.SetText("EXECUTE UVABLOCK (N INTEGER) RETURNS (I INTEGER) AS BEGIN FOR I = 1 TO 10 DO BEGIN "
                  "SUSPEND; IF (I = N) THEN EXIT; END END");
    block.Prepare();
    // ASSERT ends the test here, before the input parameters of a block that did not parse are
    // indexed.
    ASSERT_TRUE(block.IsPrepared());
    block.Value(*block.GetInputParams()[0]).assign(Value::int32(2));
    block.Execute();
    block.ResetForRun();
    ASSERT_TRUE(block.IsPrepared());
    // The new input goes in after ResetForRun and before Execute. The run has to see this 1 and
    // not the 2 left from the run before.
    block.Value(*block.GetInputParams()[0]).assign(Value::int32(1));
    block.Execute();
    EXPECT_EQ(run.rows, (Rows{"1", "2", "1"}));
}

// Values reach the event as text: NULL arrives as <NULL> and the number 12 as "12", so three calls
// make three messages.
TEST(BlockComponent, ProgressReachesTheEventUnlessTheBlockSaysNoProgress) {
    Outcome run = Execute("EXECUTE UVABLOCK AS BEGIN uvac_Progress('Готово'); uvac_Progress(NULL); uvac_Progress(12); END");
    EXPECT_EQ(run.progress, (Rows{"Готово", "<NULL>", "12"}));
    // The assignment replaces the whole Outcome, so messages of the first run cannot be mistaken
    // for messages of this one.
    run = Execute("EXECUTE UVABLOCK OPTION NOPROGRESS AS BEGIN uvac_Progress('x'); END");
    EXPECT_TRUE(run.progress.empty());
}

// The first TRY leaves 'x' as the last error. Entering the second TRY empties the list, so
// uvac_GetLastError gives NULL there and R becomes 'none'; without the clearing the row would be
// x.
TEST(BlockComponent, TryClearsTheErrorList) {
    const Outcome run = Execute(
        "EXECUTE UVABLOCK RETURNS (R VARCHAR(20)) AS BEGIN TRY EXCEPTION E1 'x'; EXCEPT R = 'a'; END "
        "TRY R = uvac_GetLastError(); IF (R IS NULL) THEN R = 'none'; EXCEPT R = 'b'; END SUSPEND; END");
    EXPECT_EQ(run.rows, (Rows{"none"}));
}

// B1 is a variable holding the inner block's text, with its quotes doubled because it stands
// inside a literal. The first call passes 'ab' and the array, whose element 'name' is '!', so Y
// becomes AB! and RETURNING_VALUES puts it into S. The second call with 'cd' must give CD!, which
// shows that the same text takes fresh arguments each time.
TEST(NestedBlocks, RunWithArgumentsAndGiveBackOutputs) {
    const Outcome run = Execute(
        "EXECUTE UVABLOCK RETURNS (R VARCHAR(40)) AS DECLARE B1 VARIANT; DECLARE S VARCHAR(40); DECLARE A VARIANT; "
        "BEGIN B1 = 'EXECUTE UVABLOCK (X VARCHAR(20), ARR VARIANT) RETURNS (Y VARCHAR(40)) AS BEGIN "
        "Y = uvac_AnsiUpperCase(X) || ARR[''name'']; uvac_Progress(Y); END'; "
        "A = uvac_Array('z'); A['name'] = '!'; "
        "EXECUTE UVABLOCK B1('ab', A) RETURNING_VALUES :S; R = S; SUSPEND; "
        "EXECUTE UVABLOCK B1('cd', A) RETURNING_VALUES :S; R = S; SUSPEND; END");
    EXPECT_EQ(run.rows, (Rows{"AB!", "CD!"}));
    // The inner block's progress arrives through the outer block's OnProgress, once per call.
    EXPECT_EQ(run.progress, (Rows{"AB!", "CD!"}));
    EXPECT_TRUE(run.errors.empty());
}

// A text that does not parse fails at the EXECUTE UVABLOCK statement with a message naming the
// variable, B1, and the surrounding TRY can catch it. The second call checks that a failed text
// fails the same way again.
TEST(NestedBlocks, FailuresComeBackAsErrorsOfTheCallingStatement) {
    Outcome run = Execute(
        "EXECUTE UVABLOCK RETURNS (R VARCHAR(60)) AS DECLARE B1 VARIANT; BEGIN B1 = 'EXECUTE UVABLOCK AS BEGIN X = ; END'; "
        "TRY EXECUTE UVABLOCK B1; EXCEPT R = uvac_GetLastError(); SUSPEND; END "
        "TRY EXECUTE UVABLOCK B1; EXCEPT R = uvac_GetLastError(); SUSPEND; END END");
    EXPECT_EQ(run.rows, (Rows{"Cannot execute UVABlock: B1", "Cannot execute UVABlock: B1"}));
    run = Execute(
        "EXECUTE UVABLOCK RETURNS (R VARCHAR(60)) AS DECLARE B1 VARIANT; BEGIN "
        "B1 = 'EXECUTE UVABLOCK AS BEGIN EXCEPTION E9 ''from inside''; END'; "
        "TRY EXECUTE UVABLOCK B1; EXCEPT R = uvac_GetLastError(); SUSPEND; END END");
    // An error raised while the inner block runs keeps its own message on the way out, unlike the
    // parse failure above, which is replaced by a general one.
    EXPECT_EQ(run.rows, (Rows{"from inside"}));
}

}  // namespace
}  // namespace tarnwick::block

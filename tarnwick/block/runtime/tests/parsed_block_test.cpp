// Block text parsed by the parser and evaluated here: the code the parser writes and the
// evaluator reads must agree on every form.
#include "tarnwick/block/parse.h"
#include "tarnwick/block/runtime/statement_eval.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"

#include <gtest/gtest.h>

namespace tarnwick::block {
namespace {

// Runs the assignments and calls of a block without control flow, after the variables' defaults,
// and gives the text of R (or "NULL").
std::string runBlock(const std::string& decls, const std::string& body) {
    // R is declared first and untyped, so it takes a result of any type unconverted. A parse error
    // comes back as text, and the failed comparison then shows the message.
    auto ctx = ParseUVABlock("EXECUTE UVABLOCK AS DECLARE R VARIANT; " + decls + " BEGIN " + body + " END", 3, 0);
    if (ctx->Errors.GetErrorCount() > 0) return "parse error: " + GetParserMessage(ctx->Errors[0]);
    BlockVars vars(*ctx);
    // The evaluator reads the variables through this context, so a value assigned by one statement
    // is seen by the next. The defaults must be set before the loop for the same reason.
    EvalContext ec{vars.values()};
    Evaluator eval(ec);
    InitValues(*ctx, vars, eval);
    for (const auto& s : ctx->Statements) {
        // A statement that can't be evaluated here ends the run with its text, so a test can't
        // pass by skipping it.
        if (!s->IsLocallyEvaluated()) return "not local: " + s->Text;
        if (s->Kind == sk::Assignment) ExecuteAssignment(*s, vars, eval);
        else if (s->Kind == sk::Call) eval.evaluate(s->Code);
    }
    return displayText(vars[static_cast<std::size_t>(ctx->IndexOfVar(ctx->FindVar("R")))].value());
}

TEST(ParsedBlock, ExpressionsEvaluateToKnownResults) {
    const std::string decls = "DECLARE X INTEGER = 5; DECLARE S VARCHAR(20) = 'Привет'; DECLARE D DATE = '2005-01-01';";
    // X is 5, and S has six letters, so S || 'ё' has length 7. Text positions count letters from
    // 1: three letters from position 2 of Привет are "рив". 2005-01-01 was a Saturday, so day 7
    // means that the week starts with Sunday as 1.
    const std::pair<const char*, const char*> cases[] = {
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"7 / 2", "3.5"},
        {"-X * 2", "-10"},
        {"2147483647 + 1", "2147483648"},
        {"9223372036854775807 - 1", "9223372036854775806"},
        {"1.5 + 0.25", "1.75"},
        {"S || ', мир'", "Привет, мир"},
        {"uvac_Length(S || 'ё')", "7"},
        {"uvac_Copy(S, 2, 3)", "рив"},
        {"UVAC_ANSIUPPERCASE(S)", "ПРИВЕТ"},
        {"uvac_Pos('вет', S)", "4"},
        {"uvac_Concat('a', X, 2.5)", "a52.5"},
        {"uvac_Format('%d-%s-%.1f', X, S, 0.25)", "5-Привет-0.3"},
        {"X IN (1, 5, 9)", "True"},
        {"X NOT IN (1, 2)", "True"},
        {"X IN (1, 2) OR X > 4", "True"},
        {"NOT (X > 3 AND X < 10)", "False"},
        {"X IS NULL", "False"},
        {"__fmCreate", "65535"},
        {"__HKEY_CLASSES_ROOT", "-2147483648"},
        {"D + 1", "2005-01-02"},
        {"uvac_DayOfWeek(D)", "7"},
        {"uvac_EncodeDate(75, 1, 31)", "1975-01-31"},
        {"uvac_IIF(X > 3, 'big', 'small')", "big"},
        {"uvac_CRLF", "\r\n"},
        {"NULL || 'x'", "NULL"},
    };
    for (const auto& [expr, expected] : cases) EXPECT_EQ(runBlock(decls, std::string("R = ") + expr + ";"), expected) << expr;
}

TEST(ParsedBlock, ArraysRecordsAndVariableArguments) {
    // Explode fills elements 0 to 2 and A[3] adds a fourth, so R joins "y", "w" and the highest
    // index, 3.
    EXPECT_EQ(runBlock("DECLARE A VARIANT;", "A = uvac_Explode(',', 'x,y,z'); A[3] = 'w'; R = A[1] || A[3] || uvac_High(A);"),
              "yw3");
    // Element names ignore case for Cyrillic letters too: all three spellings reach one element.
    EXPECT_EQ(runBlock("DECLARE P VARIANT;", "P['Город'] = 'Тверь'; P['город'] .= '!'; R = P['ГОРОД'];"), "Тверь!");
    // The function writes its results into the variables passed to it: 2024 * 10000 + 2 * 100 + 29
    // = 20240229.
    EXPECT_EQ(runBlock("DECLARE Y INTEGER; DECLARE M INTEGER; DECLARE DD INTEGER;",
                       "uvac_DecodeDate(uvac_EncodeDate(2024, 2, 29), Y, M, DD); R = Y * 10000 + M * 100 + DD;"),
              "20240229");
    // The quoted semicolon doesn't split, so the fields are "a", "b;c" and "d". Shifting by 1
    // brings the last field to the front, and R joins "d" and "a".
    EXPECT_EQ(runBlock("DECLARE A VARIANT;",
                       "uvac_ParseCSVLine(A, 'a;\"b;c\";d', '\"', ';', 0); uvac_ShiftRecord(A, 1); R = A[0] || A[1];"),
              "da");
    EXPECT_EQ(runBlock("DECLARE T VARIANT;", "T = 'a'; T .= 'б'; T .= 1; R = T;"), "aб1");
}

TEST(ParsedBlock, DefaultsAndAssignmentsConvertToTheDeclaredType) {
    // Text that is too long is cut without an error, whereas a number outside its declared type
    // throws.
    EXPECT_EQ(runBlock("DECLARE V VARCHAR(3) = 'abcdef';", "R = V;"), "abc");
    EXPECT_EQ(runBlock("DECLARE N SMALLINT = 300;", "R = N;"), "300");
    EXPECT_THROW(runBlock("DECLARE N SMALLINT = 70000;", "R = N;"), BlockError);
    // The sum 32768 is computed without trouble; it is the assignment to SMALLINT, with its limit
    // of 32767, that throws.
    EXPECT_THROW(runBlock("DECLARE N SMALLINT;", "N = 32767 + 1;"), BlockError);
    EXPECT_EQ(runBlock("DECLARE N NUMERIC(18, 4);", "N = 1.23456; R = N;"), "1.2346");
    EXPECT_EQ(runBlock("DECLARE B BIGINT;", "B = 4294967296 * 1000; R = B;"), "4294967296000");
    EXPECT_THROW(runBlock("", "R = uvac_div(1, 0);"), BlockError);
}

}  // namespace
}  // namespace tarnwick::block

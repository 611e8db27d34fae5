/*
 * Runs hand-built statement code against real variables, without the parser, to check how
 * assignments convert, append and reach elements. The fixture declares the variables in a parse
 * context and sets up their values and one evaluator; assign then builds a statement and executes
 * it. State carries over from one assign to the next within a test, so the order of the calls
 * matters. The last test evaluates a statement's code directly and looks at what it leaves behind.
 */
#include "tarnwick/block/runtime/statement_eval.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/functions/registry.h"

#include <gtest/gtest.h>

namespace tarnwick::block {
namespace {

class AssignmentTest : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, so the context and the three
    // variables must stay above vars, which is built from the context.
    TParseContext context;
    TVar* small = addVar("SMALL", dt::SmallInt);
    TVar* text = addVar("TEXT", dt::VarChar, 4);
    TVar* any = addVar("ANY", 0);

    TVar* addVar(const char* name, int type, int length = 0) {
        auto v = std::make_unique<TVar>();
        v->Name = name;
        v->DeclaredType = type;
        v->DeclaredLength = length;
        context.Vars.push_back(std::move(v));
        // The context owns the variable. The pointer stays good when more are added, because only
        // the owning pointers move, not the object.
        return context.Vars.back().get();
    }

    // target := value code, or target[index] := value code
    void assign(TVar* target, const TCodeStream& value, bool append = false, const TCodeStream* index = nullptr) {
        TUVAProcStatement s(&context);
        s.Kind = sk::Assignment;
        s.Targets.push_back(target);
        s.ValueCode = value;
        if (append) s.Flags |= sf::Append;
        if (index) {
            // An element target is coded as the opcode, the variable's index, the code of the
            // index expression and a closing End. The loop copies that inner code byte by byte.
            s.Code.EmitOpcode(op::Element);
            s.Code.EmitInt32(context.IndexOfVar(target));
            for (auto b : index->Bytes()) s.Code.EmitOpcode(b);
            s.Code.EmitOpcode(op::End);
        }
        ExecuteAssignment(s, vars, evaluator);
    }

    static TCodeStream textCode(const std::string& t) {
        TCodeStream c;
        c.EmitOpcode(op::Text);
        c.EmitString(t);
        return c;
    }
    static TCodeStream intCode(std::int32_t i) {
        TCodeStream c;
        c.EmitOpcode(op::Int32);
        c.EmitInt32(i);
        return c;
    }

    BlockVars vars{context};
    EvalContext eval{vars.values()};
    Evaluator evaluator{eval};
};

TEST_F(AssignmentTest, ConvertsAndKeepsTheOldValueOnOverflow) {
    assign(small, intCode(300));
    EXPECT_TRUE(vars.find(small)->value().identical(Value::int32(300)));
    // The conversion fails before anything is stored, so the 300 from the first assignment must
    // still be there.
    EXPECT_THROW(assign(small, intCode(70000)), BlockError);
    EXPECT_TRUE(vars.find(small)->value().identical(Value::int32(300)));
    assign(text, textCode("Щётка"));
    // The length of 4 counts letters, not bytes: four of the five letters remain.
    EXPECT_EQ(toText(vars.find(text)->value()), "Щётк");
}

TEST_F(AssignmentTest, AppendAndElements) {
    assign(any, textCode("аб"), true);  // NULL counts as the empty text
    assign(any, intCode(12), true);
    EXPECT_TRUE(vars.find(any)->value().identical(Value::text("аб12")));
    const TCodeStream city = textCode("city"), cityUpper = textCode("CITY"), three = intCode(3);
    assign(any, textCode("Москва"), false, &city);
    // "city", "CITY" and "City" name one element, so the append finds "Москва".
    assign(any, textCode("!"), true, &cityUpper);
    EXPECT_EQ(toText(vars.find(any)->getElement(Value::text("City"))), "Москва!");
    assign(any, textCode("x"), false, &three);
    // Setting index 3 makes the slots run from 0 to 3, and the list has one parameter for each.
    EXPECT_EQ(vars.find(any)->slotCount(), 4u);
    EXPECT_EQ(ElementParamList(*vars.find(any)), ":Param_0_,:Param_1_,:Param_2_,:Param_3_");
}

TEST_F(AssignmentTest, StatementCodeNamesTheFunctionsItCalls) {
    TUVAProcStatement s(&context);
    s.Code.EmitOpcode(op::Text);
    s.Code.EmitString("abc");
    s.Code.EmitOpcode(op::Call);
    s.Code.EmitInt32(BlockFunctions().Find("uvac_Length")->Index);
    s.Code.EmitOpcode(op::Int32);
    s.Code.EmitInt32(7);
    // The code leaves two values, the length 3 and then 7. EvaluateStatementCode gives the last
    // one, while EvaluateStatementArgs gives both in order.
    EXPECT_TRUE(EvaluateStatementCode(s, evaluator).identical(Value::int32(7)));
    EXPECT_EQ(s.SecondName, "uvac_Length");
    EXPECT_EQ(eval.calledFunction, nullptr);
    const auto args = EvaluateStatementArgs(s, evaluator);
    ASSERT_EQ(args.size(), 2u);
    EXPECT_TRUE(args[0].value.identical(Value::int32(3)));
    TCodeStream other = intCode(9);
    // Code passed as the third argument is evaluated in place of the statement's own.
    EXPECT_TRUE(EvaluateStatementCode(s, evaluator, &other).identical(Value::int32(9)));
}

}  // namespace
}  // namespace tarnwick::block

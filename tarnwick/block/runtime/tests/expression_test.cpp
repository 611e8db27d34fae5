/*
 * Runs hand-built code through the evaluator and checks values, positions and errors. Operands are
 * written before their operator, so the code works on a stack whose top is the result. The tests
 * go from literals and operators to lists, elements and calls, and one evaluator serves a whole
 * test, so a failed run must not disturb the next.
 */
#include "tarnwick/block/functions/registry.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/runtime/expression.h"

#include <gtest/gtest.h>

namespace tarnwick::block {
namespace {

// Builds code the way the parser writes it.
struct Code {
    TCodeStream s;
    Code& i32(std::int32_t v) { s.EmitOpcode(op::Int32); s.EmitInt32(v); return *this; }
    Code& i64(std::int64_t v) { s.EmitOpcode(op::Int64); s.EmitInt64(v); return *this; }
    Code& real(double v) { s.EmitOpcode(op::Float); s.EmitFloat(v); return *this; }
    Code& text(const std::string& v) { s.EmitOpcode(op::Text); s.EmitString(v); return *this; }
    Code& null() { s.EmitOpcode(op::Null); return *this; }
    Code& var(std::int32_t index) { s.EmitOpcode(op::Var); s.EmitInt32(index); return *this; }
    Code& element(std::int32_t index) { s.EmitOpcode(op::Element); s.EmitInt32(index); return *this; }
    Code& end() { s.EmitOpcode(op::End); return *this; }
    Code& oper(std::uint8_t o) { s.EmitOperator(o); return *this; }
    // Only functions with a negative ParamCount carry an argument count in the code. For such a
    // function count must be passed, or the default -1 would be written; for the others it is
    // ignored.
    Code& call(const char* name, int count = -1) {
        const TBlockFunc* f = BlockFunctions().Find(name);
        s.EmitOpcode(op::Call);
        s.EmitInt32(f->Index);
        if (f->ParamCount < 0) s.EmitInt32(count);
        return *this;
    }
};

class ExpressionTest : public ::testing::Test {
protected:
    // Members are built in this order: the context needs the variables and the evaluator needs the
    // context, so they cannot be rearranged freely.
    std::vector<VarValue> vars = std::vector<VarValue>(3);
    std::string called;
    EvalContext ctx{vars};
    Evaluator eval{ctx};

    // Gives the evaluator a place to leave the name of the function it calls, as a statement does
    // with its SecondName.
    void SetUp() override { ctx.calledFunction = &called; }
    Value run(const Code& c) { return eval.evaluate(c.s); }
};

TEST_F(ExpressionTest, LiteralsAndOperators) {
    EXPECT_TRUE(run(Code().i32(2).i32(3).oper(op::Add)).identical(Value::int32(5)));
    EXPECT_TRUE(run(Code().i32(2).i32(3).oper(op::Lt)).identical(Value::boolean(true)));
    // A single || for three operands joins only 5 and NULL. Their NULL is on top and becomes the
    // result, while "a" stays beneath it.
    EXPECT_TRUE(run(Code().text("a").i32(5).null().oper(op::Concat)).isNull());
    EXPECT_TRUE(run(Code().text("a").null().oper(op::Concat)).isNull());
    // 2^32 does not fit an Int32, so the value must stay an Int64 throughout.
    EXPECT_TRUE(run(Code().i64(std::int64_t{1} << 32)).identical(Value::int64(4294967296LL)));
    EXPECT_TRUE(run(Code()).isNull());
    EXPECT_DOUBLE_EQ(run(Code().real(1.25).i32(2).oper(op::Mul)).asDouble(), 2.5);
    EXPECT_TRUE(run(Code().i32(7).oper(op::Neg)).identical(Value::int32(-7)));
    // a + b || c is a + (b || c)
    EXPECT_TRUE(run(Code().i32(1).text("2").text("3").oper(op::Concat).oper(op::Add)).identical(Value::int32(24)));
    EXPECT_TRUE(run(Code().null().oper(op::IsNull)).identical(Value::boolean(true)));
    EXPECT_TRUE(run(Code().i32(1).oper(op::IsNotNull).oper(op::Not)).identical(Value::boolean(false)));
    // The two texts differ only in case, and comparing by code points keeps them unequal.
    EXPECT_TRUE(run(Code().text("Ёж").text("ёж").oper(op::Ne)).identical(Value::boolean(true)));
    EXPECT_THROW(run(Code().i32(1).i32(0).oper(op::Div)), BlockError);
}

TEST_F(ExpressionTest, InListStopsAtTheEndPosition) {
    for (const auto& [x, expected] : {std::pair{5, true}, {4, false}}) {
        Code c;
        c.i32(x).oper(op::In);
        // The operator is followed by the position where the list ends, which is unknown until the
        // items are written. A zero holds its place and is patched afterwards. Each item closes
        // with its own end byte, and one more closes the list.
        const std::size_t patch = c.s.Size();
        c.s.EmitInt32(0);
        c.i32(1).end().i32(5).end().end();
        c.s.PatchInt32(patch, static_cast<std::int32_t>(c.s.Size()));
        c.i32(99).oper(op::Add);  // code after the list still runs: proves the position is E
        std::size_t pos = 0;
        Code whole = c;
        // For 5 the second item matches, so true counts as 1 and 99 + 1 gives 100. For 4 nothing
        // matches and the sum stays 99.
        const Value v = eval.evaluate(whole.s.Bytes(), pos);
        EXPECT_TRUE(v.identical(Value::int32(99 + (expected ? 1 : 0)))) << displayText(v);
    }
}

TEST_F(ExpressionTest, EndByteLeavesThePositionBehindIt) {
    Code c;
    c.i32(1).i32(2).oper(op::Add).end().i32(10);
    std::size_t pos = 0;
    EXPECT_TRUE(eval.evaluate(c.s.Bytes(), pos).identical(Value::int32(3)));
    // The literal that follows takes five bytes, an opcode and a four-byte number, so pos must
    // stand exactly at its start. The next call goes on from there and ends with the code itself,
    // without an end byte.
    EXPECT_EQ(pos, c.s.Size() - 5);
    EXPECT_TRUE(eval.evaluate(c.s.Bytes(), pos).identical(Value::int32(10)));
}

TEST_F(ExpressionTest, VariablesAndElements) {
    vars[0].setValue(Value::text("Привет"));
    vars[1].setElementAt(2, Value::text("два"));
    vars[1].addNamedElement("name", Value::text("имя"));
    EXPECT_TRUE(run(Code().var(0).text(", мир").oper(op::Concat)).identical(Value::text("Привет, мир")));
    EXPECT_TRUE(vars[0].value().identical(Value::text("Привет"))) << "|| grows its own copy, never the variable";
    EXPECT_TRUE(run(Code().i32(1).var(0).oper(op::Concat).i32(3).oper(op::Concat)).identical(Value::text("1Привет3")));
    EXPECT_TRUE(run(Code().var(0).var(0).oper(op::Concat).null().oper(op::Concat)).isNull());
    // The index is an expression of its own, here 1 + 1, closed by the end byte.
    EXPECT_TRUE(run(Code().element(1).i32(1).i32(1).oper(op::Add).end()).identical(Value::text("два")));
    // Element names are found whatever their case: "NAME" reaches the element added as "name".
    EXPECT_TRUE(run(Code().element(1).text("NAME").end()).identical(Value::text("имя")));
    EXPECT_TRUE(run(Code().element(1).i32(0).i32(2).end()).identical(Value::text("два")));  // the last index counts
    // The index kNoVariable reads as NULL instead of raising an error.
    EXPECT_TRUE(run(Code().var(static_cast<std::int32_t>(kNoVariable))).isNull());
}

TEST_F(ExpressionTest, CallsTakeTheirArgumentsAndVariables) {
    EXPECT_TRUE(run(Code().text("a").text("b").text("c").call("uvac_Concat", 3)).identical(Value::text("abc")));
    EXPECT_EQ(called, "uvac_Concat");
    // Positions count from 1, so one character from position 2 is "b". The || after the call also
    // shows that its three arguments were replaced by the one result.
    EXPECT_TRUE(run(Code().text("abc").i32(2).i32(1).call("uvac_Copy").text("!").oper(op::Concat)).identical(Value::text("b!")));
    // A variable argument reaches the body as the variable itself.
    vars[2].setElementAt(0, Value::text("A"));
    vars[2].setElementAt(1, Value::text("B"));
    EXPECT_TRUE(run(Code().var(2).i32(1).call("uvac_ShiftRecord")).identical(Value::int32(1)));
    // The variable's own value follows its first element, so after the shift from A, B to B, A it
    // reads "B".
    EXPECT_EQ(toText(vars[2].value()), "B");
    vars[0].DeclaredType = declared_type::SmallInt;
    // Day 70000 falls in 2091. The year is stored through the variable's declared SmallInt type
    // and comes back as an Int32.
    EXPECT_TRUE(run(Code().real(70000.0).var(0).var(1).var(2).call("uvac_DecodeDate")).isNull());
    EXPECT_TRUE(vars[0].value().identical(Value::int32(2091)));
    EXPECT_THROW(run(Code().real(70000.0).var(0).i32(1).var(2).call("uvac_DecodeDate")), BlockError);
    // Arguments of a call evaluated for a nested block stay with their variables.
    const auto args = eval.evaluateAll(Code().var(2).i32(7).s);
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0].source, &vars[2]);
    EXPECT_EQ(args[1].source, nullptr);
}

TEST_F(ExpressionTest, ErrorsLeaveNothingBehind) {
    // The call fails while 1 still lies beneath its arguments. The next run must give just 4, with
    // nothing left over from this one.
    EXPECT_THROW(run(Code().i32(1).text("x").i32(0).call("uvac_div")), BlockError);
    EXPECT_TRUE(run(Code().i32(4)).identical(Value::int32(4)));
    EXPECT_TRUE(eval.evaluateAll(TCodeStream()).empty());
    // Code that calls with fewer values than the function takes is refused, not run.
    EXPECT_THROW(run(Code().text("abc").call("uvac_Copy")), BlockError);
    // A written count is checked too: 0 is refused for uvac_Concat, and so is 2 when only one
    // value is on the stack.
    EXPECT_THROW(run(Code().call("uvac_Concat", 0)), BlockError);
    EXPECT_THROW(run(Code().i32(1).call("uvac_Concat", 2)), BlockError);
    Code unknown;
    unknown.s.EmitOpcode(op::Call);
    // An index that belongs to no function raises a BlockError rather than reading past the
    // function table.
    unknown.s.EmitInt32(100000);
    EXPECT_THROW(run(unknown), BlockError);
}

}  // namespace
}  // namespace tarnwick::block

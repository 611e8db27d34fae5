// The expression code a block compiles, the precedence of the operators and the local
// evaluation flag.
#include <gtest/gtest.h>

#include "tarnwick/block/errors.h"
#include "tarnwick/block/functions/registry.h"
#include "test_util.h"

namespace tarnwick::block {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Lays the value out low byte first, whatever the host's byte order: 4 gives 04 00 00 00. The cast
// to unsigned keeps the bit pattern of negative values, so -2147483648 gives 00 00 00 80.
Bytes I32(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  return {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
          static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes r;
  for (const auto& p : parts) r.insert(r.end(), p.begin(), p.end());
  return r;
}

// A variable operand is 5 bytes, the opcode and a 32-bit index; Int has the same size, while Oper
// takes 2 bytes. The offsets in the IN list test rest on these sizes.
Bytes Var(int index) { return Cat({{op::Var}, I32(index)}); }
Bytes Int(int v) { return Cat({{op::Int32}, I32(v)}); }
Bytes Oper(std::uint8_t code) { return {op::Operator, code}; }

// Variables a, b, c, x are 0, 1, 2, 3.
std::unique_ptr<TParseContext> Parse(const std::string& body) {
  // The indexes follow the order of these declarations, so adding or moving one changes the
  // expected code of the tests below.
  return test::Block(body, "DECLARE a INTEGER; DECLARE b INTEGER; DECLARE c INTEGER; "
                           "DECLARE x VARIANT;");
}

// Uses EXPECT because ASSERT cannot return from a function that has a result. The reference leads
// into the context, so callers keep the context in a variable while they use it.
const TUVAProcStatement& Only(const TParseContext& ctx) {
  EXPECT_EQ(ctx.Errors.Count(), 0) << (ctx.Errors.Count() ? GetParserMessage(ctx.Errors[0]) : "");
  EXPECT_EQ(ctx.Statements.size(), 1u);
  return *ctx.Statements.front();
}

TEST(Expressions, PrecedenceAndPostfixOrder) {
  struct Case {
    const char* value;
    Bytes code;
  };
  // Operands come first and each operator follows its own. In "a + b || c" the concatenation is
  // emitted before the addition, so || binds tighter than +. Unary minus binds looser than * but
  // tighter than binary +, while unary plus takes in the whole sum. Equal operators group from the
  // left, as "a - b - c" shows. A text carries its length after unescaping, so 'it''s' counts 4,
  // and an element access holds the variable index, the subscripts and an End mark.
  const Case cases[] = {
      {"a + b || c", Cat({Var(0), Var(1), Var(2), Oper(op::Concat), Oper(op::Add)})},
      {"- a * b", Cat({Var(0), Var(1), Oper(op::Mul), Oper(op::Neg)})},
      {"- a + b", Cat({Var(0), Oper(op::Neg), Var(1), Oper(op::Add)})},
      {"+ a + b", Cat({Var(0), Var(1), Oper(op::Add), Oper(op::Plus)})},
      {"a - b - c", Cat({Var(0), Var(1), Oper(op::Sub), Var(2), Oper(op::Sub)})},
      {"a / (b * c)", Cat({Var(0), Var(1), Var(2), Oper(op::Mul), Oper(op::Div)})},
      {"a OR b AND NOT c", Cat({Var(0), Var(1), Var(2), Oper(op::Not), Oper(op::And),
                                Oper(op::Or)})},
      {"a < b OR a !< b", Cat({Var(0), Var(1), Oper(op::Lt), Var(0), Var(1), Oper(op::NotLt),
                               Oper(op::Or)})},
      {"a IS NOT NULL AND :b IS NULL",
       Cat({Var(0), Oper(op::IsNotNull), Var(1), Oper(op::IsNull), Oper(op::And)})},
      {"2147483647", Int(2147483647)},
      {"-5", Cat({Int(5), Oper(op::Neg)})},
      {"TRUE", {op::True}},
      {"NULL", {op::Null}},
      {"ROW_COUNT", {op::RowCount}},
      {"__fmCreate", Int(65535)},
      {"__FMCREATE", Int(65535)},
      {"__HKEY_CLASSES_ROOT", Int(-2147483647 - 1)},
      {"'it''s'", Cat({{op::Text}, I32(4), {'i', 't', '\'', 's'}})},
      {"a[b, 1]", Cat({{op::Element}, I32(0), Var(1), Int(1), {op::End}})},
  };
  // Each value is the right side of an assignment, whose code goes to ValueCode while Code stays
  // empty; call statements and conditions use Code instead.
  for (const Case& c : cases) {
    auto ctx = Parse(std::string("x = ") + c.value + ";");
    const auto& s = Only(*ctx);
    EXPECT_EQ(s.ValueCode.Bytes(), c.code) << c.value;
    EXPECT_TRUE(s.Code.Empty()) << c.value;
    EXPECT_TRUE(s.IsLocallyEvaluated()) << c.value;
  }
}

TEST(Expressions, LargeAndDecimalLiterals) {
  auto big = Parse("x = 2147483648;");
  // 2147483648 is one more than a 32-bit integer can hold, so the literal widens to 64 bits, low
  // byte first, with 0x80 in the fourth byte.
  Bytes expect = {op::Int64, 0, 0, 0, 0x80, 0, 0, 0, 0};
  EXPECT_EQ(Only(*big).ValueCode.Bytes(), expect);
  auto dec = Parse("x = 1.5;");
  const auto& b = Only(*dec).ValueCode.Bytes();
  // One opcode byte and ten bytes of number; stopping here on a wrong size keeps ReadFloat from
  // running on short code.
  ASSERT_EQ(b.size(), 11u);
  EXPECT_EQ(b[0], op::Float);
  // Reading starts behind the opcode.
  std::size_t pos = 1;
  EXPECT_EQ(ReadFloat(b, pos), 1.5);
  // Malformed exponents and a number beyond 64 bits end the parse with an exception instead of an
  // entry in Errors.
  EXPECT_THROW(Parse("x = 1.5E+-3;"), EBlockParseError);
  EXPECT_THROW(Parse("x = 1e;"), EBlockParseError);
  EXPECT_THROW(Parse("x = 99999999999999999999;"), EBlockParseError);
}

TEST(Expressions, InListsAndNotIn) {
  auto ctx = Parse("IF (a NOT IN (1, 2)) THEN EXIT;");
  const auto& code = ctx->Statements[0]->Code.Bytes();
  // NOT IN compiles as a plain In with a Not behind the list.
  Bytes head = Cat({Var(0), Oper(op::In)});
  Bytes items = Cat({Int(1), {op::End}, Int(2), {op::End}, {op::End}});
  // The number after In is the position just past the list, counted from the start of the code: 7
  // bytes of head, 4 for the number itself and 13 of items give 24, where the Not begins.
  const auto end = static_cast<std::int32_t>(head.size() + 4 + items.size());
  EXPECT_EQ(code, Cat({head, I32(end), items, Oper(op::Not)}));
}

TEST(Expressions, AlternativeStringLiteralsAreTexts) {
  // A bracket is closed by its partner and another mark by itself, but only with a quote right
  // behind it, which is why a)b keeps its parenthesis. Comment marks and semicolons inside are
  // plain text, and an empty literal still yields a Text of length 0.
  const std::pair<const char*, std::string> cases[] = {
      {"x = q'{it's}';", "it's"}, {"x = Q'(a)b)';", "a)b"}, {"x = q'!--;/*!';", "--;/*"}, {"x = q'<>';", ""}};
  for (const auto& [body, text] : cases) {
    auto ctx = Parse(body);
    const Bytes bytes(text.begin(), text.end());
    EXPECT_EQ(Only(*ctx).ValueCode.Bytes(), Cat({{op::Text}, I32(static_cast<std::int32_t>(text.size())), bytes}))
        << body;
  }
}

TEST(Expressions, CallsOfRegisteredFunctions) {
  // The indexes come from the registry, so the test does not depend on the order in which
  // functions are registered.
  const int copy = BlockFunctions().Find("uvac_Copy")->Index;
  const int concat = BlockFunctions().Find("uvac_Concat")->Index;
  auto ctx = Parse("x = UVAC_copy('ab', 2, 1) || uvac_Concat(a, b, c);");
  // Arguments precede the call. uvac_Copy takes a fixed number of them and needs no count, while
  // uvac_Concat takes a varying number and so has the count 3 after its index.
  EXPECT_EQ(Only(*ctx).ValueCode.Bytes(),
            Cat({{op::Text}, I32(2), {'a', 'b'}, Int(2), Int(1), {op::Call}, I32(copy), Var(0),
                 Var(1), Var(2), {op::Call}, I32(concat), I32(3), Oper(op::Concat)}));
  // The name of the later call remains, in upper case.
  EXPECT_EQ(ctx->CallName, "UVAC_CONCAT");

  // A call statement compiles into Code; an undeclared argument becomes a variable.
  auto call = test::Block("uvac_Progress(zz);");
  ASSERT_EQ(call->Errors.Count(), 0);
  ASSERT_NE(call->FindVar("ZZ"), nullptr);
  EXPECT_EQ(call->FindVar("ZZ")->DeclaredType, dt::Variant);
  EXPECT_EQ(call->Statements[0]->Kind, sk::Call);
  EXPECT_FALSE(call->Statements[0]->Code.Empty());
}

TEST(Expressions, FormsTheBlockCannotComputeClearLocalEvaluation) {
  for (const char* value :
       {"lower(a)", "CAST(a AS INTEGER)", "a COLLATE PXW_CYRL", "(SELECT b FROM T)",
        "CURRENT_TIMESTAMP", "USER", "DATE '2024-01-01'", "_UTF8 'x'", "?", "GEN_ID(g, 1)",
        "CASE a WHEN 1 THEN 2 ELSE 3 END", "COALESCE(a, b)", "a BETWEEN b AND c", "a LIKE 'x%'",
        "a IN (SELECT b FROM T)", "EXISTS (SELECT b FROM T)", "a = ANY (SELECT b FROM T)",
        "SUBSTRING(a FROM 1 FOR 2)", "NEXT VALUE FOR g"}) {
    // Only also checks that the form parses without errors: losing local evaluation is not a
    // failure.
    auto ctx = Parse(std::string("x = ") + value + ";");
    EXPECT_FALSE(Only(*ctx).IsLocallyEvaluated()) << value;
  }
  // Outside a block nothing is emitted and the flag stays.
  auto module = test::Proc("IF (X = 1) THEN EXIT;", "", 13, 3, "(X INTEGER)");
  EXPECT_TRUE(module->Statements[0]->Code.Empty());
  EXPECT_TRUE(module->Statements[0]->IsLocallyEvaluated());
}

TEST(Expressions, UsedObjectsAndSqlTexts) {
  auto ctx = ParsePSQLModule(
      "CREATE PROCEDURE P (TYPED TYPE OF DOM1, COL TYPE OF COLUMN TAB1.C1) AS\n"
      "DECLARE V DOM2;\n"
      "BEGIN\n"
      "  V = GEN_ID(G1, 1) + :TYPED + COL;\n"
      "  EXECUTE PROCEDURE P :V;\n"
      "  IF (EXISTS(SELECT 1 FROM T1 WHERE A = :V)) THEN\n"
      "    INSERT INTO T2 (A, B) SELECT A, B FROM T3 JOIN T4 ON T3.A = T4.A;\n"
      "END",
      3, 13);
  ASSERT_EQ(ctx->Errors.GetErrorCount(), 0);
  // Objects stand in the order of their first mention, domains as 1, tables 2, procedures 3,
  // generators 4 and columns 11. P is listed because the procedure calls itself, which also sets
  // SelfReference.
  EXPECT_EQ(ctx->UsedObjects,
            (std::vector<TTaggedText>{{"DOM1", 1}, {"TAB1", 2}, {"C1", 11}, {"DOM2", 1},
                                      {"G1", 4}, {"P", 3}, {"T1", 2}, {"T2", 2}, {"T3", 2},
                                      {"T4", 2}}));
  EXPECT_TRUE(ctx->SelfReference);
  const auto& s = ctx->Statements;
  // The INSERT under the IF has an entry of its own, so the list is flat: assignment, call, IF,
  // INSERT.
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[2]->TextPieces.size(), 1u);
  EXPECT_EQ(s[2]->TextPieces[0].Text, "SELECT 1 FROM T1 WHERE A = :V");
  EXPECT_EQ(s[3]->TextPieces[0].Text, "SELECT A, B FROM T3 JOIN T4 ON T3.A = T4.A");
  EXPECT_EQ(s[3]->Columns, (std::vector<std::string>{"A", "B"}));
  // The target T2 counts along with the joined T3 and T4.
  EXPECT_EQ(s[3]->TableRefs.size(), 3u);
  // The texts below are read after this call. A variable reference, with or without its colon,
  // shows as a question mark with a space on each side, hence the double spaces.
  ctx->FinalizeTexts(ctx->Source);
  EXPECT_EQ(s[0]->Text, "GEN_ID(G1, 1) +  ?  +  ? ");
  EXPECT_EQ(GetProcStatementText(*s[3]), "INSERT INTO T2 (A, B) SELECT A, B FROM T3 JOIN T4 ON T3.A = T4.A");
  EXPECT_EQ(GetProcStatementText(*s[2]), "IF EXISTS(SELECT 1 FROM T1 WHERE A =  ? )");
}

TEST(Expressions, DefaultValuesCompileIntoTheVariable) {
  auto ctx = test::Block("EXIT;", "DECLARE a INTEGER = 2 + 3; DECLARE b VARCHAR(10) DEFAULT 'x' "
                                  "COMMENT 'the b';");
  ASSERT_EQ(ctx->Errors.Count(), 0);
  const TVar& a = *ctx->Vars[0];
  // The sum is compiled as written, not folded to 5.
  EXPECT_EQ(a.DefaultCode.Bytes(), Cat({Int(2), Int(3), Oper(op::Add)}));
  EXPECT_EQ(a.DeclText, "2 + 3");
  EXPECT_TRUE(a.UseFlags & vf::Assigned);
  const TVar& b = *ctx->Vars[1];
  EXPECT_EQ(b.DeclaredType, dt::VarChar);
  EXPECT_EQ(b.DeclaredLength, 10);
  EXPECT_EQ(b.Comment, "the b");
  EXPECT_EQ(b.DeclText, "'x' ");  // up to the next token
}

TEST(Expressions, DeclaredTypes) {
  struct Case {
    const char* type;
    int dialect;
    int dataType, scale, length;
  };
  // Precision picks the storage type: 4 digits give the SMALLINT code 7, 9 digits the INT code 8
  // and 18 digits the BIGINT code 16, which dialect 1 replaces by 27, the DOUBLE PRECISION code.
  // Scale is stored negated, and CHAR without a length gets 1. DATE in dialect 1 has the code
  // TIMESTAMP has in dialect 3.
  for (const Case& c : {Case{"SMALLINT", 3, 7, 0, 0}, {"INT", 3, 8, 0, 0}, {"BIGINT", 3, 16, 0, 0},
                        {"NUMERIC(4,2)", 3, 7, -2, 0}, {"DECIMAL(9,3)", 3, 8, -3, 0},
                        {"NUMERIC(18,4)", 3, 16, -4, 0}, {"NUMERIC(18,4)", 1, 27, -4, 0},
                        {"DECIMAL", 3, 8, 0, 0}, {"FLOAT", 3, 10, 0, 0}, {"FLOAT(10)", 3, 27, 0, 0},
                        {"DOUBLE PRECISION", 3, 27, 0, 0}, {"LONG FLOAT", 3, 27, 0, 0},
                        {"CHAR", 3, 14, 0, 1}, {"NATIONAL CHARACTER(5)", 3, 14, 0, 5},
                        {"CHAR VARYING(7)", 3, 37, 0, 7}, {"VARCHAR(20) CHARACTER SET UTF8", 3, 37, 0, 20},
                        {"BLOB SUB_TYPE 1 SEGMENT SIZE 100", 3, 261, 0, 0}, {"DATE", 3, 12, 0, 0},
                        {"DATE", 1, 35, 0, 0}, {"TIMESTAMP", 3, 35, 0, 0}, {"TIME", 3, 13, 0, 0},
                        {"BOOLEAN", 3, 17, 0, 0}, {"VARIANT", 3, 1, 0, 0},
                        {"ENUM('a', 'b')", 3, 1002, 0, 0}, {"__MONEY(4)", 3, 16, -4, 0}}) {
    auto ctx = test::Block("EXIT;", std::string("DECLARE v ") + c.type + ";", 0, c.dialect);
    // The message is built only on failure, when Errors has an entry 0.
    ASSERT_EQ(ctx->Errors.Count(), 0) << c.type << " " << GetParserMessage(ctx->Errors[0]);
    const TVar& v = *ctx->Vars[0];
    EXPECT_EQ(v.DeclaredType, c.dataType) << c.type;
    EXPECT_EQ(v.Scale, c.scale) << c.type;
    EXPECT_EQ(v.DeclaredLength, c.length) << c.type;
  }
  auto nchar = test::Block("EXIT;", "DECLARE v NCHAR(3); DECLARE d TYPE OF COLUMN \"Tab\".c;", 13);
  EXPECT_EQ(nchar->Vars[0]->CharSet, "+");
  // Quoted names keep their case, unquoted ones are upper-cased.
  EXPECT_EQ(nchar->Vars[1]->TypeOfTable, "Tab");
  EXPECT_EQ(nchar->Vars[1]->TypeOfName, "C");
  // The mask ignores other flags the variable may carry.
  EXPECT_EQ(nchar->Vars[1]->UseFlags & (vf::TypeOf | vf::TypeOfColumn), vf::TypeOf | vf::TypeOfColumn);
}

TEST(Expressions, ImplicitVariablesAndExplicitBlocks) {
  auto implicit = ParseUVABlock("EXECUTE UVABLOCK AS BEGIN total = 1; END", 3, 0);
  ASSERT_EQ(implicit->Errors.Count(), 0);
  // Without OPTION EXPLICIT, the first assignment creates the variable, upper-cased and of type
  // Variant.
  ASSERT_EQ(implicit->Vars.size(), 1u);
  EXPECT_EQ(implicit->Vars[0]->Name, "TOTAL");
  EXPECT_EQ(implicit->Vars[0]->DeclaredType, dt::Variant);
  auto opts = ParseUVABlock("EXECUTE UVABLOCK Name (p1 INTEGER) RETURNS (r VARIANT) OPTION strict "
                            "OPTION NoProgress OPTION DEBUG AS BEGIN r = p1; END", 3, 0);
  ASSERT_EQ(opts->Errors.Count(), 0);
  // Option names match in any case and add up as bits.
  EXPECT_EQ(opts->Options, bo::Strict | bo::NoProgress | bo::Debug);
  // Parameters come in declaration order, inputs marked 1 and outputs 2.
  EXPECT_EQ(opts->Vars[0]->VarKind, 1);
  EXPECT_EQ(opts->Vars[1]->VarKind, 2);
  EXPECT_TRUE(opts->BlockMode);
}

}  // namespace
}  // namespace tarnwick::block

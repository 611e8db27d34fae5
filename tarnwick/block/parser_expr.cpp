// Values and conditions: precedence climbing over OR, AND, NOT, the comparisons and the other
// predicates (not associative), + and - with unary minus, * and /, and || (tightest).
#include <charconv>
#include <cmath>

#include "tarnwick/block/errors.h"
#include "tarnwick/block/functions/constants.h"
#include "tarnwick/block/identifiers.h"
#include "tarnwick/block/parser.h"
#include "tarnwick/block/utf8.h"
#include "tarnwick/engine/firebird_lexis.h"

namespace tarnwick::block {

// Checks the syntax of a value or condition and writes it as postfix code. Control falls from
// ParseOr, the loosest level, to ParsePrimary and climbs back in through parentheses, call
// arguments and sub-selects; a binary level parses both operands before it emits the operator. Two
// things are shared on the way: the stream from Out(), which can be null, so direct writes test it
// first, and sqlNames_, which decides whether a plain name is read as a variable or as a name in
// SQL text. Constructs the block cannot compute call ClearLocal, and parsing goes on to check the
// rest.
void Parser::ParseOr() {
  Nest n(*this);
  ParseAnd();
  while (Accept(tk::OR)) {
    ParseAnd();
    EmitOperator(op::Or);
  }
}

// Binds tighter than OR because ParseOr takes its operands from here: `a OR b AND c` emits a, b,
// c, And, Or. Both operands are written before the operator, so the code holds no jump that skips
// the right side.
void Parser::ParseAnd() {
  Nest n(*this);
  ParseNot();
  while (Accept(tk::AND)) {
    ParseNot();
    EmitOperator(op::And);
  }
}

// Recurses on itself so that NOT can be repeated, and sits above the comparisons: `NOT a = b`
// emits a, b, Eq, Not.
void Parser::ParseNot() {
  Nest n(*this);
  if (Accept(tk::NOT)) {
    ParseNot();
    EmitOperator(op::Not);
    return;
  }
  ParsePredicate();
}

namespace {

// Returns 0 for a token that is not a comparison. ParsePredicate uses that result as its test, so
// no comparison opcode may have the value 0.
int ComparisonOp(int code) {
  switch (code) {
    case '=': return op::Eq;
    case '<': return op::Lt;
    case '>': return op::Gt;
    case tk::Ge: return op::Ge;
    case tk::Le: return op::Le;
    case tk::Ne: return op::Ne;
    case tk::NotLt: return op::NotLt;
    case tk::NotGt: return op::NotGt;
    default: return 0;
  }
}

}  // namespace

// Parses one operand and at most one predicate after it. In `a = b = c` the second `=` is left
// unread for the caller, which is what makes the predicates non-associative.
void Parser::ParsePredicate() {
  Nest n(*this);
  // SINGULAR is a predicate only before its sub-select; elsewhere it names a column or variable.
  if (C() == tk::EXISTS || (C() == tk::SINGULAR && C(1) == '(')) {
    ParseSubSelectInParens(true);
    return;
  }
  if (C() == tk::NULL_ && (C(1) == tk::IS || C(1) == tk::SIMILAR || C(1) == tk::NOT)) {
    Take();
  } else {
    ParseExpression();
  }
  if (const int cmp = ComparisonOp(C())) {
    Take();
    if (C() == tk::ALL || C() == tk::ANY || C() == tk::SOME) {
      Take();
      Expect('(');
      // ParseSelect turns sqlNames_ on for its WHERE, ON and ORDER BY and does not turn it off.
      // Without the restore, names after the sub-select would be looked up as SQL names instead of
      // going through RefRead.
      const bool names = sqlNames_;
      ParseSelect();
      sqlNames_ = names;
      Expect(')');
      ClearLocal();
      return;
    }
    ParseExpression();
    EmitOperator(static_cast<std::uint8_t>(cmp));
    return;
  }
  if (C() == tk::EqEq) {
    const TToken& e = Take();
    if (C() == tk::NULL_) Take();
    else ParseExpression();
    if (ctx_.ServerKind != 6) Message(msg::NotSupported, e);
    return;
  }
  // NOT is only looked at here and is taken inside a case, once the word after it proves to be a
  // predicate. Otherwise it stays in the input for the caller.
  const bool negated = C() == tk::NOT;
  const int after = negated ? C(1) : C();
  switch (after) {
    case tk::BETWEEN:
      if (negated) Take();
      Take();
      ParseExpression();
      // ParseExpression stops before AND, which belongs to a looser level, so this Expect finds
      // it. In `a BETWEEN 1 AND 2 AND b` the first AND is taken here and the second by the loop in
      // ParseAnd.
      Expect(tk::AND);
      ParseExpression();
      ClearLocal();
      return;
    case tk::LIKE:
      if (negated) Take();
      Take();
      ParseExpression();
      if (Accept(tk::ESCAPE)) ParseExpression();
      ClearLocal();
      return;
    case tk::CONTAINING:
      if (negated) Take();
      Take();
      ParseExpression();
      ClearLocal();
      return;
    case tk::STARTING:
    case tk::STARTS:
      if (negated) Take();
      Take();
      Accept(tk::WITH);
      ParseExpression();
      ClearLocal();
      return;
    case tk::IN:
      if (negated) Take();
      Take();
      ParseInList();
      // ParseInList knows nothing of the negation, so the Not has to follow the complete list.
      if (negated)
        EmitOperator(op::Not);
      return;
    case tk::SIMILAR: {
      if (negated) Take();
      const TToken& s = Take();
      Expect(tk::TO);
      if (C() == tk::NULL_) Take();
      else ParseExpression();
      Gate({0, 13}, s);
      ClearLocal();
      return;
    }
    default:
      break;
  }
  if (!negated && C() == tk::IS) {
    const TToken& is = Take();
    const bool isNot = Accept(tk::NOT);
    if (Accept(tk::NULL_)) {
      EmitOperator(isNot ? op::IsNotNull : op::IsNull);
      return;
    }
    Expect(tk::DISTINCT);
    Expect(tk::FROM);
    if (C() == tk::NULL_) Take();
    else ParseExpression();
    Gate({0, 9, 12, 13}, is);
    ClearLocal();
  }
}

// Writes a value list as op::In, an offset, the items each closed by op::End, and one more End:
// `IN (1, 2)` gives In, offset, 1, End, 2, End, End. A sub-select in place of the list has no such
// code and clears the local evaluation.
void Parser::ParseInList() {
  Expect('(');
  if (C() == tk::SELECT || C() == tk::WITH) {
    const bool names = sqlNames_;
    ParseSelect();
    sqlNames_ = names;
    Expect(')');
    ClearLocal();
    return;
  }
  TCodeStream* o = Out();
  std::size_t patch = 0;
  if (o) {
    o->EmitOperator(op::In);
    // Taken after the opcode and before the placeholder, so it is the position of the 32-bit
    // number that is filled in below.
    patch = o->Size();
    o->EmitInt32(0);
    if (cur_ && o == cur_->CurrentCode) cur_->InListPatch = static_cast<int>(patch);
  }
  do {
    if (C() == '?') {
      Take();
      ClearLocal();
    } else {
      ParseExpression();
    }
    if (o) o->EmitOpcode(op::End);
  } while (Accept(','));
  Expect(')');
  if (o) {
    o->EmitOpcode(op::End);
    // The end is known only now. The stored number is the stream size after the last End, which is
    // the position of whatever code comes next.
    o->PatchInt32(patch, static_cast<std::int32_t>(o->Size()));
  }
}

void Parser::ParseExpression() {
  Nest n(*this);
  if (C() == '+') {  // a unary plus takes the whole arithmetic expression after it
    Take();
    ParseExpression();
    EmitOperator(op::Plus);
    return;
  }
  if (Accept('-')) {
    // The minus covers the whole product but not the sum: `-a * b + c` emits a, b, Mul, Neg, c,
    // Add.
    ParseMultiplicative();
    EmitOperator(op::Neg);
  } else {
    ParseMultiplicative();
  }
  // The loop makes the operators left-associative: `10 - 4 - 3` emits 10, 4, Sub, 3, Sub and gives
  // 3. Recursing on the right side would give 9.
  while (C() == '+' || C() == '-') {
    const bool plus = Take().Code == '+';
    ParseMultiplicative();
    EmitOperator(plus ? op::Add : op::Sub);
  }
}

void Parser::ParseMultiplicative() {
  Nest n(*this);
  ParseConcat();
  while (C() == '*' || C() == '/') {
    const bool mul = Take().Code == '*';
    ParseConcat();
    EmitOperator(mul ? op::Mul : op::Div);
  }
}

void Parser::ParseConcat() {
  Nest n(*this);
  ParsePostfix();
  while (Accept(tk::Concat)) {
    ParsePostfix();
    EmitOperator(op::Concat);
  }
}

void Parser::ParsePostfix() {
  ParsePrimary();
  // COLLATE belongs to the single operand before it, so in `a || b COLLATE c` it applies to b
  // alone.
  while (Accept(tk::COLLATE)) {
    ExpectName();
    ClearLocal();
  }
}

// The text carries no sign, since a minus arrives as a separate Neg. The range check comes before
// the test of the stream, so a bad literal throws even when no code is being written.
void Parser::ParseIntegerLiteral(const TToken& t) {
  std::uint64_t v = 0;
  const auto r = std::from_chars(t.Text.data(), t.Text.data() + t.Text.size(), v);
  if (r.ec != std::errc() || r.ptr != t.Text.data() + t.Text.size() ||
      v > static_cast<std::uint64_t>(INT64_MAX))
    throw EBlockParseError("'" + std::string(t.Text) + "' is not a valid integer value");
  TCodeStream* o = Out();
  if (!o) return;
  // 2147483647 is written as Int32 and 2147483648 as Int64. `-2147483648` therefore becomes an
  // Int64 followed by Neg.
  if (v <= 2147483647u) {
    o->EmitOpcode(op::Int32);
    o->EmitInt32(static_cast<std::int32_t>(v));
  } else {
    o->EmitOpcode(op::Int64);
    o->EmitInt64(static_cast<std::int64_t>(v));
  }
}

// std::from_chars ignores the locale, so the decimal separator is a point everywhere. The pointer
// check rejects text that is only partly a number.
void Parser::ParseDecimalLiteral(const TToken& t) {
  double v = 0;
  const auto r = std::from_chars(t.Text.data(), t.Text.data() + t.Text.size(), v);
  if (r.ec != std::errc() || r.ptr != t.Text.data() + t.Text.size())
    throw EBlockParseError("'" + std::string(t.Text) + "' is not a valid floating point value");
  if (TCodeStream* o = Out()) {
    o->EmitOpcode(op::Float);
    o->EmitFloat(v);
  }
}

void Parser::ParsePrimary() {
  Nest n(*this);
  // The reference is taken before Take() and read after it, so the tokens must stay in place while
  // the parser advances.
  const TToken& t = T();
  switch (t.Code) {
    case tk::Integer: Take(); ParseIntegerLiteral(t); return;
    case tk::Decimal: Take(); ParseDecimalLiteral(t); return;
    case tk::String:
      Take();
      if (TCodeStream* o = Out()) {
        o->EmitOpcode(op::Text);
        o->EmitString(SqlLiteralValue(t.Text));
      }
      return;
    case tk::NULL_:
      Take();
      EmitOpcode(op::Null);
      return;
    case tk::TRUE_:
    case tk::FALSE_:
    case tk::UNKNOWN:
      Take();
      GateOutsideBlock({0, 7, 8, 10, 11, 14}, t);
      // UNKNOWN has no opcode of its own and is written as Null, the third truth value of SQL.
      if (TCodeStream* o = Out())
        o->EmitOpcode(t.Code == tk::TRUE_ ? op::True : t.Code == tk::FALSE_ ? op::False : op::Null);
      return;
    case ':': {
      Take();
      const TToken& name = ExpectName();
      // The recorded range starts at the colon, not at the name, so it spans the whole parameter.
      TVar* v = RefRead(name, t.Start, name.End);
      EmitVarRef(v);
      return;
    }
    case '?': Take(); ClearLocal(); return;
    case '-':
      Take();
      // A minus met as an operand takes the whole product after it: `2 * -3 * 4` emits 2, 3, 4,
      // Mul, Neg, Mul.
      ParseMultiplicative();
      EmitOperator(op::Neg);
      return;
    case '+':
      Take();
      ParseExpression();
      EmitOperator(op::Plus);
      return;
    case '(':
      Take();
      if (C() == tk::SELECT || C() == tk::WITH) {
        const bool names = sqlNames_;
        ParseSelect();
        sqlNames_ = names;
        ClearLocal();
      } else {
        // Starts again at the loosest level, so parentheses can hold a condition as well as a
        // value.
        ParseOr();
      }
      Expect(')');
      return;
    case tk::ROW_COUNT:
    case tk::ROWS_AFFECTED:
      Take();
      EmitOpcode(op::RowCount);
      return;
    case tk::USER: case tk::VALUE: case tk::CURRENT_DATE: case tk::CURRENT_USER:
    case tk::CURRENT_ROLE: case tk::CURRENT_TRANSACTION: case tk::CURRENT_CONNECTION:
      Take();
      ClearLocal();
      return;
    case tk::CURRENT_TIME:
    case tk::CURRENT_TIMESTAMP:
      Take();
      if (Accept('(')) {
        Expect(tk::Integer);
        Expect(')');
        Gate({0, 9, 12, 13}, t);
      }
      ClearLocal();
      return;
    case tk::GDSCODE:
    case tk::SQLCODE:
      Take();
      Gate({0, 5, 9, 12, 13}, t);
      ClearLocal();
      return;
    case tk::DATE:
    case tk::TIME:
    case tk::TIMESTAMP:
      Take();
      Expect(tk::String);
      ClearLocal();
      return;
    case tk::INSERTING:
    case tk::UPDATING:
    case tk::DELETING: {
      Take();
      Gate({0, 5, 6, 9, 12, 13}, t);
      const std::string name = AsciiUpper(t.Text);
      // Looks for an existing variable first, so repeated uses of the word share one Boolean
      // variable while each use records its own text range.
      TVar* v = FindVarExact(name);
      if (!v) {
        v = NewVar(t, 1);
        v->DeclaredType = dt::Boolean;
      }
      RecordInput(v, t.Start, t.End);
      ClearLocal();
      return;
    }
    case tk::Ident: ParseNamePrimary(); return;
    default:
      if (IsName() && C(1) != '(') ParseNamePrimary();   // a column named TYPE, KEY, ...
      else ParseKeywordFunction();
  }
}

// Takes the name first and chooses by the token after it. Whatever is not recognised there falls
// out of the switch and is read as a plain name.
void Parser::ParseNamePrimary() {
  const TToken& t = Take();
  switch (C()) {
    case '.':
      if (C(1) == '*') {
        Take();
        Take();
        return;
      }
      if (IsName(1)) {
        Take();
        const TToken& field = Take();
        const std::string first = AsciiUpper(t.Text);
        // A trigger's context variables; in a block's SQL text (RETURNING OLD.X, NEW.X) they
        // are the server's column qualifiers.
        if ((first == "NEW" || first == "OLD") && !(ctx_.BlockMode && sqlNames_)) {
          TVar* v = ContextVar(first == "NEW" ? "NEW." : "OLD.", field);
          RecordInput(v, t.Start, field.End);
        }
        return;
      }
      // This call must not return, because nothing separates it from the next case.
      SyntaxError();
    case '[': {
      Take();
      TVar* v = FindVar(t.Text);
      if (!sqlNames_ && !v) v = RefRead(t, t.Start, t.End);
      else if (!sqlNames_ && v) RecordInput(v, t.Start, t.End);
      // The reference opens the element, the index expressions follow, and End closes them: `A[1,
      // 2]` emits Element with A, 1, 2, End.
      EmitVarRef(v, op::Element);
      ParseExpression();
      while (Accept(',')) ParseExpression();
      Expect(']');
      EmitOpcode(op::End);
      return;
    }
    case '(':
      ParseCall(t);
      return;
    case tk::String:  // a character set introducer
      Take();
      ClearLocal();
      return;
    case tk::VALUE:
      if (C(1) == tk::FOR) {
        Take();
        Take();
        ExpectName();
        if (!SameTextNoCase(t.Text, "NEXT")) Message(msg::Syntax, t, " Expected NEXT");
        Gate({0, 9, 12, 13}, t);
        ClearLocal();
        return;
      }
      break;
    default:
      break;
  }
  ParsePlainName(t);
}

// In a block the order of the tests sets the priority: a registered function called without
// parentheses, then a constant after `__`, then a variable. An unknown `__` name goes on to the
// variable step.
void Parser::ParsePlainName(const TToken& t) {
  if (ctx_.BlockMode) {
    if (const TBlockFunc* f = registry_.Find(t.Text)) {
      ctx_.CallName = AsciiUpper(t.Text);
      EmitCall(*f, 0, t);
      return;
    }
    if (t.Text.size() >= 2 && t.Text.substr(0, 2) == "__") {
      if (auto c = FindBlockConstant(t.Text.substr(2))) {
        if (TCodeStream* o = Out()) {
          o->EmitOpcode(op::Int32);
          o->EmitInt32(*c);
        }
        return;
      }
    }
  }
  TVar* v = nullptr;
  if (!sqlNames_) {
    v = RefRead(t, t.Start, t.End);
  } else if (ctx_.BlockMode) {
    v = FindVar(t.Text);
    // A name in SQL text is normally a column, so a variable is created for it only among call
    // arguments and only when the Explicit option is off. Otherwise v stays null and is passed on
    // as null.
    if (!v && ctx_.InCallArgs && !(ctx_.Options & bo::Explicit)) v = ImplicitVar(t);
  }
  EmitVarRef(v);
}

// The caller has taken the name, and the current token is the opening parenthesis.
void Parser::ParseCall(const TToken& name) {
  Take();  // (
  ctx_.CallName = AsciiUpper(name.Text);
  int argc = 0;
  if (C() != ')') {
    ctx_.InCallArgs = true;
    // The front entry belongs to the innermost call, so each way out below must call pop() or the
    // outer call would count in the wrong entry. For `F(a, G(b))` the list goes 0; 1; 0,1; 1,1; 1;
    // 2.
    ctx_.ArgCounts.insert(ctx_.ArgCounts.begin(), 0);
    auto count = [&] {
      ++argc;
      if (!ctx_.ArgCounts.empty()) ++ctx_.ArgCounts.front();
    };
    auto pop = [&] {
      if (!ctx_.ArgCounts.empty()) ctx_.ArgCounts.erase(ctx_.ArgCounts.begin());
    };
    if (C() == tk::ALL || C() == tk::DISTINCT) {
      const TToken& k = Take();
      Gate({12, 13}, k);
      ParseOr();
      if (Accept(',')) ParseExpression();
      Expect(')');
      pop();
      ClearLocal();
      return;
    }
    ParseOr();
    count();
    if (C() == tk::Ident) {  // OVERLAY ( a PLACING b FROM c [FOR d] )
      const TToken& w = Take();
      if (!SameTextNoCase(name.Text, "OVERLAY") || !SameTextNoCase(w.Text, "PLACING"))
        Message(msg::NotSupported, w);
      Gate({0, 6, 12, 13}, name);
      ParseExpression();
      Expect(tk::FROM);
      ParseExpression();
      if (Accept(tk::FOR)) ParseExpression();
      Expect(')');
      pop();
      ClearLocal();
      return;
    }
    while (Accept(',')) {
      ParseOr();
      count();
    }
    Expect(')');
    pop();
  } else {
    Take();
  }
  // Outside a block the arguments have been checked and no call is emitted.
  if (!ctx_.BlockMode) return;
  if (const TBlockFunc* f = registry_.Find(name.Text))
    EmitCall(*f, argc, name);
  else
    ClearLocal();
}

}  // namespace tarnwick::block

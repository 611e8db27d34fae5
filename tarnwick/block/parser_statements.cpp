// Control-flow statements: compound, IF, loops, WHEN, CASE, TRY, assignments, calls.
#include "tarnwick/block/identifiers.h"
#include "tarnwick/block/parser.h"
#include "tarnwick/block/utf8.h"
#include "tarnwick/engine/firebird_lexis.h"

namespace tarnwick::block {

// Must list the same tokens as the switch in ParseStatement. The default branch there takes no
// token, so if ParseList let an unlisted token through, its loop would never advance.
bool Parser::CanStartStatement() const {
  switch (C()) {
    case tk::BEGIN: case tk::IF: case tk::WHILE: case tk::FOR: case tk::FOREACH: case tk::WHEN:
    case tk::CASE: case tk::TRY: case tk::IN: case tk::EXCEPTION: case tk::EXIT:
    case tk::SUSPEND: case tk::BREAK: case tk::LEAVE: case tk::POST_EVENT: case tk::RAISE:
    case tk::SELECT: case tk::WITH: case tk::INSERT: case tk::UPDATE: case tk::DELETE:
    case tk::MERGE: case tk::EXECUTE: case tk::CREATE: case tk::DROP: case tk::SAVEPOINT:
    case tk::RELEASE: case tk::ROLLBACK: case tk::SET: case tk::COMMIT: case tk::OPEN:
    case tk::FETCH: case tk::CLOSE: case tk::USE: case tk::Ident: case ':':
      return true;
    default:
      return false;
  }
}

// Creates the statement before looking at the token, so StartPos is the first token of the
// statement. For BEGIN the result is the first inner statement, not the one created here; the
// other cases return s.
TUVAProcStatement* Parser::ParseStatement() {
  Nest n(*this, 4);  // a statement holds several entries of the parse stack
  TUVAProcStatement* s = NewStatement();
  switch (C()) {
    case tk::BEGIN: return ParseCompound(s);
    case tk::IF: ParseIf(s); break;
    case tk::WHILE: ParseWhile(s); break;
    case tk::FOR: ParseFor(s); break;
    case tk::FOREACH: ParseForEach(s); break;
    case tk::WHEN: ParseWhen(s); break;
    case tk::CASE: ParseCase(s); break;
    case tk::TRY: ParseTry(s); break;
    case tk::IN: ParseInAutonomous(s); break;
    case tk::EXCEPTION: ParseException(s); break;
    case tk::EXIT: Take(); EndStatement(s); s->Kind = sk::Exit; break;
    case tk::SUSPEND: {
      const TToken& t = Take();
      // Suspending without output parameters is only a warning, so the statement is still
      // completed.
      if (ctx_.OutputCount() == 0) Message(msg::PointlessSuspend, t, {}, true);
      EndStatement(s);
      s->Kind = sk::Suspend;
      break;
    }
    case tk::BREAK:
    case tk::LEAVE: {
      const TToken& t = Take();
      // Only LEAVE may carry a loop label. After BREAK an identifier fails at the ';' that
      // EndStatement expects.
      if (t.Code == tk::LEAVE && C() == tk::Ident) s->Name = ctx_.Normalize(Take().Text);
      EndStatement(s);
      s->Kind = sk::Break;
      ParseLoopExit(false, t);
      break;
    }
    case tk::POST_EVENT:
      Take();
      ExprStart();
      ParseOr();
      SqlEnd();
      EndStatement(s);
      s->Kind = sk::PostEvent;
      break;
    case tk::RAISE: Take(); EndStatement(s); s->Kind = sk::Raise; break;
    case tk::SELECT: ParseSelectStatement(s, false); break;
    case tk::WITH: ParseWithStatement(s, false); break;
    case tk::INSERT: ParseInsert(s); break;
    case tk::UPDATE:
      if (C(1) == tk::OR) ParseUpdateOrInsert(s);
      else ParseUpdate(s);
      break;
    case tk::DELETE: ParseDelete(s); break;
    case tk::MERGE: ParseMerge(s); break;
    case tk::EXECUTE: ParseExecute(s, false); break;
    case tk::CREATE: ParseCreate(s); break;
    case tk::DROP: ParseDropDatabase(s); break;
    case tk::SAVEPOINT: case tk::RELEASE: case tk::ROLLBACK: case tk::SET: case tk::COMMIT:
      ParseServerStatement(s);
      break;
    case tk::OPEN: case tk::FETCH: case tk::CLOSE: case tk::USE:
      ParseCursorStatement(s);
      break;
    case tk::Ident: ParseIdentStatement(s); break;
    case ':': ParseAssignment(s); break;
    default:  // the empty statement, as in BEGIN END
      // Takes no token: the caller checks what follows, for example the END that ParseCompound
      // expects.
      if (!ctx_.BlockMode) Message(msg::EmptyBlock, T(), {}, true);
      break;
  }
  return s;
}

void Parser::ParseLoopExit(bool isContinue, const TToken& at) {
  // Leaving no loop would silently end the run: refuse it here instead.
  if (loops_ > 0) return;
  Message(msg::Syntax, at, isContinue ? "CONTINUE outside a loop" : "BREAK/LEAVE outside a loop");
}

// Parses up to a terminator but leaves it for the caller. Only the first statement is returned;
// the later ones are found through ctx_.Statements, where NewStatement stores them in source
// order.
TUVAProcStatement* Parser::ParseList(std::initializer_list<int> terminators) {
  auto atEnd = [&] {
    for (int t : terminators)
      if (C() == t) return true;
    return false;
  };
  // An empty list still yields a statement: the terminator reaches the default branch of
  // ParseStatement, which returns one without a kind. Close may later turn it into a null branch
  // through Part.
  if (atEnd()) return ParseStatement();
  TUVAProcStatement* first = nullptr;
  do {
    if (!CanStartStatement()) SyntaxError();
    TUVAProcStatement* f = ParseStatement();
    if (!first) first = f;
  } while (!atEnd());
  return first;
}

// Does not call Open, so the inner statements keep the Parent and Level that the BEGIN statement
// itself has. Returning the first of them lets an IF or a loop point straight at real code instead
// of at the BEGIN.
TUVAProcStatement* Parser::ParseCompound(TUVAProcStatement* s) {
  Take();
  TUVAProcStatement* first = ParseList({tk::END});
  Expect(tk::END);
  // The ';' is taken in both modes, so outside block mode it costs one message and not a syntax
  // error.
  if (C() == ';') {
    const TToken& semi = Take();
    if (!ctx_.BlockMode) Message(msg::SemicolonAfterEnd, semi);
  }
  (void)s;
  return first;
}

void Parser::ParseParenCondition() {
  Expect('(');
  // Called after '(' and matched by SqlEnd before ')', so for "(a > 1)" the source range is "a >
  // 1" without the parentheses.
  ExprStart();
  ParseCondition();
  SqlEnd();
  Expect(')');
}

// The condition is parsed while s is current, and Open comes after it, so only the branches become
// children of s. A nested IF sees ELSE first, hence ELSE belongs to the nearest IF.
void Parser::ParseIf(TUVAProcStatement* s) {
  Take();
  ParseParenCondition();
  s->EndPos = Expect(tk::THEN).End;
  // EndStatement normally clears this flag at ';', but a header ends at THEN or DO. Left set, it
  // would let RefRead create variables in the body as if they were call arguments.
  ctx_.InCallArgs = false;
  Open(s, false);
  TUVAProcStatement* then = ParseStatement();
  TUVAProcStatement* otherwise = nullptr;
  if (Accept(tk::ELSE)) otherwise = ParseStatement();
  Close(s, sk::If, then, otherwise, nullptr);
}

void Parser::ParseWhile(TUVAProcStatement* s) {
  Take();
  ParseParenCondition();
  s->EndPos = Expect(tk::DO).End;
  ctx_.InCallArgs = false;
  // Passing true raises loops_, which is what makes BREAK, LEAVE and CONTINUE acceptable in the
  // body. Close lowers it again only if sk::IsLoop knows the kind, so the two must agree.
  Open(s, true);
  TUVAProcStatement* body = ParseStatement();
  Close(s, sk::While, body, nullptr, nullptr);
}

void Parser::ParseFor(TUVAProcStatement* s) {
  const TToken& f = Take();
  int kind;
  if (C() == tk::SELECT) {
    ParseSelectStatement(s, true);
    kind = sk::ForSelect;
  } else if (C() == tk::WITH) {
    ParseWithStatement(s, true);
    kind = sk::ForSelect;
  } else if (C() == tk::EXECUTE && C(1) == tk::STATEMENT) {
    ParseExecuteStatement(s, true);
    kind = sk::ForExecuteStatement;
  } else {
    if (!ctx_.BlockMode) Message(msg::NotSupported, f);
    inSql_ = false;
    sqlNames_ = false;
    ParseTarget();
    Expect('=');
    ParseExpression();
    Expect(tk::TO);
    // The start value went into Code and the end value goes into ValueCode: for "FOR i = 1 TO 10"
    // these hold 1 and 10.
    s->CurrentCode = &s->ValueCode;
    ParseExpression();
    kind = sk::ForTo;
  }
  s->EndPos = Expect(tk::DO).End;
  ctx_.InCallArgs = false;
  Open(s, true);
  TUVAProcStatement* body = ParseStatement();
  Close(s, kind, body, nullptr, nullptr);
}

void Parser::ParseForEach(TUVAProcStatement* s) {
  const TToken& f = Take();
  if (!ctx_.BlockMode) Message(msg::NotSupported, f);
  Expect('(');
  // Targets receives the collection first, then the element, then the KEY or INDEX variable if
  // there is one. Names that cannot be resolved are reported and not added.
  RefTarget(ExpectName());
  Expect(tk::AS);
  RefTarget(ExpectName());
  if (Accept(tk::KEY) || Accept(tk::INDEX)) RefTarget(ExpectName());
  if (Accept(tk::SKIP)) {
    Expect(tk::NULLS);
    s->Flags |= sf::SkipNulls;
  }
  Expect(')');
  s->EndPos = Expect(tk::DO).End;
  Open(s, true);
  TUVAProcStatement* body = ParseStatement();
  Close(s, sk::ForEach, body, nullptr, nullptr);
}

void Parser::ParseWhen(TUVAProcStatement* s) {
  Take();
  do {
    if (Accept(tk::SQLCODE)) {
      // The sign is a separate token and has to be put back by hand: SQLCODE -803 is stored as
      // "-803" with tag 3. GDSCODE entries get tag 2 and EXCEPTION entries tag 1.
      const bool negative = Accept('-');
      std::string code(Expect(tk::Integer).Text);
      if (negative) code.insert(code.begin(), '-');
      s->WhenCodes.push_back({std::move(code), 3});
    } else if (Accept(tk::GDSCODE)) {
      s->WhenCodes.push_back({std::string(ExpectName().Text), 2});
    } else if (Accept(tk::EXCEPTION)) {
      s->WhenCodes.push_back({std::string(ExpectName().Text), 1});
    } else if (Accept(tk::ANY)) {
      s->WhenAny = true;
    } else {
      SyntaxError();
    }
  } while (Accept(','));
  Expect(tk::DO);
  Open(s, false);
  TUVAProcStatement* body = ParseStatement();
  Close(s, sk::When, body, nullptr, nullptr);
}

void Parser::ParseCase(TUVAProcStatement* s) {
  // The selector compiles into Code, each branch value into ValueCode followed by 0.
  Take();
  ExprStart();
  ParseOr();
  SqlEnd();
  Expect(tk::OF);
  s->EndPos = T().End;
  Open(s, false);
  TUVAProcStatement* first = nullptr;
  s->CurrentCode = &s->ValueCode;
  do {
    // The previous branch made its own statement current. Without this the next value would be
    // compiled into that statement instead of into ValueCode of s.
    cur_ = s;
    sqlNames_ = false;
    ParseOr();
    // Ends one branch value, so "1: ... 2: ..." leaves the code of 1, an end mark, the code of 2
    // and another end mark.
    EmitOpcode(op::End);
    Expect(':');
    TUVAProcStatement* b = ParseStatement();
    if (!first) first = b;
  } while (C() != tk::END && C() != tk::End);
  // The loop also stops at tk::End, and this Expect then raises the syntax error.
  Expect(tk::END);
  Accept(';');
  Close(s, sk::Case, first, nullptr, nullptr);
}

void Parser::ParseTry(TUVAProcStatement* s) {
  Take();
  s->EndPos = T().End;
  Open(s, false);
  TUVAProcStatement* body = ParseList({tk::EXCEPT, tk::FINALLY});
  if (Accept(tk::EXCEPT)) {
    TUVAProcStatement* handler = ParseList({tk::END});
    Expect(tk::END);
    Close(s, sk::TryExcept, body, handler, nullptr);
  } else {
    Expect(tk::FINALLY);
    TUVAProcStatement* fin = ParseList({tk::END});
    // Created while s is still open, so the marker is a child of s and directly follows the
    // statements of the FINALLY part. Its position covers the END keyword.
    TUVAProcStatement* marker = NewStatement();
    marker->Kind = sk::FinallyEnd;
    marker->EndPos = T().End;
    Expect(tk::END);
    Close(s, sk::TryFinally, body, nullptr, fin);
  }
  Accept(';');
}

void Parser::ParseInAutonomous(TUVAProcStatement* s) {
  Take();
  const TToken& w = ExpectName();
  if (!SameTextNoCase(w.Text, "AUTONOMOUS")) Message(msg::AutonomousExpected, w, std::string(w.Text));
  Expect(tk::TRANSACTION);
  Expect(tk::DO);
  Open(s, false);
  TUVAProcStatement* body = ParseStatement();
  Close(s, sk::Autonomous, body, nullptr, nullptr);
}

void Parser::ParseException(TUVAProcStatement* s) {
  const TToken& e = Take();
  s->Kind = sk::Exception;
  // A re-raise has HasMessage set but no Name, which separates it from an exception raised by
  // name.
  if (C() == ';') {  // re-raise
    s->HasMessage = true;
    Gate({0, 5, 6, 9, 12, 13}, e);
    EndStatement(s);
    return;
  }
  const TToken& name = ExpectName();
  s->Name = ctx_.Normalize(name.Text);
  if (C() != ';') {
    s->HasMessage = true;
    GateOutsideBlock({0, 5, 6, 9, 12, 13}, name, msg::NoDynamicException);
    ExprStart();
    // The length can be checked only when the whole message is one literal. It is counted in code
    // points of the literal's value, and an excess is just a warning.
    if (C() == tk::String && C(1) == ';') {
      const std::string text = SqlLiteralValue(T().Text);
      if (static_cast<int>(CodePointCount(text)) > ctx_.ExceptionMessageLimit)
        Message(msg::ExceptionTooLong, T(), {}, true);
    }
    ParseOr();
    SqlEnd();
  }
  EndStatement(s);
}

void Parser::ParseIdentStatement(TUVAProcStatement* s) {
  const TToken& n = T();
  if (C(1) == ':' && (C(2) == tk::FOR || C(2) == tk::WHILE)) {
    Gate({0, 9, 12, 13}, n);
    s->Label = ctx_.Normalize(n.Text);
    Take();
    Take();
    // The label is not part of the loop's position. This comparison needs the old StartPos, so it
    // must run before the next line moves it to FOR or WHILE.
    if (ctx_.FirstStatementStart == s->StartPos) ctx_.FirstStatementStart = T().Start;
    s->StartPos = T().Start;
    if (C() == tk::FOR) ParseFor(s);
    else ParseWhile(s);
    return;
  }
  if (C(1) == '(') {  // a call of a built-in function; its text names the function
    SqlStart();
    Take();
    ParseCall(n);
    SqlEnd();
    EndStatement(s);
    s->Kind = ctx_.BlockMode ? sk::Call : sk::None;
    return;
  }
  // CONTINUE is recognised by its text and only in block mode. Any other lone word is reported,
  // and its ';' is still taken so that parsing can go on.
  if (C(1) == ';') {
    Take();
    if (ctx_.BlockMode && SameTextNoCase(n.Text, "CONTINUE")) {
      s->Kind = sk::Continue;
      ParseLoopExit(true, n);
    } else {
      Message(msg::NotSupported, n);
    }
    EndStatement(s);
    return;
  }
  ParseAssignment(s);
}

void Parser::ParseAssignment(TUVAProcStatement* s) {
  ParseTarget();
  if (Accept(tk::AppendEq))
    s->Flags |= sf::Append;
  else
    Expect('=');
  // Index expressions of the target have already gone into Code; the assigned value gets its own
  // stream. In "a[1] = 2" the 1 is in Code and the 2 in ValueCode.
  s->CurrentCode = &s->ValueCode;
  ExprStart();
  ParseOr();
  SqlEnd();
  EndStatement(s);
  s->Kind = sk::Assignment;
}

void Parser::ParseTarget() {
  if (Accept(':')) {
    RefTarget(ExpectName());
    return;
  }
  const TToken& n = ExpectName();
  if (C() == '.' && C(1) == tk::Ident) {
    Take();
    const TToken& field = Take();
    const bool old = AsciiUpper(n.Text).rfind("OLD", 0) == 0;
    TVar* v = ContextVar(old ? "OLD." : "NEW.", field);
    // ContextVar does not record a target as RefTarget does, so it is added here.
    if (cur_) cur_->Targets.push_back(v);
    return;
  }
  TVar* v = RefTarget(n);
  if (C() == '[') {
    Take();
    // For "a[1,2]" the stream gets Element, the variable's index, the code of 1, the code of 2 and
    // an end mark. An unknown variable gives a null v, which EmitVarRef accepts.
    EmitVarRef(v, op::Element);
    ParseExpression();
    while (Accept(',')) ParseExpression();
    Expect(']');
    EmitOpcode(op::End);
  }
}

void Parser::ParseTargets() {
  ParseTarget();
  while (Accept(',')) ParseTarget();
}

}  // namespace tarnwick::block

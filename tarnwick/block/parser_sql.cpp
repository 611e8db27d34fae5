// EXECUTE PROCEDURE, EXECUTE STATEMENT, nested blocks, connections, databases, savepoints,
// generators and cursors.
#include "tarnwick/block/identifiers.h"
#include "tarnwick/block/parser.h"
#include "tarnwick/block/utf8.h"
#include "tarnwick/engine/firebird_lexis.h"

namespace tarnwick::block {

// Only looks at the token after EXECUTE and takes nothing, because each callee takes both words
// itself. inFor matters only to EXECUTE STATEMENT, where it leaves the closing DO to ParseFor.
void Parser::ParseExecute(TUVAProcStatement* s, bool inFor) {
  if (C(1) == tk::PROCEDURE) ParseExecuteProcedure(s);
  else if (C(1) == tk::STATEMENT) ParseExecuteStatement(s, inFor);
  else if (C(1) == tk::UVABLOCK) ParseNestedBlock(s, false);
  else SyntaxError();
}

// Inside parentheses the list may be empty, as in "()". Without them it is empty when
// RETURNING_VALUES or ';' comes next; otherwise a value must follow, and another after each comma.
void Parser::ParseInputs() {
  if (Accept('(')) {
    if (C() != ')') {
      do ParseOr();
      while (Accept(','));
    }
    Expect(')');
  } else if (C() != tk::RETURNING_VALUES && C() != ';') {
    do ParseOr();
    while (Accept(','));
  }
}

// The clause is optional and so are its parentheses: ')' is demanded only when '(' was taken.
// ParseTarget appends the targets to the current statement in written order.
void Parser::ParseReturningValues() {
  if (!Accept(tk::RETURNING_VALUES)) return;
  const bool parens = Accept('(');
  ParseTargets();
  if (parens) Expect(')');
}

void Parser::ParseExecuteProcedure(TUVAProcStatement* s) {
  Take();
  Take();
  const TToken& name = ExpectName();
  s->Name = ctx_.Normalize(name.Text);
  ctx_.AddUsedObject(name.Text, dbo::Procedure);
  if (s->Name == ctx_.ModuleName) ctx_.SelfReference = true;
  // Must come before ParseInputs, since RecordInput stores each span relative to the SourceStart
  // set here. SqlEnd then closes the range ahead of RETURNING_VALUES, so the source text holds the
  // inputs but not the targets.
  ExprStart();
  ParseInputs();
  SqlEnd();
  ParseReturningValues();
  EndStatement(s);
  s->Kind = sk::ExecuteProcedure;
}

void Parser::ParseExecuteStatement(TUVAProcStatement* s, bool inFor) {
  const TToken& e = Take();
  Take();
  GateOutsideBlock({0, 5, 9, 12, 13}, e, msg::NoExecuteStatement);
  ExprStart();
  ParseExpression();
  // Marks where the expression for the statement text stops. SourceEnd cannot tell this, because
  // it is set only after the inputs and clauses.
  s->ValueEnd = T().Start;
  // Each input value and each clause's value gets code of its own: Code keeps the text's value.
  TCodeStream scratch;
  // CurrentCode is about to point at locals: an input's Code, then scratch. The destructor points
  // it back at the statement's own Code on every exit, including the throw in SyntaxError, so no
  // pointer to a dead local is left.
  struct CodeTarget {
    TUVAProcStatement* s;
    ~CodeTarget() { s->CurrentCode = &s->Code; }
  } restore{s};
  if (Accept('(')) {
    s->Flags |= sf::HasParams;
    do {
      TStatementInput input;
      const bool named = C() == tk::Ident && C(1) == tk::Assign;
      // The first input decides whether all are named. In "(a := 1, 2)" the second input gives
      // named = false, and the first Name is not empty, so both sides are false, they match, and
      // the mix is refused.
      if (!s->StatementInputs.empty() && named == s->StatementInputs.front().Name.empty()) SyntaxError();
      if (named) {
        input.Name = ctx_.Normalize(Take().Text);
        Take();
      }
      input.SourceStart = T().Start;
      s->CurrentCode = &input.Code;
      ParseOr();
      // Has to happen before input is moved into the list and leaves scope, or CurrentCode would
      // point at a dead object.
      s->CurrentCode = &s->Code;
      input.SourceEnd = T().Start;
      s->StatementInputs.push_back(std::move(input));
    } while (Accept(','));
    Expect(')');
  }
  // Code emitted for the clause values lands in scratch and is dropped on return. The statement
  // keeps the clause flags and a source range that covers the clause text.
  s->CurrentCode = &scratch;
  // A repeated clause is reported and parsing goes on. HasParams is raised here too, so it can be
  // set on a statement that has no input list.
  auto duplicate = [&](int flag, const TToken& at, const char* text) {
    if (s->Flags & flag) Message(msg::Syntax, at, text);
    s->Flags |= flag | sf::HasParams;
  };
  for (;;) {
    if (C() == tk::ON && C(1) == tk::EXTERNAL) {
      const TToken& on = Take();
      Take();
      // Two identifiers in a row are read as the optional DATA SOURCE, while a single one starts
      // the value itself. Wrong words are reported but still taken, so the value behind them can
      // be parsed.
      if (C() == tk::Ident && C(1) == tk::Ident) {
        if (!(IsWord(0, "DATA") && IsWord(1, "SOURCE")))
          Message(msg::Syntax, T(),
                  "DATA SOURCE expected but " + AsciiUpper(T().Text) + " " +
                      AsciiUpper(T(1).Text) + " found");
        Take();
        Take();
      }
      ParseExpression();
      duplicate(sf::OnExternal, on, "Duplicate ON EXTERNAL DATA SOURCE clause");
    } else if (C() == tk::WITH && C(1) == tk::Ident) {
      const TToken& with = Take();
      const TToken& w = Take();
      if (C() == tk::TRANSACTION) {
        Take();
        const bool autonomous = SameTextNoCase(w.Text, "AUTONOMOUS");
        if (!autonomous && !SameTextNoCase(w.Text, "COMMON")) {
          Message(msg::Syntax, w, "AUTONOMOUS/COMMON expected but " + AsciiUpper(w.Text) + " found");
        } else {
          // Both flags are tested together because the two modes exclude each other: COMMON after
          // AUTONOMOUS is reported just like a plain repeat.
          if (s->Flags & (sf::Autonomous | sf::CommonTransaction))
            Message(msg::Syntax, with, "Duplicate WITH AUTONOMOUS/COMMON TRANSACTION clause");
          s->Flags |= (autonomous ? sf::Autonomous : sf::CommonTransaction) | sf::HasParams;
        }
      } else if (C() == tk::PRIVILEGES) {
        Take();
        if (!SameTextNoCase(w.Text, "CALLER"))
          Message(msg::Syntax, w, "CALLER expected but " + AsciiUpper(w.Text) + " found");
        else
          duplicate(sf::CallerPrivileges, with, "Duplicate WITH CALLER PRIVILEGES clause");
      } else {
        SyntaxError();
      }
    } else if (C() == tk::AS && C(1) == tk::USER) {
      const TToken& as = Take();
      Take();
      ParseExpression();
      duplicate(sf::AsUser, as, "Duplicate AS USER clause");
    } else if (C() == tk::PASSWORD) {
      const TToken& p = Take();
      ParseExpression();
      duplicate(sf::HasPassword, p, "Duplicate PASSWORD clause");
    } else {
      break;
    }
  }
  s->CurrentCode = &s->Code;
  SqlEnd();
  ParseIntoOrDataset(s, false);
  if (Accept(tk::VALUES)) {
    if (C() == ':') {
      const TToken& colon = Take();
      const TToken& name = ExpectName();
      RefRead(name, colon.Start, name.End);
      s->SecondName = DomainLike(name.Text);
    } else {
      s->SecondName = DomainLike(ExpectName().Text);
    }
  }
  // In a FOR header DO follows instead of ';', and ParseFor sets the kind through Close once the
  // body is parsed.
  if (inFor) return;
  EndStatement(s);
  s->Kind = sk::ExecuteStatement;
}

std::string Parser::DomainLike(std::string_view text) {
  return !text.empty() && text.front() == '"' ? DequoteText(text, '"') : AsciiUpper(text);
}

void Parser::ParseNestedBlock(TUVAProcStatement* s, bool create) {
  const TToken& first = Take();
  Take();
  const TToken& name = ExpectName();
  s->Name = ctx_.Normalize(name.Text);
  if (!ctx_.BlockMode) Message(msg::NotSupported, first);
  // A block to be executed must already be known as a variable. ParseCreate passes create = true,
  // which skips the lookup.
  if (!create && !FindVar(name.Text)) Message(msg::UnknownBlock, name, std::string(name.Text));
  ExprStart();
  ParseInputs();
  SqlEnd();
  ParseReturningValues();
  EndStatement(s);
  s->Kind = sk::NestedBlock;
}

// Page size, dialect and character set are accepted only with create. In a DROP such a word ends
// the loop and leads to a syntax error.
void Parser::ParseDatabaseOptions(TUVAProcStatement* s, bool create) {
  auto text = [this] {
    const TToken& t = Expect(tk::String);
    return SqlLiteralValue(t.Text);
  };
  // Counts the options taken; the break skips the increment. USER 'a' PASSWORD 'b' adds "user=a"
  // and "password=b" and leaves n at 2, while no option at all leaves 0, which is refused below.
  int n = 0;
  for (;; ++n) {
    if (Accept(tk::USER)) s->Params.push_back("user=" + text());
    else if (Accept(tk::PASSWORD)) s->Params.push_back("password=" + text());
    else if (Accept(tk::CLIENTLIB)) s->Params.push_back("clientlib=" + text());
    else if (create && Accept(tk::PAGE_SIZE))
      s->Params.push_back("page_size=" + std::string(Expect(tk::Integer).Text));
    else if (create && Accept(tk::SQL_DIALECT))
      s->Params.push_back("dialect=" + std::string(Expect(tk::Integer).Text));
    else if (create && (C() == tk::DEFAULT || IsWord(0, "DEFAULT")) && C(1) == tk::CHARACTER) {
      Take();
      Take();
      Expect(tk::SET);
      s->Params.push_back("lc_ctype=" + std::string(ExpectName().Text));
    } else {
      break;
    }
  }
  if (n == 0) SyntaxError();
}

void Parser::ParseCreate(TUVAProcStatement* s) {
  Take();
  if (C() == tk::UVABLOCK) {
    --pos_;  // ParseNestedBlock takes CREATE and UVABLOCK itself
    ParseNestedBlock(s, true);
    return;
  }
  SqlStart();
  if (Accept(tk::DATABASE)) {
    const TToken& f = Expect(tk::String);
    s->Params.push_back("dbname=" + SqlLiteralValue(f.Text));
    ParseDatabaseOptions(s, true);
    s->Kind = sk::CreateDatabase;
  } else if (Accept(tk::CONNECTION)) {
    const TToken& name = ExpectName();
    // The connection name is handled as a variable being assigned, so in block mode without
    // bo::Explicit an unknown name is created here.
    RefTarget(name);
    s->Params.push_back("alias=" + std::string(name.Text));
    auto text = [this] {
      const TToken& t = Expect(tk::String);
      return SqlLiteralValue(t.Text);
    };
    int n = 0;
    for (;; ++n) {
      if (Accept(tk::DBNAME)) s->Params.push_back("dbname=" + text());
      else if (Accept(tk::USER)) s->Params.push_back("user=" + text());
      else if (Accept(tk::PASSWORD)) s->Params.push_back("password=" + text());
      else if (Accept(tk::NAMES)) s->Params.push_back("lc_ctype=" + std::string(ExpectName().Text));
      else if (Accept(tk::SQL_DIALECT))
        s->Params.push_back("dialect=" + std::string(Expect(tk::Integer).Text));
      else if (Accept(tk::CLIENTLIB)) s->Params.push_back("clientlib=" + text());
      else break;
    }
    if (n == 0) SyntaxError();
    s->Kind = sk::CreateConnection;
  } else {
    SyntaxError();
  }
  SqlEnd();
  EndStatement(s);
}

void Parser::ParseDropDatabase(TUVAProcStatement* s) {
  Take();
  SqlStart();
  Expect(tk::DATABASE);
  const TToken& f = Expect(tk::String);
  s->Params.push_back("dbname=" + SqlLiteralValue(f.Text));
  ParseDatabaseOptions(s, false);
  SqlEnd();
  EndStatement(s);
  s->Kind = sk::DropDatabase;
}

void Parser::ParseServerStatement(TUVAProcStatement* s) {
  const TToken& k = Take();
  switch (k.Code) {
    case tk::SAVEPOINT:
      s->Name = ctx_.Normalize(ExpectName().Text);
      Gate({0, 8, 10, 11}, k, msg::NoSavepoints);
      s->Kind = sk::Savepoint;
      break;
    case tk::RELEASE:
      Expect(tk::SAVEPOINT);
      s->Name = ctx_.Normalize(ExpectName().Text);
      Gate({0, 8, 10, 11, 14}, k, msg::NoSavepoints);
      s->Kind = sk::ReleaseSavepoint;
      break;
    case tk::ROLLBACK:
      // A plain ROLLBACK is for block mode and sets no Name. Both forms get the same Kind, so Name
      // is what tells a rollback to a savepoint apart.
      if (C() == ';') {
        if (!ctx_.BlockMode) Message(msg::NotSupported, k);
      } else {
        Accept(tk::WORK);
        Expect(tk::TO);
        Expect(tk::SAVEPOINT);
        s->Name = ctx_.Normalize(ExpectName().Text);
        Gate({0, 8, 10, 11, 14}, k, msg::NoSavepoints);
      }
      s->Kind = sk::Rollback;
      break;
    case tk::SET:
      if (Accept(tk::GENERATOR)) {
        s->Name = ctx_.Normalize(ExpectName().Text);
        Expect(tk::TO);
        ParseExpression();
        s->Kind = sk::SetGenerator;
      } else {
        Expect(tk::STATISTICS);
        Expect(tk::INDEX);
        s->Name = ctx_.Normalize(ExpectName().Text);
        s->Kind = sk::SetStatistics;
      }
      Gate({6}, k);
      break;
    default:  // COMMIT
      // Nothing is taken between these two calls, so SourceStart and SourceEnd are both the start
      // of the next token and the source range is empty.
      SqlStart();
      SqlEnd();
      s->Kind = sk::Commit;
      break;
  }
  EndStatement(s);
}

void Parser::ParseCursorStatement(TUVAProcStatement* s) {
  const TToken& k = Take();
  auto cursor = [&] {
    const TToken& name = ExpectName();
    s->Name = ctx_.Normalize(name.Text);
    s->Cursor = ctx_.FindCursor(name.Text);
    // An unknown cursor does not stop the parse, so a finished statement can carry a null Cursor
    // next to the recorded message.
    if (!s->Cursor) Message(msg::UnknownCursor, name, std::string(name.Text));
  };
  switch (k.Code) {
    case tk::OPEN:
      cursor();
      GateOutsideBlock({0, 9, 12, 13}, k);
      s->Kind = sk::Open;
      break;
    case tk::FETCH:
      cursor();
      Gate({0, 9, 12, 13}, k);
      ParseIntoOrDataset(s, true);
      s->Kind = sk::Fetch;
      break;
    case tk::USE:
      SqlStart();
      if (C() == tk::DEFAULT || IsWord(0, "DEFAULT")) {
        Take();
        s->Params.push_back("DEFAULT");
      } else {
        const TToken& name = ExpectName();
        RefTarget(name);
        s->Params.push_back(std::string(name.Text));
      }
      SqlEnd();
      s->Kind = sk::Use;
      break;
    default:  // CLOSE
      if (Accept(tk::CONNECTION)) {
        SqlStart();
        const TToken& name = ExpectName();
        RefTarget(name);
        s->Params.push_back(std::string(name.Text));
        SqlEnd();
        s->Kind = sk::CloseConnection;
      } else if (C() == tk::Ident && C(1) == tk::Ident) {
        // Two identifiers after CLOSE mean the dataset form, one means a cursor. A wrong first
        // word, or use outside block mode, is reported, yet the statement is still completed as
        // CloseDataset.
        const TToken& w = Take();
        if (!ctx_.BlockMode || !SameTextNoCase(w.Text, "DATASET")) Message(msg::NotSupported, w);
        s->DatasetName = ctx_.Normalize(ExpectName().Text);
        s->Kind = sk::CloseDataset;
      } else {
        cursor();
        Gate({0, 9, 12, 13}, k);
        s->Kind = sk::Close;
      }
      break;
  }
  EndStatement(s);
}

}  // namespace tarnwick::block

// Source units (blocks, EXECUTE BLOCK, procedures, triggers, views), parameters, declarations
// and types.
#include "tarnwick/block/identifiers.h"
#include "tarnwick/block/parser.h"
#include "tarnwick/block/utf8.h"
#include "tarnwick/engine/firebird_lexis.h"

namespace tarnwick::block {

// Dispatches on the leading words of the source and leaves the rest to one method for each kind of
// unit. For EXECUTE it only looks ahead, so ParseBlockUnit and ParseExecuteBlockUnit take both
// words themselves; CREATE and ALTER are taken here, so the other methods start at PROCEDURE,
// TRIGGER or VIEW. One trailing semicolon is optional, and any token after it is a syntax error.
void Parser::ParseUnit() {
  Nest n(*this);
  switch (C()) {
    case tk::EXECUTE:
      if (C(1) == tk::UVABLOCK)
        ParseBlockUnit();
      else if (C(1) == tk::BLOCK)
        ParseExecuteBlockUnit();
      else
        SyntaxError();
      break;
    case tk::CREATE: {
      Take();
      // Kept before Accept moves on, so that ParseView can place its message at the word OR.
      // Without OR it refers to the object keyword, which is harmless because ParseView reads it
      // only when orAlter is true.
      const TToken& orTok = T();
      bool orAlter = false;
      if (Accept(tk::OR)) {
        Expect(tk::ALTER);
        orAlter = true;
      }
      // OR ALTER makes a difference only to views; procedures and triggers parse the same with or
      // without it.
      if (C() == tk::PROCEDURE)
        ParseProcedure();
      else if (C() == tk::TRIGGER)
        ParseTrigger(false);
      else if (C() == tk::VIEW)
        ParseView(orAlter, orTok);
      else
        SyntaxError();
      break;
    }
    case tk::ALTER:
      Take();
      if (C() == tk::PROCEDURE)
        ParseProcedure();
      else if (C() == tk::TRIGGER)
        ParseTrigger(true);
      else
        SyntaxError();
      break;
    default:
      SyntaxError();
  }
  Accept(';');
  if (C() != tk::End) SyntaxError();
}

void Parser::ParseBlockUnit() {
  Take();
  Take();
  // Has to be set before the parameter lists are read: ParseVariableTail and ParseType consult it
  // for defaults, COMMENT, VARIANT and ENUM.
  ctx_.BlockMode = true;
  if (C() == tk::Ident) Take();  // the block's name is not kept
  if (C() == '(') ParseParamList(1);
  // RETURNS without a parenthesis is accepted and declares nothing; the procedure and EXECUTE
  // BLOCK forms do the same.
  if (Accept(tk::RETURNS) && C() == '(') ParseParamList(2);
  // Each OPTION word brings exactly one name, in any letter case, and the clause may be repeated;
  // the flags add up in ctx_.Options. An unknown name is reported at its own token.
  while (Accept(tk::OPTION)) {
    const TToken& w = ExpectName();
    const std::string u = AsciiUpper(w.Text);
    if (u == "EXPLICIT") ctx_.Options |= bo::Explicit;
    else if (u == "STRICT") ctx_.Options |= bo::Strict;
    else if (u == "MAGIC") ctx_.Options |= bo::Magic;
    else if (u == "PROGRESSLOG") ctx_.Options |= bo::ProgressLog;
    else if (u == "NOPROGRESS") ctx_.Options |= bo::NoProgress;
    else if (u == "DEBUG") ctx_.Options |= bo::Debug;
    else Message(msg::UnknownOption, w, u);
  }
  Expect(tk::AS);
  ParseBodyAfterAs();
}

// Unlike ParseBlockUnit it leaves BlockMode alone, so the checks on types and defaults for plain
// SQL units apply, and it takes neither a name nor OPTION clauses.
void Parser::ParseExecuteBlockUnit() {
  Take();
  Take();
  ctx_.IsExecuteBlock = true;
  if (C() == '(') ParseParamList(1);
  if (Accept(tk::RETURNS) && C() == '(') ParseParamList(2);
  Expect(tk::AS);
  ParseBodyAfterAs();
}

void Parser::ParseProcedure() {
  Take();
  ctx_.ModuleName = ctx_.Normalize(ExpectName().Text);
  if (C() == '(') ParseParamList(1);
  if (Accept(tk::RETURNS) && C() == '(') ParseParamList(2);
  Expect(tk::AS);
  ParseBodyAfterAs();
}

// Reads BEFORE or AFTER and then one to three events joined by OR. Each event sets its own bit in
// seen, so the order of the events does not matter and a repeated one is a syntax error.
int Parser::ParseTriggerEvent() {
  const bool after = C() == tk::AFTER;
  if (!Accept(tk::BEFORE) && !Accept(tk::AFTER)) SyntaxError();
  int seen = 0;
  do {
    int bit = 0;
    if (C() == tk::INSERT) bit = 1;
    else if (C() == tk::UPDATE) bit = 2;
    else if (C() == tk::DELETE) bit = 4;
    if (!bit || (seen & bit)) SyntaxError();
    Take();
    seen |= bit;
  } while (Accept(tk::OR));
  // Indexed by the event bits, giving the BEFORE code; AFTER is one higher. AFTER INSERT OR UPDATE
  // gives bits 1 + 2 = 3, code 17, result 18; BEFORE with all three events gives index 7 and 113.
  static const int kCodes[8] = {0, 1, 3, 17, 5, 25, 27, 113};
  return kCodes[seen] + (after ? 1 : 0);
}

// Tells three forms apart: ALTER TRIGGER, which names no table and may leave out the event; a
// table trigger, known by FOR; and otherwise a database trigger, which needs ON and a connection
// or transaction event. ACTIVE or INACTIVE is optional in all three and comes before the event;
// without it TriggerActive keeps the value it had.
void Parser::ParseTrigger(bool alter) {
  Take();
  ctx_.ModuleName = ctx_.Normalize(ExpectName().Text);
  auto activity = [this] {
    if (Accept(tk::ACTIVE)) ctx_.TriggerActive = 1;
    else if (Accept(tk::INACTIVE)) ctx_.TriggerActive = 0;
  };
  if (alter) {
    ctx_.RelationName.clear();
    activity();
    // Type 0 records that the ALTER names no event.
    ctx_.TriggerType = (C() == tk::BEFORE || C() == tk::AFTER) ? ParseTriggerEvent() : 0;
  } else if (Accept(tk::FOR)) {
    ctx_.RelationName = ctx_.Normalize(ExpectName().Text);
    activity();
    ctx_.TriggerType = ParseTriggerEvent();
  } else {
    activity();
    Expect(tk::ON);
    ctx_.DbTrigger = true;
    if (Accept(tk::CONNECT)) ctx_.TriggerType = 8192;
    else if (Accept(tk::DISCONNECT)) ctx_.TriggerType = 8193;
    else {
      Expect(tk::TRANSACTION);
      if (Accept(tk::START)) ctx_.TriggerType = 8194;
      else if (Accept(tk::COMMIT)) ctx_.TriggerType = 8195;
      else if (Accept(tk::ROLLBACK)) ctx_.TriggerType = 8196;
      else SyntaxError();
    }
  }
  if (Accept(tk::POSITION)) {
    const TToken& p = Expect(tk::Integer);
    // Nine digits at most reach std::stoi, which throws on a value beyond int; the largest result
    // is 999999999.
    ctx_.TriggerPosition = std::stoi(std::string(p.Text.substr(0, 9)));
  }
  Expect(tk::AS);
  ParseBodyAfterAs();
}

// Parses the view's query as a single statement whose Kind tells a plain SELECT from one that
// opens with WITH. inView_ is on only while the query and its check clause are read.
void Parser::ParseView(bool orAlter, const TToken& orTok) {
  Take();
  ctx_.ModuleName = ctx_.Normalize(ExpectName().Text);
  if (orAlter && !KindIn({0, 13})) Message(msg::NoCreateOrAlter, orTok);
  if (C() == '(') ParseNameList();
  Expect(tk::AS);
  inView_ = true;
  TUVAProcStatement* s = NewStatement();
  const int kind = C() == tk::WITH ? sk::With : sk::Select;
  if (kind == sk::With)
    ParseWithSelect();
  else
    ParseSelect();
  SqlEnd();
  // Measured at the token that stopped the query, before a check clause is taken.
  s->EndPos = T().End;
  if (C() == tk::WITH && C(1) == tk::CHECK) {
    Take();
    Take();
    Expect(tk::OPTION);
    // EndPos was taken at the end of the word WITH, so going back its four letters leaves WITH
    // CHECK OPTION out of the statement's text.
    s->EndPos -= 4;
  }
  s->Kind = kind;
  inView_ = false;
}

// Reads a parenthesised list of at least one declaration; callers pass 1 for the input list and 2
// for the RETURNS list. declContext_ holds that number during the list and goes back to 0 after
// it.
void Parser::ParseParamList(int declContext) {
  declContext_ = declContext;
  Expect('(');
  do {
    const TToken& name = ExpectName();
    // The lookup has to come before NewVar, or the name would find the variable just created for
    // it.
    if (FindVar(name.Text)) Message(msg::Redeclared, name, std::string(name.Text));
    TVar* v = NewVar(name, declContext);
    ParseVariableTail(v);
  } while (Accept(','));
  Expect(')');
  declContext_ = 0;
}

void Parser::ParseBodyAfterAs() {
  declContext_ = 0;
  ParseDeclarations();
  ParseStatement();
}

// Reads DECLARE entries until another word follows. VARIABLE is optional, and the word after the
// name decides between a cursor and a variable; both end with a semicolon.
void Parser::ParseDeclarations() {
  while (Accept(tk::DECLARE)) {
    Accept(tk::VARIABLE);
    const TToken& name = ExpectName();
    if (C() == tk::CURSOR) {
      ParseCursorDeclaration(name);
    } else {
      if (FindVar(name.Text)) Message(msg::Redeclared, name, std::string(name.Text));
      TVar* v = NewVar(name, 0);
      ParseVariableTail(v);
    }
    Expect(';');
  }
}

void Parser::ParseCursorDeclaration(const TToken& name) {
  if (ctx_.FindCursor(name.Text)) Message(msg::Redeclared, name, std::string(name.Text));
  Take();
  Expect(tk::FOR);
  Expect('(');
  auto c = std::make_unique<TSQLCursor>();
  c->Name = ctx_.Normalize(name.Text);
  c->DeclaredName = std::string(name.Text);
  c->SelectStart = T().Start;
  // The raw pointer stays good after the move, since ctx_.Cursors takes over the same heap object.
  // It is set only while the cursor's SELECT is parsed.
  cursor_ = c.get();
  ctx_.Cursors.push_back(std::move(c));
  ParseSelect();
  cursor_->SelectEnd = Expect(')').End;
  cursor_ = nullptr;
  // Leaves SQL mode, so that the declarations after the cursor are not read as part of its query.
  inSql_ = false;
  sqlNames_ = false;
}

// Reads what follows a declared name, each part optional but in a fixed order: type, NOT NULL,
// COLLATE, default, comment. Parameters and local variables share it.
void Parser::ParseVariableTail(TVar* v) {
  // These tokens can only come after a type, so here the type was left out and ApplyType is not
  // called. COMMENT counts only with a string behind it, because alone it could be a domain's
  // name.
  const bool noType = C() == tk::NOT || C() == tk::COLLATE || C() == tk::DEFAULT ||
                      C() == '=' || C() == ',' || C() == ')' || C() == ';' ||
                      (IsWord(0, "COMMENT") && C(1) == tk::String);
  TypeInfo t;
  if (!noType) {
    ParseType(t);
    ApplyType(v, t);
  }
  if (C() == tk::NOT) {
    const TToken& n = Take();
    Expect(tk::NULL_);
    v->UseFlags |= vf::NotNull;
    Gate({0, 12, 13}, n);
  }
  if (C() == tk::COLLATE) {
    const TToken& c = Take();
    v->Collation = ctx_.Normalize(ExpectName().Text);
    // CharLike picks the wording: a numeric type gets the datatype message, while character types,
    // domains and TYPE OF get the other.
    if (!KindIn({0, 12, 13}))
      Message(msg::Syntax, c,
              t.CharLike ? "COLLATE clause not supported for procedure parameters/variables"
                         : "COLLATE clause not allowed for specified datatype");
  }
  if (C() == tk::DEFAULT || C() == '=') {
    const TToken& d = Take();
    // "= ?Name" marks a value supplied from outside under that name instead of an expression.
    // DEFAULT does not open this form.
    if (d.Code == '=' && C() == '?') {
      Take();
      v->SuppliedName = std::string(ExpectName().Text);
      v->Supplied = true;
      v->UseFlags |= vf::Assigned;
    } else {
      v->UseFlags |= vf::Assigned;
      if (!ctx_.BlockMode) {
        // Outside block mode a default depends on VarKind: 2 may not have one, 1 may for the
        // listed kinds, and the rest may for kind 5 as well.
        const bool allowed = v->VarKind == 2   ? false
                             : v->VarKind == 1 ? KindIn({0, 6, 9, 12, 13})
                                               : KindIn({0, 5, 6, 9, 12, 13});
        if (!allowed) Message(msg::NoDefaults, d);
      }
      // Set only while the default expression is parsed, so the expression is tied to the variable
      // it belongs to.
      declVar_ = v;
      sqlNames_ = false;
      v->DeclStart = T().Start;
      ParseOr();
      // The start of the token after the expression, so the recorded range can include blanks
      // before that token.
      v->DeclEnd = T().Start;
      declVar_ = nullptr;
    }
  }
  if (C() == tk::Ident && C(1) == tk::String) {
    const TToken& w = Take();
    const TToken& text = Take();
    if (ctx_.BlockMode && SameTextNoCase(w.Text, "COMMENT"))
      v->Comment = SqlLiteralValue(text.Text);
    else
      Message(msg::NotSupported, w);
  }
}

// Copies the parsed type into the variable, except CharLike, which only ParseVariableTail needs.
// Flags are added rather than assigned, so those already on the variable survive.
void Parser::ApplyType(TVar* v, const TypeInfo& t) {
  v->DeclaredType = t.DataType;
  v->Scale = t.Scale;
  v->DeclaredLength = t.Length;
  v->Precision = t.Precision;
  v->SubType = t.SubType;
  v->SubTypeName = t.SubTypeName;
  v->SegmentLength = t.SegmentLength;
  v->CharSet = t.CharSet;
  v->TypeOfName = t.TypeOfName;
  v->TypeOfTable = t.TypeOfTable;
  v->EnumValues = t.EnumValues;
  v->UseFlags |= t.Flags;
}

namespace {

// Reads at most nine digits, which always fit an int; empty text gives 0.
int IntOf(const TToken& t) {
  const std::string s(t.Text.substr(0, 9));
  return s.empty() ? 0 : std::stoi(s);
}

// An unquoted name is put in upper case, a quoted one is not: my_dom becomes MY_DOM, while "My"
// keeps its letters.
std::string DomainName(std::string_view text) {
  return !text.empty() && text.front() == '"' ? DequoteText(text, '"') : AsciiUpper(text);
}

}  // namespace

// Fills t from the type at the current token and stops at the first token that is not part of it.
// k still refers to the first word after later tokens are taken; it separates keywords that share
// a case and places the messages.
void Parser::ParseType(TypeInfo& t) {
  const TToken& k = T();
  auto length = [this](bool required) {
    if (C() != '(') {
      if (required) SyntaxError();
      return 1;
    }
    Take();
    const int n = IntOf(Expect(tk::Integer));
    Expect(')');
    return n;
  };
  auto charset = [&] {
    if (C() == tk::CHARACTER && C(1) == tk::SET) {
      Take();
      Take();
      t.CharSet = AsciiUpper(ExpectName().Text);
    }
  };
  switch (C()) {
    case tk::SMALLINT: Take(); t.DataType = dt::SmallInt; return;
    case tk::INTEGER:
    case tk::INT: Take(); t.DataType = dt::Integer; return;
    case tk::BIGINT:
      Take();
      t.DataType = dt::BigInt;
      GateOutsideBlock({0, 5, 6, 9, 12, 13}, k, msg::NoBigint);
      return;
    case tk::NUMERIC:
    case tk::DECIMAL: {
      Take();
      t.SubType = k.Code == tk::NUMERIC ? 1 : 2;
      t.DataType = dt::Integer;
      if (Accept('(')) {
        const int p = IntOf(Expect(tk::Integer));
        int s = 0;
        if (Accept(',')) s = IntOf(Expect(tk::Integer));
        Expect(')');
        t.Precision = p;
        t.Scale = -s;
        // Precision picks the storage and the scale is kept negative: NUMERIC(4,1) is SmallInt
        // with Scale -1, NUMERIC(9) Integer, and NUMERIC(10,2) BigInt in dialect 3 but Double in
        // dialect 1. Without parentheses it stays Integer.
        t.DataType = p <= 4 ? dt::SmallInt : p <= 9 ? dt::Integer
                   : ctx_.Dialect >= 3 ? dt::BigInt : dt::Double;
      }
      return;
    }
    case tk::MONEY:
    case tk::NMONEY:
      Take();
      t.DataType = dt::BigInt;
      t.SubType = k.Code == tk::MONEY ? 5 : 4;
      if (Accept('(')) {
        t.Scale = -IntOf(Expect(tk::Integer));
        Expect(')');
      }
      Gate({0, 6}, k, msg::NoMoney);
      return;
    case tk::REAL: Take(); t.DataType = dt::Float; return;
    case tk::FLOAT:
      Take();
      t.DataType = dt::Float;
      if (Accept('(')) {
        t.Precision = IntOf(Expect(tk::Integer));
        Expect(')');
        // FLOAT(7) stays single precision; FLOAT(8) becomes Double.
        if (t.Precision > 7) t.DataType = dt::Double;
      }
      return;
    case tk::LONG:
      Take();
      Expect(tk::FLOAT);
      t.DataType = dt::Double;
      if (Accept('(')) {
        t.Precision = IntOf(Expect(tk::Integer));
        Expect(')');
      }
      return;
    case tk::DOUBLE: Take(); Expect(tk::PRECISION); t.DataType = dt::Double; return;
    case tk::NATIONAL:
    case tk::NCHAR:
    case tk::CHAR:
    case tk::CHARACTER: {
      Take();
      bool national = k.Code != tk::CHAR && k.Code != tk::CHARACTER;
      if (k.Code == tk::NATIONAL && !Accept(tk::CHAR) && !Accept(tk::CHARACTER)) SyntaxError();
      t.CharLike = true;
      // The varying form must state a length; the fixed form defaults to 1.
      if (Accept(tk::VARYING)) {
        t.DataType = dt::VarChar;
        t.Length = length(true);
      } else {
        t.DataType = dt::Char;
        t.Length = length(false);
      }
      // Set before charset(), so that an explicit CHARACTER SET replaces this marker.
      if (national) t.CharSet.assign(1, '+');
      charset();
      return;
    }
    case tk::VARCHAR:
      Take();
      t.CharLike = true;
      t.DataType = dt::VarChar;
      t.Length = length(true);
      charset();
      return;
    case tk::BLOB:
      Take();
      t.DataType = dt::Blob;
      t.SegmentLength = 80;
      // The short form gives segment size and subtype by position, and either may be left out:
      // BLOB(100,1) sets both, BLOB(,1) keeps segment size 80.
      if (Accept('(')) {
        if (C() == tk::Integer) t.SegmentLength = IntOf(Take());
        if (Accept(',')) t.SubType = IntOf(Expect(tk::Integer));
        Expect(')');
      } else {
        // The keyword clauses come in any order; when one is repeated, the last wins.
        for (;;) {
          if (Accept(tk::SUB_TYPE)) {
            // A subtype is a number, a negative number written as two tokens, or a name. A name
            // goes to SubTypeName and leaves SubType as it was.
            if (C() == tk::Integer) t.SubType = IntOf(Take());
            else if (C() == '-' && C(1) == tk::Integer) { Take(); t.SubType = -IntOf(Take()); }
            else t.SubTypeName = AsciiUpper(ExpectName().Text);
          } else if (Accept(tk::SEGMENT)) {
            Expect(tk::SIZE);
            t.SegmentLength = IntOf(Expect(tk::Integer));
          } else if (C() == tk::CHARACTER && C(1) == tk::SET) {
            charset();
          } else {
            break;
          }
        }
      }
      return;
    case tk::DATE: Take(); t.DataType = ctx_.Dialect == 1 ? dt::Timestamp : dt::Date; return;
    case tk::TIME:
      Take();
      t.DataType = dt::Time;
      if (ctx_.Dialect != 3) Message(msg::TimeDialect, k);
      return;
    case tk::TIMESTAMP: Take(); t.DataType = dt::Timestamp; return;
    case tk::BOOLEAN:
      Take();
      t.DataType = dt::Boolean;
      GateOutsideBlock({0, 7, 8, 10, 11, 14}, k, msg::NoBoolean);
      return;
    case tk::VARIANT:
      Take();
      t.DataType = dt::Variant;
      if (!ctx_.BlockMode) Message(msg::NotSupported, k);
      return;
    case tk::TYPE:
      Take();
      Expect(tk::OF);
      // The base type is not known while parsing, so it counts as character-like and a COLLATE
      // after it gets the parameter and variable message.
      t.CharLike = true;
      if (Accept(tk::COLUMN)) {
        const TToken& table = ExpectName();
        Expect('.');
        const TToken& column = ExpectName();
        t.TypeOfTable = DomainName(table.Text);
        t.TypeOfName = DomainName(column.Text);
        t.Flags |= vf::TypeOfColumn | vf::TypeOf;
        ctx_.AddUsedObject(table.Text, dbo::Table);
        ctx_.AddUsedObject(column.Text, dbo::Field);
      } else {
        const TToken& d = ExpectName();
        t.TypeOfName = DomainName(d.Text);
        // TYPE OF with a domain sets both flags; a bare domain name, handled further down, sets
        // Domain alone.
        t.Flags |= vf::Domain | vf::TypeOf;
        ctx_.AddUsedObject(d.Text, dbo::Domain);
      }
      return;
    case tk::Ident:
      // A name directly followed by a parenthesis is read as an enumeration, such as
      // ENUM('a','b'). The list is consumed before the name and mode are checked.
      if (C(1) == '(') {
        const TToken& n = Take();
        Take();
        do {
          const TToken& value = Expect(tk::String);
          t.EnumValues.push_back(SqlLiteralValue(value.Text));
        } while (Accept(','));
        Expect(')');
        t.DataType = dt::Enum;
        if (!ctx_.BlockMode || !SameTextNoCase(n.Text, "ENUM")) Message(msg::NotSupported, n);
        return;
      }
      Take();
      t.CharLike = true;
      t.TypeOfName = DomainName(k.Text);
      t.Flags |= vf::Domain;
      ctx_.AddUsedObject(k.Text, dbo::Domain);
      return;
    default:
      SyntaxError();
  }
}

}  // namespace tarnwick::block

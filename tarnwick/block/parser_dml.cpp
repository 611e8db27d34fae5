// Data statements: SELECT ... INTO, WITH, DELETE, INSERT, UPDATE, UPDATE OR INSERT, MERGE.
#include "tarnwick/block/identifiers.h"
#include "tarnwick/block/parser.h"
#include "tarnwick/block/utf8.h"

namespace tarnwick::block {

// With inFor the method returns before EndStatement and without setting Kind, leaving both to the
// caller.
void Parser::ParseSelectStatement(TUVAProcStatement* s, bool inFor) {
  ParseSelect();
  if (!inFor && C() == tk::EXPORT) {
    // Ends the SQL before EXPORT is taken, so that the export clause stays out of the statement's
    // SQL span.
    SqlEnd();
    const TToken& e = Take();
    if (!ctx_.BlockMode) Message(msg::NotSupported, e);
    Expect(tk::AS);
    s->DatasetName = AsciiUpper(ExpectName().Text);
    Expect(tk::INTO);
    // Drops what the select compiled, so that Code holds the INTO expression alone; the options go
    // to ValueCode.
    s->Code.Clear();
    s->CurrentCode = &s->Code;
    sqlNames_ = false;
    ParseExpression();
    const TToken& w = ExpectName();
    if (!SameTextNoCase(w.Text, "OPTIONS")) Message(msg::NotSupported, w);
    s->CurrentCode = &s->ValueCode;
    ParseExpression();
    s->SetLocal(true);
    EndStatement(s);
    s->Kind = sk::SelectExport;
    return;
  }
  ParseIntoOrDataset(s, true);
  if (inFor) {
    if (C() == tk::AS && C(1) == tk::CURSOR) {
      Take();
      Take();
      // The cursor name is required but not stored.
      ExpectName();
    }
    return;
  }
  EndStatement(s);
  s->Kind = sk::Select;
}

void Parser::ParseWithStatement(TUVAProcStatement* s, bool inFor) {
  ParseWithSelect();
  ParseIntoOrDataset(s, true);
  if (inFor) return;
  EndStatement(s);
  s->Kind = sk::With;
}

void Parser::ParseIntoOrDataset(TUVAProcStatement* s, bool required) {
  if (C() == tk::INTO) {
    SqlEnd();
    Take();
    // The targets are parsed with sqlNames_ off; the old value comes back afterwards for the rest
    // of the statement.
    const bool names = sqlNames_;
    sqlNames_ = false;
    ParseTargets();
    sqlNames_ = names;
  } else if (C() == tk::AS && IsWord(1, "DATASET")) {
    SqlEnd();
    Take();
    ParseDatasetName(s);
  } else if (required) {
    SyntaxError();
  }
}

// AS is already taken, so d is the word DATASET. An undeclared name gets a new variable of type
// Dataset, while a known one keeps its declared type; both count as assigned because the statement
// fills them.
void Parser::ParseDatasetName(TUVAProcStatement* s) {
  const TToken& d = Take();
  const TToken& name = ExpectName();
  if (!ctx_.BlockMode) Message(msg::NotSupported, d);
  TVar* v = FindVar(name.Text);
  if (!v) {
    v = NewVar(name, 0);
    v->DeclaredType = dt::Dataset;
  }
  v->UseFlags |= vf::Assigned;
  v->Referenced = true;
  s->DatasetName = ctx_.Normalize(name.Text);
}

void Parser::ParseDmlTable(TUVAProcStatement* s) {
  const TToken& name = ExpectName();
  // In A.B the first name is the qualifier and B the table; outside block mode this form draws
  // message 12.
  if (C() == '.' && IsName(1)) {
    Take();
    const TToken& table = Take();
    if (!ctx_.BlockMode) Message(msg::NotSupported, name);
    RecordTable(table, &name, false);
  } else {
    RecordTable(name, nullptr, false);
  }
  (void)s;
}

void Parser::ParseColumnName() {
  const TToken& n = ExpectName();
  const TToken* col = &n;
  if (C() == '.' && IsName(1)) {
    Take();
    col = &Take();
  }
  // The last part alone is kept, so T.ID records ID, and nothing is recorded unless the caller has
  // switched columnList_ on.
  if (columnList_ && cur_) cur_->Columns.push_back(ctx_.Normalize(col->Text));
}

void Parser::ParseColumnList() {
  Expect('(');
  columnList_ = true;
  do ParseColumnName();
  while (Accept(','));
  columnList_ = false;
  Expect(')');
}

void Parser::ParseSetItems() {
  do {
    columnList_ = true;
    ParseColumnName();
    // Switched off before the value is parsed, so that just the names on the left are recorded: "A
    // = 1, B = C" records A and B.
    columnList_ = false;
    Expect('=');
    ParseOr();
  } while (Accept(','));
}

void Parser::ParseValueList() {
  Expect('(');
  do ParseOr();
  while (Accept(','));
  Expect(')');
}

// The SQL of a DML statement ends at its ";", or before the INTO or AS DATASET of its RETURNING
// clause, which the block fills and the server must not see.
void Parser::EndDmlSql() {
  // A RETURNING clause may have ended the SQL already; ending it again here would move the end
  // past the INTO targets.
  if (inSql_) SqlEnd();
}

// DELETE and UPDATE OR INSERT pass everySetting as true, INSERT and UPDATE as false. The returned
// values must go somewhere, so a missing INTO or AS DATASET is a syntax error.
void Parser::ParseReturning(TUVAProcStatement* s, std::initializer_list<int> kinds,
                            bool everySetting) {
  const TToken& r = Take();
  if (everySetting) Gate(kinds, r);
  else GateOutsideBlock(kinds, r);
  do ParseExpression();
  while (Accept(','));
  ParseIntoOrDataset(s, true);
}

// The result tells the caller whether to warn about a missing WHERE. The clauses are taken in one
// fixed order; one out of place stays unread and is left to the caller's EndStatement.
bool Parser::ParseSearchTail(TUVAProcStatement* s, bool everySettingReturning,
                             std::initializer_list<int> returningKinds) {
  if (C() == tk::WHERE && C(1) == tk::CURRENT && C(2) == tk::OF) {
    Take();
    Take();
    Take();
    ExpectName();
    return true;  // positioned: no searched WHERE to miss
  }
  const bool where = C() == tk::WHERE;
  if (where) ParseWhere();
  if (C() == tk::ORDER) ParseOrderBy(false);
  if (C() == tk::ROWS) ParseRows();
  if (C() == tk::RETURNING) ParseReturning(s, returningKinds, everySettingReturning);
  return where;
}

void Parser::ParseDelete(TUVAProcStatement* s) {
  const TToken& d = Take();
  SqlStart();
  Expect(tk::FROM);
  ParseDmlTable(s);
  if (C() == tk::Ident) Take();
  // The warning sits on the DELETE keyword and does not make the parse fail.
  if (!ParseSearchTail(s, true, {0, 12, 13})) Message(msg::MissingWhere, d, {}, true);
  EndDmlSql();
  EndStatement(s);
  s->Kind = sk::Delete;
}

void Parser::ParseInsert(TUVAProcStatement* s) {
  Take();
  SqlStart();
  Expect(tk::INTO);
  ParseDmlTable(s);
  if (C() == '(') ParseColumnList();
  if (Accept(tk::VALUES)) {
    if (C() == ':') {
      const TToken& colon = Take();
      const TToken& name = ExpectName();
      // The span runs from the colon to the end of the name, so that the whole reference can be
      // replaced in the statement's text.
      RefRead(name, colon.Start, name.End);
      s->SecondName.assign(1, '*');  // assign(): g++ 12 warns falsely on = "*"
    } else {
      ParseValueList();
    }
  } else if ((C() == tk::DEFAULT || IsWord(0, "DEFAULT")) && C(1) == tk::VALUES) {
    // A message from the gate falls on DEFAULT; the next Take consumes VALUES.
    Gate({0, 12, 13}, Take());
    Take();
  } else if (C() == tk::SELECT || C() == tk::WITH) {
    const int start = T().Start;
    ParseSelect();
    // The current token is now the first one after the select, so the piece covers the whole
    // select up to it.
    AddTextPiece(start, T().Start);
  } else {
    SyntaxError();
  }
  if (C() == tk::RETURNING) ParseReturning(s, {0, 9, 12, 13}, false);
  EndDmlSql();
  EndStatement(s);
  s->Kind = sk::Insert;
}

void Parser::ParseUpdate(TUVAProcStatement* s) {
  const TToken& u = Take();
  SqlStart();
  ParseDmlTable(s);
  if (C() == tk::Ident) Take();
  Expect(tk::SET);
  ParseSetItems();
  if (!ParseSearchTail(s, false, {0, 9, 12, 13})) Message(msg::MissingWhere, u, {}, true);
  EndDmlSql();
  EndStatement(s);
  s->Kind = sk::Update;
}

void Parser::ParseUpdateOrInsert(TUVAProcStatement* s) {
  // Takes UPDATE and OR unchecked, so the caller must have seen both. The SQL start is set after
  // INSERT, not after the first word.
  Take();
  Take();
  Expect(tk::INSERT);
  SqlStart();
  Expect(tk::INTO);
  ParseDmlTable(s);
  if (C() == '(') ParseColumnList();
  Expect(tk::VALUES);
  ParseValueList();
  // These names are appended to the same Columns list: (A, B) with MATCHING (A) adds A, B, A.
  if (Accept(tk::MATCHING)) ParseColumnList();
  if (C() == tk::RETURNING) ParseReturning(s, {0, 12, 13}, true);
  EndDmlSql();
  EndStatement(s);
  s->Kind = sk::UpdateOrInsert;
}

void Parser::ParseMerge(TUVAProcStatement* s) {
  Take();
  SqlStart();
  Expect(tk::INTO);
  ParseDmlTable(s);
  if (C() == tk::Ident) Take();
  Expect(tk::USING);
  if (Accept('(')) {
    ParseSelect();
    Expect(')');
  } else {
    RecordTable(ExpectName(), nullptr, false);
  }
  if (Accept(tk::AS)) ExpectName();
  else if (C() == tk::Ident) Take();
  Expect(tk::ON);
  // Set for the ON condition and the WHEN branches that follow.
  sqlNames_ = true;
  ParseOr();
  // At least one WHEN branch is required.
  if (C() != tk::WHEN) SyntaxError();
  while (Accept(tk::WHEN)) {
    const bool notMatched = Accept(tk::NOT);
    const TToken& w = ExpectName();
    // A wrong word is recorded as an error with its text, yet parsing goes on as if MATCHED stood
    // there.
    if (!SameTextNoCase(w.Text, "MATCHED")) Message(msg::MatchedExpected, w, std::string(w.Text));
    Expect(tk::THEN);
    if (!notMatched) {
      Expect(tk::UPDATE);
      Expect(tk::SET);
      ParseSetItems();
      // A repeated branch sets the same bit again, so Flags tells which kinds occur, not how many.
      s->Flags |= sf::MatchedBranch;
    } else {
      Expect(tk::INSERT);
      if (C() == '(') ParseColumnList();
      Expect(tk::VALUES);
      ParseValueList();
      s->Flags |= sf::NotMatchedBranch;
    }
  }
  // MERGE parses no RETURNING clause that could have ended the SQL earlier, so the test made in
  // EndDmlSql is not needed.
  SqlEnd();
  EndStatement(s);
  s->Kind = sk::Merge;
}

}  // namespace tarnwick::block

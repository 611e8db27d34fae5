// SELECT, common tables, sources, joins, WHERE, GROUP BY, ORDER BY, ROWS and PLAN.
#include "tarnwick/block/identifiers.h"
#include "tarnwick/block/parser.h"
#include "tarnwick/block/utf8.h"

namespace tarnwick::block {

// Parses a query from its WITH list down to its locking clause, recording tables, flags and text
// ranges as it goes. ParseSelect joins the cores of a UNION and then takes the clauses that belong
// to the whole result, while ParseSelectCore handles one SELECT with its sources and filters.
// Sub-selects and derived tables come back to ParseSelect, and conditions and values go to the
// expression methods. Several clauses turn on sqlNames_ and inSql_ and leave them on, so a caller
// that goes on with non-SQL names has to save and restore what it needs.
void Parser::ParseSelect(bool inView) {
  Nest n(*this);
  if (C() == tk::WITH) {
    ParseWithSelect();
    return;
  }
  ParseSelectCore();
  while (Accept(tk::UNION)) {
    if (!Accept(tk::ALL)) Accept(tk::DISTINCT);
    ParseSelectCore();
  }
  if (C() == tk::ORDER) ParseOrderBy(inView || inView_);
  if (C() == tk::ROWS) ParseRows();
  if (C() == tk::FOR && C(1) == tk::UPDATE) {
    Take();
    Take();
    if (Accept(tk::OF)) {
      do ParseColumnName();
      while (Accept(','));
    }
  }
  if (C() == tk::WITH && C(1) == tk::LOCK) {
    Take();
    Take();
  }
}

void Parser::ParseWithSelect() {
  Expect(tk::WITH);
  SqlStart();
  if (cur_ && !cursor_) cur_->SecondName = "WITH_STMT";
  // One flag for the whole list, so RECURSIVE is accepted once and a second one is reported.
  bool recursive = false;
  do ParseCommonTable(recursive);
  while (Accept(','));
  // The main query after the common tables is an ordinary SELECT, so it goes back through
  // ParseSelect and gets UNION, ORDER BY and the rest.
  ParseSelect();
}

void Parser::ParseCommonTable(bool& recursiveSeen) {
  sqlNames_ = true;
  inSql_ = true;
  // RECURSIVE arrives as a plain identifier, so two identifiers in a row are what reveals it. In
  // `WITH t AS (` the name is followed by the keyword AS and is left for ExpectName.
  if (C() == tk::Ident && C(1) == tk::Ident) {
    const TToken& w = Take();
    if (!recursiveSeen && SameTextNoCase(w.Text, "RECURSIVE")) {
      recursiveSeen = true;
      if (cur_) cur_->Flags |= sf::Recursive;
    } else {
      Message(msg::NotSupported, w);
    }
  }
  const TToken& name = ExpectName();
  if (cur_) cur_->Params.push_back(ctx_.Normalize(name.Text));
  if (C() == '(') ParseNameList();
  Expect(tk::AS);
  Expect('(');
  ParseSelect();
  Expect(')');
}

void Parser::ParseSelectCore() {
  Nest n(*this);
  Expect(tk::SELECT);
  SelectStart();
  // FIRST and SKIP take a number, a parameter or a parenthesised value; before anything else
  // they are the first select item's name.
  const auto limit = [this](int word) {
    if (C() != word || !(C(1) == '(' || C(1) == tk::Integer || C(1) == ':' || C(1) == '?')) return;
    Take();
    if (Accept('(')) {
      ParseOr();
      Expect(')');
    } else {
      // Takes one operand and no operators. With ParseExpression, `SELECT FIRST 10 * FROM t` would
      // read the asterisk as a multiplication.
      ParsePrimary();
    }
  };
  limit(tk::FIRST);
  limit(tk::SKIP);
  if (!Accept(tk::DISTINCT)) Accept(tk::ALL);
  if (C() == '*') {
    const TToken& star = Take();
    // Inside EXISTS or SINGULAR the asterisk is accepted, because the select list is not what the
    // predicate tests.
    if (!ctx_.BlockMode && !inExists_) Message(msg::Asterisk, star, {}, true);
  } else {
    do ParseSelectItem();
    while (Accept(','));
  }
  Expect(tk::FROM);
  ParseSources();
  if (C() == tk::WHERE) ParseWhere();
  if (Accept(tk::GROUP)) {
    Expect(tk::BY);
    do {
      const std::size_t from = pos_;
      const TToken& first = T();
      ParseExpression();
      // The form is judged after parsing, by the number of tokens used and by looking back. `A`
      // uses 1, while `T.A` and `A COLLATE C` use 3 with the point or COLLATE second from the end.
      // `A + 1` also uses 3 but has a plus there, so it counts as an expression.
      const std::size_t used = pos_ - from;
      const bool name = IsName(-static_cast<int>(used));
      const bool column = (used == 1 && name) || (used == 3 && name && T(-2).Code == '.') ||
                          (used == 3 && name && C(-2) == tk::COLLATE);
      if (!column) GateOutsideBlock({0, 5, 6, 9, 12, 13}, first, msg::NoGroupByExpression);
    } while (Accept(','));
  }
  if (Accept(tk::HAVING)) ParseOr();
  if (C() == tk::ROWS) ParseRows();
  if (C() == tk::PLAN) ParsePlan();
}

void Parser::ParseSelectItem() {
  // Has to come before ParseOr, which would also accept `t.*` but without this message.
  if (C() == tk::Ident && C(1) == '.' && C(2) == '*') {
    const TToken& t = Take();
    Take();
    Take();
    if (!ctx_.BlockMode && !inExists_) Message(msg::Asterisk, t, {}, true);
    return;
  }
  ParseOr();
  if (Accept(tk::AS))
    ExpectName();
  else if (C() == tk::Ident)
    Take();
}

void Parser::ParseSources() {
  do ParseSource();
  while (Accept(','));
}

// Joins are read from left to right, and each takes a single item on its right side. A join nested
// on the right needs parentheses, which lead back here through ParseSourceItem.
void Parser::ParseSource() {
  Nest n(*this);
  ParseSourceItem();
  for (;;) {
    if (C() == tk::CROSS) {
      // The Take() in the argument is what consumes CROSS; removing the check alone would leave
      // the word in front of Expect. NATURAL and USING work the same way.
      Gate({0, 9, 12, 13}, Take());
      Expect(tk::JOIN);
      ParseSourceItem();
    } else if (C() == tk::NATURAL) {
      Gate({0, 12, 13}, Take());
      Expect(tk::JOIN);
      ParseSourceItem();
    } else if (C() == tk::JOIN || C() == tk::INNER || C() == tk::LEFT || C() == tk::RIGHT ||
               C() == tk::FULL) {
      if (C() == tk::LEFT || C() == tk::RIGHT || C() == tk::FULL) {
        Take();
        Accept(tk::OUTER);
      } else {
        Accept(tk::INNER);
      }
      Expect(tk::JOIN);
      ParseSourceItem();
      if (Accept(tk::ON)) {
        // Names in the join condition are columns, so the flag has to be set before ParseOr reads
        // the first one.
        sqlNames_ = true;
        ParseOr();
      } else if (C() == tk::USING) {
        Gate({0, 12, 13}, Take());
        ParseNameList();
      } else {
        SyntaxError();
      }
    } else {
      break;
    }
  }
}

void Parser::ParseSourceItem() {
  if (C() == '(') {
    // A parenthesis opens either a derived table, which can have an alias and a column list, or a
    // grouped join, which returns without looking for an alias.
    if (C(1) == tk::SELECT || C(1) == tk::WITH) {
      const TToken& lp = Take();
      if (C() == tk::SELECT) Gate({0, 9, 12, 13}, lp, msg::NoDerivedTable);
      else Gate({0, 12, 13}, lp, msg::NoDerivedTable);
      ParseSelect();
      Expect(')');
      ParseAlias(true);
    } else {
      Take();
      ParseSource();
      Expect(')');
    }
    return;
  }
  const TToken& name = ExpectName();
  if (C() == '.' && IsName(1)) {
    Take();
    const TToken& table = Take();
    if (!ctx_.BlockMode) Message(msg::NotSupported, name);
    RecordTable(table, &name, false);
  } else if (C() == '(') {
    // A selectable procedure with its arguments.
    RecordTable(name, nullptr, true);
    Take();
    if (C() != ')') {
      do ParseOr();
      while (Accept(','));
    }
    Expect(')');
  } else {
    RecordTable(name, nullptr, false);
  }
  ParseAlias(false);
}

void Parser::ParseAlias(bool derived) {
  // Leaves `AS DATASET name` unread for the statement's own parser. Without a name after it,
  // DATASET is an ordinary alias.
  if (C() == tk::AS && IsWord(1, "DATASET") && IsName(2)) return;   // the statement's dataset clause
  if (Accept(tk::AS))
    ExpectName();
  else if (C() == tk::Ident)
    Take();
  else
    return;
  if (derived && C() == '(') ParseNameList();
}

// Also marks the statement as having a WHERE, except while a cursor is being parsed.
void Parser::ParseWhere() {
  Take();
  sqlNames_ = true;
  inSql_ = true;
  if (cur_ && !cursor_) cur_->Flags |= sf::HasWhere;
  ParseOr();
}

void Parser::ParseOrderBy(bool inView) {
  const TToken& o = Take();
  Expect(tk::BY);
  if (inView) Gate({0, 5, 6, 9, 12, 13}, o, msg::NoOrderByInView);
  sqlNames_ = true;
  inSql_ = true;
  do {
    ParseExpression();
    if (!Accept(tk::ASC)) Accept(tk::DESC);
    if (Accept(tk::NULLS)) {
      if (!Accept(tk::FIRST) && !Accept(tk::LAST)) SyntaxError();
    }
  } while (Accept(','));
}

void Parser::ParseRows() {
  Take();
  ParseExpression();
  if (Accept(tk::TO)) ParseExpression();
  if (Accept(tk::BY)) ParseExpression();
  Accept(tk::PERCENT);
  // Looks past WITH before taking it, so that in `ROWS 10 WITH LOCK` the clause is left for
  // ParseSelect.
  if (C() == tk::WITH && C(1) == tk::TIES) {
    Take();
    Take();
  }
}

void Parser::ParsePlan() {
  Take();
  ParsePlanItems();
}

// Recurses for nested plans, as in `JOIN (A NATURAL, SORT (B INDEX (I)))`. The word before the
// parenthesis is optional.
void Parser::ParsePlanItems() {
  Nest n(*this);
  if (Accept(tk::SORT)) Accept(tk::MERGE);
  else if (!Accept(tk::JOIN)) Accept(tk::MERGE);
  Expect('(');
  do {
    if (C() == '(' || C() == tk::JOIN || C() == tk::SORT || C() == tk::MERGE) {
      ParsePlanItems();
      // In a do-while loop continue jumps to the condition, so the comma after a nested plan is
      // still consumed.
      continue;
    }
    ExpectName();
    while (C() == tk::Ident) Take();
    if (Accept(tk::NATURAL)) {
    } else if (Accept(tk::INDEX)) {
      ParseNameList();
    } else if (Accept(tk::ORDER)) {
      ExpectName();
      if (Accept(tk::INDEX)) ParseNameList();
    } else {
      SyntaxError();
    }
  } while (Accept(','));
  Expect(')');
}

// Called with EXISTS or SINGULAR as the current token, which the first Take() consumes. All three
// flags are put back after the sub-select, so the outer condition goes on with the name rules it
// had.
void Parser::ParseSubSelectInParens(bool exists) {
  Take();
  Expect('(');
  const bool names = sqlNames_, in = inSql_, ex = inExists_;
  sqlNames_ = inSql_ = true;
  if (exists) inExists_ = true;
  const int start = T().Start;
  ParseSelect();
  // Read while the closing parenthesis is still the current token, so the recorded piece is the
  // text between the parentheses without either of them.
  const int end = T().Start;
  Expect(')');
  if (exists) AddTextPiece(start, end);
  sqlNames_ = names;
  inSql_ = in;
  inExists_ = ex;
  ClearLocal();
}

}  // namespace tarnwick::block

// The server's built-in functions written with keywords (CAST, EXTRACT, TRIM, GEN_ID, CASE ...).
// The block cannot compute them: each clears the statement's local evaluation.
#include "tarnwick/block/parser.h"
#include "tarnwick/block/utf8.h"

namespace tarnwick::block {

// Checks the syntax of functions whose arguments are separated by keywords or that need a rule of
// their own. ParseKeywordFunction chooses by the current token, and the chosen branch or helper
// consumes everything from the function's word to its closing parenthesis or END. All branches
// that succeed then meet at the single ClearLocal at the end, so a new case has to leave with
// break and not with return. Arguments go back through ParseExpression, or through ParseOr where a
// condition is allowed.
void Parser::ParseKeywordFunction() {
  const TToken& k = T();
  switch (k.Code) {
    case tk::COUNT: case tk::SUM: case tk::AVG: case tk::MIN: case tk::MAX:
      ParseAggregate();
      break;
    case tk::CAST: {
      Take();
      Expect('(');
      ParseOr();
      Expect(tk::AS);
      TypeInfo t;
      // The type is parsed only to check it and move past it; t is not used afterwards.
      ParseType(t);
      Expect(')');
      break;
    }
    case tk::UPPER:
      Take();
      Expect('(');
      ParseExpression();
      Expect(')');
      break;
    case tk::EXTRACT:
      Take();
      Expect('(');
      ParseTimestampPart();
      Expect(tk::FROM);
      ParseExpression();
      Expect(')');
      break;
    case tk::NULLIF:
    case tk::LEFT:
    case tk::RIGHT:
      Take();
      Expect('(');
      ParseExpression();
      Expect(',');
      ParseExpression();
      Expect(')');
      // NULLIF shares the two-argument form with LEFT and RIGHT but not their limit on server
      // kinds.
      if (k.Code != tk::NULLIF) Gate({0, 12, 13}, k);
      break;
    case tk::COALESCE:
      Take();
      Expect('(');
      ParseExpression();
      // The comma is required before the loop starts, so COALESCE needs at least two arguments.
      Expect(',');
      do ParseExpression();
      while (Accept(','));
      Expect(')');
      break;
    case tk::IIF:
      Take();
      Expect('(');
      ParseOr();
      Expect(',');
      ParseExpression();
      Expect(',');
      ParseExpression();
      Expect(')');
      break;
    case tk::SUBSTRING:
      Take();
      Expect('(');
      ParseExpression();
      Expect(tk::FROM);
      ParseExpression();
      if (Accept(tk::FOR)) ParseExpression();
      Expect(')');
      break;
    case tk::TRIM: ParseTrim(); break;
    case tk::PAD: ParsePad(); break;
    case tk::POSITION: ParsePosition(); break;
    case tk::DATEDIFF: ParseDateDiff(); break;
    case tk::DATEADD: ParseDateAdd(); break;
    case tk::GEN_ID: {
      Take();
      Expect('(');
      const TToken& g = ExpectName();
      // Recorded as a generator, so the statement's used objects include it although the call
      // itself is not computed.
      ctx_.AddUsedObject(g.Text, dbo::Generator);
      if (Accept(',')) ParseExpression();
      else Gate({0, 6}, k);
      Expect(')');
      break;
    }
    case tk::CASE: ParseCaseExpression(); break;
    default:
      SyntaxError();
  }
  ClearLocal();
}

void Parser::ParseAggregate() {
  const TToken& k = Take();
  Expect('(');
  // Only COUNT accepts the asterisk. For the other aggregates it reaches ParseExpression, which
  // finds no operand and ends in a syntax error.
  if (k.Code == tk::COUNT && Accept('*')) {
    Expect(')');
    return;
  }
  if (!Accept(tk::ALL)) Accept(tk::DISTINCT);
  ParseExpression();
  Expect(')');
}

void Parser::ParseTimestampPart() {
  const int c = C();
  if (c == tk::YEAR || c == tk::MONTH || c == tk::DAY || c == tk::HOUR || c == tk::MINUTE ||
      c == tk::SECOND || c == tk::WEEKDAY || c == tk::YEARDAY) {
    Take();
    return;
  }
  // WEEK and MILLISECOND are not keywords here and are compared by text. An unknown part has
  // already been consumed when the message is raised at its token.
  const TToken& n = ExpectName();
  if (!SameTextNoCase(n.Text, "WEEK") && !SameTextNoCase(n.Text, "MILLISECOND"))
    Message(msg::Syntax, n, "Unknown timestamp part: " + std::string(n.Text));
}

void Parser::ParseTrim() {
  Take();
  Expect('(');
  // Keeps the token before the side word is taken, so a message can point at it. If there is no
  // side word this is the first argument, and side stays false.
  const TToken& sideTok = T();
  const bool side = Accept(tk::LEADING) || Accept(tk::TRAILING) || Accept(tk::BOTH);
  // Accepts `TRIM(BOTH FROM s)`, where no characters to trim are given. The branch below covers
  // `TRIM(BOTH 'x' FROM s)`, `TRIM(s)` and the comma form.
  if (Accept(tk::FROM)) {
    ParseExpression();
  } else {
    ParseExpression();
    if (Accept(tk::FROM)) {
      ParseExpression();
    } else if (C() == ',') {
      while (Accept(',')) ParseExpression();
      if (side && !KindIn({0, 6, 9, 12, 13})) Message(msg::NoTrimSide, sideTok);
    }
  }
  Expect(')');
}

void Parser::ParsePad() {
  Take();
  Expect('(');
  const TToken& sideTok = T();
  const bool side = Accept(tk::LEADING) || Accept(tk::TRAILING) || Accept(tk::BOTH);
  ParseExpression();
  // Separates the FOR and comma forms from the FROM ... FOR form, since the check on the side word
  // below applies only to the first two.
  bool listOrFor = false;
  if (Accept(tk::FROM)) {
    ParseExpression();
    Expect(tk::FOR);
    ParseExpression();
  } else if (Accept(tk::FOR)) {
    ParseExpression();
    listOrFor = true;
  } else {
    while (Accept(',')) {
      ParseExpression();
      listOrFor = true;
    }
  }
  if (side && listOrFor && ctx_.ServerKind == 6) Message(msg::NoTrimSide, sideTok);
  Expect(')');
}

void Parser::ParsePosition() {
  const TToken& k = Take();
  Expect('(');
  // Must not be ParseOr: ParsePredicate would read `a IN b` as an IN predicate and demand a
  // parenthesis after it. ParseExpression stops before IN and leaves it for the next line.
  ParseExpression();
  if (Accept(tk::IN)) {
    ParseExpression();
  } else {
    Expect(',');
    ParseExpression();
    if (Accept(',')) ParseExpression();
  }
  Expect(')');
  Gate({0, 6, 12, 13}, k);
}

void Parser::ParseDateDiff() {
  const TToken& k = Take();
  Expect('(');
  ParseTimestampPart();
  if (Accept(tk::FROM)) {
    ParseExpression();
    if (Accept(tk::FOR)) {
      // FOR and TO stand in the same place but belong to different server kinds, so the check
      // waits until the word is known. Both then share the ParseExpression after it.
      Gate({0, 6}, k);
    } else {
      Expect(tk::TO);
      Gate({0, 12, 13}, k);
    }
    ParseExpression();
  } else {
    Expect(',');
    ParseExpression();
    Expect(',');
    ParseExpression();
    Gate({0, 6, 12, 13}, k);
  }
  Expect(')');
}

void Parser::ParseDateAdd() {
  const TToken& k = Take();
  Expect('(');
  const int c = C();
  // Separates `DATEADD(DAY, 1, d)` from `DATEADD(1 DAY TO d)`. The range test relies on the part
  // keywords having adjacent codes from YEAR to YEARDAY. WEEK and MILLISECOND can also be column
  // names, so they count as a part only before a comma.
  const bool partFirst = (c >= tk::YEAR && c <= tk::YEARDAY) ||
                         ((IsWord(0, "WEEK") || IsWord(0, "MILLISECOND")) && C(1) == ',');
  if (partFirst && C(1) == ',') {
    ParseTimestampPart();
    Expect(',');
    ParseExpression();
    Expect(',');
    ParseExpression();
  } else {
    ParseExpression();
    ParseTimestampPart();
    Expect(tk::TO);
    ParseExpression();
  }
  Expect(')');
  Gate({0, 12, 13}, k);
}

void Parser::ParseCaseExpression() {
  Take();
  const bool searched = C() == tk::WHEN;
  if (!searched) ParseExpression();
  // Requires at least one branch; otherwise the loop would run zero times and `CASE x END` would
  // be accepted.
  if (C() != tk::WHEN) SyntaxError();
  while (Accept(tk::WHEN)) {
    // Without a leading value each WHEN holds a full condition; with one it holds a value to
    // compare.
    if (searched) ParseOr();
    else ParseExpression();
    Expect(tk::THEN);
    ParseOr();
  }
  if (Accept(tk::ELSE)) ParseOr();
  Expect(tk::END);
}

}  // namespace tarnwick::block

/*
 * Collects the messages of a parse in the order they are added and turns them into English
 * sentences on demand. Add stores the raw parts (code, name, position, variable kind), and
 * GetParserMessage later builds the sentence from them without changing the stored message.
 * GetErrorCount leaves warnings out, so a parse that raised nothing but warnings still counts as
 * successful.
 */
#include "tarnwick/block/messages.h"

namespace tarnwick::block {

namespace {

// Doubles each quote inside the name, so that the closing quote stays recognisable: O'X becomes
// 'O''X', and an empty name becomes two quotes.
std::string Quoted(const std::string& s) {
  std::string r = "'";
  for (char c : s) {
    r += c;
    if (c == '\'') r += '\'';
  }
  return r + "'";
}

}  // namespace

// The returned reference points into the vector, so it holds only until the next Add or Clear.
// Limit has no parameter here and keeps its default of 78 unless the caller sets it through that
// reference.
TParserError& TParserErrors::Add(int code, std::string text, int offset, int length,
                                 bool warning, int detail) {
  TParserError& e = items_.emplace_back();
  e.Code = code;
  e.Text = std::move(text);
  e.Offset = offset;
  e.Length = length;
  e.Warning = warning;
  e.Detail = detail;
  return e;
}

int TParserErrors::GetErrorCount() const {
  int n = 0;
  for (const auto& e : items_)
    if (!e.Warning) ++n;
  return n;
}

std::string GetParserMessage(const TParserError& m) {
  const std::string& n = m.Text;
  switch (m.Code) {
    case 0: return n.empty() ? "Parsing error!" : n;
    case 1: return "Unknown variable: '" + n + "'";
    case 2: return "Variable redeclared: '" + n + "'";
    case 3: {
      // Detail is the variable kind: 1 with the name X gives "Input parameter 'X' declared, but
      // never used", while 0 and other values give "Variable".
      const char* what = m.Detail == 1 ? "Input parameter" : m.Detail == 2 ? "Output parameter"
                                                                           : "Variable";
      return std::string(what) + " " + Quoted(n) + " declared, but never used";
    }
    case 4: return "Datatype TIME is available only in SQL Dialect 3!";
    case 5: return "Asterisk in SELECT statement may cause problems later";
    case 6: return "Empty BEGIN...END statement";
    case 7: return "BIGINT datatype isn't supported";
    case 8: return "EXECUTE STATEMENT statements aren't supported";
    case 9: return "Dynamic exception messages aren't supported";
    case 10: return "GROUP BY <expression> aren't supported";
    case 11: return "BOOLEAN datatype not supported";
    case 12: return "Feature not supported";
    case 13: return "Expressions in ORDER BY not supported";
    case 14: return "MONEY datatypes aren't supported";
    case 15: return "Savepoints not supported";
    case 16: return "Default values not supported";
    case 17: return "LEADING/TRAILING/BOTH not allowed";
    case 18:
      return "Exception message too long, only " + std::to_string(m.Limit) + " chars allowed";
    case 19: return "Not enough actual parameters";
    case 20: return "Too many parameters";
    case 21: return "Semicolon after the END not allowed";
    case 22: return "Unknown option: " + n;
    case 23: return "Unknown UVABlock: " + n;
    case 24: return "Unknown cursor: " + n;
    case 25: return "SELECT ... FROM (SELECT ...) not supported";
    case 26: return "ORDER BY within views not allowed";
    case 27: return "Pointless SUSPEND - no output parameters";
    case 28: return "Variable " + Quoted(n) + " might not have been initialized";
    case 29: return "Value assigned to " + Quoted(n) + " never used";
    case 30: return "DELETE/UPDATE statement with missing WHERE clause";
    case 31: return "MATCHED expected, but " + Quoted(n) + " found";
    case 32: return "CREATE OR ALTER not supported";
    case 33: return "AUTONOMOUS expected, but " + Quoted(n) + " found";
    // An unlisted code shows its text alone, which may be empty.
    default: return n;
  }
}

}  // namespace tarnwick::block

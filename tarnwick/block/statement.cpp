/*
 * Answers questions about a statement from its kind number alone: whether it loops, and which
 * keyword its display text starts with. The display text is put together from that keyword and the
 * statement's stored Text, so both Kind and Text must be filled in before it is asked for. No
 * state is kept between calls.
 */
#include "tarnwick/block/statement.h"

namespace tarnwick::block {

// A new looping kind has to be added to this list, or it counts as an ordinary statement.
bool sk::IsLoop(int kind) {
  return kind == ForSelect || kind == While || kind == ForExecuteStatement || kind == ForTo ||
         kind == ForEach;
}

// The case numbers must stay in step with the sk constants. Keywords are not unique (7 and 34 both
// give FOR), so a kind cannot be found from its keyword.
const char* StatementKindKeyword(int kind) {
  switch (kind) {
    case 2: return "WHEN";
    case 3: return "DELETE";
    case 4: return "EXCEPTION";
    case 5: return "EXECUTE";
    case 6: return "EXIT";
    case 7: return "FOR";
    case 9: return "IF";
    case 10: return "INSERT";
    case 11: return "SELECT";
    case 12: return "SUSPEND";
    case 13: return "UPDATE";
    case 14: return "WHILE";
    case 15: return "BREAK";
    case 16: return "EXECUTE STATEMENT";
    case 17: return "FOR EXECUTE STATEMENT";
    case 18: return "SAVEPOINT";
    case 19: return "RELEASE";
    case 20: return "ROLLBACK";
    case 21: return "SET GENERATOR";
    case 22: return "SET STATISTICS";
    case 23: return "CREATE CONNECTION";
    case 24: return "USE";
    case 25: return "CLOSE CONNECTION";
    case 26: return "CREATE DATABASE";
    case 27: return "COMMIT";
    case 28: return "DROP DATABASE";
    case 31: return "CREATE DATASET";
    case 32: return "CLOSE DATASET";
    case 33: return "EXECUTE UVABLOCK";
    case 34: return "FOR";
    case 35: return "CASE";
    case 36: return "OPEN CURSOR";
    case 37: return "FETCH CURSOR";
    case 38: return "CLOSE CURSOR";
    case 39: return "LABEL";
    case 40: return "CONTINUE";
    case 41: return "TRY";
    case 42: return "TRY";
    case 43: return "SELECT";
    case 47: return "WITH";
    case 48: return "UPDATE OR INSERT";
    case 49: return "MERGE";
    default: return "";
  }
}

// The blank is added even when the kind has no keyword, so an assignment's display text starts
// with a space.
std::string GetProcStatementText(const TUVAProcStatement& statement) {
  return std::string(StatementKindKeyword(statement.Kind)) + " " + statement.Text;
}

}  // namespace tarnwick::block

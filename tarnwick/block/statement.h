#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tarnwick/block/code_stream.h"
#include "tarnwick/block/cursor.h"
#include "tarnwick/block/var.h"

// One parsed statement of a block or PSQL module. The statement list of a context is flat, in
// source order; Level tells the nesting and Branch1..3 point to the first statement of each
// part of a compound statement.
namespace tarnwick::block {

class TParseContext;

// Statement kinds.
namespace sk {
constexpr int None = 0, Assignment = 1, When = 2, Delete = 3, Exception = 4,
              ExecuteProcedure = 5, Exit = 6, ForSelect = 7, PostEvent = 8, If = 9, Insert = 10,
              Select = 11, Suspend = 12, Update = 13, While = 14, Break = 15,
              ExecuteStatement = 16, ForExecuteStatement = 17, Savepoint = 18,
              ReleaseSavepoint = 19, Rollback = 20, SetGenerator = 21, SetStatistics = 22,
              CreateConnection = 23, Use = 24, CloseConnection = 25, CreateDatabase = 26,
              Commit = 27, DropDatabase = 28, Call = 29, CloseDataset = 32, NestedBlock = 33,
              ForTo = 34, Case = 35, Open = 36, Fetch = 37, Close = 38, Continue = 40,
              TryFinally = 41, TryExcept = 42, SelectExport = 43, FinallyEnd = 44, Raise = 45,
              With = 47, UpdateOrInsert = 48, Merge = 49, ForEach = 50, Autonomous = 51;
bool IsLoop(int kind);
}  // namespace sk

// Flags bits.
namespace sf {
constexpr int LocalEval = 0x4, MatchedBranch = 0x10, NotMatchedBranch = 0x20, Append = 0x40,
              SkipNulls = 0x80, Recursive = 0x100, HasWhere = 0x200, OnExternal = 0x400,
              Autonomous = 0x800, CommonTransaction = 0x1000, AsUser = 0x2000,
              HasPassword = 0x4000, CallerPrivileges = 0x8000, HasParams = 0x10000;
}

// One value of EXECUTE STATEMENT's input list: ( value, ... ) or ( name := value, ... ).
struct TStatementInput {
  std::string Name;     // normalised; empty for a positional value
  int SourceStart = 0;  // span of its expression text
  int SourceEnd = 0;
  TCodeStream Code;
};

struct TUVAProcStatement {
  explicit TUVAProcStatement(TParseContext* context) : Context(context) {}

  std::string Name;        // procedure, exception, savepoint, cursor, nested block ... normalised
  int RunCount = 0;        // run time: FOREACH position
  int Flags = sf::LocalEval;
  int InListPatch = -1;    // code position of the open IN list's end offset
  double RunTime = 0;      // run time: time spent in the statement
  int Kind = 0;            // sk:: kind, set when the statement is complete
  std::string Text;        // the SQL sent to the server, built by FinalizeTexts
  int StartPos = 0;        // start of the statement's first token
  int EndPos = 0;          // end of the token after its last part (THEN/DO for loops and IF)
  TUVAProcStatement* NextSameLevel = nullptr;
  TUVAProcStatement* Parent = nullptr;   // innermost open compound statement at creation
  TUVAProcStatement* Branch1 = nullptr;  // THEN part, loop body, TRY body
  TUVAProcStatement* Branch2 = nullptr;  // ELSE part, EXCEPT part
  TUVAProcStatement* Branch3 = nullptr;  // FINALLY part
  std::vector<TVar*> Targets;            // variables it assigns, in order
  std::vector<TVar*> Inputs;             // variables it reads, in order
  std::vector<std::pair<int, int>> InputSpans;  // their spans relative to SourceStart
  int Level = 0;                         // nesting depth
  bool HasMessage = false;               // EXCEPTION with a message; re-raise
  TCodeStream Code;                      // condition, array target, call, arguments
  TCodeStream ValueCode;                 // the value of an assignment, a loop limit ...
  std::string Label;                     // label of a labelled loop
  TSQLCursor* Cursor = nullptr;          // cursor of OPEN, FETCH and CLOSE
  int SourceStart = 0;                   // span of its SQL or expression text
  int SourceEnd = 0;
  bool Outcome = false;                  // run time: the condition held
  std::vector<TTaggedText> WhenCodes;    // 1 exception name, 2 GDSCODE name, 3 SQLCODE number
  bool WhenAny = false;
  std::vector<TTaggedText> TableRefs;    // normalised table names with their positions
  std::vector<TTaggedText> TextPieces;   // sub-select texts with start * 100000 + length
  std::vector<std::string> Columns;      // column lists of INSERT, MATCHING, SET
  std::vector<std::string> Params;       // name=value lines; common table names of WITH
  std::string Alias;                     // connection-name prefix of DELETE, INSERT, UPDATE
  std::string SecondName;                // "*", "WITH_STMT", the VALUES array ...
  std::string DatasetName;               // AS DATASET, CLOSE DATASET, SELECT ... EXPORT name
  // EXECUTE STATEMENT: the end of its text's value, and its input list; Code holds the text's value.
  int ValueEnd = 0;
  std::vector<TStatementInput> StatementInputs;
  TParseContext* Context;
  // The stream that receives code: Code, or ValueCode once the parser reaches a second part.
  TCodeStream* CurrentCode = &Code;
  int ListIndex = -1;                    // index in the context's statement list

  bool IsLocallyEvaluated() const { return (Flags & sf::LocalEval) != 0; }
  void SetLocal(bool on) { Flags = on ? (Flags | sf::LocalEval) : (Flags & ~sf::LocalEval); }
};

using TUVAProcStatementList = std::vector<std::unique_ptr<TUVAProcStatement>>;

// The keyword of a kind that the display text of a statement begins with ("" for none).
const char* StatementKindKeyword(int kind);
// The display text: the kind's keyword, " " and the statement's Text.
std::string GetProcStatementText(const TUVAProcStatement& statement);

}  // namespace tarnwick::block

#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tarnwick/block/cursor.h"
#include "tarnwick/block/messages.h"
#include "tarnwick/block/statement.h"
#include "tarnwick/block/var.h"

// The result of one parse of a block, PSQL module or EXECUTE BLOCK: statements, variables,
// cursors and messages. Owned by the caller of the parse entry point.
namespace tarnwick::block {

// UsedObjects kinds (dbo constants).
namespace dbo {
constexpr int Domain = 1, Table = 2, Procedure = 3, Generator = 4, Field = 11;
}

// Options bits of EXECUTE UVABLOCK ... OPTION.
namespace bo {
constexpr int Explicit = 0x1, Strict = 0x2, Magic = 0x4, ProgressLog = 0x8, NoProgress = 0x10,
              Debug = 0x20;
}

class TParseContext {
 public:
  TParseContext() = default;
  TParseContext(const TParseContext&) = delete;
  TParseContext& operator=(const TParseContext&) = delete;

  std::string ModuleName;                // normalised own name of the module
  std::vector<TTaggedText> UsedObjects;  // normalised names with their dbo kind
  std::string Source;                    // the parsed text (PSQL entry points only)
  bool SelfReference = false;            // a call or table reference names ModuleName
  int Options = 0;                       // bo:: bits
  bool BlockMode = false;                // block-language text
  bool IsExecuteBlock = false;
  bool DbTrigger = false;
  int Dialect = 1;
  int ServerKind = 0;
  std::string RelationName;              // the table of a trigger
  int TriggerActive = 1;
  int TriggerType = 0;
  int TriggerPosition = 0;
  int FirstStatementStart = 0;           // start of the first statement's first token
  bool InCallArgs = false;
  std::string CallName;
  int ErrorOffset = 0;                   // offset and length of the last message's token
  int ErrorLength = 0;
  TParserErrors Errors;
  TUVAProcStatementList Statements;      // every statement in source order, owned
  std::vector<TUVAProcStatement*> OpenBlocks;  // open compound statements, innermost first
  TVars Vars;                            // variables and parameters in declaration order
  TSQLCursors Cursors;
  std::vector<int> ArgCounts;            // argument counters of open calls, innermost first
  int ExceptionMessageLimit = 78;

  TVar* FindVar(std::string_view name) const;          // name normalised first
  TVar* FindVarExact(std::string_view name) const;
  TSQLCursor* FindCursor(std::string_view name) const;  // name normalised first
  int IndexOfVar(const TVar* var) const;
  int OutputCount() const;
  void AddUsedObject(std::string_view name, int kind);
  std::string Normalize(std::string_view name) const;

  // Statement navigation (the interpreter's default successors).
  TUVAProcStatement* GetItem(int index) const;
  TUVAProcStatement* NextAtOrAbove(const TUVAProcStatement* s) const;
  TUVAProcStatement* Enclosing(const TUVAProcStatement* s) const;
  TUVAProcStatement* NextStatement(const TUVAProcStatement* s) const;
  // Links NextSameLevel, resets run counts and builds each statement's Text from the source:
  // its SQL span with every variable reference replaced by " ? ".
  void FinalizeTexts(std::string_view source);
  // Renumbers ListIndex after statements were removed.
  void Reindex();
};

}  // namespace tarnwick::block

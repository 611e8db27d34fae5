#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

#include "tarnwick/block/functions/registry.h"
#include "tarnwick/block/parse_context.h"
#include "tarnwick/block/scanner.h"
#include "tarnwick/block/tokens.h"

// The hand-written recursive-descent parser of the block language (precedence climbing for
// values and conditions). Internal to the block library: callers use the entry points of
// parse.h. One Parser parses one unit into one context.
namespace tarnwick::block {

class Parser {
 public:
  Parser(TParseContext& ctx, std::string_view source, std::vector<TToken> tokens);
  // Parses the unit. The first syntax error becomes message 0 and ends the parse; a parse that
  // cannot go on (nesting limit, bad number) raises EBlockParseError.
  void Run();

  // The parser's nesting limit, in parse stack entries; a thread whose stack is nearly used up
  // (StackRoomLow) ends the parse earlier.
  static constexpr int kMaxStack = 4096;

 private:
  struct SyntaxErrorSignal {};

  // RAII guard of the parse stack depth.
  class Nest {
   public:
    explicit Nest(Parser& p, int entries = 1);
    ~Nest() { p_.stack_ -= entries_; }
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;

   private:
    Parser& p_;
    int entries_;
  };

  // A declared or cast type.
  struct TypeInfo {
    int DataType = 0;
    int Scale = 0, Length = 0, Precision = 0, SubType = 0, SegmentLength = 0;
    std::string SubTypeName, CharSet, TypeOfName, TypeOfTable;
    std::vector<std::string> EnumValues;
    int Flags = 0;
    bool CharLike = false;  // CHAR, VARCHAR, domain, TYPE OF: COLLATE has its own message
  };

  // ---- tokens (parser_support.cpp)
  const TToken& T(int k = 0) const;
  int C(int k = 0) const { return T(k).Code; }
  const TToken& Take();
  const TToken& Expect(int code);
  bool Accept(int code);
  bool IsWord(int k, std::string_view upper) const;  // an identifier token with this text
  const TToken& ExpectName();
  // An identifier, or a keyword of the block's tables that Firebird 3 takes as a name unquoted
  // (TYPE, KEY, DATABASE, ...): wherever the grammar expects a name it is one.
  bool IsName(int k = 0) const;
  [[noreturn]] void SyntaxError();

  // ---- messages and checks
  void Message(int code, const TToken& at, std::string text = {}, bool warning = false);
  void MessageAt(int code, int offset, int length, std::string text, bool warning);
  bool KindIn(std::initializer_list<int> kinds) const;
  // Message 12 (or another code) at the token unless the server kind is one of the kinds.
  void Gate(std::initializer_list<int> kinds, const TToken& at, int code = 12);
  void GateOutsideBlock(std::initializer_list<int> kinds, const TToken& at, int code = 12);
  void ClearLocal();

  // ---- statements and positions
  TUVAProcStatement* NewStatement();
  void Open(TUVAProcStatement* s, bool loop);
  void Close(TUVAProcStatement* s, int kind, TUVAProcStatement* b1, TUVAProcStatement* b2,
             TUVAProcStatement* b3);
  static TUVAProcStatement* Part(TUVAProcStatement* first);
  void SqlStart();        // after the first keyword of an SQL statement
  void SelectStart();     // after SELECT of a select-core
  void ExprStart();       // before a value or condition of a statement
  void SqlEnd();          // at the token after the SQL part
  void EndStatement(TUVAProcStatement* s);  // takes the ";" and sets EndPos

  // ---- variables
  TVar* FindVar(std::string_view writtenName);
  TVar* FindVarExact(const std::string& name);
  TVar* AddVar(std::unique_ptr<TVar> v);
  TVar* NewVar(const TToken& name, int kind);
  TVar* ImplicitVar(const TToken& name);
  TVar* ContextVar(std::string_view prefix, const TToken& field);
  TVar* RefTarget(const TToken& name);
  TVar* RefRead(const TToken& name, int spanStart, int spanEnd);
  void RecordInput(TVar* v, int spanStart, int spanEnd);
  void RecordTable(const TToken& name, const TToken* qualifier, bool procedure);

  // ---- code
  TCodeStream* Out();
  void EmitVarRef(const TVar* v, std::uint8_t opcode = 1);
  void EmitOperator(std::uint8_t code);
  void EmitOpcode(std::uint8_t code);
  void AddTextPiece(int start, int end);
  void ParseNameList();                 // ( name {, name} )
  void ParseInputs();                   // [( values )] or values, up to RETURNING_VALUES or ;
  void ParseReturningValues();          // [RETURNING_VALUES targets | ( targets )]
  bool ParseSearchTail(TUVAProcStatement* s, bool everySettingReturning,
                       std::initializer_list<int> returningKinds);
  void ParseParenCondition();           // ( condition ) of IF and WHILE
  void EmitCall(const TBlockFunc& f, int argc, const TToken& name);

  // ---- units and declarations (parser_units.cpp)
  void ParseUnit();
  void ParseBlockUnit();
  void ParseExecuteBlockUnit();
  void ParseProcedure();
  void ParseTrigger(bool alter);
  void ParseView(bool orAlter, const TToken& orToken);
  void ParseParamList(int declContext);
  void ParseBodyAfterAs();
  void ParseDeclarations();
  void ParseVariableTail(TVar* v);
  void ParseCursorDeclaration(const TToken& name);
  void ParseType(TypeInfo& t);
  void ApplyType(TVar* v, const TypeInfo& t);
  int ParseTriggerEvent();

  // ---- control-flow statements (parser_statements.cpp)
  TUVAProcStatement* ParseStatement();
  bool CanStartStatement() const;
  TUVAProcStatement* ParseList(std::initializer_list<int> terminators);
  TUVAProcStatement* ParseCompound(TUVAProcStatement* s);
  void ParseIf(TUVAProcStatement* s);
  void ParseWhile(TUVAProcStatement* s);
  void ParseFor(TUVAProcStatement* s);
  void ParseForEach(TUVAProcStatement* s);
  void ParseWhen(TUVAProcStatement* s);
  void ParseCase(TUVAProcStatement* s);
  void ParseTry(TUVAProcStatement* s);
  void ParseIdentStatement(TUVAProcStatement* s);
  void ParseAssignment(TUVAProcStatement* s);
  void ParseTarget();
  void ParseTargets();
  void ParseException(TUVAProcStatement* s);
  void ParseInAutonomous(TUVAProcStatement* s);
  void ParseLoopExit(bool isContinue, const TToken& at);

  // ---- SQL statements (parser_sql.cpp, parser_dml.cpp)
  void ParseSelectStatement(TUVAProcStatement* s, bool inFor);
  void ParseWithStatement(TUVAProcStatement* s, bool inFor);
  void ParseIntoOrDataset(TUVAProcStatement* s, bool required);
  void ParseDatasetName(TUVAProcStatement* s);
  void ParseDelete(TUVAProcStatement* s);
  void ParseInsert(TUVAProcStatement* s);
  void ParseUpdate(TUVAProcStatement* s);
  void ParseUpdateOrInsert(TUVAProcStatement* s);
  void ParseMerge(TUVAProcStatement* s);
  void ParseReturning(TUVAProcStatement* s, std::initializer_list<int> kinds, bool everySetting);
  void EndDmlSql();
  void ParseColumnList();
  void ParseColumnName();
  void ParseSetItems();
  void ParseValueList();
  void ParseDmlTable(TUVAProcStatement* s);
  void ParseExecute(TUVAProcStatement* s, bool inFor);
  void ParseExecuteProcedure(TUVAProcStatement* s);
  void ParseExecuteStatement(TUVAProcStatement* s, bool inFor);
  void ParseNestedBlock(TUVAProcStatement* s, bool create);
  void ParseCreate(TUVAProcStatement* s);
  void ParseDropDatabase(TUVAProcStatement* s);
  void ParseDatabaseOptions(TUVAProcStatement* s, bool create);
  void ParseServerStatement(TUVAProcStatement* s);  // SAVEPOINT, RELEASE, ROLLBACK, SET, COMMIT
  void ParseCursorStatement(TUVAProcStatement* s);  // OPEN, FETCH, CLOSE, USE
  static std::string DomainLike(std::string_view text);

  // ---- selects (parser_select.cpp)
  void ParseSelect(bool inView = false);
  void ParseSelectCore();
  void ParseWithSelect();
  void ParseCommonTable(bool& recursiveSeen);
  void ParseSelectItem();
  void ParseSources();
  void ParseSource();
  void ParseSourceItem();
  void ParseAlias(bool derived);
  void ParseWhere();
  void ParseOrderBy(bool inView);
  void ParseRows();
  void ParsePlan();
  void ParsePlanItems();
  void ParseSubSelectInParens(bool exists);

  // ---- values and conditions (parser_expr.cpp, parser_functions.cpp)
  void ParseCondition() { ParseOr(); }
  void ParseOr();
  void ParseAnd();
  void ParseNot();
  void ParsePredicate();
  void ParseInList();
  void ParseExpression();  // additive level
  void ParseMultiplicative();
  void ParseConcat();
  void ParsePostfix();
  void ParsePrimary();
  void ParseNamePrimary();
  void ParsePlainName(const TToken& t);
  void ParseCall(const TToken& name);
  void ParseIntegerLiteral(const TToken& t);
  void ParseDecimalLiteral(const TToken& t);
  void ParseKeywordFunction();
  void ParseAggregate();
  void ParseTimestampPart();
  void ParseTrim();
  void ParsePad();
  void ParsePosition();
  void ParseDateDiff();
  void ParseDateAdd();
  void ParseCaseExpression();

  TParseContext& ctx_;
  std::string_view src_;
  std::vector<TToken> toks_;
  std::size_t pos_ = 0;
  const TUVABlockFunctions& registry_;

  TUVAProcStatement* cur_ = nullptr;
  TVar* declVar_ = nullptr;       // variable whose DEFAULT value is being compiled
  TSQLCursor* cursor_ = nullptr;  // cursor being declared
  int declContext_ = 0;
  bool inSql_ = false;
  bool sqlNames_ = false;
  bool columnList_ = false;
  bool inExists_ = false;
  bool inView_ = false;
  int depth_ = 0;
  int loops_ = 0;
  int stack_ = 0;
  std::unordered_map<std::string, TVar*> vars_;  // first variable of each name
};

}  // namespace tarnwick::block

#pragma once
// The recursive-descent reader behind ParseBody (psql_parser.h), shared by
// its three sources: psql_parser.cpp (tokens, blocks, statements),
// psql_query.cpp (queries, FROM, PLAN, data statements) and psql_expr.cpp
// (conditions, expressions, data types).
#include <string>
#include <vector>

#include "tarnwick/DBComparer/psql_parser.h"

namespace tarnwick::dbc::psql {

struct Tok {
    int code = 0;         // tk:: code; words carry tk::Ident or their keyword code
    std::string text;     // words upper case, quoted names as written, strings' content
    std::string raw;      // the token as written
    bool word = false;    // an identifier or keyword (a quoted name too)
    bool quoted = false;  // a double-quoted name: never a keyword
    bool introducer = false;
    int line = 0, column = 0;
};

// Thrown once the first error is recorded: the text is refused as a whole.
struct Stop {};

class Grammar {
public:
    Grammar(std::vector<Tok> toks, const BodyText& body, TBodyUses& uses, TMsgManager& messages,
            const BodyLimits& limits);
    void Run();

    // --- tokens (psql_parser.cpp)
    const Tok& T() const { return toks_[pos_]; }
    const Tok& Peek(std::size_t n = 1) const;
    void Next() {
        if (pos_ + 1 < toks_.size()) ++pos_;
    }
    bool Is(const char* word) const { return IsAt(0, word); }
    bool IsAt(std::size_t n, const char* word) const;
    bool IsCode(int code) const { return T().code == code; }
    bool Accept(const char* word);
    bool AcceptCode(int code);
    void Expect(int code);         // "Missing: <code> (<current>)"
    void ExpectWord(const char* word);
    BodyName Name();               // a name (a word the server version does not reserve)
    bool Reserved(const std::string& upper) const;  // the engine's list, by server version
    bool IsName() const;           // the current token can be a name
    BodyName At() const { return {T().text, T().line, T().column}; }
    [[noreturn]] void Error(const std::string& text) const;
    [[noreturn]] void ErrorAt(const Tok& at, const std::string& text) const;
    std::string Shown() const;     // the current token for a message

    // Depth guard of the recursive rules.
    struct Level {
        explicit Level(Grammar& g);
        ~Level() { --g_.depth_; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;
        Grammar& g_;
    };

    // --- blocks and statements (psql_parser.cpp)
    void Declarations();
    void Subroutine(bool function);
    void Block();
    void Statement();
    void Assignment();
    void ExecuteStatementOptions();
    void Targets();  // INTO list

    // --- queries and data statements (psql_query.cpp)
    void Query(bool allowInto);        // [WITH ...] SELECT ... {UNION ...} [ORDER BY] ... [INTO]
    void QuerySpec();                  // SELECT ... FROM ... (one term of a UNION)
    void FromList();
    void FromItem();
    bool AcceptAlias();  // [AS] before an alias: true at the alias
    bool ReturningFollows() const;  // at ROWS, OFFSET, FETCH or RETURNING: the clause, not an alias
    void Plan();
    void PlanGroup();
    void OrderBy();
    void RowsClause();
    void Insert(bool orInsert = false);
    void Update();
    void Delete();
    void SearchedTail();
    void Merge();
    void Returning(int level);  // [RETURNING ...]: level the Firebird release that has it there
    BodyName TargetRelation();             // name [[AS] alias]; the name its columns go by
    void SetList(const BodyName& target);  // col = value, ...: columns of the target

    // --- expressions and types (psql_expr.cpp)
    void Condition();
    void AndTerm();
    void NotTerm();
    void Predicate();
    void Expr();
    void Term();
    void Factor();
    void Primary();
    void Function(const BodyName& name);
    void Arguments();                  // after "(": list ")" (may be empty)
    void Window();                     // OVER (...)
    void Case();
    void QualifiedName();
    void DataType(bool castTarget);
    void ExprList();                   // expr {, expr}
    void SubqueryInParens();           // "(" query ")"
    bool AtQueryStart(std::size_t n = 0) const;  // SELECT or WITH at token n

    // Names of a select list are held back until the FROM is read.
    void EmitColumn(const BodyName& qualifier, const BodyName& column);
    void EmitRelation(const BodyName& name, const BodyName& alias);
    void Emit(void (TBodyUses::*fn)(const BodyName&), const BodyName& name);
    void EmitTypeOfColumn(const BodyName& relation, const BodyName& column);
    void HoldNames();

    bool InTrigger() const { return body_.Kind == BodyKind::Trigger; }
    TIBSQLServerVersionType Version() const { return body_.Version; }
    // The Firebird release the server version has the forms of: 0 InterBase, 1 Firebird 1 (and
    // Yaffil), 2 Firebird 1.5, 3 Firebird 2.0, 4 2.1, 5 2.5, 6 3.0.
    int ServerLevel() const;
    bool Has(int level) const { return ServerLevel() >= level; }
    // Refuses the form `what` at token `at` when the server is older than level (Yaffil has the
    // string and date functions of Firebird 2.0 when yaffil is set).
    void Since(int level, const char* what, const Tok& at, bool yaffil = false) const;
    void Since(int level, const char* what) const { Since(level, what, T()); }

private:
    struct Held {
        int kind;  // 0 column, 1 relation, 2 single name, 3 scope open, 4 scope close, 5 TYPE OF COLUMN
        BodyName a, b;
        void (TBodyUses::*fn)(const BodyName&) = nullptr;
    };
    void Deliver(const Held& h);
public:
    std::vector<Held> TakeHeld();  // the names held since HoldNames, no longer held
    void ReleaseNames(const std::vector<Held>& list);
private:

    std::vector<Tok> toks_;
    std::size_t pos_ = 0;
    const BodyText& body_;
    TBodyUses& uses_;
    TMsgManager& messages_;
    const BodyLimits& limits_;
    int depth_ = 0;
    std::vector<std::vector<Held>> held_;  // one list per select list being read
public:
    void OpenScope();
    void CloseScope();
};


}  // namespace tarnwick::dbc::psql

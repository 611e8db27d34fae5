#pragma once
// Reads an InterBase/Firebird DDL script into a container: statements,
// object definitions, descriptions, and the links after the last script.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tarnwick/DBComparer/objs.h"
#include "tarnwick/DBComparer/parser.h"

namespace tarnwick::dbc {

// One statement the parser reports (the script executor turns it into a
// collected statement).
struct ParsedStatement {
    StmtKind Kind = StmtKind::Statement;
    std::string Text;
    std::string Name;
    std::string Owner;
    std::uint8_t Action = act::None;
    std::uint8_t ObjectType = ot::None;
    std::string Description;
    int Line = 0;
};

class TIbParser : public TCustomParser {
public:
    explicit TIbParser(TObjs* objs);

    TObjs* Objs;
    TConnectionOptions ConnectionOptions;
    TIBServerOptions ServerOptions;
    // The character set the script text was decoded from into UTF-8 ("" when taken as it stands).
    std::string ClientCharset;
    // The script's SET NAMES ("" without one): how its bytes read, not the database's set, which
    // CREATE DATABASE (or isql-fb's commented one) states.
    std::string Names;
    bool AutoDDL = true;
    std::function<void(const ParsedStatement&)> OnStatement;

    // Parses one script into the container (lines as one text).
    void ParseScript(std::string_view text, const std::string& scriptName);
    // After the last script: grant categories, constraint indices, the
    // links of indices, constraints, grants and domains.
    void LinkDependencies();

protected:
    void ScanToken() override;

private:
    int K(const char* word) const { return IBKeywordCode(word); }
    bool IsKw(const char* word) const { return Token == IBKeywordCode(word) && Token != tk::Ident; }
    bool AtTerminatorOrEnd() const { return Token == tk::Terminator || Token == tk::Eof; }
    void Report(StmtKind kind, const std::string& name, std::uint8_t action, std::uint8_t type,
                const std::string& owner = {}, bool fromSource = true, const std::string& description = {});
    void SkipStatement();
    // Takes a dropped (or recreated) object out of the schema read.
    void Undefine(std::uint8_t type, const std::string& name);
    // Adds a definition; one of that name already read is replaced when the statement redefines
    // (RECREATE, CREATE OR ALTER), else false.
    template <class T>
    bool Define(TObjList<T>& list, std::unique_ptr<T> obj, std::uint8_t type) {
        if (list.Find(obj->Name)) {
            if (!redefine_) return false;
            Undefine(type, obj->Name);
        }
        return list.Add(std::move(obj)) != nullptr;
    }

    void ParseStatements();
    void ParseDataStatement(StmtKind kind, std::uint8_t action, const char* word);
    void ParseConnect(bool create);
    void ParseSet();
    void ParseDrop();
    void ParseRevoke();
    void ParseDescribe();
    void ParseComment();
    void ParseAlter();
    void ParseCreate();

    // Definitions.
    void ParseCreateTable(bool globalTemporary);
    void ParseAlterTable();
    void ParseCreateIndex();
    void ParseAlterIndex();
    void ParseDomain();
    void ParseException(bool alter);
    enum class Redefine { No, OrAlter, Recreate };
    void ParseGenerator(Redefine redefine = Redefine::No);
    void ParseRole();
    void ParseView();
    void ParseProcedure(bool alter);
    void ParseTrigger(bool alter);
    void ParseExternalFunction();
    void ParseGrant();
    // After ON (grantee false) or TO: the kind a word names (gk::), read over; -1 without one.
    int ReadGrantKind(bool grantee);  // ib_parser_grants.cpp
    void ParseAlterSequence();        // ib_parser_generators.cpp
    void ReadGeneratorOptions(TGnrData& g, bool alter);
    std::int64_t ReadSignedInteger();  // [+|-] integer; leaves the token after it
    // ib_parser_routines.cpp: PSQL functions and packages (alter: an existing one is redefined).
    void ParsePackageOrFunction(bool alter);
    void ParsePackage();
    bool ReadDdlEvents(TTrgData& trigger, int after);
    void ParseCollation();     // ib_parser_collations.cpp
    void ParseAlterCharset();

    std::unique_ptr<TFldData> ParseColumn(TDbObj* owner);
    void ReadDataType(TFldData& def, bool domain);
    void ReadComputed(TFldData& def);
    void ParseAlterColumn(TTblData* table);
    void DropColumn(TTblData* table);  // at the column's name after DROP
    bool ReadAlterSet(TFldData& f, bool domain);
    void ReadDdlPrivilegeKind(TGntData& g, int bit);
    bool ReadAlterDrop(TFldData& f);
    void ParseAlterDomain();
    static void CopyType(const TFldData& from, TFldData& to);
    int ReadLength();
    // "(" n ["," m] ")": m stays as it was when absent.
    void ReadNumberPair(int& first, int& second);
    void ReadIdentity(TFldData& def);
    // After GENERATED: ALWAYS AS (expr), read as COMPUTED BY (true), or BY DEFAULT AS IDENTITY.
    bool ReadGenerated(TFldData& def);
    bool AtGenerated() const;
    bool AtDomainWord();  // at a non-reserved keyword that names a domain; then made a name  // at GENERATED ALWAYS or GENERATED BY, not a domain of that name
    void ReadArrayBounds(TFldData& def);
    void ReadColumnOptions(TFldData& def, bool domain, TTblData* table);
    std::vector<std::string> ReadNameList();
    // The other kinds' table attributes (ib_parser_table_attrs.cpp): read while the current token
    // starts one; before the column list (`head`) only OF type and NESTED TABLE.
    void ReadTableAttributes(TTblData& table, bool head);
    bool ReadTableAttribute(TTblData& table, bool head);
    std::string RawToken() const;        // the current token as written
    std::string ReadAttributeValue();    // after the attribute's word: [=] value
    int ReadAttributeNumber();
    std::string ReadClauseParens();      // the next token is "(": the text up to its ")"
    std::string ReadParensAtToken();     // the current token is "("
    // logAs: the log line's head in place of the constraint kind's own ("Constraint: ").
    void ParseConstraint(std::unique_ptr<TCtrData> ctr, TFldData* column, const std::string& tableName,
                         const char* logAs = nullptr);
    void ParseNamedConstraint(TFldData* column, const std::string& tableName, const char* logAs = nullptr);
    const TCtrData* PrimaryKeyOf(const std::string& tableName) const;  // listed or waiting for its table
    bool KeyListed(const TCtrData& ctr) const;
    void ParseForeignKey(TCtrData& ctr);
    void ReadUsingIndex(TCtrData& ctr);
    void ReadParameters(TPrcData& proc);
    std::string ReadBody();
    void ReadDefault();  // at the value: reads over it, leaving the token after it current
    // At CHECK: the condition with its parentheses, and the clause as the server stores it.
    void ReadCheck(std::string& condition, std::string& stored);
    void AddConstraint(std::unique_ptr<TCtrData> ctr);
    bool IgnoreUVA(const std::string& name) const;

    std::string tableName_, columnName_;
    bool redefine_ = false;  // the statement read is a RECREATE or CREATE OR ALTER
    bool dbCharsetKnown_ = false;  // a CREATE DATABASE, real or commented, has stated the set
    int bodyLine_ = 1, bodyColumn_ = 1;
    std::size_t bodyEnd_ = 0;  // where the last body read ends in the text
    // Constraints declared inside CREATE TABLE wait for the table.
    bool collecting_ = false;
    std::vector<std::unique_ptr<TCtrData>> collected_;
};

}  // namespace tarnwick::dbc

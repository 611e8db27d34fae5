#pragma once
// Objects only PostgreSQL and Oracle have: conversions, operators and
// operator classes with their phases, base types, Oracle object types and
// their member routines. A changed one is dropped and created again.
#include <memory>
#include <string>
#include <vector>

#include "tarnwick/DBComparer/procedure.h"
#include "tarnwick/DBComparer/sql_exec.h"

namespace tarnwick::dbc {

class TCnvData : public TDbObj {
public:
    explicit TCnvData(TObjs* objs) : TDbObj(objs, ok::NotSet) {}
    bool IsDefault = false;
    std::string SourceEncoding, DestEncoding, FunctionName;
    std::string GetDDL() const override;
    std::string DropText() const;
};

class TOprData : public TDbObj {
public:
    explicit TOprData(TObjs* objs) : TDbObj(objs, ok::NotSet) {}
    std::string Procedure, LeftArg, RightArg, Commutator, Negator, Restrict, Join, Sort1, Sort2, LtCmp, GtCmp;
    bool Hashes = false, Merges = false;
    // "(left, right)", NONE for a missing side.
    std::string ArgumentText() const;
    std::string GetKey() const override;  // schema.name (left, right)
    std::string GetDDL() const override;
    std::string DropText() const;
};

struct TOpcOprData {
    int Strategy = 0;
    std::string Operator, LeftType, RightType;
};
struct TOpcFncData {
    int Support = 0;
    std::string FunctionName;
    std::vector<std::string> ArgTypes;
};

class TOpcData : public TDbObj {
public:
    explicit TOpcData(TObjs* objs) : TDbObj(objs, ok::NotSet) {}
    bool IsDefault = false;
    std::string DataType, Method, StorageType;
    std::vector<TOpcOprData> Operators;
    std::vector<TOpcFncData> Functions;
    std::string GetKey() const override;  // name(method)
    std::string GetDDL() const override;
    std::string DropText() const;
};

// The options of a PostgreSQL base type (or the attributes of a composite one).
struct TPGTypeOptions {
    std::string Input, Output, Receive, Send, Analyze;
    int InternalLength = -1, ExternalLength = -1;
    bool PassedByValue = false;
    int Alignment = 90;  // a type code: INT4
    std::string Storage = "plain";
    std::string Default, Element, Delimiter;
    std::vector<const TFldData*> Attributes;
};
// "CREATE TYPE name" and the option list.
std::string PGTypeCreateText(const TDbObj& type, const TPGTypeOptions& options);

// Oracle type directives.
struct TTypeDirective {
    bool Overriding = false, NotInstantiable = false, NotFinal = false, Instantiable = false, Final = false;
    std::string Text() const;
};

class TMemberPrcData : public TPrcData {
public:
    explicit TMemberPrcData(TObjs* objs) : TPrcData(objs) {}
    std::string ParamText;  // the signature's parameters, with their parentheses
    TTypeDirective Directive;
    std::string GetDDL() const override;
};

// An Oracle object type: OBJECT (form 2), VARRAY (3), TABLE (4, 5).
struct TOracleObjectType {
    int Form = 2;
    std::string Timestamp, Oid, Supertype;
    int Size = 0;                               // VARRAY size
    const TFldData* Element = nullptr;          // VARRAY and TABLE element
    std::vector<const TFldData*> Attributes;
    std::vector<const TMemberPrcData*> Members;
    TTypeDirective Directive;
    std::vector<const TFldData*> AddedAttributes;
    bool Cascade = false;
};
std::string OracleTypeCreateText(const TDbObj& type, const TOracleObjectType& t);

// The PostgreSQL-only objects of one side.
struct TPGObjects {
    std::vector<std::unique_ptr<TCnvData>> Conversions;
    std::vector<std::unique_ptr<TOprData>> Operators;
    std::vector<std::unique_ptr<TOpcData>> OperatorClasses;
};

// Matches master and target by key (counterpart and existence as in the comparison).
void MatchPGObjects(TPGObjects& master, TPGObjects& target);
// After the script head: create and replace conversions, operators, operator classes.
void PGPhasesBegin(TIBSQLExec& exec, TPGObjects& master, TPGObjects& target);
// After the roles: drop operator classes, operators, conversions the master lacks.
void PGPhasesEnd(TIBSQLExec& exec, TPGObjects& master, TPGObjects& target);

}  // namespace tarnwick::dbc

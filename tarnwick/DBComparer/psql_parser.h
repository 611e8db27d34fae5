#pragma once
// The grammar of the texts an object keeps: a procedure's or trigger's PSQL
// body, a view's query, and the parenthesized expression of a check, a
// computed column or an expression index. A text that does not follow the
// grammar is refused with the first error; what a well-formed text names is
// handed to a TBodyUses, so the dependency collector stays a concern of its
// own.
//
// The texts come from scripts and databases, so their reading is bounded:
// BodyLimits below; going past one is an error that names the limit.
#include <cstddef>
#include <string>

#include "tarnwick/DBComparer/msg_manager.h"
#include "tarnwick/DBComparer/types.h"

namespace tarnwick::dbc {

class TDbObj;

struct BodyName {
    std::string Text;  // upper case unless it was a quoted name
    int Line = 0, Column = 0;
    bool empty() const { return Text.empty(); }
};

// What the grammar meets, in an order a resolver can follow: every query and
// every INSERT, UPDATE, DELETE and MERGE is one scope between OpenScope and
// CloseScope; a scope's relations come before the names of its select list
// (the list is held back until its FROM has been read), so a name always
// resolves against relations already announced, innermost scope first.
class TBodyUses {
public:
    virtual ~TBodyUses() = default;
    virtual void OpenScope() {}
    virtual void CloseScope() {}
    // A table, view, selectable procedure, common table expression or (name
    // empty) derived table read or written by the scope (alias empty when none
    // was given).
    virtual void Relation(const BodyName& /*name*/, const BodyName& /*alias*/) {}
    // The name of a WITH query: local to the scope it opens, never a table.
    virtual void CommonTable(const BodyName&) {}
    // A column name: qualifier empty for a bare name, column "*" for Q.* or *.
    // NEW and OLD come as qualifiers.
    virtual void Column(const BodyName& /*qualifier*/, const BodyName& /*column*/) {}
    virtual void Procedure(const BodyName&) {}  // EXECUTE PROCEDURE
    virtual void Generator(const BodyName&) {}  // GEN_ID, NEXT VALUE FOR, SET GENERATOR, ALTER SEQUENCE
    virtual void Exception(const BodyName&) {}  // EXCEPTION, WHEN EXCEPTION
    virtual void Index(const BodyName&) {}      // an index of a PLAN, SET STATISTICS INDEX
    // A call name(...) in the plain call form: an external function, or a
    // built-in one that an external function of the same name replaces.
    virtual void Function(const BodyName&) {}
    virtual void Domain(const BodyName&) {}     // a type given by a domain name or TYPE OF
    virtual void TypeOfColumn(const BodyName& /*relation*/, const BodyName& /*column*/) {}
    virtual void Variable(const BodyName&) {}   // a local variable or cursor declared in the body
    virtual void Subroutine(const BodyName&) {} // DECLARE PROCEDURE / FUNCTION: local to the body
    virtual void Package(const BodyName&) {}   // PKG.ROUTINE called or selected from: the package
};

enum class BodyKind {
    Procedure,   // [DECLARE ...] BEGIN ... END
    Trigger,     // [AS] [DECLARE ...] BEGIN ... END
    View,        // SELECT ... (or WITH ...), optionally WITH CHECK OPTION
    Expression,  // "(" condition ")": check constraint, computed column, expression index
    Package,     // BEGIN {FUNCTION ... | PROCEDURE ...} END: a package's header or body
};

struct BodyLimits {
    std::size_t MaxBytes = 8u << 20;  // a whole text
    std::size_t MaxLine = 1u << 20;   // one line
    std::size_t MaxToken = 65536;     // one token (a string literal, a name)
    int MaxDepth = 200;               // nesting of blocks, statements, queries and expressions
};

struct BodyText {
    BodyKind Kind = BodyKind::Procedure;
    std::string Text;
    std::string ScriptName;
    int Line = 1, Column = 1;  // where Text starts in its script
    TIBSQLServerVersionType Version = st_Firebird_30;
    // Put in front of every message: "Procedure P: " (BodyMessagePrefix).
    std::string Prefix;
};

// Reads the text; false with the first error added to messages (prefix,
// text, script, line, column).
bool ParseBody(const BodyText& body, TBodyUses& uses, TMsgManager& messages, const BodyLimits& limits = {});

// "Procedure NAME: ", "Trigger NAME: ", "View NAME: ", "Index NAME: ",
// "Check-constraint NAME: ", "Field TABLE/NAME: ", "Function NAME: ", "Package NAME: ", else "NAME: ".
std::string BodyMessagePrefix(const TDbObj& obj);

}  // namespace tarnwick::dbc

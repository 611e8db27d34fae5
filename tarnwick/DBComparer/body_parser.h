#pragma once
// Reads a view's SELECT, a procedure's or trigger's body, a CHECK or a
// computed expression for the objects and columns it uses, and links them.
// It does not run or check the PSQL: it follows the SQL statements inside
// (tables of FROM, JOIN, INTO, UPDATE with their aliases, qualified and
// unqualified columns, EXECUTE PROCEDURE, EXCEPTION, GEN_ID, NEXT VALUE
// FOR) and reports a text it cannot scan as an error.
#include <string>

#include "tarnwick/DBComparer/msg_manager.h"
#include "tarnwick/DBComparer/objs.h"

namespace tarnwick::dbc {

struct BodyContext {
    TDbObj* Owner = nullptr;         // the object that uses what the text names
    TDbObj* Relation = nullptr;      // a trigger's or check's table: NEW., OLD. and bare columns
    std::string Text;
    std::string ScriptName;
    int Line = 1, Column = 1;
};

// Links ctx.Owner to what ctx.Text uses; false (with messages) when the text does not scan.
bool LinkBody(TObjs& objs, const BodyContext& ctx, TMsgManager& messages);

// Every view, procedure, trigger, check constraint, computed column and
// expression index of the container; false when any text did not scan.
bool LinkAllBodies(TObjs& objs, TMsgManager& messages, const std::string& scriptName = {});

}  // namespace tarnwick::dbc

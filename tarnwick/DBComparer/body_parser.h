#pragma once
// Reads a view's SELECT, a procedure's or trigger's body, a CHECK or a
// computed expression for the objects and columns it uses, and links them.
// The body grammar reads the text (and refuses a malformed one); what it
// names is resolved against the structure scope by scope: aliases of each
// (sub)query, WITH queries, derived tables, sub-routines, NEW./OLD., PLAN
// indices, MERGE sources, generators, exceptions, external functions and
// domains.
#include <string>

#include "tarnwick/DBComparer/msg_manager.h"
#include "tarnwick/DBComparer/objs.h"
#include "tarnwick/DBComparer/psql_parser.h"

namespace tarnwick::dbc {

struct BodyContext {
    TDbObj* Owner = nullptr;         // the object that uses what the text names
    TDbObj* Relation = nullptr;      // a trigger's or check's table: NEW., OLD. and bare columns
    std::string Text;
    std::string ScriptName;
    int Line = 1, Column = 1;
};

// Reads ctx.Text by the body grammar (psql_parser.h); false with the first
// error, prefixed by the object ("Procedure P: "), added to messages. What
// the text names goes to uses (scopes, relations with aliases, columns, PLAN
// indices, MERGE sources ...); a refused text may have handed over part of
// its names before its error. An object of a kind that keeps no body is
// refused ("Body parsing for DB-Obj: (TDmnData) not implemented.").
bool CheckBody(const BodyContext& ctx, TMsgManager& messages, TIBSQLServerVersionType version, TBodyUses& uses);

// Checks the text (CheckBody), then links ctx.Owner to what it uses; false
// (with messages, and no links) when the text does not follow the grammar.
bool LinkBody(TObjs& objs, const BodyContext& ctx, TMsgManager& messages);

// Every view, procedure, trigger, check constraint, computed column and
// expression index of the container; false when any text did not scan.
bool LinkAllBodies(TObjs& objs, TMsgManager& messages, const std::string& scriptName = {});

}  // namespace tarnwick::dbc

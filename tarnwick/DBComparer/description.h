#pragma once
// The statement that gives an object its description: DESCRIBE (the script
// language's own) or COMMENT ON. Firebird 3 refuses writes to the system
// tables, so the system-table mode writes COMMENT ON there as well and an
// UPDATE of the system table only for a server below Firebird 3.
#include <string>

#include "tarnwick/DBComparer/db_obj.h"

namespace tarnwick::dbc {

class TObjs;

// A target below Firebird 3 (target_server.h): what DDL cannot change goes into its system tables.
bool SysTableFormsTarget(const TObjs& target);

// Empty when the compare set lacks descriptions or the kind has none.
std::string GetDescriptionStatement(const TDbObj& obj);

}  // namespace tarnwick::dbc

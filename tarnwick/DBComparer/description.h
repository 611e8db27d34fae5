#pragma once
// The statement that gives an object its description: DESCRIBE (the script
// language's own) or COMMENT ON. Firebird 3 refuses writes to the system
// tables, so the system-table mode writes COMMENT ON as well.
#include <string>

#include "tarnwick/DBComparer/db_obj.h"

namespace tarnwick::dbc {

// Empty when the compare set lacks descriptions or the kind has none.
std::string GetDescriptionStatement(const TDbObj& obj);

}  // namespace tarnwick::dbc

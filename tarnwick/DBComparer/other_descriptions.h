#pragma once
// Description statements of the other server kinds (COMMENT ON, MySQL's
// COMMENT clauses, MS SQL's extended properties).
#include <string>

#include "tarnwick/DBComparer/db_obj.h"

namespace tarnwick::dbc {

// Empty when the kind writes none for the object.
std::string OtherDescriptionStatement(const TDbObj& obj);

}  // namespace tarnwick::dbc

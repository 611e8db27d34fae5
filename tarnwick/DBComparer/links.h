#pragma once
// The links made once a structure is read (from scripts or a database):
// grant categories, indices that constraints make themselves, and the
// dependencies of indices, constraints, foreign keys, grants and columns.
#include <functional>
#include <string>

#include "tarnwick/DBComparer/objs.h"

namespace tarnwick::dbc {

void LinkStructure(TObjs& objs, const std::function<void(const std::string&)>& log);

}  // namespace tarnwick::dbc

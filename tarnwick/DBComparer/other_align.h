#pragma once
// What the comparer aligns once both sides are read (MySQL and Oracle targets only): what one
// side leaves unsaid is not taken for a difference, and a master read from another Oracle
// schema is compared in the target's.
#include "tarnwick/DBComparer/objs.h"

namespace tarnwick::dbc {

// Oracle: every master sequence, table, view, constraint, index and trigger takes the target
// database's name as its schema, when that name is not the target's host. A name the master
// holds in two schemas keeps the second apart. True when a schema changed (match again then).
bool AlignOracleSchemas(TObjs& master, const TObjs& target);

// Matched tables: MySQL's engine, default character set and further option, Oracle's physical
// attributes, each filled in from the side that states it; an Oracle tablespace only one side
// names is dropped from both.
void AlignMatchedTables(TObjs& master);

}  // namespace tarnwick::dbc

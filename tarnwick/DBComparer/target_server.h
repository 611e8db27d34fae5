#pragma once
// The server a Firebird script is written for. ServerVersion names it; a target read from a
// database tells its own by its ODS: below 12 an older server, 12 and above Firebird 3, which
// refuses writes to its system tables whatever ServerVersion says.
#include "tarnwick/DBComparer/types.h"

namespace tarnwick::dbc {

class TObjs;

// The target's server: ServerVersion, or for a database below ODS 12 with no older version
// named, the oldest server of that ODS's line; Firebird 3 for a database of ODS 12 and above.
TIBSQLServerVersionType TargetServer(const TObjs& target);

// Below Firebird 3: the forms that write the system tables.
inline bool OldServer(TIBSQLServerVersionType v) { return v < st_Firebird_30; }
// InterBase 4 and 5: no ALTER ... TYPE, no ALTER COLUMN ... POSITION, no 64-bit integers.
inline bool BeforeInterBase6(TIBSQLServerVersionType v) { return v < st_InterBase_6x; }
// InterBase 4 to 6: no ALTER DOMAIN ... DROP CONSTRAINT.
inline bool BeforeFirebird1(TIBSQLServerVersionType v) { return v < st_FireBird_1x; }
// Firebird 2.x: the only older server with ALTER COLUMN ... SET DEFAULT.
inline bool Firebird2(TIBSQLServerVersionType v) {
    return v == st_Firebird_20 || v == st_Firebird_21 || v == st_Firebird_25;
}

}  // namespace tarnwick::dbc

/*
 * Settles on one server version from two sources, the version named in the options and the ODS of
 * a target read from a database.
 */
#include "tarnwick/DBComparer/target_server.h"

#include "tarnwick/DBComparer/objs.h"

namespace tarnwick::dbc {

TIBSQLServerVersionType TargetServer(const TObjs& target) {
    const TIBSQLServerVersionType named = target.IBServerOptions.SQLServerVersion;
    const int ods = target.SourceKind == 1 ? target.IBServerOptions.DatabaseOptions.ODSMajor : 0;
    if (ods >= 12) return st_Firebird_30;
    // A named older version wins over the ODS: st_Firebird_21 with ODS 10 stays, while
    // st_Firebird_30 with ODS 10 goes on to st_FireBird_15.
    if (ods == 0 || OldServer(named)) return named;
    // ODS 8 InterBase 4, 9 InterBase 5, 10 Firebird 1.5 (and InterBase 6), 11 Firebird 2.
    if (ods <= 8) return st_InterBase_4x;
    if (ods == 9) return st_InterBase_5x;
    if (ods == 10) return st_FireBird_15;
    return st_Firebird_25;
}

}  // namespace tarnwick::dbc

#pragma once
// Converts a master read from another server kind to the target's kind
// before matching: names after the target's rules, types mapped, defaults
// rewritten, the kinds that cannot be carried over left out of the compare
// set, the lists re-keyed.
#include <functional>
#include <string>

#include "tarnwick/DBComparer/objs.h"

namespace tarnwick::dbc {

// Chooses the conversion by the target's kind (Firebird, Sybase ASA, MySQL,
// MS SQL, PostgreSQL); any other target kind leaves the master as it is.
// Returns false when nothing was converted.
bool ConvertMaster(TObjs& master, const TObjs& target, TCmpObjSetType& compareObjects,
                   const std::function<void(const std::string&)>& log);

void ConvertMasterToIB(TObjs& master, const TObjs& target, TCmpObjSetType& compareObjects);
void ConvertMasterToMySQL(TObjs& master, TCmpObjSetType& compareObjects);
void ConvertMasterToMSSQL(TObjs& master, TCmpObjSetType& compareObjects);
void ConvertMasterToSybase(TObjs& master, TCmpObjSetType& compareObjects);
void ConvertMasterToPostgreSQL(TObjs& master, TCmpObjSetType& compareObjects);

// A default expression as Firebird takes it: outer parentheses removed,
// GETDATE() as today's date for the version, NEWID() as no default.
std::string ConvertDefaultToIB(std::string text, TIBSQLServerVersionType version);

}  // namespace tarnwick::dbc

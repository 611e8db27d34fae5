#pragma once
// What a dialect 1 target cannot hold of a master of dialect 3. Firebird 3 refuses from a dialect 1
// client every reference to BIGINT and TIME ("Client SQL dialect 1 does not support reference to
// BIGINT datatype"), also CURRENT_DATE, CURRENT_TIME, LOCALTIME and DATE '...' literals; it takes
// DATE as TIMESTAMP and an exact NUMERIC or DECIMAL of more than 9 digits as DOUBLE PRECISION
// (its precision cut to 15), so those come back different; and it has no quoted names. Such an
// object, and what uses it, is named in the script as not supported and never written broken.
#include <string>
#include <string_view>
#include <vector>

#include "tarnwick/DBComparer/types.h"

namespace tarnwick::dbc {

class TObjs;
class TDbObj;
class TFldData;

// Whether a dialect 1 database keeps the type as the side that states it means it: not BIGINT,
// TIME, dialect 3's DATE, nor an exact NUMERIC or DECIMAL kept in a BIGINT.
bool Dialect1HoldsType(const TFldData& f);

// The first word of a text a dialect 1 client refuses (BIGINT, TIME, CURRENT_DATE, CURRENT_TIME,
// LOCALTIME, "DATE '...'"), past comments and literals; empty when there is none.
std::string Dialect1RefusedWord(std::string_view text);

// For a dialect 1 target of a master of another dialect, the two sides matched (Counterpart): the
// master's objects the target cannot hold (a name that needs quotes, a type or a word above, a text
// left with a quoted name that has no bare form: unreadTexts) and what uses them are left as the
// target has them. One the target has takes the target's definition; one the target lacks is taken
// out of the master (what uses it with it). Returns a note ("View V: uses Column T.X, which SQL
// dialect 1 cannot hold") for each that the script would otherwise have written, of the kinds the
// comparison takes (compared). The caller matches the two sides again.
std::vector<std::string> LeaveWhatDialect1CannotHold(TObjs& master, const std::vector<TDbObj*>& unreadTexts,
                                                     TCmpObjSetType compared = kAllCmpObjTypes);

}  // namespace tarnwick::dbc

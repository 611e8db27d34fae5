#include "tarnwick/DBComparer/trigger.h"

#include "tarnwick/DBComparer/procedure.h"

namespace tarnwick::dbc {

std::string TTrgData::EventText() const {
    if (!DBEvent.empty()) return "ON " + DBEvent;
    // Firebird packs up to three events in two bits each above the BEFORE/AFTER bit.
    const int t = TriggerType + 1;
    std::string r = (t & 1) ? "AFTER" : "BEFORE";
    static const char* kEvents[] = {"", "INSERT", "UPDATE", "DELETE"};
    for (int slot = 0; slot < 3; ++slot) {
        const int e = (t >> (1 + 2 * slot)) & 3;
        if (e == 0) break;
        r += slot ? " OR " : " ";
        r += kEvents[e];
    }
    return r;
}

std::string TTrgData::GetDDL() const {
    std::string r = "CREATE TRIGGER " + GetQuotedName();
    if (DBEvent.empty()) r += " FOR " + QuoteName(TableName);
    r += Active ? " ACTIVE " : " INACTIVE ";
    r += EventText() + " POSITION " + std::to_string(Position) + (StartsWithAs(Source) ? "\n" : "\nAS\n") + Source;
    return r;
}

}  // namespace tarnwick::dbc

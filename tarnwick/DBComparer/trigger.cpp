/*
 * Turns trigger types into the words of CREATE TRIGGER and back. DDL triggers use a 64-bit mask
 * with one bit per event, which DdlEventText spells out and DdlEventBit looks up through the same
 * table. EventText picks the words for the trigger's kind, and GetDDL sets them between the name
 * and the source.
 */
#include "tarnwick/DBComparer/trigger.h"

#include "tarnwick/DBComparer/procedure.h"

#include <iterator>

namespace tarnwick::dbc {

namespace {
// By bit of RDB$TRIGGER_TYPE; bits 13 to 15 tell the trigger's kind.
const char* const kDdlEvents[] = {
    nullptr, "CREATE TABLE", "ALTER TABLE", "DROP TABLE", "CREATE PROCEDURE", "ALTER PROCEDURE", "DROP PROCEDURE",
    "CREATE FUNCTION", "ALTER FUNCTION", "DROP FUNCTION", "CREATE TRIGGER", "ALTER TRIGGER", "DROP TRIGGER",
    nullptr, nullptr, nullptr, "CREATE EXCEPTION", "ALTER EXCEPTION", "DROP EXCEPTION", "CREATE VIEW",
    "ALTER VIEW", "DROP VIEW", "CREATE DOMAIN", "ALTER DOMAIN", "DROP DOMAIN", "CREATE ROLE", "ALTER ROLE",
    "DROP ROLE", "CREATE INDEX", "ALTER INDEX", "DROP INDEX", "CREATE SEQUENCE", "ALTER SEQUENCE",
    "DROP SEQUENCE", "CREATE USER", "ALTER USER", "DROP USER", "CREATE COLLATION", "DROP COLLATION",
    "ALTER CHARACTER SET", "CREATE PACKAGE", "ALTER PACKAGE", "DROP PACKAGE", "CREATE PACKAGE BODY",
    "DROP PACKAGE BODY", "CREATE MAPPING", "ALTER MAPPING", "DROP MAPPING"};
// kAnyDdl has each bit below the sign bit set except the timing bit 0 and the kind bits 13 and 14.
constexpr std::uint64_t kKindBits = 0x6000, kAnyDdl = 0x7FFFFFFFFFFFFFFFull & ~kKindBits & ~1ull;
}  // namespace

// For example, 0x204003 has bit 0 for AFTER, bit 14 for the DDL kind, and bits 1 and 21, giving
// "AFTER CREATE TABLE OR DROP VIEW". Bits without a name in the table are passed over.
std::string DdlEventText(std::uint64_t type) {
    std::string r = (type & 1) ? "AFTER" : "BEFORE";
    const std::uint64_t events = type & ~kKindBits & ~1ull;
    if (events == kAnyDdl) return r + " ANY DDL STATEMENT";
    bool first = true;
    for (std::size_t bit = 1; bit < std::size(kDdlEvents); ++bit)
        if (kDdlEvents[bit] && (events >> bit & 1)) {
            r += std::string(first ? " " : " OR ") + kDdlEvents[bit];
            first = false;
        }
    return r;
}

// Takes one event, spelled exactly as in the table; a list joined by OR gives 0.
std::uint64_t DdlEventBit(const std::string& event) {
    if (event == "ANY DDL STATEMENT") return kAnyDdl;
    for (std::size_t bit = 1; bit < std::size(kDdlEvents); ++bit)
        if (kDdlEvents[bit] && event == kDdlEvents[bit]) return 1ull << bit;
    return 0;
}

std::string TTrgData::EventText() const {
    if (!DdlEvent.empty()) return DdlEvent;
    if (!DBEvent.empty()) return "ON " + DBEvent;
    // Firebird packs up to three events in two bits each above the BEFORE/AFTER bit.
    const int t = TriggerType + 1;
    // Adding 1 moves the timing into bit 0. Type 17 becomes 18, binary 10010: bit 0 is 0 for
    // BEFORE, the first pair is 1 for INSERT, the second 2 for UPDATE, and the empty third pair
    // ends the loop.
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
    // Only a trigger on a table or view has a FOR clause.
    if (DBEvent.empty() && DdlEvent.empty()) r += " FOR " + QuoteName(TableName);
    r += Active ? " ACTIVE " : " INACTIVE ";
    // The source may already begin with AS, which must not be written twice.
    r += EventText() + " POSITION " + std::to_string(Position) + (StartsWithAs(Source) ? "\n" : "\nAS\n") + Source;
    return r;
}

}  // namespace tarnwick::dbc

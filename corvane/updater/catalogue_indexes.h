#pragma once
// The catalogue's indexes that a load switches off (SUPPLIERS_IDX1 and
// ITEMS_IDX1..4): each switch runs in a short committed transaction of its
// own, and a failure is logged and does not stop the next one.
#include "corvane/updater/updater_host.h"

#include <string>
#include <vector>

namespace corvane::updater {

// The index that finds a catalogue row by supplier and ALT_ID.
inline constexpr const char* kItemsLookupIndex = "ITEMS_IDX1";

// Switches SUPPLIERS_IDX1 off or on again.
void switchSupplierIndex(UpdaterHost& host, bool active);
// Switches ITEMS_IDX1..4 off or on again; keepLookup leaves the lookup index
// as it is, so that the updates and deletes of a package find their rows
// through it instead of reading the whole catalogue for each.
void switchItemIndexes(UpdaterHost& host, bool active, bool keepLookup);

// The load's indexes found off, by name: only a load that never reached its end leaves any.
std::vector<std::string> inactiveCatalogueIndexes(UpdaterHost& host);

// Switches on again, with a log line each, the indexes of the load found off:
// a load that never reached its end (the program killed, a power cut) leaves
// them so, and every search of the catalogue would then read all of it.
// Answers how many were switched on.
int reactivateCatalogueIndexes(UpdaterHost& host);

}  // namespace corvane::updater

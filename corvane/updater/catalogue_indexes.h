#pragma once
// The catalogue's indexes that a load switches off (SUPPLIERS_IDX1 and
// ITEMS_IDX1..4): each switch runs in a short committed transaction of its
// own, and a failure is logged and does not stop the next one.
#include "corvane/updater/updater_host.h"

namespace corvane::updater {

// Switches every index of the load off or on again.
void switchCatalogueIndexes(UpdaterHost& host, bool active);

// Switches on again, with a log line each, the indexes of the load found off:
// a load that never reached its end (the program killed, a power cut) leaves
// them so, and every search of the catalogue would then read all of it.
// Answers how many were switched on.
int reactivateCatalogueIndexes(UpdaterHost& host);

}  // namespace corvane::updater

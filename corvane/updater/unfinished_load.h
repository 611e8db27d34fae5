#pragma once
// After a catalogue load that never reached its end (the program killed, a
// power cut): the load leaves the catalogue's indexes off, and the indexes
// it keeps on (the catalogue's key, the word index) with B-tree pages whose
// links the engine had not all written. The engine reads such an index, but
// every later load spreads the damage and slows down more. The database is
// rewritten (the optimisation's backup and restore builds every index anew
// and leaves the dead rows behind) before the indexes go on again: a kill
// during the rewrite leaves them off, so the next start rewrites again.
#include "corvane/updater/updater_host.h"

#include <functional>
#include <string>

namespace corvane::updater {

// Whether the last load did not reach its end: some of its indexes are off.
bool catalogueLoadUnfinished(UpdaterHost& host);

enum class LoadRecovery { NotNeeded, Rewritten, RewriteFailed };

// When the last load did not reach its end: rewrites the database (showStep
// gets the optimisation's steps; the host's connection is closed meanwhile
// and open again after) and switches the indexes on. A rewrite that fails is
// logged and the indexes still go on.
LoadRecovery recoverUnfinishedLoad(UpdaterHost& host, const std::function<void(const std::string&)>& showStep);

}  // namespace corvane::updater

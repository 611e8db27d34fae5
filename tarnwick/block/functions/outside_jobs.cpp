/*
 * Adds five groups of built-ins to the runtime's lookup behind a once flag, so repeated or
 * concurrent calls register them a single time.
 */
#include "tarnwick/block/functions/outside_jobs.h"

#include <mutex>

namespace tarnwick::block {

void RegisterOutsideJobBodies() {
    static std::once_flag once;
    std::call_once(once, [] {
        AddBodyGroup(compressionBodies());
        AddBodyGroup(reportBodies());
        AddBodyGroup(archiveBodies());
        AddBodyGroup(archiveCreateBodies());
        AddBodyGroup(smtpBodies());
    });
}

}  // namespace tarnwick::block

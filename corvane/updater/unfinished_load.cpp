/*
 * Uses inactive catalogue indexes as the sign of an interrupted load, then rewrites the database
 * with the host disconnected. Reconnecting comes before reactivation, which clears that sign and
 * so runs last.
 */
#include "corvane/updater/unfinished_load.h"

#include "corvane/updater/catalogue_indexes.h"
#include "corvane/updater/database_optimizer.h"

namespace corvane::updater {

bool catalogueLoadUnfinished(UpdaterHost& host) { return !inactiveCatalogueIndexes(host).empty(); }

LoadRecovery recoverUnfinishedLoad(UpdaterHost& host, const std::function<void(const std::string&)>& showStep) {
    if (!catalogueLoadUnfinished(host)) return LoadRecovery::NotNeeded;
    host.log("Обновление каталога не было завершено: оптимизация базы данных", LogCancel);
    host.disconnectDatabase();
    // Stays false when run() returns false or throws, so both end as RewriteFailed.
    bool rewritten = false;
    try {
        DatabaseOptimizer optimizer(host, showStep);
        optimizer.setAutomatic(true);
        rewritten = optimizer.run();
    } catch (const std::exception& e) {
        host.logException(e);
    }
    // Outside the try block, so a caught failure also gets its connection back.
    host.connectDatabase();
    if (!rewritten) host.log("Ошибка при оптимизации базы данных", LogError);
    reactivateCatalogueIndexes(host);
    return rewritten ? LoadRecovery::Rewritten : LoadRecovery::RewriteFailed;
}

}  // namespace corvane::updater

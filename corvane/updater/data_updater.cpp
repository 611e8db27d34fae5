/*
 * Carries out one update of the catalogue: mends an earlier unfinished load, obtains packages from
 * the service or a local folder, and loads them in one transaction while indexes are off. With the
 * service, the local commit waits until the session is confirmed. Steps answer true or false and
 * leave the outcome in state_.result, which run() returns. A cancel may arrive during the run; the
 * settled flag, guarded by state_.settleMutex, decides whether it still counts. After a successful
 * load the database is reconnected, the counters are updated and an optimization may follow.
 */
#include "corvane/updater/data_updater.h"

#include "corvane/updater/catalogue_indexes.h"
#include "corvane/updater/database_optimizer.h"
#include "corvane/updater/package_loader.h"
#include "corvane/updater/package_reader.h"
#include "corvane/updater/script_runner.h"
#include "corvane/updater/service_protocol.h"
#include "corvane/updater/unfinished_load.h"
#include "corvane/updater/updater_error.h"

#include "fbapi/statement.h"
#include "fbapi/transaction.h"

#include <filesystem>
#include <optional>

namespace corvane::updater {

namespace fs = std::filesystem;

namespace {

// With nowait a lock conflict raises an error at once instead of waiting for the other
// transaction; rec_version reads the last committed version of a row that another transaction is
// changing.
constexpr const char* kLoadTransactionParams = "write, nowait, read_committed, rec_version";

// The transaction's number, as the server counts them.
std::string transactionNumber(fbapi::Transaction& tr) {
    // CURRENT_TRANSACTION gives the number of the transaction the query runs in, so it must run in
    // tr itself. The number is used for log lines only, so an empty one does no harm.
    fbapi::Statement st(tr, "SELECT CURRENT_TRANSACTION FROM RDB$DATABASE");
    st.execute(tr);
    return st.fetch() ? st.getText(0) : std::string();
}

}  // namespace

DataUpdater::DataUpdater(ServiceLink& link, UpdaterHost& host, ProgressSink& progress, const UpdaterTimes& times)
    : link_(link),
      host_(host),
      progress_(progress),
      client_(link, host, progress, state_.cancelled, times, &state_.releaseAborted),
      protocol_(std::make_unique<ServiceProtocol>(client_, host, progress, state_)) {}

DataUpdater::~DataUpdater() = default;

// The lock is held from the test of settled to the setting of cancelled. Either the cancel comes
// first and settleUnlessCancelled() answers false, or the run settles first and the cancel is
// refused; both cannot succeed. False tells the caller that nothing was cancelled.
bool DataUpdater::cancel() {
    std::lock_guard lock(state_.settleMutex);
    if (state_.settled) {
        // The confirmation came after the fix went out (or after the end): the run's own result stands.
        if (state_.delivered) host_.log("Отмена процесса обновления не выполнена: данные уже загружены", LogCancel);
        return false;
    }
    // A second cancel stops the release of the session too: the run ends at once.
    if (state_.cancelled) state_.releaseAborted = true;
    // The steps that stop on a cancel return false without setting a result, so the one run() will
    // return is set here.
    state_.result = UpdateResult::Cancelled;
    state_.cancelled = true;
    progress_.setStatusText("Отмена процесса обновления...");
    host_.log("Отмена процесса обновления", LogStart);
    state_.handleClosedByCancel = true;
    return true;
}

// Closes the run to cancels without marking it delivered, so a late cancel is refused silently
// unless settleUnlessCancelled() had already set delivered.
void DataUpdater::settle() {
    {
        std::lock_guard lock(state_.settleMutex);
        state_.settled = true;
    }
    progress_.setCancelEnabled(false);  // outside the lock: the window's thread may wait in cancel()
}

// The point of no return: tests for a cancel and closes the run to later ones under one lock. With
// a cancel already in, it changes nothing and answers false, and the caller must not go on to
// commit.
bool DataUpdater::settleUnlessCancelled() {
    {
        std::lock_guard lock(state_.settleMutex);
        if (state_.cancelled) return false;
        state_.settled = true;
        state_.delivered = true;
    }
    progress_.setCancelEnabled(false);
    return true;
}

// Does nothing once the run is settled, so the steps after the commit can call it without offering
// a cancel that would be refused. The flag is copied under the lock and the window is called
// outside it.
void DataUpdater::enableCancel() {
    bool settled = false;
    {
        std::lock_guard lock(state_.settleMutex);
        settled = state_.settled;
    }
    if (!settled) progress_.setCancelEnabled(true);
}

// Reads the settings afresh and resets the state of the previous run, so it must come before any
// step of a run. Missing or non-positive log-on values become 6 attempts and 10 seconds and are
// written back. The key names must keep their spelling, or the stored values would no longer be
// found.
void DataUpdater::loadServiceSettings() {
    state_.user = host_.readString("KWService", "ServiceUser");
    state_.password = host_.readPassword("KWService", "ServicePassword").value_or(std::string());
    state_.logonAttempts = static_cast<int>(host_.readInteger("KWService", "LogonAttemps"));
    if (state_.logonAttempts <= 0) {
        state_.logonAttempts = 6;
        host_.writeInteger("KWService", "LogonAttemps", 6);
    }
    state_.logonSleepSeconds = static_cast<int>(host_.readInteger("KWService", "LogonSleepDuration"));
    if (state_.logonSleepSeconds <= 0) {
        state_.logonSleepSeconds = 10;
        host_.writeInteger("KWService", "LogonSleepDuration", 10);
    }
    state_.loggedOn = false;
    {
        std::lock_guard lock(state_.settleMutex);
        state_.settled = false;
        state_.delivered = false;
    }
    state_.cancelled = false;
    state_.releaseAborted = false;
    state_.packageCount = 0;
    state_.rowCount = 0;
    // Error is the starting value, so a step that returns false without naming a reason, as when
    // the system session is ending, counts as a failure.
    state_.result = UpdateResult::Error;
}

UpdateResult DataUpdater::run(UpdateKind kind) {
    state_.kind = kind;
    state_.handleClosedByCancel = false;
    loadServiceSettings();
    // The destructor settles the run on every way out after this point, the early return included,
    // so a cancel that comes later is refused.
    struct Settle {
        DataUpdater& u;
        ~Settle() { u.settle(); }
    } settleAtEnd{*this};
    progress_.setProgress(0, 0);
    try {
        // What an earlier load left unfinished is mended even when this run fails before its load.
        if (catalogueLoadUnfinished(host_)) {
            progress_.addTaskLine("Оптимизация базы данных...");
            progress_.setMarquee(true);
            recoverUnfinishedLoad(host_, [this](const std::string& text) { progress_.setStatusText(text); });
            progress_.setMarquee(false);
        }
        state_.scriptMode = host_.readBool("KWService", "UseScript");
        state_.localMode = host_.readBool("KWService", "GetPackgesFromLocalDir");
        const std::string localFolder = host_.readString("KWService", "LocalDirForPackages");
        std::error_code ec;
        // Without a usable folder the run falls back to downloading. The error_code overload makes
        // an unreadable path count as no directory instead of raising.
        if (localFolder.empty() || !fs::is_directory(localFolder, ec)) state_.localMode = false;
        const bool obtained = state_.localMode ? copyLocalPackages(localFolder) : protocol_->downloadPackages();
        // On false state_.result already holds the outcome: Cancelled from cancel(), or Error.
        if (!obtained || !loadPackages()) return state_.result;
        reopenCatalogue();
        host_.writeString("KWService", "LastUpdateDate", host_.dateText());
        host_.writeString("KWService", "LastUpdateTime", host_.timeText());
        // Counted before isOptimizationDue() looks at it, so the present update is included: with
        // 4 stored and a limit of 5 it becomes 5 and the optimization is due now.
        host_.writeInteger("Database", "CountUpdates", host_.readInteger("Database", "CountUpdates") + 1);
        if (isOptimizationDue()) {
            progress_.addTaskLine("Оптимизация базы данных...");
            progress_.setProgress(-1, 0);
            progress_.setMarquee(true);
            progress_.setCancelEnabled(false);
            // The program's own connection is closed while the optimizer works and opened again
            // after it.
            host_.disconnectDatabase();
            DatabaseOptimizer optimizer(host_, [this](const std::string& text) { progress_.setStatusText(text); });
            optimizer.setAutomatic(true);
            optimizer.run();
            host_.connectDatabase();
            progress_.setMarquee(false);
            enableCancel();
        }
        host_.updateTrayHint();
        state_.result = UpdateResult::Done;
        host_.log("Обновление данных RUP_SUCCESSFUL", LogInfo);
    } catch (const std::exception& e) {
        host_.log(std::string("Ошибка при получение обновления с сервера: ") + e.what(), LogError);
        host_.logException(e);
        state_.result = UpdateResult::Error;
    } catch (...) {
        host_.log("Неизвестная ошибка при получение обновления с сервера", LogError);
        state_.result = UpdateResult::Error;
    }
    return state_.result;
}

// Fills the updates folder from a local directory in place of a download. The files keep their
// names, while the load asks for packageFileName(folder, i) with i from 0 to the count less one,
// so the local files must already carry those names.
bool DataUpdater::copyLocalPackages(const std::string& localFolder) {
    // Must come first: copy_options::none makes a file already present in the target an error.
    ServiceProtocol::clearUpdatesFolder(host_);
    host_.log("Копирование пакетов", LogStart);
    const std::string folder = localFolder.ends_with('/') ? localFolder : localFolder + "/";
    host_.log("Из каталога " + folder, LogInfo);
    host_.log("В каталог " + host_.updatesFolder(), LogInfo);
    progress_.setStatusText("Копирование пакетов из каталога...");
    progress_.addTaskLine("Копирование пакетов из каталога " + folder);
    int copied = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // The comparison is case-sensitive, so a file ending in ".UDB" is passed over.
        if (!entry.is_regular_file() || entry.path().extension() != ".udb") continue;
        std::error_code ec;
        // The folder and the file name are simply joined, so updatesFolder() has to end with a
        // separator.
        if (!fs::copy_file(entry.path(), host_.updatesFolder() + entry.path().filename().string(),
                           fs::copy_options::none, ec)) {
            host_.log("Ошибка при копировании файла " + entry.path().filename().string() + ": " + ec.message(),
                      LogError);
            throw Error("Ошибка при копировании файлов пакетов в каталог обноволения");
        }
        ++copied;
        progress_.setStatusText("Скопировано пакетов " + std::to_string(copied) + " ...");
        if (host_.sessionEnding()) return false;
        if (state_.cancelled) {
            host_.log("___Прекращено пользователем", LogCancel);
            return false;
        }
    }
    // Set only after a complete copy; the load's loop runs over this count.
    state_.packageCount = copied;
    host_.log("Скопировано файлов " + std::to_string(copied), LogStart);
    return true;
}

// Stops at the first package that updates or deletes rows, since one is enough to keep the lookup
// index.
bool DataUpdater::packagesChangeRows() {
    for (int i = 0; i < state_.packageCount; ++i)
        if (packageFileChangesRows(ServiceProtocol::packageFileName(host_.updatesFolder(), i))) return true;
    return false;
}

// Wraps the load between switching the indexes off and on. The switches use transactions of their
// own, so they stay outside loadInTransaction(), whose transaction object is gone by the time the
// indexes are switched on.
bool DataUpdater::loadPackages() {
    progress_.addTaskLine("Отключение индексации данных...");
    progress_.setStatusText("Отключение индексации данных...");
    host_.log("Отключение индексации данных SUPPLIERS", LogStart);
    switchSupplierIndex(host_, false);
    progress_.addTaskLine("Отключение индексации данных каталога...");
    progress_.setStatusText("Отключение индексации данных каталога...");
    host_.log("Отключение индексации данных ITEMS", LogStart);
    // Without the lookup index every update and delete row would read the whole catalogue.
    const bool keepLookup = packagesChangeRows();
    if (keepLookup)
        host_.log(std::string("Индекс ") + kItemsLookupIndex + " не отключается: пакеты изменяют и удаляют записи",
                  LogStart);
    switchItemIndexes(host_, false, keepLookup);
    bool ok = false;
    // No exception may leave from here, or the indexes would stay off; both handlers turn it into
    // ok = false and the code below runs after success and failure alike.
    try {
        ok = loadInTransaction();
    } catch (const std::exception& e) {
        host_.log(std::string("Ошибка при обработке пакетов: ") + e.what(), LogError);
        state_.result = UpdateResult::Error;
        host_.logException(e);
        ok = false;
    } catch (...) {
        host_.log("Неизвестная ошибка при обработке пакетов", LogError);
        state_.result = UpdateResult::Error;
        ok = false;
    }
    // Rebuilding the indexes does not look at the cancel flag, so the button is off until it is
    // done.
    progress_.setCancelEnabled(false);
    progress_.setProgress(-1, 0);
    progress_.setMarquee(true);
    progress_.addTaskLine("Индексация данных...");
    progress_.setStatusText("Индексация данных...");
    host_.log("Индексациы данных SUPPLIERS", LogStart);
    switchSupplierIndex(host_, true);
    progress_.addTaskLine("Индексация данных каталога...");
    host_.log("Индексация данных ITEMS", LogStart);
    progress_.setStatusText("Индексация данных каталога...");
    // Takes the same keepLookup as the switching off, so an index that was left alone is not
    // touched now either.
    switchItemIndexes(host_, true, keepLookup);
    host_.log("Индексациы данных завершена", LogStart);
    enableCancel();
    progress_.setMarquee(false);
    return ok;
}

// Opens the load's single transaction and rolls it back when loadAndCommit() raises. The exception
// then goes on to loadPackages(), which logs it and sets the result.
bool DataUpdater::loadInTransaction() {
    progress_.setProgress(-1, 0);
    progress_.setStatusText("Обработка полученных пакетов...");
    progress_.addTaskLine("Обработка полученных пакетов...");
    host_.closeDatasets();
    fbapi::Transaction tr(host_.database(), kLoadTransactionParams);
    const std::string id = transactionNumber(tr);
    host_.log("StartTransaction ID=" + id, LogStart);
    try {
        return loadAndCommit(tr, id);
    } catch (...) {
        // The exception may come after the transaction has ended, and then there is nothing to
        // roll back.
        if (tr.active()) {
            host_.log("ModTransaction.Rollback ID=" + id, LogStart);
            try {
                tr.rollback();
            } catch (const std::exception& e) {
                // The load's own failure is the one reported; the transaction ends with the connection.
                host_.log(std::string("ModTransaction.Rollback: ") + e.what(), LogError);
            }
        }
        throw;
    }
}

// Empties the temporary tables, loads the packages in order, gets the confirmation and commits.
// False means that nothing was committed here.
bool DataUpdater::loadAndCommit(fbapi::Transaction& tr, const std::string& id) {
    {
        progress_.setStatusText("Подготовка данных...");
        progress_.addTaskLine("Подготовка данных...");
        host_.log("Удаление данных во временных таблицах", LogStart);
        host_.log("___SUPPLIERS_TMP", LogInfo);
        tr.executeImmediate("DELETE FROM SUPPLIERS_TMP");
        host_.log("___ITEMS_TMP", LogInfo);
        tr.executeImmediate("DELETE FROM ITEMS_TMP");
        if (state_.kind == UpdateKind::Full) {
            progress_.setStatusText("Подготовка данных (каталог)...");
            progress_.addTaskLine("Подготовка данных (каталог)...");
            host_.log("Полное удаление данных о поставщиках", LogStart);
            host_.log("___ITEMS", LogInfo);
            // Part of the load's transaction, so other connections see the old rows until the
            // commit, and a rollback brings them back.
            tr.executeImmediate("DELETE FROM ITEMS");
        }
        progress_.addTaskLine("Обработка пакетов...");
        // The enclosing block ends the loader and the script runner before the transaction is
        // committed or rolled back.
        PackageLoader loader(tr, host_, progress_, state_);
        ScriptRunner script(tr, host_);
        // script is declared after loader and so destroyed before it; the loader's destructor must
        // not use this pointer.
        if (state_.scriptMode) loader.setScript(&script);
        for (int i = 0; i < state_.packageCount; ++i) {
            // Both stops are looked at between packages, so a package already begun is left to
            // loadPackageFile().
            if (host_.sessionEnding()) return false;
            if (state_.cancelled) {
                host_.log("___Прекращено пользователем", LogCancel);
                return false;
            }
            progress_.setStatusText("Обработано пакетов " + std::to_string(i + 1) + " из " +
                                    std::to_string(state_.packageCount) + "...");
            if (!loader.loadPackageFile(ServiceProtocol::packageFileName(host_.updatesFolder(), i))) return false;
        }
        loader.applySuppliers(true);
    }
    // The service counts the packages as delivered once it takes the fix: the cancel stays possible
    // through the connect and the log-on (busy waits included) and is refused from the fix on, or the
    // next incremental update would lack the packages.
    const auto settleBeforeCommit = [this] { return settleUnlessCancelled(); };
    // A local load has no server session to confirm and only closes the run to cancels. Otherwise
    // the service has to accept before the local commit, so a refusal still finds the transaction
    // open and it can be rolled back.
    const bool accepted = state_.localMode ? settleBeforeCommit() : protocol_->commitServerSession(settleBeforeCommit);
    if (!accepted) {
        if (state_.cancelled) host_.log("___Прекращено пользователем", LogCancel);
        if (tr.active()) {
            host_.log("ModTransaction.Rollback ID=" + id, LogStart);
            tr.rollback();
        }
        // A cancel keeps the user's result; a refused fix or a failed log-on is an error.
        if (!state_.cancelled) state_.result = UpdateResult::Error;
        return false;
    }
    progress_.setStatusText("Фиксация данных...");
    progress_.addTaskLine("Фиксация данных...");
    host_.log("Фиксация данных", LogStart);
    host_.log("CommitTransaction ID=" + id, LogStart);
    tr.commit();
    state_.result = UpdateResult::Done;
    return true;
}

// Reconnects and runs the catalogue query once in a transaction of its own. Failures are logged
// and not passed on, because the load is already committed and run() should still update its
// counters.
void DataUpdater::reopenCatalogue() {
    host_.log("Применение изменений...", LogStart);
    progress_.setProgress(-1, 0);
    progress_.setMarquee(true);
    progress_.setCancelEnabled(false);
    // Declared outside the try so that the handlers can roll it back, and left empty until the new
    // connection exists; a failed reconnect therefore leaves nothing to roll back.
    std::optional<fbapi::Transaction> tr;
    std::string id;
    try {
        host_.disconnectDatabase();
        host_.connectDatabase();
        tr.emplace(host_.database(), kLoadTransactionParams);
        id = transactionNumber(*tr);
        host_.log("StartTransaction ID=" + id, LogStart);
        progress_.setStatusText("Применение изменений...");
        progress_.addTaskLine("Применение изменений...");
        {
            fbapi::Statement st(*tr, host_.catalogueSql());
            st.execute(*tr);
            // The statement is closed before its transaction is committed.
            st.close();
        }
        host_.log("CommitTransaction ID=" + id, LogStart);
        tr->commit();
    } catch (const std::exception& e) {
        // The data are committed; a view that does not reopen is only logged.
        host_.log(std::string("Ошибка при переоткрытии базы данных: ") + e.what(), LogError);
        if (tr && tr->active()) {
            host_.log("ModTransaction.Rollback ID" + id, LogStart);
            try {
                tr->rollback();
            } catch (const std::exception&) {
                // The transaction ends with the connection.
            }
        }
        host_.logException(e);
    } catch (...) {
        host_.log("Неизвестная ошибка при переоткрытии базы данных", LogError);
        if (tr && tr->active()) {
            host_.log("ModTransaction.Rollback ID" + id, LogStart);
            try {
                tr->rollback();
            } catch (...) {
                // The transaction ends with the connection.
            }
        }
    }
    tr.reset();
    progress_.setMarquee(false);
    enableCancel();
}

// Answers whether to optimize after this run and, when it is due, also sets the counter back to 0,
// so a second call in the same run could answer differently. With the option on, a full update is
// due whatever the counter says.
bool DataUpdater::isOptimizationDue() {
    if (!host_.readBool("Database", "AutoOptimizationDDB")) return false;
    // An incremental update is due once the counter reaches the limit: 4 of 5 is not yet, 5 of 5
    // is.
    if (state_.kind != UpdateKind::Full &&
        host_.readInteger("Database", "CountUpdates") < host_.readInteger("Database", "NumberUpdates"))
        return false;
    host_.writeInteger("Database", "CountUpdates", 0);
    return true;
}

bool DataUpdater::testConnection(const std::string& hostName, const std::string& user, const std::string& password,
                                 const std::string& valueName, std::string& collTime, std::string& message) {
    return protocol_->testConnection(hostName, user, password, valueName, collTime, message);
}

const std::string& DataUpdater::transportError() const { return protocol_->testTransportError(); }

}  // namespace corvane::updater

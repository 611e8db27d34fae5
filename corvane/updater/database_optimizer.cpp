/*
 * Rebuilds the database file by a services-manager backup and restore, and swaps it in only after
 * the rebuilt copy has opened. run() drives the rest in a fixed order: copy the live file, back it
 * up, restore into a test file, open that, rename it over the live name, and open it again. The
 * steps share the file names derived from one folder and the byte count which the backup leaves
 * for the restore to check. Before the rename a failure leaves the live file untouched; after it,
 * the saved copy is renamed back.
 */
#include "corvane/updater/database_optimizer.h"

#include "fbapi/database.h"
#include "fbapi/error.h"
#include "fbapi/service.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace corvane::updater {

namespace fs = std::filesystem;

namespace {

// The services manager's closing lines of a whole backup and restore.
constexpr const char* kBackupDone = "closing file, committing, and finishing.";
constexpr const char* kRestoreDone = "finishing, closing, and going home";

// Changes only the bytes a to z, whatever the locale, so UTF-8 text in a path passes through
// intact; "gbak: Error" becomes "GBAK: ERROR".
std::string upperAscii(std::string s) {
    for (auto& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

}  // namespace

// The folder is read once and file names are appended to it directly, so it must end with a
// separator.
DatabaseOptimizer::DatabaseOptimizer(UpdaterHost& host, std::function<void(const std::string&)> showStep)
    : host_(host), showStep_(std::move(showStep)), folder_(host.databaseFolder()) {}

fbapi::ServiceParams DatabaseOptimizer::serviceParams() {
    fbapi::ServiceParams params;
    params.password = adminPassword();
    return params;
}

// An empty stored password counts as unset and gives the default. The setting is read anew for
// each connection.
std::string DatabaseOptimizer::adminPassword() {
    const auto stored = host_.readPassword("Database", "DatabasePassword");
    return stored && !stored->empty() ? *stored : std::string(kDefaultAdminPassword);
}

bool DatabaseOptimizer::removeIfExists(const std::string& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return true;
    if (fs::remove(path, ec)) return true;
    host_.log("Ошибка при удалении временного файла " + path + ": " + ec.message(), LogError);
    return false;
}

// Detaches before returning, because run() renames or replaces the file right after this check. A
// failed detach counts as not opening.
bool DatabaseOptimizer::opens(const std::string& path) {
    try {
        fbapi::AttachParams params;
        params.database = path;
        params.password = adminPassword();
        params.lcCtype = "UTF8";
        auto db = fbapi::Database::attach(params);
        db.detach();
        return true;
    } catch (const fbapi::Error& e) {
        host_.log(std::string("Новый файл базы данных не открывается: ") + e.what(), LogError);
        return false;
    }
}

bool DatabaseOptimizer::backupDatabase(const std::string& backupFile) {
    const std::string database = databaseFile();
    if (!fs::exists(database)) {
        host_.log("Не найден файл базы данных " + database, LogError);
        return false;
    }
    std::error_code removeError;
    if (fs::exists(backupFile, removeError) && !fs::remove(backupFile, removeError)) {
        host_.log("Ошибка при удалении файла " + backupFile, LogError);
        host_.log(removeError.message(), LogStep);
        return false;
    }
    // The service reports some failures only in its output, and a backup
    // counts only when its closing line says how many bytes it wrote.
    bool failed = false;
    // Forgets the count of an earlier backup, which could otherwise vouch for this one.
    backupBytes_ = -1;
    try {
        fbapi::ServiceManager service(serviceParams());
        service.backup(database, {{backupFile, 0}}, {}, [this, &failed](const std::string& line) {
            const std::string upper = upperAscii(line);
            if (upper.find("GBAK: ERROR") != std::string::npos) failed = true;
            const auto pos = line.find(kBackupDone);
            if (pos != std::string::npos) {
                const std::string rest = line.substr(pos + std::string_view(kBackupDone).size());
                // Reads the number that follows the closing text: " 1536 bytes written" gives
                // 1536, as strtoll skips the leading space and stops at the first non-digit. Text
                // without a number gives 0, which is rejected below.
                backupBytes_ = std::strtoll(rest.c_str(), nullptr, 10);
            }
        });
    } catch (const fbapi::Error& e) {
        host_.log(std::string("Ошибка сервиса резервного копирования: ") + e.what(), LogError);
        return false;
    }
    std::error_code ec;
    // No closing line leaves -1 and fails here. If the size can't be read, file_size gives -1
    // after the cast, which never equals a positive count.
    if (!failed && (backupBytes_ <= 0 || static_cast<std::int64_t>(fs::file_size(backupFile, ec)) != backupBytes_)) {
        host_.log("Резервная копия не завершена: " + backupFile, LogError);
        failed = true;
    }
    return !failed;
}

bool DatabaseOptimizer::restoreDatabase(const std::string& backupFile, const std::string& target) {
    if (!fs::exists(backupFile)) {
        host_.log("Не найден файл " + backupFile, LogError);
        return false;
    }
    // A backup that is not whole as written is never handed to the service
    // (the engine would ask on the console for the next volume).
    std::error_code ec;
    // Checked again because the file may have changed since the backup. Without a backup by this
    // object the count is -1 and the check is skipped; after one, only that backup's file may be
    // passed.
    if (backupBytes_ > 0 && static_cast<std::int64_t>(fs::file_size(backupFile, ec)) != backupBytes_) {
        host_.log("Файл резервной копии поврежден: " + backupFile, LogError);
        return false;
    }
    bool failed = false;
    bool finished = false;
    try {
        fbapi::ServiceManager service(serviceParams());
        fbapi::RestoreOptions options;
        // Lets the restore overwrite a test file left by an earlier failed run.
        options.replace = true;
        service.restore({backupFile}, {{target, 0}}, options, [&failed, &finished](const std::string& line) {
            if (upperAscii(line).find("GBAK: ERROR") != std::string::npos) failed = true;
            if (line.find(kRestoreDone) != std::string::npos) finished = true;
        });
    } catch (const fbapi::Error& e) {
        host_.log(std::string("Ошибка сервиса восстановления: ") + e.what(), LogError);
        return false;
    }
    // The absence of errors isn't enough: a restore that stops before its closing line also fails.
    return !failed && finished;
}

bool DatabaseOptimizer::saveLiveFile() {
    // Written under another name and renamed once on disk: STORAGE.BAK is whole or absent.
    std::error_code ec;
    const std::string part = savingFile();
    bool ok = removeIfExists(part) && fs::copy_file(databaseFile(), part, fs::copy_options::overwrite_existing, ec);
    if (ok) {
        // The copy must reach the disk before the rename, or a power cut could leave the final
        // name on incomplete data. fsync flushes the file itself, so a read-only descriptor will
        // do.
        const int fd = ::open(part.c_str(), O_RDONLY | O_CLOEXEC);
        ok = fd >= 0 && ::fsync(fd) == 0;
        // errno is taken before close(), which may overwrite it.
        if (!ok && !ec) ec = std::error_code(errno, std::generic_category());
        if (fd >= 0) ::close(fd);
    }
    if (ok && std::rename(part.c_str(), savedFile().c_str()) != 0) {
        ec = std::error_code(errno, std::generic_category());
        ok = false;
    }
    if (!ok) {
        host_.log("Ошибка при копировании базы данных: " + ec.message(), LogError);
        // Comes after the log line because remove() resets ec and would lose the reason.
        fs::remove(part, ec);
    }
    return ok;
}

// The live database must have opened first: a run killed just after its final rename may leave the
// saved copy as the only good one. The object made here only supplies the file names, and the live
// file isn't among those removed.
int DatabaseOptimizer::removeLeftovers(UpdaterHost& host) {
    DatabaseOptimizer files(host, [](const std::string&) {});
    int removed = 0;
    for (const std::string& path : {files.savingFile(), files.backupFile(), files.testFile(), files.savedFile()}) {
        std::error_code ec;
        if (!fs::exists(path, ec)) continue;
        if (fs::remove(path, ec)) {
            host.log("Удален файл незавершенной оптимизации базы данных " + path, LogCancel);
            ++removed;
        } else {
            host.log("Ошибка при удалении временного файла " + path + ": " + ec.message(), LogError);
        }
    }
    return removed;
}

bool DatabaseOptimizer::run() {
    showStep_(automatic_ ? "(1/4) Подготовка базы данных..." : "(1/4) Подготовка базы данных");
    // The old saved copy goes first, so from here on STORAGE.BAK can only be this run's copy of
    // the live file.
    if (!removeIfExists(savedFile()) || !saveLiveFile()) return false;

    host_.log("Создание резервной копии базы данных в файл " + backupFile(), LogStart);
    showStep_("(2/4) Чтение базы данных...");
    if (!backupDatabase(backupFile())) {
        host_.log("Ошибка при создании резервной копии базы данных", LogError);
        return false;
    }
    if (afterBackup) afterBackup(backupFile());

    host_.log("Тестовое восстановление из файла резервной копии", LogStart);
    showStep_("(3/4) Проверка базы данных...");
    // The service's success and a real attachment are both required before the test file may
    // replace the live one.
    if (!restoreDatabase(backupFile(), testFile()) || !opens(testFile())) {
        host_.log("Ошибка при тестовом восстановлении базы данных", LogError);
        return false;
    }

    host_.log("Восстановление базы данных из файла резервной копии", LogStart);
    showStep_("(4/4) Запись базы данных...");
    // The tested copy takes the live file's name in one step; the saved copy
    // goes back the same way when the new file does not open.
    if (std::rename(testFile().c_str(), databaseFile().c_str()) != 0 || !opens(databaseFile())) {
        // Reached with the old file still in place if the rename failed, or with the new one if it
        // didn't open. Renaming the saved copy over either gives the old contents, and uses up
        // STORAGE.BAK. The run still reports failure.
        host_.log("Ошибка при восстановлении базы данных", LogError);
        host_.log("Копирование старой базы данных", LogStart);
        if (std::rename(savedFile().c_str(), databaseFile().c_str()) != 0)
            host_.log("Ошибка при копировании базы данных", LogError);
        return false;
    }
    // Only automatic runs are recorded; a manual one leaves the stored date and time as they were.
    if (automatic_) {
        host_.writeString("Database", "LastOptimizationDate", host_.dateText());
        host_.writeString("Database", "LastOptimizationTime", host_.timeText());
    }
    host_.log("Восстановление базы данных завершено успешно", LogError);
    // The saved copy is dropped only now, when the new file has opened under the live name. A
    // failed removal here is logged but doesn't change the result.
    removeIfExists(savedFile());
    removeIfExists(backupFile());
    removeIfExists(testFile());
    return true;
}

}  // namespace corvane::updater

/*
 * Runs the dialogue with the update service: log-on, server settings, start of an update, download
 * of its packages into files, and the commit or release of the server's session. withSession() is
 * the frame shared by the download, the commit and the connection test: it connects, logs on
 * unless the steps do that themselves, runs the steps, then releases the session and closes.
 * state_.loggedOn ties the parts together: a successful log-on sets it, an accepted fix or end
 * clears it, and it tells endSession() whether there is something to release. Within a download
 * the order matters, since init gives the number of packages and the folder must be emptied before
 * the first one is saved.
 */
#include "corvane/updater/service_protocol.h"

#include "corvane/updater/answer_file.h"
#include "corvane/updater/answer_text.h"
#include "corvane/updater/code_page.h"
#include "corvane/updater/updater_error.h"

#include <filesystem>

namespace corvane::updater {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCheckAuth = "/exchange.x?action=checkauth";
constexpr const char* kSetup = "/exchange.x?action=setup";
constexpr const char* kInitIncremental = "/exchange.x?action=init&schema=0";
// Differs from the incremental form only by type=new. The connection test uses this form too,
// whatever kind of update is set.
constexpr const char* kInitFull = "/exchange.x?action=init&type=new&schema=0";
constexpr const char* kFix = "/exchange.x?action=fix";
constexpr const char* kEnd = "/exchange.x?action=end";
// Given by the connection test when the service names no packages for the account.
constexpr const char* kSupplierAccount =
    "Вы зарегестрировались в системе как поставщик товара.\r\nРабота в приложении от имени поставщика не предусмотрена.";

// The index counts from 0 and is the same one packageFileName() puts in the file's name, so
// packidx=0 is saved as pkg0.udb.
std::string queryPath(int index) { return "/exchange.x?action=query&packidx=" + std::to_string(index); }

// The check-auth form: the service reads the account in its own code page. A
// character it cannot hold is refused before anything is sent; refusal says why.
bool logonBody(const std::string& user, const std::string& password, std::string& body, std::string& refusal) {
    // bad receives the character that could not be converted, so that the refusal can show it to
    // the user.
    std::string user8, password8, bad;
    if (!convertFromUtf8(user, kServiceCodePage, user8, &bad)) {
        refusal = "Имя пользователя содержит знак «" + bad +
                  "», которого нет в кодировке сервиса обновлений (windows-1251)";
        return false;
    }
    // The refusal is logged and may be shown, so no character of the password is asked for or
    // quoted.
    if (!convertFromUtf8(password, kServiceCodePage, password8)) {
        refusal = "Пароль содержит знак, которого нет в кодировке сервиса обновлений (windows-1251)";
        return false;
    }
    // The conversion has to come before the escaping, because the escapes stand for the service's
    // bytes: "Я" is the single byte DF in windows-1251 and goes as %DF, while its UTF-8 form would
    // go as %D0%AF.
    body = "user=" + formEncode(user8) + "&pass=" + formEncode(password8);
    return true;
}

// These two replies are taken as passing conditions: logon() waits and tries again after them.
bool isBusy(std::string_view answer) {
    return containsAfterStart(answer, "Too many connections") ||
           containsAfterStart(answer, "Connection pool is incompatible at this time");
}

}  // namespace

// Holds references only, so the four objects must outlive it. state_ is shared with the caller:
// the account and the kind of update are read from it, the counts, the log-on flag and an error
// result are written to it.
ServiceProtocol::ServiceProtocol(ServiceClient& client, UpdaterHost& host, ProgressSink& progress, RunState& state)
    : client_(client), host_(host), progress_(progress), state_(state) {}

void ServiceProtocol::task(const std::string& text) {
    progress_.setStatusText(text);
    progress_.addTaskLine(text);
}

// No separator is added, so the folder must end with one: "updates/" and 3 give
// "updates/pkg3.udb". clearUpdatesFolder() finds old packages by the same extension, so the two
// have to change together.
std::string ServiceProtocol::packageFileName(const std::string& updatesFolder, int index) {
    return updatesFolder + "pkg" + std::to_string(index) + ".udb";
}

// Repeats the check-auth request for two reasons, counted apart: a busy service uses up an
// attempt, an open session uses up a recovery and repeats the same attempt. Other replies end the
// loop at once. When the run is already logged on, nothing is sent and the result is true.
bool ServiceProtocol::logon() {
    if (!client_.connected()) {
        host_.log("Нет подключения к удаленному серверу", LogError);
        return false;
    }
    std::string body, refusal;
    if (!logonBody(state_.user, state_.password, body, refusal)) {
        host_.log(refusal, LogError);
        progress_.addTaskLine(refusal);
        return false;
    }
    int attempt = 1;
    int recoveries = 0;
    while (!state_.loggedOn) {
        // attempt grows only after a busy reply: with logonAttempts at 3, the third such reply
        // makes it 4 and the log-on ends here. With 0 no request is sent.
        if (attempt > state_.logonAttempts) {
            host_.log("Сервер в данный момент занят. Повторите попытку подключения позже.", LogError);
            return false;
        }
        const std::string line =
            "Попытка авторизации " + std::to_string(attempt) + " из " + std::to_string(state_.logonAttempts);
        host_.log(line, LogInfo);
        progress_.addTaskLine(line);
        std::string answer;
        // Set before the send, because a request that fails or is cancelled on the way back may
        // already have opened a session on the server. withSession() uses the flag to decide on a
        // release.
        checkAuthSent_ = true;
        if (!client_.sendRequest(kCheckAuth, body, answer)) {
            host_.log("Ошибка при авторизации на сервере", LogError);
            host_.logLines(answer, LogInfo);
            return false;
        }
        if (isSuccess(answer)) {
            state_.loggedOn = true;
            break;
        }
        // A reply that is neither a success nor contains "failure" is not one this protocol knows,
        // so it is logged whole and not tried again.
        if (answer.find("failure") == std::string::npos) {
            host_.log("Сервер вернул непредусмотренный контент", LogError);
            host_.logLines(answer, LogInfo);
            return false;
        }
        if (isBusy(answer)) {
            progress_.addTaskLine("Сервер занят");
            host_.log("Сервер занят. Ответ:", LogError);
            host_.logLines(answer, LogInfo);
            const std::string wait = "Ожидание " + std::to_string(state_.logonSleepSeconds) + " сек.";
            host_.log(wait, LogInfo);
            progress_.addTaskLine(wait);
            // Five seconds make 5 * 10 + 1 = 51 steps, about 5.1 seconds at the default step of
            // 100 ms. A stop during the wait ends the log-on.
            if (!client_.pause(state_.logonSleepSeconds * 10 + 1, client_.times().busyStepMs)) return false;
            ++attempt;
            continue;
        }
        if (containsAfterStart(answer, "User is already connected")) {
            host_.log("Обнаружен открытый сеанс", LogCancel);
            progress_.addTaskLine("Обнаружен открытый сеанс");
            host_.logLines(answer, LogInfo);
            // With the default of 3, three open sessions are ended and the fourth such reply gives
            // up. Since a recovery does not raise attempt, this counter is what keeps the loop
            // finite.
            if (++recoveries > client_.times().maxSessionRecoveries) {
                host_.log("Открытый сеанс не удалось завершить", LogError);
                return false;
            }
            host_.log("Попытка завершения сеанса (end)...", LogStart);
            progress_.addTaskLine("Попытка завершения сеанса (end)...");
            std::string endAnswer;
            // Sent directly and not through endSession(), which would return without sending
            // because loggedOn is still false here.
            if (!client_.sendRequest(kEnd, {}, endAnswer) || !isSuccess(endAnswer)) {
                host_.log("Ошибка при завершении сеанса", LogError);
                host_.logLines(endAnswer, LogInfo);
                return false;
            }
            // Goes back to check-auth with the same attempt number and no wait.
            continue;
        }
        host_.log("Ошибка при авторизации на сервере", LogError);
        host_.logLines(answer, LogInfo);
        return false;
    }
    return true;
}

// Serves two callers: the update passes null, the connection test passes a place for the value. A
// missing coll_time fails both. A valid one is stored as the automatic update time in either case,
// so a connection test changes that setting too.
bool ServiceProtocol::readCollTime(const std::string& answer, std::string* collTime) {
    host_.log("Получаем параметр coll_time из ответа сервера", LogStart);
    std::string value;
    if (!getAnswerValue(answer, "coll_time", value)) {
        host_.log("Ошибка при получение параметра coll_time", LogError);
        return false;
    }
    host_.log("coll_time=" + value, LogInfo);
    if (!isTimeOfDay(value)) {
        host_.log("Ошибка при преобразовании параметра coll_time", LogError);
        return collTime == nullptr;  // the update goes on; the account test fails
    }
    host_.log("Time coll_time=" + longTimeText(value), LogInfo);
    host_.setAutoUpdateTime(value);
    if (collTime) *collTime = value;
    return true;
}

bool ServiceProtocol::getServerSetup() {
    host_.log("Получение параметров сервера...", LogStart);
    std::string answer;
    if (!client_.sendRequest(kSetup, {}, answer) || !isSuccess(answer)) {
        host_.log("Ошибка при получение параметров сервера", LogError);
        host_.logLines(answer, LogInfo);
        return false;
    }
    return readCollTime(answer, nullptr);
}

// Goes over the second transport, with its own time-outs; the session cookie of the log-on reaches
// it through the link. package_cnt is required, row_cnt is not: without it the update goes on.
bool ServiceProtocol::initUpdate() {
    host_.log("Получение параметров обновления...", LogStart);
    // An unknown kind is refused here, since the choice of path below would treat it as
    // incremental.
    if (state_.kind != UpdateKind::Full && state_.kind != UpdateKind::Incremental) {
        host_.log("Неверный тип обновления " + std::to_string(static_cast<int>(state_.kind)), LogError);
        return false;
    }
    const char* path = state_.kind == UpdateKind::Full ? kInitFull : kInitIncremental;
    host_.log("Тип обновления: ", LogInfo);
    host_.log(path, LogInfo);
    std::string answer;
    if (!client_.sendRequestSecond(path, answer) || !isSuccess(answer)) {
        host_.log("Ошибка при получение параметров обновления", LogError);
        host_.logLines(answer, LogInfo);
        return false;
    }
    host_.log("Получаем кол-во пакетов", LogStart);
    std::string value;
    if (!getAnswerValue(answer, "package_cnt", value)) {
        host_.log("Ошибка при получение параметра кол-ва пакетов", LogError);
        return false;
    }
    host_.log("package_cnt=" + value, LogInfo);
    long long number = 0;
    // Zero is accepted: the download loop then has nothing to fetch and the run succeeds.
    if (!parseWholeNumber(value, number) || number < 0) {
        host_.log("Ошибка при преобразовании параметра package_cnt", LogError);
        return false;
    }
    state_.packageCount = static_cast<int>(number);
    host_.log("Number packages=" + std::to_string(number), LogInfo);
    host_.log("Получаем кол-во записей", LogStart);
    // Emptied so that the text of package_cnt cannot pass for the row count when row_cnt is
    // missing.
    value.clear();
    if (!getAnswerValue(answer, "row_cnt", value)) host_.log("Ошибка при получение параметра кол-ва записей", LogCancel);
    host_.log("row_cnt=" + value, LogInfo);
    // If this fails, rowCount keeps the value it had and only the log tells of it.
    if (parseWholeNumber(value, number) && number >= 0) {
        state_.rowCount = number;
        host_.log("Number row=" + std::to_string(number), LogInfo);
    } else {
        host_.log("Ошибка при преобразовании параметра row_cnt", LogCancel);
    }
    host_.log("Пакетов " + std::to_string(state_.packageCount) + ", строк " + std::to_string(state_.rowCount), LogInfo);
    return true;
}

// The decoded answer serves to detect a failure, while the file is written from the raw bytes.
// fileName is set only once the answer has been accepted. An exception from the save is not caught
// here: it travels to withSession(), which marks the run as failed.
bool ServiceProtocol::downloadPackage(int index, std::string& fileName) {
    host_.log("Получение пакета " + std::to_string(index), LogStart);
    std::string answer;
    if (!client_.sendRequest(queryPath(index), {}, answer)) {
        host_.log("Ошибка при получение пакета " + std::to_string(index), LogError);
        host_.logLines(answer, LogInfo);
        return false;
    }
    // Only the start of the answer is judged, unlike the search in logon(), because the rows of a
    // package may contain the same word as data.
    if (startsWithFailure(answer)) {
        host_.log("Ошибка при получении пакета, сервер вернул ответ:", LogError);
        host_.logLines(answer, LogInfo);
        return false;
    }
    fileName = packageFileName(host_.updatesFolder(), index);
    host_.log("Сохранение пакета " + std::to_string(index) + " в файл " + fileName, LogInfo);
    // A file that cannot be written whole ends the run: the load must never read an older file.
    saveAnswerLines(fileName, client_.rawAnswer());
    return true;
}

// Raises Error instead of answering false, so a caller cannot go on by overlooking the result. In
// a download withSession() catches it and ends the run.
void ServiceProtocol::clearUpdatesFolder(UpdaterHost& host) {
    const std::string folder = host.updatesFolder();
    host.log("Проверка каталога обновлений", LogStart);
    host.log("Очистка каталога обновлений: " + folder, LogStart);
    constexpr const char* kFailure = "Ошибка при удалении временных файлов в каталоге обноволения";
    // The folder is scanned once for each extension, and the comparison is exact, so files with
    // other endings, such as script_error.log, stay.
    for (const char* ext : {".udb", ".sq"}) {
        int count = 0;
        try {
            for (const auto& entry : fs::directory_iterator(folder)) {
                if (entry.path().extension() != ext) continue;
                // symlink_status() looks at the link and not at its target: a link is removed
                // itself while the file it points to stays, and a directory that happens to end in
                // .udb is skipped.
                const auto kind = entry.symlink_status().type();
                if (kind != fs::file_type::regular && kind != fs::file_type::symlink) continue;
                std::error_code ec;
                if (!fs::remove(entry.path(), ec)) {
                    // A package file left in place (another user's, in a shared program folder)
                    // would be loaded as this run's: the run stops here.
                    const std::string reason = entry.path().string() + ": " + ec.message();
                    host.log("Ошибка при удалении файла " + reason, LogError);
                    throw Error(std::string(kFailure) + ": " + reason);
                }
                ++count;
            }
        } catch (const fs::filesystem_error& e) {
            // A folder that is missing or cannot be read makes the iterator throw. It is reported
            // as a failure too and not taken for an empty folder.
            host.log(std::string("Ошибка при удалении файла ") + e.what(), LogError);
            throw Error(std::string(kFailure) + ": " + e.what());
        }
        host.log("Удалено файлов " + std::to_string(count), LogStart);
    }
}

namespace {

// What is logged when something other than an exception is raised in a session.
std::string unknownFailure(const std::string& failureText) {
    // Recognises the caller by a word in the prefix it gave withSession(): "пакетов" comes from
    // the download, "подключения" from the connection test, and the commit gets the last text.
    // Rewording those prefixes changes the choice made here.
    if (failureText.find("пакетов") != std::string::npos) return "Неизвестная ошибка при получение пакетов с сервера";
    if (failureText.find("подключения") != std::string::npos)
        return "Неизвестная ошибка при проверке подключения к серверу";
    return "Неизвестная ошибка при получение обновления с сервера";
}

}  // namespace

// The result is that of the log-on and the steps; a failed release is logged but does not change
// it. With ownLogon the steps must set loggedOn themselves, or their session is not released.
// endAfterCancelledLogon also sends an end when the user cancelled after a check-auth went out,
// since the server may hold a session this side never saw confirmed.
bool ServiceProtocol::withSession(const std::string& failureText, const std::function<bool()>& steps,
                                  const std::string& hostOverride, bool ownLogon, bool endAfterCancelledLogon) {
    // Cleared for each session, so that a check-auth sent in an earlier one does not cause a
    // release in this one.
    checkAuthSent_ = false;
    task("Подключение к серверу...");
    if (!client_.connect(kProductTitle, hostOverride)) {
        host_.log("Ошибка при подключению к серверу", LogError);
        return false;
    }
    bool ok = false;
    try {
        if (!ownLogon) task("Авторизация на сервере...");
        // The steps run only after a successful log-on, or at once when they bring their own.
        ok = (ownLogon || logon()) && steps();
    } catch (const std::exception& e) {
        // Exceptions stop here, so that the release below is still reached. They also set the
        // result to Error, while a step that merely answers false leaves state_.result as it was.
        host_.log(failureText + e.what(), LogError);
        state_.result = UpdateResult::Error;
        host_.logException(e);
        ok = false;
    } catch (...) {
        host_.log(unknownFailure(failureText), LogError);
        state_.result = UpdateResult::Error;
        ok = false;
    }
    // The session is released whatever happened (nothing is sent once fix ended it).
    endSession(false, endAfterCancelledLogon && state_.cancelled && checkAuthSent_);
    // Must follow the release, which uses this connection.
    client_.close();
    return ok;
}

// The server settings, the start of the update, the emptied folder and the packages follow in this
// order, all within one session. The first step to fail ends the session with end; the fix is sent
// separately by commitServerSession().
bool ServiceProtocol::downloadPackages() {
    progress_.setProgress(-1, 0);
    host_.log("Получение пакетов с сервера", LogStart);
    progress_.addTaskLine("Получение пакетов с сервера...");
    return withSession("Ошибка при получение пакетов с сервера: ", [this] {
        task("Получение параметров сервера...");
        if (!getServerSetup()) return false;
        task("Получение параметров обновления...");
        if (!initUpdate()) return false;
        // Placed after init, so that a failed log-on or a refused update leaves the earlier files
        // alone, and before the loop, which would otherwise lose its new files.
        clearUpdatesFolder(host_);
        progress_.addTaskLine("Получение пакетов...");
        progress_.setProgress(0, state_.packageCount);
        for (int i = 0; i < state_.packageCount; ++i) {
            // The text counts the package now being fetched, the bar those already done: with
            // three packages the first pass shows 1 of 3 and a progress of 0.
            progress_.setStatusText("Получено пакетов " + std::to_string(i + 1) + " из " +
                                    std::to_string(state_.packageCount) + "...");
            progress_.setProgress(i, state_.packageCount);
            // These tests cover the time between two packages; a stop during a transfer is noticed
            // by the client.
            if (host_.sessionEnding()) return false;
            if (state_.cancelled) {
                host_.log("___Прекращено пользователем", LogCancel);
                return false;
            }
            std::string file;
            if (!downloadPackage(i, file)) return false;
        }
        progress_.setProgress(-1, 0);
        return true;
    });
}

// Sends fix to commit or end to release, and answers true without sending when there is no session
// to finish. loggedOn is cleared only by an accepted reply, so after a failed fix withSession()
// still sends an end.
bool ServiceProtocol::endSession(bool fix, bool evenIfNotLoggedOn) {
    if (!state_.loggedOn && !evenIfNotLoggedOn) return true;
    const char* text = fix ? "Завершение сеанса (fix)..." : "Завершение сеанса (end)...";
    progress_.addTaskLine(text);
    host_.log(text, LogStart);
    // After a cancel the session is still released: that request is not aborted.
    const bool afterCancel = state_.cancelled.load();
    if (afterCancel) host_.log("Подключение к серверу для завершения сеанса", LogStart);
    // Set before the request and taken back right after it; left on, later requests would ignore a
    // cancel and run under the short time limit of a release.
    client_.setIgnoreCancel(afterCancel);
    // Lets the release work after the connection was closed. It then uses the host of the
    // settings, as no override is given. The result can be ignored because sendRequest() refuses
    // by itself when there is no connection.
    if (!client_.connected()) client_.connect(kProductTitle);
    std::string answer;
    const bool sent = client_.sendRequest(fix ? kFix : kEnd, {}, answer);
    client_.setIgnoreCancel(false);
    if (sent && isSuccess(answer)) {
        state_.loggedOn = false;
        return true;
    }
    host_.log("Ошибка при завершении сеанса", LogError);
    host_.logLines(answer, LogInfo);
    return false;
}

// Opens a session of its own with a new log-on, using the account in the run state and the host of
// the settings.
bool ServiceProtocol::commitServerSession(const std::function<bool()>& mayFix) {
    return withSession(
        "Ошибка при получение обновления с сервера: ",
        [&] {
            // Asked only after the log-on, directly before the fix. A refusal skips the fix, and
            // withSession() then finishes the session with end.
            if (!mayFix()) return false;
            task("Фиксация данных на сервере...");
            return endSession(true);
        },
        {}, false, true);
}

// Tries the given account with a single check-auth, with no wait for a busy service and no ending
// of an open session, unlike logon(). message ends up with the service's last answer or a text of
// its own; when a request got no answer, message is empty and testTransportError_ holds the
// reason.
bool ServiceProtocol::testConnection(const std::string& hostName, const std::string& user, const std::string& password,
                                     const std::string& valueName, std::string& collTime, std::string& message) {
    testTransportError_.clear();
    host_.log("Проверка подключения к серверу", LogStart);
    host_.log("Параметры подключения: server=" + hostName + " user=" + user, LogInfo);
    // Incomplete parameters are refused before a connection is made.
    if (hostName.empty() || user.empty() || password.empty()) {
        message = "Проверьте параметры подключения к удаленному сервису";
        host_.log(message, LogError);
        return false;
    }
    if (valueName.empty()) {
        message = "Проверьте параметры вызовва";
        host_.log(message, LogError);
        return false;
    }
    std::string body;
    // Refused before anything is sent: no answer of the service, the reason alone.
    if (!logonBody(user, password, body, testTransportError_)) {
        message.clear();
        host_.log(testTransportError_, LogError);
        return false;
    }
    host_.log("Подключение к серверу...", LogStep);
    return withSession(
        "Ошибка при проверке подключения к серверу: ",
        [&] {
            host_.log("Авторизация на сервере...", LogStep);
            std::string answer;
            const bool sent = client_.sendRequest(kCheckAuth, body, answer);
            if (!sent) testTransportError_ = client_.transportError();
            message = answer;
            if (!sent || !isSuccess(answer)) {
                host_.log("Ошибка при авторизации на сервере", LogError);
                host_.logLines(answer, LogInfo);
                return false;
            }
            // logon() was skipped, so the flag is set here; without it endSession() would find
            // nothing to release and the session would stay open on the server.
            state_.loggedOn = true;
            host_.log("Получение кол-ва пакетов...", LogStart);
            // Only the count in the reply is used: no package is fetched, and the counts in the
            // run state stay as they were.
            const bool initSent = client_.sendRequest(kInitFull, {}, answer);
            if (!initSent) testTransportError_ = client_.transportError();
            message = answer;
            if (!initSent || !isSuccess(answer)) {
                host_.log("Ошибка при получение параметров обновления", LogError);
                host_.logLines(answer, LogInfo);
                return false;
            }
            host_.log("Получаем кол-во пакетов", LogStart);
            std::string value;
            // A reply without package_cnt is treated like a count below one: the service's text in
            // message gives way to the supplier notice.
            if (!getAnswerValue(answer, "package_cnt", value)) {
                message = kSupplierAccount;
                host_.log("Ошибка при получение параметра кол-ва пакетов", LogError);
                return false;
            }
            host_.log("package_cnt=" + value, LogInfo);
            long long count = 0;
            if (!parseWholeNumber(value, count)) {
                message = "Ошибка при преобразовании параметра package_cnt";
                host_.log(message, LogError);
                return false;
            }
            host_.log("Number packages=" + std::to_string(count), LogInfo);
            // Stricter than initUpdate(), which accepts zero: here 0 or a negative count fails the
            // test.
            if (count < 1) {
                message = kSupplierAccount;
                return false;
            }
            host_.log("Получение параметров сервера...", LogStart);
            const bool setupSent = client_.sendRequest(kSetup, {}, answer);
            if (!setupSent) testTransportError_ = client_.transportError();
            message = answer;
            if (!setupSent || !isSuccess(answer)) {
                host_.log("Ошибка при получение параметров сервера", LogError);
                host_.logLines(answer, LogInfo);
                return false;
            }
            // As a place for the value is given, a coll_time that is no time of day fails the
            // test. message keeps the whole settings answer either way.
            return readCollTime(answer, &collTime);
        },
        hostName, true);
}

}  // namespace corvane::updater

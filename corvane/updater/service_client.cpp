/*
 * Carries one run's exchanges with the update service over the two transports of a shared
 * ServiceLink. connect() issues no request: it settles the host and the agent name and opens the
 * gate that sendRequest() checks, while sendRequestSecond() reads the settings itself and does not
 * look at that gate. Both leave the raw body in rawAnswer_, hand the caller its decoded text and
 * note the reason of a failed transfer in transportError_. The session id is kept in the link, so
 * an id found in the answer to a POST goes out as a cookie on either transport. stopped() decides
 * whether to go on, for transfers and pauses alike.
 */
#include "corvane/updater/service_client.h"

#include "corvane/updater/answer_text.h"
#include "corvane/updater/transport_events.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace corvane::updater {

// Everything but the times is kept by reference or pointer and must outlive the client; the times
// are copied. releaseAborted may be null.
ServiceClient::ServiceClient(ServiceLink& link, UpdaterHost& host, ProgressSink& progress,
                             const std::atomic<bool>& cancelled, const UpdaterTimes& times,
                             const std::atomic<bool>* releaseAborted)
    : link_(link), host_(host), progress_(progress), cancelled_(cancelled), releaseAborted_(releaseAborted),
      times_(times) {}

// sessionEnding() comes first and stops even the release of a session. During that release the
// cancel flag is already set, so testing it would abort the request at once; releaseAborted_ is
// asked instead, and when it is null a user's cancel cannot stop the request.
bool ServiceClient::stopped() const {
    if (host_.sessionEnding()) return true;
    if (ignoreCancel_) return releaseAborted_ && releaseAborted_->load();
    return cancelled_.load();
}

// Sleeping in short steps lets a stop be noticed after about one step. The last test catches a
// stop that came during the final sleep; with no steps it is the only test.
bool ServiceClient::pause(int steps, int stepMs) {
    for (int i = 0; i < steps; ++i) {
        if (stopped()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
    }
    return !stopped();
}

// Called by connect() and again by sendRequestSecond(). The override stays in hostOverride_, so
// within one connection both transports reach the same host even when the settings name another.
void ServiceClient::readHost() {
    hostName_ = hostOverride_.empty() ? host_.readString("KWService", "DMode") : hostOverride_;
    if (hostName_.empty()) hostName_ = kDefaultServiceHost;
}

bool ServiceClient::connect(const std::string& agent, const std::string& hostOverride) {
    // Shut first, so that a failure or an exception below leaves sendRequest() refusing, even if
    // an earlier connect() had succeeded.
    connected_ = false;
    try {
        host_.log("Подключение к удаленному серверу...", LogStart);
        // Has to be stored before readHost() uses it. An empty override also replaces the one of
        // an earlier connection, which brings back the host of the settings.
        hostOverride_ = hostOverride;
        readHost();
        agent_ = agent;
        host_.log("Сервер: " + hostName_, LogInfo);
        host_.log("Инициализация интернет сессии...", LogStart);
        host_.log("AgentName: " + agent, LogInfo);
        // 1 is the system's proxy, 2 the named one, anything else a direct connection. The values
        // serve only the log here; applyProxy() reads them again for each request.
        const auto mode = host_.readInteger("Proxy", "ProxyService");
        const std::string proxyUser = host_.readString("Proxy", "ProxyUser");
        if (mode == 1) {
            host_.log("Использование системных настроек прокси", LogInfo);
        } else if (mode == 2) {
            host_.log("Подключение через прокси:", LogInfo);
            host_.log("Host: <" + host_.readString("Proxy", "ProxyHost") + "> Port: <" +
                          std::to_string(host_.readInteger("Proxy", "ProxyPort")) + "> User: <" + proxyUser + ">",
                      LogInfo);
            host_.log("Подключение InternetOpen с параметром INTERNET_OPEN_TYPE_PROXY", LogStart);
        } else {
            host_.log("Подключение InternetOpen с параметром INTERNET_OPEN_TYPE_DIRECT", LogInfo);
        }
        // libcurl's handle is made once for the program; without it there is no session.
        if (!link_.mainTransport().usable()) {
            logTransportError("Ошибка при инициализации интернет сессии", HttpTransport::noSession());
            return false;
        }
        host_.log("Подключение к серверу...", LogStart);
        if (mode == 2 && !proxyUser.empty()) {
            // The credentials go with every request; libcurl takes them there.
            host_.log("Установка параметров прокси сервера", LogStart);
            host_.log("InternetSetOption INTERNET_OPTION_PROXY_USERNAME", LogInfo);
            host_.log("InternetSetOption INTERNET_OPTION_PROXY_PASSWORD", LogInfo);
        }
        connected_ = true;
        return true;
    } catch (const std::exception& e) {
        host_.log(std::string("Ошибка при подключении к удаленному серверу ") + e.what(), LogError);
    } catch (...) {
        host_.log("Неизвестная ошибка при подключении к удаленному серверу (wInetConnectToServer)", LogError);
    }
    return false;
}

// A mode other than 1 or 2 becomes 0. The address and the account are filled in for mode 2 alone,
// and the password is read only when there is a user name; a password that cannot be had becomes
// an empty one.
void ServiceClient::applyProxy(HttpRequest& request) {
    const auto mode = host_.readInteger("Proxy", "ProxyService");
    request.proxyMode = (mode == 1 || mode == 2) ? static_cast<int>(mode) : 0;
    if (request.proxyMode == 2) {
        request.proxy = host_.readString("Proxy", "ProxyHost") + ":" + std::to_string(host_.readInteger("Proxy", "ProxyPort"));
        request.proxyUser = host_.readString("Proxy", "ProxyUser");
        if (!request.proxyUser.empty())
            request.proxyPassword = host_.readPassword("Proxy", "ProxyPassword").value_or(std::string());
    }
}

// The prefix is joined as it stands, with no slash added or removed: "/shop" and
// "/exchange.x?action=end" give "/shop/exchange.x?action=end". A prefix ending in a slash would
// double it.
std::string ServiceClient::objectName(const std::string& path) {
    const std::string prefix = host_.readString("KWService", "DModePath");
    if (prefix.empty()) return path;
    host_.log("Remote path: " + prefix + path, LogInfo);
    return prefix + path;
}

// The request is built once, so each repeat carries the same body, cookie and proxy. False means
// there is no answer to use: not connected, stopped, transfer failed, or a first POST that brought
// no session id.
bool ServiceClient::sendRequest(const std::string& path, const std::string& body, std::string& answer) {
    answer.clear();
    // Emptied before the gate is checked, so that after an early return the bytes and the reason
    // of the previous request are not taken for this one's.
    rawAnswer_.clear();
    transportError_.clear();
    if (!connected_) {
        host_.log("Нет подключения к удаленному серверу", LogError);
        return false;
    }
    HttpRequest request;
    request.url = "http://" + hostName_ + objectName(path);
    request.body = body;
    request.agent = agent_;
    request.keepCookies = true;
    request.connectTimeoutMs = times_.connectTimeoutMs;
    request.stallTimeoutMs = times_.stallTimeoutMs;
    // Only the release after a cancel gets a limit on the whole request here; other requests get
    // the connect and stall limits, so a long download may go on while bytes keep moving.
    if (ignoreCancel_) request.timeoutMs = times_.releaseAfterCancelMs;
    applyProxy(request);
    host_.log(".....Формирование заголовка", LogStart);
    if (!body.empty()) host_.log(".....Method = POST", LogInfo);
    // Before the log-on there is no id and no cookie is set. The log gets the masked id, the
    // request the full one.
    const std::string session = link_.sessionId();
    if (!session.empty()) {
        host_.log(".....PHPSESSID=" + maskSessionId(session), LogInfo);
        request.cookie = std::string(kSessionCookie) + "=" + session;
    }
    host_.log(".....Добавление заголовка", LogStart);
    if (host_.sessionEnding()) return false;
    // totalBytes_ is not reset between requests, so the figure shown grows over the client's life,
    // repeated sends included. A block timed at zero seconds keeps the last speed and avoids a
    // division by zero.
    const auto onBlock = [this](std::size_t bytes, double seconds) {
        if (seconds > 0) speed_ = static_cast<double>(bytes) / seconds;
        totalBytes_ += static_cast<std::int64_t>(bytes);
        progress_.setTransfer(totalBytes_, speed_);
    };
    HttpResponse response;
    // At most three sends: failures of the first and second lead to a pause and a repeat, a
    // failure of the third returns false.
    for (int send = 1;; ++send) {
        host_.log(".....Отправка запроса на сервер", LogStart);
        response = link_.mainTransport().perform(request, [this] { return stopped(); }, onBlock);
        if (response.completed) break;
        if (const char* text = stepText(response.failedStep)) {
            // A failure before the request left, or after the server answered: sending again cannot mend it.
            logTransportError(text, response);
            progress_.addTaskLine(text);
            return false;
        }
        logTransportError("Ошибка при отправке запроса", response);
        // There is no repeat after a cancel, after the third send, or while a session is being
        // released, which has to stay short.
        if (response.cancelled || send == 3 || ignoreCancel_) {
            progress_.addTaskLine("Ошибка при отправке запроса");
            return false;
        }
        progress_.setStatusText("Ошибка при отправке запроса на сервер, пауза 10 сек.");
        progress_.addTaskLine("Ошибка при отправке запроса на сервер, пауза 10 сек.");
        // The default 10010 ms gives 1001 steps of 10 ms. A value below 10, say 5, divides to 0
        // and is raised to one step.
        if (stopped() || !pause(std::max(1, times_.sendRetryPauseMs / 10), 10) || stopped()) return false;
        host_.log(send == 1 ? ".....Повтор отправки запроса на сервер (2)..." : ".....Повтор отправки запроса на сервер (3)...",
                  LogStart);
        progress_.addTaskLine("Повтор отправки запроса на сервер...");
    }
    host_.log(".....Получение ответа сервера HTTP_QUERY_STATUS_CODE", LogStart);
    const std::string code = std::to_string(response.status);
    bool badStatus = false;
    // An unknown status is logged but does not fail the request: badStatus stays false and the
    // body is taken as the answer.
    if (!response.statusKnown) {
        logTransportError("Ошибка при запросе HTTP_QUERY_STATUS_CODE", response);
    } else {
        host_.log(".....Код ответа сервера " + code, LogInfo);
        host_.log("....." + host_.httpStatusText(code), LogInfo);
        badStatus = response.status != 200;
        if (badStatus) host_.log("Ошибка в ответе сервера. Сервер вернул ответ: " + code, LogError);
    }
    host_.log(".....Получение ответа сервера HTTP_QUERY_RAW_HEADERS_CRLF", LogStart);
    // A POST sent without a session id must come back with one, or the request fails. Once the
    // link holds an id, the headers are no longer searched; a GET does not search them at all.
    if (!body.empty() && link_.sessionId().empty()) {
        host_.log(".....Поиск идентификатора сессии в заголовке", LogStart);
        std::string id;
        if (!extractSessionId(response.headers, id) || id.empty()) {
            host_.log("Идентификатор сессии не найден", LogError);
            return false;
        }
        link_.setSessionIdOnce(id);
        host_.log(".....Идентификатор сессии [" + maskSessionId(id) + "]", LogInfo);
    }
    // Without a zero byte find() gives npos and substr() keeps the whole body.
    rawAnswer_ = response.body.substr(0, response.body.find('\0'));
    answer = decodeAnswer(rawAnswer_);
    // The service's own text goes to the log and the caller gets the status's description instead;
    // rawAnswer_ still holds the body.
    if (badStatus) {
        host_.logLines("....." + answer, LogInfo);
        answer = host_.httpStatusText(code);
        if (code == "503") answer += "\r\nВозможно неверно задано имя сервера";
    }
    return true;
}

// Also decides about repeats: a step with a text here ends sendRequest() at once, null lets it
// send again. A new TransportStep left out of the switch would therefore be repeated.
const char* ServiceClient::stepText(TransportStep step) {
    switch (step) {
    case TransportStep::Session: return "Ошибка при инициализации интернет сессии";
    case TransportStep::Connect: return "Ошибка при подключении";
    case TransportStep::ProxyUser: return "Ошибка при установке параметра сессии INTERNET_OPTION_PROXY_USERNAME";
    case TransportStep::ProxyPassword: return "Ошибка при установке параметра сессии INTERNET_OPTION_PROXY_PASSWORD";
    case TransportStep::Headers: return "Ошибка при добавлении заголовка";
    case TransportStep::Receive: return "Ошибка при получении ответа сервера";
    default: return nullptr;
    }
}

// Sets transportError_ besides logging, which is how the reason reaches transportError() for the
// main transport.
void ServiceClient::logTransportError(const std::string& text, const HttpResponse& response) {
    transportError_ = response.reason;
    host_.log(text, LogError);
    host_.log("Код ошибки " + std::to_string(response.code), LogError);
    host_.log(response.reason + " (" + response.error + ")", LogError);
}

// One attempt, with no repeat and no progress shown. The session cookie comes from the link, so a
// log-on over the main transport has to come first. A completed transfer counts as an answer
// whatever its status, and an exception is logged and becomes false.
bool ServiceClient::sendRequestSecond(const std::string& path, std::string& answer) {
    answer.clear();
    rawAnswer_.clear();
    transportError_.clear();
    try {
        // A value of zero or below falls back to 300000 ms. The section name must keep this
        // spelling: another one would read a different section.
        const auto timeout = [this](const char* key) {
            const auto v = host_.readInteger("InternetOprions", key);
            return v > 0 ? static_cast<long>(v) : 300000L;
        };
        const long connectMs = timeout("TimeoutConnect"), receiveMs = timeout("TimeoutReceive"),
                   sendMs = timeout("TimeoutSend");
        host_.log("INTERNET_OPTION_CONNECT_TIMEOUT = " + std::to_string(connectMs) + " milliseconds", LogInfo);
        host_.log("INTERNET_OPTION_RECEIVE_TIMEOUT = " + std::to_string(receiveMs) + " milliseconds", LogInfo);
        host_.log("INTERNET_OPTION_SEND_TIMEOUT = " + std::to_string(sendMs) + " milliseconds", LogInfo);
        readHost();
        host_.log("Сервер: " + hostName_, LogInfo);
        HttpRequest request;
        // libcurl has one limit for the whole transfer: the send and the receive limits together.
        request.connectTimeoutMs = connectMs;
        // With both defaults this is 300000 + 300000 = 600000 ms, ten minutes for the whole
        // transfer.
        request.timeoutMs = receiveMs + sendMs;
        request.url = "http://" + hostName_ + objectName(path);
        request.agent = "corvane";
        request.accept = "text/html, */*";
        request.cookie = std::string(kSessionCookie) + "=" + link_.sessionId();
        if (!secondProxy(request)) return false;
        request.onEvent = [this](unsigned event) { host_.log("HTTP_STATUS: " + transportEventText(event), LogInfo); };
        const auto response = link_.secondTransport().perform(request, [this] { return stopped(); });
        // Taken before the completion test, so that whatever arrived in a broken transfer still
        // reaches the caller's log.
        rawAnswer_ = response.body.substr(0, response.body.find('\0'));
        answer = decodeAnswer(rawAnswer_);
        if (!response.completed) {
            transportError_ = response.reason;
            host_.log(response.reason + " (" + response.error + ")", LogError);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        host_.log(e.what(), LogError);
    } catch (...) {
        host_.log("Неизвестная ошибка при подключении к удаленному серверу (wInetRequestNew)", LogError);
    }
    return false;
}

// Unlike applyProxy(), which passes mode 1 on as it is, this resolves the system's proxy itself
// and hands it over as a named one, without an account. A direct connection leaves the request's
// proxy fields untouched.
bool ServiceClient::secondProxy(HttpRequest& request) {
    const auto mode = host_.readInteger("Proxy", "ProxyService");
    if (mode == 1) {
        host_.log("Использование системных настроек DEFAULT_PROXY", LogInfo);
        host_.log("Определение системных настроек прокси", LogStart);
        const SystemProxy proxy = systemProxy();
        if (!proxy.usable) {
            host_.log("Ошибка при опеределении настроек прокси", LogError);
            return false;
        }
        if (proxy.direct) {
            host_.log("Подключение NO_PROXY", LogInfo);
            return true;
        }
        host_.log("Host: <" + proxy.host + "> Port: <" + std::to_string(proxy.port) + ">", LogInfo);
        request.proxyMode = 2;
        request.proxy = proxy.host + ":" + std::to_string(proxy.port);
        return true;
    }
    if (mode == 2) {
        applyProxy(request);
        host_.log("Подключение NAMED_PROXY:", LogInfo);
        host_.log("Host: <" + host_.readString("Proxy", "ProxyHost") + "> Port: <" +
                      std::to_string(host_.readInteger("Proxy", "ProxyPort")) + "> User: <" + request.proxyUser + ">",
                  LogInfo);
        return true;
    }
    host_.log("Подключение NO_PROXY", LogInfo);
    return true;
}

// The result starts as not usable, so each early return for an address that cannot be read makes
// secondProxy() fail the request instead of going out directly.
ServiceClient::SystemProxy ServiceClient::systemProxy() {
    // The desktop's proxy is the one libcurl itself would take from the environment.
    SystemProxy result;
    // A variable that is set but empty counts as unset and the next is tried. libcurl does not
    // take the upper-case HTTP_PROXY either, because a CGI server can fill it from a request
    // header.
    const char* text = std::getenv("http_proxy");
    if (!text || !*text) text = std::getenv("all_proxy");
    if (!text || !*text) text = std::getenv("ALL_PROXY");
    if (!text || !*text) {
        host_.log("ProxyInfo AccessType: INTERNET_OPEN_TYPE_DIRECT", LogInfo);
        result.usable = result.direct = true;
        return result;
    }
    host_.log("ProxyInfo AccessType: INTERNET_OPEN_TYPE_PROXY", LogInfo);
    std::string proxy = text;
    // The text still holds the user name and password at this point, so only the masked form may
    // be logged.
    host_.log("Информация о прокси: " + maskProxyCredentials(proxy), LogInfo);
    stripProxyScheme(proxy);
    // Searching from the end drops a password that itself contains "@": "u:p@ss@gate:3128/"
    // becomes "gate:3128/", and once the trailing slash is gone the host is "gate" and the port
    // 3128.
    if (const auto at = proxy.rfind('@'); at != std::string::npos) proxy.erase(0, at + 1);
    while (!proxy.empty() && proxy.back() == '/') proxy.pop_back();
    const auto colon = proxy.find(':');
    if (colon == std::string::npos) return result;
    result.host = proxy.substr(0, colon);
    long long port = 0;
    // The whole chain of tests is the condition of the "?": 3128 is kept, while 99999 or a failed
    // parse gives -1. Port 0 passes here and is refused by the test for usable below.
    result.port = parseWholeNumber(proxy.substr(colon + 1), port) && port >= 0 && port <= 65535 ? static_cast<int>(port)
                                                                                               : -1;
    result.usable = result.port > 0;
    return result;
}

}  // namespace corvane::updater

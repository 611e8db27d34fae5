#include "corvane/updater/service_client.h"

#include "corvane/updater/answer_text.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace corvane::updater {

ServiceClient::ServiceClient(ServiceLink& link, UpdaterHost& host, ProgressSink& progress,
                             const std::atomic<bool>& cancelled, const UpdaterTimes& times)
    : link_(link), host_(host), progress_(progress), cancelled_(cancelled), times_(times) {}

bool ServiceClient::stopped() const { return (!ignoreCancel_ && cancelled_.load()) || host_.sessionEnding(); }

bool ServiceClient::pause(int steps, int stepMs) {
    for (int i = 0; i < steps; ++i) {
        if (stopped()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
    }
    return !stopped();
}

void ServiceClient::readHost() {
    hostName_ = hostOverride_.empty() ? host_.readString("KWService", "DMode") : hostOverride_;
    if (hostName_.empty()) hostName_ = kDefaultServiceHost;
}

bool ServiceClient::connect(const std::string& agent, const std::string& hostOverride) {
    host_.log("Подключение к удаленному серверу...", LogStart);
    connected_ = false;
    hostOverride_ = hostOverride;
    readHost();
    agent_ = agent;
    host_.log("Сервер: " + hostName_, LogInfo);
    host_.log("AgentName: " + agent, LogInfo);
    const auto mode = host_.readInteger("Proxy", "ProxyService");
    if (mode == 1)
        host_.log("Использование системных настроек прокси", LogInfo);
    else if (mode == 2)
        host_.log("Подключение через прокси: Host: <" + host_.readString("Proxy", "ProxyHost") + "> Port: <" +
                      std::to_string(host_.readInteger("Proxy", "ProxyPort")) + "> User: <" +
                      host_.readString("Proxy", "ProxyUser") + ">",
                  LogInfo);
    else
        host_.log("Подключение без прокси", LogInfo);
    connected_ = true;
    return true;
}

void ServiceClient::applyProxy(HttpRequest& request) {
    const auto mode = host_.readInteger("Proxy", "ProxyService");
    request.proxyMode = (mode == 1 || mode == 2) ? static_cast<int>(mode) : 0;
    if (request.proxyMode == 2) {
        request.proxy = host_.readString("Proxy", "ProxyHost") + ":" + std::to_string(host_.readInteger("Proxy", "ProxyPort"));
        request.proxyUser = host_.readString("Proxy", "ProxyUser");
        if (!request.proxyUser.empty())
            request.proxyPassword = host_.decryptPassword(host_.readString("Proxy", "ProxyPassword"));
    }
}

std::string ServiceClient::objectName(const std::string& path) {
    const std::string prefix = host_.readString("KWService", "DModePath");
    if (prefix.empty()) return path;
    host_.log("Remote path: " + prefix + path, LogInfo);
    return prefix + path;
}

bool ServiceClient::sendRequest(const std::string& path, const std::string& body, std::string& answer) {
    answer.clear();
    transportError_.clear();
    if (!connected_) {
        host_.log("Нет подключения к удаленному серверу", LogError);
        return false;
    }
    HttpRequest request;
    request.url = "http://" + hostName_ + objectName(path);
    request.body = body;
    request.agent = agent_;
    applyProxy(request);
    if (!body.empty()) host_.log(".....Method = POST", LogInfo);
    const std::string session = link_.sessionId();
    if (!session.empty()) {
        host_.log(".....PHPSESSID=" + maskSessionId(session), LogInfo);
        request.cookie = std::string(kSessionCookie) + "=" + session;
    }
    if (host_.sessionEnding()) return false;
    const auto onBlock = [this](std::size_t bytes, double seconds) {
        if (seconds > 0) speed_ = static_cast<double>(bytes) / seconds;
        totalBytes_ += static_cast<std::int64_t>(bytes);
        progress_.setTransfer(totalBytes_, speed_);
    };
    HttpResponse response;
    for (int send = 1;; ++send) {
        host_.log(".....Отправка запроса на сервер", LogStart);
        response = link_.mainTransport().perform(request, [this] { return stopped(); }, onBlock);
        if (response.completed) break;
        host_.log("Ошибка при отправке запроса", LogError);
        noteFailure(response);
        if (response.cancelled || send == 3) {
            progress_.addTaskLine("Ошибка при отправке запроса");
            return false;
        }
        progress_.setStatusText("Ошибка при отправке запроса на сервер, пауза 10 сек.");
        progress_.addTaskLine("Ошибка при отправке запроса на сервер, пауза 10 сек.");
        if (stopped() || !pause(std::max(1, times_.sendRetryPauseMs / 10), 10) || stopped()) return false;
        host_.log(".....Повтор отправки запроса на сервер (" + std::to_string(send + 1) + ")...", LogStart);
        progress_.addTaskLine("Повтор отправки запроса на сервер...");
    }
    const std::string code = std::to_string(response.status);
    host_.log(".....Код ответа сервера " + code, LogInfo);
    host_.log("....." + host_.httpStatusText(code), LogInfo);
    const bool badStatus = response.status != 200;
    if (badStatus) host_.log("Ошибка в ответе сервера. Сервер вернул ответ: " + code, LogError);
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
    answer = response.body.substr(0, response.body.find('\0'));
    if (badStatus) {
        host_.logLines("....." + answer, LogInfo);
        answer = host_.httpStatusText(code);
        if (code == "503") answer += "\r\nВозможно неверно задано имя сервера";
    }
    return true;
}

void ServiceClient::noteFailure(const HttpResponse& response) {
    transportError_ = response.reason;
    host_.log(response.reason + " (" + response.error + ")", LogError);
}

bool ServiceClient::sendRequestSecond(const std::string& path, std::string& answer) {
    answer.clear();
    transportError_.clear();
    readHost();
    const auto timeout = [this](const char* key) {
        const auto v = host_.readInteger("InternetOprions", key);
        return v > 0 ? static_cast<long>(v) : 300000L;
    };
    HttpRequest request;
    request.connectTimeoutMs = timeout("TimeoutConnect");
    request.timeoutMs = timeout("TimeoutReceive") + timeout("TimeoutSend");
    host_.log("INTERNET_OPTION_CONNECT_TIMEOUT = " + std::to_string(request.connectTimeoutMs) + " milliseconds", LogInfo);
    host_.log("Сервер: " + hostName_, LogInfo);
    request.url = "http://" + hostName_ + objectName(path);
    request.agent = "corvane";
    request.accept = "text/html, */*";
    request.cookie = std::string(kSessionCookie) + "=" + link_.sessionId();
    applyProxy(request);
    const auto response = link_.secondTransport().perform(request, [this] { return stopped(); });
    answer = response.body.substr(0, response.body.find('\0'));
    if (!response.completed) {
        noteFailure(response);
        return false;
    }
    return true;
}

}  // namespace corvane::updater

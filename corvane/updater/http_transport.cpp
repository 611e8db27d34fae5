#include "corvane/updater/http_transport.h"

#include <curl/curl.h>

#include <chrono>

namespace corvane::updater {

namespace {

struct GlobalInit {
    GlobalInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~GlobalInit() { curl_global_cleanup(); }
    GlobalInit(const GlobalInit&) = delete;
    GlobalInit& operator=(const GlobalInit&) = delete;
};

void ensureGlobalInit() {
    static const GlobalInit once;  // libcurl's own process-wide set-up, made once before any handle
}

struct Transfer {
    HttpResponse* response;
    const std::function<bool()>* stop;
    const std::function<void(std::size_t, double)>* onBlock;
    std::chrono::steady_clock::time_point last;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    t->response->body.append(data, n);
    const auto now = std::chrono::steady_clock::now();
    if (*t->onBlock && n > 0) (*t->onBlock)(n, std::chrono::duration<double>(now - t->last).count());
    t->last = now;
    return n;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    t->response->headers.append(data, size * count);
    return size * count;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    return (*t->stop && (*t->stop)()) ? 1 : 0;
}

// What the user is told when no answer arrived; libcurl's own text goes to the log.
std::string failureReason(CURLcode rc) {
    switch (rc) {
    case CURLE_URL_MALFORMAT: return "Неверно задано имя сервера";
    case CURLE_COULDNT_RESOLVE_HOST: return "Адрес сервера не найден";
    case CURLE_COULDNT_RESOLVE_PROXY: return "Адрес прокси-сервера не найден";
    case CURLE_COULDNT_CONNECT: return "Сервер не принимает соединения";
    case CURLE_OPERATION_TIMEDOUT: return "Сервер не ответил за отведенное время";
    case CURLE_GOT_NOTHING: return "Сервер закрыл соединение, не ответив";
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: return "Соединение с сервером прервано";
    case CURLE_ABORTED_BY_CALLBACK: return "Запрос прерван";
    default: return "Ошибка сети (код " + std::to_string(static_cast<int>(rc)) + ")";
    }
}

}  // namespace

struct HttpTransport::Impl {
    CURL* handle = nullptr;
};

HttpTransport::HttpTransport() : d_(std::make_unique<Impl>()) {
    ensureGlobalInit();
    d_->handle = curl_easy_init();
}

HttpTransport::~HttpTransport() {
    if (d_->handle) curl_easy_cleanup(d_->handle);
}

HttpResponse HttpTransport::perform(const HttpRequest& request, const std::function<bool()>& stop,
                                    const std::function<void(std::size_t, double)>& onBlock) {
    std::lock_guard lock(mutex_);
    HttpResponse response;
    CURL* h = d_->handle;
    if (!h) {
        response.error = "libcurl handle could not be made";
        response.reason = "Ошибка сети";
        return response;
    }
    // A reset keeps the handle's live connections.
    curl_easy_reset(h);
    Transfer transfer{&response, &stop, &onBlock, std::chrono::steady_clock::now()};
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, request.agent.c_str());
    if (!request.cookie.empty()) curl_easy_setopt(h, CURLOPT_COOKIE, request.cookie.c_str());
    if (!request.body.empty()) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.c_str());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
    }
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    if (!request.body.empty()) headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
    if (!request.accept.empty()) headers = curl_slist_append(headers, ("Accept: " + request.accept).c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    switch (request.proxyMode) {
    case 1:
        break;  // libcurl reads http_proxy / no_proxy of the environment
    case 2:
        curl_easy_setopt(h, CURLOPT_PROXY, request.proxy.c_str());
        curl_easy_setopt(h, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
        if (!request.proxyUser.empty()) {
            curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, request.proxyUser.c_str());
            curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, request.proxyPassword.c_str());
        }
        break;
    default:
        curl_easy_setopt(h, CURLOPT_PROXY, "");  // direct, whatever the environment says
        break;
    }
    if (request.connectTimeoutMs > 0) curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
    if (request.timeoutMs > 0) curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, request.timeoutMs);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    const CURLcode rc = curl_easy_perform(h);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    if (rc == CURLE_OK) {
        response.completed = true;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
    } else {
        response.cancelled = rc == CURLE_ABORTED_BY_CALLBACK;
        response.error = curl_easy_strerror(rc);
        response.reason = failureReason(rc);
    }
    return response;
}

std::string ServiceLink::sessionId() const {
    std::lock_guard lock(mutex_);
    return sessionId_;
}

void ServiceLink::setSessionIdOnce(const std::string& id) {
    std::lock_guard lock(mutex_);
    if (sessionId_.empty()) sessionId_ = id;
}

}  // namespace corvane::updater

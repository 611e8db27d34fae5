#include "corvane/updater/http_transport.h"

#include "corvane/updater/transport_events.h"

#include <curl/curl.h>

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <string_view>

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
    const std::function<void(unsigned)>* onEvent;
    std::chrono::steady_clock::time_point last;
    bool opened = false;        // a new connection was made for this request
    bool answered = false;      // the first header line arrived
    void tell(unsigned event) const {
        if (*onEvent) (*onEvent)(event);
    }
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
    const std::string_view line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        // A status line: an interim one (100 Continue) is followed by the real answer.
        const auto blank = line.find(' ');
        if (blank != std::string_view::npos && blank + 1 < line.size() && line[blank + 1] == '1')
            t->tell(EventIntermediateResponse);
        else if (!t->answered) {
            t->answered = true;
            t->tell(EventResponseReceived);
        }
    } else if (line == "\r\n" || line == "\n") {
        if (t->answered) t->tell(EventHeadersAvailable);
    }
    t->response->headers.append(data, size * count);
    return size * count;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    return (*t->stop && (*t->stop)()) ? 1 : 0;
}

// libcurl's own trace, read only for the kind of each entry: its data holds the
// request's headers (the session cookie, proxy credentials) and never reaches the log.
int onTrace(CURL*, curl_infotype type, char*, size_t, void* user) {
    auto* t = static_cast<Transfer*>(user);
    switch (type) {
    case CURLINFO_HEADER_OUT:
        t->tell(EventSendingRequest);
        t->tell(EventRequestSent);
        t->tell(EventReceivingResponse);
        break;
    case CURLINFO_DATA_OUT: t->tell(EventWriteComplete); break;
    case CURLINFO_DATA_IN:
        t->tell(EventDataAvailable);
        t->tell(EventReadComplete);
        break;
    default: break;
    }
    return 0;
}

int onResolverStart(void*, void*, void* user) {
    static_cast<Transfer*>(user)->tell(EventResolving);
    return 0;
}

curl_socket_t onOpenSocket(void* user, curlsocktype, curl_sockaddr* address) {
    auto* t = static_cast<Transfer*>(user);
    t->opened = true;
    t->tell(EventNameResolved);
    t->tell(EventConnecting);
    return ::socket(address->family, address->socktype, address->protocol);
}

int onConnected(void* user, char*, char*, int, int) {
    auto* t = static_cast<Transfer*>(user);
    if (t->opened) t->tell(EventConnected);
    return CURL_PREREQFUNC_OK;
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
    // The cookies live here, beside the handle: its reset before each request
    // would drop the list of cookie sources it keeps (libcurl 7.88).
    CURLSH* cookies = nullptr;
};

HttpTransport::HttpTransport() : d_(std::make_unique<Impl>()) {
    ensureGlobalInit();
    d_->handle = curl_easy_init();
    d_->cookies = curl_share_init();
    if (d_->cookies) curl_share_setopt(d_->cookies, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    usable_ = d_->handle != nullptr;
}

HttpTransport::~HttpTransport() {
    if (d_->handle) {
        curl_easy_setopt(d_->handle, CURLOPT_SHARE, nullptr);
        curl_easy_cleanup(d_->handle);
    }
    if (d_->cookies) curl_share_cleanup(d_->cookies);
}

namespace {

TransportStep stepOf(CURLcode rc, const HttpResponse& response) {
    switch (rc) {
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return TransportStep::Connect;
    case CURLE_ABORTED_BY_CALLBACK: return TransportStep::Send;  // stopped by the user, not failed
    default: return response.headers.empty() ? TransportStep::Send : TransportStep::Receive;
    }
}

HttpResponse failed(TransportStep step, CURLcode rc) {
    HttpResponse response;
    response.failedStep = step;
    response.code = static_cast<int>(rc);
    response.error = curl_easy_strerror(rc);
    response.reason = failureReason(rc);
    return response;
}

// The cookie "NAME=value" as a line of libcurl's cookie list (Netscape form) for the
// host of url and every path, without expiry; "" when it cannot be one.
std::string keptCookieLine(const std::string& url, const std::string& cookie) {
    const auto eq = cookie.find('=');
    if (eq == std::string::npos || eq == 0) return {};
    for (const char c : cookie)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == ';') return {};
    CURLU* parsed = curl_url();
    if (!parsed) return {};
    std::string host;
    char* part = nullptr;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK && part)
        host = part;
    curl_free(part);
    curl_url_cleanup(parsed);
    // Cookies know an IPv6 host without its brackets.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host.empty()) return {};
    return host + "\tFALSE\t/\tFALSE\t0\t" + cookie.substr(0, eq) + "\t" + cookie.substr(eq + 1);
}

// Frees the header lines however the request ends.
struct HeaderList {
    curl_slist* list = nullptr;
    ~HeaderList() { curl_slist_free_all(list); }
    bool add(const std::string& line) {
        curl_slist* grown = curl_slist_append(list, line.c_str());
        if (!grown) return false;
        list = grown;
        return true;
    }
};

}  // namespace

HttpResponse HttpTransport::noSession() {
    HttpResponse response = failed(TransportStep::Session, CURLE_FAILED_INIT);
    response.error = "libcurl handle could not be made";
    response.reason = "Ошибка сети";
    return response;
}

HttpResponse HttpTransport::perform(const HttpRequest& request, const std::function<bool()>& stop,
                                    const std::function<void(std::size_t, double)>& onBlock) {
    // Another job (the version check, the account test, an update) may hold the handle for
    // minutes on a silent service: the wait is stopped and timed as the transfer would be.
    const auto waitStart = std::chrono::steady_clock::now();
    std::unique_lock lock(mutex_, std::defer_lock);
    const auto waited = [&waitStart] {
        return static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - waitStart).count());
    };
    while (!lock.try_lock_for(std::chrono::milliseconds(20))) {
        if (stop && stop()) {
            HttpResponse response = failed(TransportStep::Send, CURLE_ABORTED_BY_CALLBACK);
            response.cancelled = true;
            return response;
        }
        if (request.timeoutMs > 0 && waited() >= request.timeoutMs)
            return failed(TransportStep::Send, CURLE_OPERATION_TIMEDOUT);
    }
    const long waitedMs = waited();
    CURL* h = d_->handle;
    if (!h) return noSession();
    HttpResponse response;
    // A reset keeps the handle's live connections.
    curl_easy_reset(h);
    Transfer transfer{&response, &stop, &onBlock, &request.onEvent, std::chrono::steady_clock::now()};
    transfer.tell(EventHandleCreated);
    struct Closing {
        const Transfer& t;
        ~Closing() { t.tell(EventHandleClosing); }
    } closing{transfer};
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, request.agent.c_str());
    if (!request.body.empty()) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.c_str());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
    }
    HeaderList headers;
    bool added = headers.add("Cache-Control: no-cache") && headers.add("Pragma: no-cache");
    if (!request.body.empty()) added = added && headers.add("Content-Type: application/x-www-form-urlencoded");
    if (!request.accept.empty()) added = added && headers.add("Accept: " + request.accept);
    for (const auto& line : request.headers) added = added && headers.add(line);
    if (!added) return failed(TransportStep::Headers, CURLE_OUT_OF_MEMORY);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.list);
    switch (request.proxyMode) {
    case 1:
        break;  // libcurl reads http_proxy / no_proxy of the environment
    case 2:
        curl_easy_setopt(h, CURLOPT_PROXY, request.proxy.c_str());
        curl_easy_setopt(h, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
        if (!request.proxyUser.empty()) {
            if (const CURLcode rc = curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, request.proxyUser.c_str()))
                return failed(TransportStep::ProxyUser, rc);
            if (const CURLcode rc = curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, request.proxyPassword.c_str()))
                return failed(TransportStep::ProxyPassword, rc);
        }
        break;
    default:
        curl_easy_setopt(h, CURLOPT_PROXY, "");  // direct, whatever the environment says
        break;
    }
    if (request.connectTimeoutMs > 0) curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
    if (request.timeoutMs > 0) curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, std::max(1L, request.timeoutMs - waitedMs));
    if (request.stallTimeoutMs > 0) {
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, std::max(1L, (request.stallTimeoutMs + 999) / 1000));
    }
    // "" starts the in-memory cookie engine without a file, over the cookies kept in the share.
    const bool cookies = request.keepCookies && d_->cookies;
    if (cookies) {
        curl_easy_setopt(h, CURLOPT_SHARE, d_->cookies);
        curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");
        if (!request.cookie.empty()) {
            // libcurl would send a cookie given apart in a second Cookie field, or the same
            // name twice in one: it joins the kept ones instead, replacing the service's.
            const std::string line = keptCookieLine(request.url, request.cookie);
            if (!line.empty()) curl_easy_setopt(h, CURLOPT_COOKIELIST, line.c_str());
        }
    } else if (!request.cookie.empty()) {
        curl_easy_setopt(h, CURLOPT_COOKIE, request.cookie.c_str());
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    if (request.onEvent) {
        curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, onTrace);
        curl_easy_setopt(h, CURLOPT_DEBUGDATA, &transfer);
        curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(h, CURLOPT_RESOLVER_START_FUNCTION, onResolverStart);
        curl_easy_setopt(h, CURLOPT_RESOLVER_START_DATA, &transfer);
        curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, onOpenSocket);
        curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &transfer);
        curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, onConnected);
        curl_easy_setopt(h, CURLOPT_PREREQDATA, &transfer);
    }
    const CURLcode rc = curl_easy_perform(h);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    // Frees the list of cookie sources; the shared cookies stay.
    if (cookies) curl_easy_setopt(h, CURLOPT_COOKIEFILE, nullptr);
    if (rc == CURLE_OK) {
        response.completed = true;
        response.statusKnown = curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status) == CURLE_OK;
        transfer.tell(EventRequestComplete);
    } else {
        transfer.tell(EventRequestError);
        response.cancelled = rc == CURLE_ABORTED_BY_CALLBACK;
        response.code = static_cast<int>(rc);
        response.failedStep = stepOf(rc, response);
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

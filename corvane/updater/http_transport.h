#pragma once
// One libcurl handle, made once and kept for the program's life, so its
// connections live on between requests and runs. Requests on one transport
// do not overlap (a lock keeps them apart).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace corvane::updater {

struct HttpRequest {
    std::string url;
    std::string body;  // POST (form-encoded) when not empty, else GET
    std::string agent;
    std::string cookie;  // "NAME=value"
    std::string accept;  // the Accept header; libcurl's "*/*" when empty
    // Proxy: 0 direct, 1 the system's (the environment's http_proxy), 2 the one given.
    int proxyMode = 0;
    std::string proxy;  // "host:port" for mode 2
    std::string proxyUser, proxyPassword;
    long connectTimeoutMs = 0, timeoutMs = 0;  // 0: libcurl's default
};

struct HttpResponse {
    bool completed = false;  // an answer arrived (any status)
    bool cancelled = false;
    long status = 0;
    std::string headers;  // raw, CR LF lines
    std::string body;
    std::string error;   // libcurl's text when not completed
    std::string reason;  // the same failure in the user's words
};

class HttpTransport {
public:
    HttpTransport();
    ~HttpTransport();
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    // stop is polled while the transfer runs: true aborts it at once.
    // onBlock gets each block of the body as it arrives, with the seconds it took.
    HttpResponse perform(const HttpRequest& request, const std::function<bool()>& stop,
                         const std::function<void(std::size_t bytes, double seconds)>& onBlock = {});

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    std::mutex mutex_;
};

// What the program keeps of the update service for its whole life: the main
// transport, the second transport (the init request) and the session id,
// which every request but check-auth sends as its session cookie.
class ServiceLink {
public:
    HttpTransport& mainTransport() { return main_; }
    HttpTransport& secondTransport() { return second_; }

    std::string sessionId() const;
    // Set by the first answer that carries one; later calls change nothing.
    void setSessionIdOnce(const std::string& id);

private:
    HttpTransport main_;
    HttpTransport second_;
    mutable std::mutex mutex_;
    std::string sessionId_;
};

}  // namespace corvane::updater

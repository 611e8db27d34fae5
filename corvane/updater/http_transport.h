#pragma once
// One libcurl handle, made once and kept for the program's life, so its
// connections live on between requests and runs. Requests on one transport
// do not overlap (a lock keeps them apart); a request waiting for another's
// end can be stopped as one under way can, and its time-out counts the wait.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace corvane::updater {

struct HttpRequest {
    std::string url;
    std::string body;  // POST (form-encoded) when not empty, else GET
    std::string agent;
    // "NAME=value". With keepCookies it takes the place of the kept cookie of that name for
    // the request's host, so the one Cookie field carries it and every other cookie once.
    std::string cookie;
    std::string accept;  // the Accept header; libcurl's "*/*" when empty
    // Proxy: 0 direct, 1 the system's (the environment's http_proxy), 2 the one given.
    int proxyMode = 0;
    std::string proxy;  // "host:port" for mode 2
    std::string proxyUser, proxyPassword;
    long connectTimeoutMs = 0, timeoutMs = 0;  // 0: libcurl's default
    // The request fails when no byte went either way for this long (sending or
    // waiting for the answer); 0: no limit. Whole seconds, at least one.
    long stallTimeoutMs = 0;
    // The cookies the service sets are kept by the handle and sent back.
    bool keepCookies = false;
    std::vector<std::string> headers;          // further header lines, "Name: value"
    // Told each step of the request (TransportEvent numbers) when set.
    std::function<void(unsigned event)> onEvent;
};

// Where a request that got no answer failed.
enum class TransportStep {
    None,
    Session,        // no libcurl handle
    Connect,        // the address cannot be used (malformed, unsupported scheme)
    ProxyUser,      // the proxy credentials could not be set
    ProxyPassword,
    Headers,        // the header lines could not be added
    Send,           // no answer arrived (connecting, sending, waiting)
    Receive,        // the answer broke off after its header
};

struct HttpResponse {
    bool completed = false;  // an answer arrived (any status)
    bool cancelled = false;
    long status = 0;
    std::string headers;  // raw, CR LF lines
    std::string body;
    std::string error;   // libcurl's text when not completed
    std::string reason;  // the same failure in the user's words
    int code = 0;        // libcurl's code when not completed
    TransportStep failedStep = TransportStep::None;
    bool statusKnown = false;  // libcurl gave the status code
};

class HttpTransport {
public:
    HttpTransport();
    ~HttpTransport();
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    // stop is polled while the transfer runs: true aborts it at once.
    // onBlock gets each block of the body as it arrives, with the seconds it took.
    // False when libcurl could not make its handle; every request then fails as noSession() says.
    bool usable() const { return usable_; }
    static HttpResponse noSession();

    HttpResponse perform(const HttpRequest& request, const std::function<bool()>& stop,
                         const std::function<void(std::size_t bytes, double seconds)>& onBlock = {});

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    bool usable_ = false;
    std::timed_mutex mutex_;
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

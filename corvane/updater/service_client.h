#pragma once
// The update service's transport as one run sees it: the host and proxy of
// the settings, sends with retries and pauses, the status check, the session
// id and the answer text. Never raises; failures are logged and answer false.
#include "corvane/updater/http_transport.h"
#include "corvane/updater/updater_host.h"

#include <atomic>
#include <string>

namespace corvane::updater {

inline constexpr const char* kProductTitle = "Корвейн.Велмар©";
// Used when KWService/DMode is empty; a deployment names its service there.
inline constexpr const char* kDefaultServiceHost = "localhost";

// Pauses of the protocol; tests make them short.
struct UpdaterTimes {
    int sendRetryPauseMs = 10010;  // after a failed send (1001 steps of 10 ms)
    int busyStepMs = 100;          // the busy wait: logon sleep seconds * 10 + 1 steps
    int maxSessionRecoveries = 3;  // "User is already connected" ends at most this many sessions per log-on
    // The main transport's limits: a service that stops answering fails the request.
    long connectTimeoutMs = 60000;
    long stallTimeoutMs = 120000;  // no byte sent or received for this long
    // The whole release of the session after a cancel (one send, no retry).
    long releaseAfterCancelMs = 15000;
};

class ServiceClient {
public:
    // releaseAborted: set when the user cancels once more while the session is
    // released after a cancel; that request then stops too.
    ServiceClient(ServiceLink& link, UpdaterHost& host, ProgressSink& progress, const std::atomic<bool>& cancelled,
                  const UpdaterTimes& times, const std::atomic<bool>* releaseAborted = nullptr);

    // Reads the host (or takes hostOverride) and the proxy settings; the
    // "connection" then lasts until close(). The host may carry ":port".
    bool connect(const std::string& agent, const std::string& hostOverride = {});
    void close() { connected_ = false; }
    bool connected() const { return connected_; }

    // Main transport: POST when body is not empty. True when an answer arrived
    // (for a status other than 200 the answer is the status's description).
    bool sendRequest(const std::string& path, const std::string& body, std::string& answer);
    // Second transport: one GET with the configured time-outs.
    bool sendRequestSecond(const std::string& path, std::string& answer);

    // Waits steps * stepMs in steps, false as soon as the run is stopped.
    bool pause(int steps, int stepMs);
    bool stopped() const;
    // While set, a request is not aborted by the user's first cancellation (the
    // session is being released after a cancel): it is sent once, with a short
    // time-out, and a second cancellation aborts it.
    void setIgnoreCancel(bool on) { ignoreCancel_ = on; }

    // The last answer's bytes as they came (up to a zero byte), for the files that keep them;
    // the answer the requests give is that text decoded to UTF-8.
    const std::string& rawAnswer() const { return rawAnswer_; }

    // Why the last request got no answer, in the user's words; empty when it got one.
    const std::string& transportError() const { return transportError_; }

    ServiceLink& link() { return link_; }
    const UpdaterTimes& times() const { return times_; }

private:
    void readHost();
    void applyProxy(HttpRequest& request);
    std::string objectName(const std::string& path);
    // The log text of a failure that sending again cannot mend; null for a failed send.
    static const char* stepText(TransportStep step);
    // The text, the code and libcurl's description, as every failure of the platform is logged.
    void logTransportError(const std::string& text, const HttpResponse& response);
    // The second transport's proxy; false when the desktop's proxy cannot be read.
    bool secondProxy(HttpRequest& request);
    struct SystemProxy {
        bool usable = false, direct = false;
        std::string host;
        int port = -1;
    };
    SystemProxy systemProxy();

    ServiceLink& link_;
    UpdaterHost& host_;
    ProgressSink& progress_;
    const std::atomic<bool>& cancelled_;
    const std::atomic<bool>* releaseAborted_;
    UpdaterTimes times_;
    bool connected_ = false;
    bool ignoreCancel_ = false;
    std::string agent_;
    std::string hostName_;
    std::string hostOverride_;
    std::string transportError_;
    std::string rawAnswer_;
    std::int64_t totalBytes_ = 0;
    double speed_ = 0;
};

}  // namespace corvane::updater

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
    int endAfterCancelMs = 10000;  // the whole request that releases the session after a cancel
};

// The connect, send and receive time-outs of the settings (InternetOprions), 0 read as 300000.
struct ServiceTimeouts {
    long connectMs, receiveMs, sendMs;
};

class ServiceClient {
public:
    // cancelledAgain: the user cancelled once more, while the session was being released.
    ServiceClient(ServiceLink& link, UpdaterHost& host, ProgressSink& progress, const std::atomic<bool>& cancelled,
                  const std::atomic<bool>& cancelledAgain, const UpdaterTimes& times);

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
    // session is being released after a cancel): it has a short time-out of its
    // own, is not sent again, and a second cancellation aborts it.
    void setIgnoreCancel(bool on) { ignoreCancel_ = on; }

    // Why the last request got no answer, in the user's words; empty when it got one.
    const std::string& transportError() const { return transportError_; }

    ServiceLink& link() { return link_; }
    const UpdaterTimes& times() const { return times_; }

private:
    void readHost();
    ServiceTimeouts timeouts();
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
    const std::atomic<bool>& cancelledAgain_;
    UpdaterTimes times_;
    bool connected_ = false;
    bool ignoreCancel_ = false;
    std::string agent_;
    std::string hostName_;
    std::string hostOverride_;
    std::string transportError_;
    std::int64_t totalBytes_ = 0;
    double speed_ = 0;
};

}  // namespace corvane::updater

#pragma once
// An HTTP session of a block: one libcurl easy handle, the bytes of every answer body appended to
// a receive buffer that is never emptied, and every header line appended after CR LF. A request
// runs on the caller's thread (Get, GetHeader) or on the session's own thread (GetAsync); the
// buffers and the state are read under a lock, so a block can watch an asynchronous request.
// An abort of the run (or of the session) ends a request's wait at once.
//
// Only http and https are fetched, also through redirects (at most 10); credentials go to the
// first host only. Every wait has a limit: 30 s to connect and 30 s without data
// (TARNWICK_NET_TIMEOUT gives other seconds, for tests). The proxy comes only from the options;
// libcurl's proxy environment variables are ignored.
#include "tarnwick/block/data/handles.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tarnwick::block {

struct HttpOptions {
    std::string url, rangeBegin, rangeEnd, user, password;
    std::string proxy, proxyConnection, proxyUser, proxyPassword;
    long proxyPort = 80;
};

class HttpSession final : public data::BlockObject {
public:
    static constexpr const char* kKind = "HTTP session";
    // The session states a block sees.
    enum State : int { Ready = 0, NotConnected = 1, Connected = 2, DnsLookup = 3, DnsLookupDone = 4,
                       WaitingHeader = 5, WaitingBody = 6, Aborting = 7 };

    explicit HttpSession(HttpOptions options);
    ~HttpSession() override;

    // A GET; a transport failure or a status of 400 or more raises (after body and header are kept).
    void Get();
    // Starts a GET on the session's thread and returns at once; its failure is kept, not raised.
    void GetAsync();
    // A HEAD with 30 s in all; true when the status is 200.
    bool GetHeader();
    // Ends the running request at once (a no-op when none runs).
    void Abort();

    std::string Data() const;
    std::int64_t RcvdCount() const;
    std::string Header() const;  // trimmed
    std::string HeaderSection(std::string_view name) const;
    int StateCode() const { return state_.load(); }
    long StatusCode() const;
    const HttpOptions& Options() const noexcept { return options_; }

private:
    struct Result {
        int code = 0;  // CURLcode
        std::string message;
    };
    Result Perform(bool head, long totalSeconds);
    void Wait();  // for the session's thread
    void CheckIdle() const;

    struct Curl;
    HttpOptions options_;
    std::unique_ptr<Curl> curl_;
    mutable std::mutex mutex_;
    std::string data_;    // guarded
    std::string header_;  // guarded
    std::int64_t rcvd_ = 0;
    long status_ = 0;
    std::atomic<int> state_{Ready};
    std::atomic<bool> abort_{false};
    std::atomic<bool> running_{false};
    std::thread thread_;

    friend struct HttpCallbacks;
};

// The header text as it grows: a received line without its line end, after CR LF (blank lines dropped).
void AppendHeaderLine(std::string& header, std::string_view line);
// The value of the last header line "name: value" (name without regard to case), at most 10,000
// characters, trimmed; empty when there is none or the name is empty.
std::string FindHeaderSection(std::string_view header, std::string_view name);

// Raises an argument error for a URL that is no http or https URL or holds a control character.
void CheckHttpUrl(std::string_view url, std::string_view function);

}  // namespace tarnwick::block

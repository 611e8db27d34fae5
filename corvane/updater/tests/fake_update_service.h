#pragma once
// A stand-in for the update service on 127.0.0.1 (an ephemeral port) that
// speaks its protocol: checkauth (POST, form-encoded, sets the PHPSESSID
// cookie), setup, init, query, fix, end and the version request. Answers can
// be scripted to fail; every request is logged as "action" (query with its
// index, e.g. "query0").
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
}

namespace corvane::updater::testing {

class FakeUpdateService {
public:
    FakeUpdateService();
    ~FakeUpdateService();

    std::string hostPort() const;  // "127.0.0.1:PORT"

    // Scripted behaviour (set before the run).
    std::string user = "shop", password = "p&ss word";
    std::vector<std::string> packages;
    std::string collTime = "03:00";
    bool sendRowCount = true;
    int busyAnswers = 0;            // check-auth answers "failure Too many connections" this many times
    int alreadyConnectedAnswers = 0;
    bool refuseFix = false;
    std::string versionAnswer;      // the body of /update.x
    std::function<void(const std::string& action)> onRequest;  // called before answering
    std::string extraCookie;        // "name=value" set with every check-auth answer besides the session's
    // Actions the service stops answering: their requests wait until release() or the service's end.
    std::vector<std::string> unanswered;
    int heldRequests() const { return held_; }
    void release() { released_ = true; }

    std::vector<std::string> requests() const;
    std::vector<std::string> sessionCookies() const;  // the PHPSESSID each request carried
    std::vector<std::string> acceptHeaders() const;   // the Accept header each request carried
    std::vector<std::string> cookieHeaders() const;   // the whole Cookie header each request carried
    std::string lastLogonBody() const;

private:
    void record(const std::string& action, const httplib::Request& req);
    void holdWhenUnanswered(const std::string& action);
    std::atomic<int> held_{0};
    std::atomic<bool> released_{false};

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::vector<std::string> cookies_;
    std::vector<std::string> accepts_;
    std::vector<std::string> cookieHeaders_;
    std::string logonBody_;
    int sessionsIssued_ = 0;
    std::vector<std::string> issued_;
};

}  // namespace corvane::updater::testing

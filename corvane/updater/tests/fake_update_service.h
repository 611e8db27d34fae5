#pragma once
// A stand-in for the update service on 127.0.0.1 (an ephemeral port) that
// speaks its protocol: checkauth (POST, form-encoded, sets the PHPSESSID
// cookie), setup, init, query, fix, end and the version request. Answers can
// be scripted to fail; every request is logged as "action" (query with its
// index, e.g. "query0").
#include <atomic>
#include <condition_variable>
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

// Holds the service's answers back (a handler waits in it) until opened; opened
// when it goes, so the service's threads can end.
class Gate {
public:
    ~Gate() { open(); }
    void open() {
        {
            std::lock_guard lock(m_);
            open_ = true;
        }
        cv_.notify_all();
    }
    void wait() {
        std::unique_lock lock(m_);
        cv_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

class FakeUpdateService {
public:
    FakeUpdateService();
    ~FakeUpdateService();

    std::string hostPort() const;  // "127.0.0.1:PORT"

    // Scripted behaviour (set before the run).
    std::string user = "shop", password = "p&ss word";  // as the service reads them: windows-1251 bytes
    std::string wrongLogonAnswer = "failure wrong user or password";
    std::vector<std::string> packages;
    std::string collTime = "03:00";
    bool sendRowCount = true;
    int busyAnswers = 0;            // check-auth answers "failure Too many connections" this many times
    int alreadyConnectedAnswers = 0;
    bool refuseFix = false;
    std::string versionAnswer;      // the body of /update.x
    std::string answerPrefix;       // put before every answer of /exchange.x (a byte-order mark ...)
    std::string extraCookie;        // "name=value", set with the session cookie by check-auth
    std::function<void(const std::string& action)> onRequest;  // called before answering

    std::vector<std::string> requests() const;
    std::vector<std::string> sessionCookies() const;  // the PHPSESSID each request carried
    std::vector<std::string> cookieHeaders() const;   // every Cookie line each request carried, joined by " | "
    std::vector<std::string> acceptHeaders() const;   // the Accept header each request carried
    std::string lastLogonBody() const;

private:
    void record(const std::string& action, const httplib::Request& req);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::vector<std::string> cookies_;
    std::vector<std::string> cookieHeaders_;
    std::vector<std::string> accepts_;
    std::string logonBody_;
    int sessionsIssued_ = 0;
    std::vector<std::string> issued_;
};

}  // namespace corvane::updater::testing

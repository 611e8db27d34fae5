/*
 * Answers the update protocol over HTTP from the scripted fields, on a server thread started by
 * the constructor and joined by the destructor. A POST to /exchange.x issues a session id, and the
 * GET requests there are served only when their cookie carries an issued one; /update.x asks for
 * no session. Handlers log the request, then call onRequest, then lock mutex_ to build the answer.
 * The getters copy the logs under the same mutex.
 */
#include "fake_update_service.h"

#include <httplib.h>

#include <algorithm>

namespace corvane::updater::testing {

namespace {

// Every Cookie line of the request, joined by " | ".
std::string cookieLines(const httplib::Request& req) {
    // Read by index because a request can carry several Cookie lines, and get_header_value without
    // an index returns just the first.
    std::string lines;
    for (std::size_t i = 0; i < req.get_header_value_count("Cookie"); ++i)
        lines += (i ? " | " : "") + req.get_header_value("Cookie", i);
    return lines;
}

// Every PHPSESSID value of the Cookie lines, joined by ";".
std::string sessionCookie(const httplib::Request& req) {
    const std::string cookies = cookieLines(req);
    std::string ids;
    for (auto pos = cookies.find("PHPSESSID="); pos != std::string::npos; pos = cookies.find("PHPSESSID=", pos + 1)) {
        // 10 is the length of "PHPSESSID=". Without a closing semicolon the count is huge and
        // substr stops at the end of the text, so "lang=ru; PHPSESSID=a" gives "a".
        const auto start = pos + 10;
        if (!ids.empty()) ids += ";";
        ids += cookies.substr(start, cookies.find(';', start) - start);
    }
    return ids;
}

// A substring search, since ids may hold several values. The "x" after the number keeps fake1x...
// from matching inside fake12x..., and an empty id is skipped because it would be found in any
// text.
bool knownSession(const std::vector<std::string>& issued, const std::string& ids) {
    for (const auto& id : issued)
        if (!id.empty() && ids.find(id) != std::string::npos) return true;
    return false;
}

}  // namespace

FakeUpdateService::FakeUpdateService() : server_(std::make_unique<httplib::Server>()) {
    server_->Post("/exchange.x", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string action = req.get_param_value("action");
        record(action, req);
        if (onRequest) onRequest(action);
        // Locked only now: record() takes this non-recursive mutex itself, and onRequest may wait
        // or call the getters without blocking them.
        std::lock_guard lock(mutex_);
        logonBody_ = req.body;
        // The service starts a session for every check-auth, as a PHP service does.
        const std::string id = "fake" + std::to_string(++sessionsIssued_) + "x0123456789";
        // Issued before the account is checked, so a refused log-on leaves a usable session too.
        issued_.push_back(id);
        res.set_header("Set-Cookie", "PHPSESSID=" + id + "; path=/");
        // set_header adds a second Set-Cookie line and does not replace the first.
        if (!extraCookie.empty()) res.set_header("Set-Cookie", extraCookie + "; path=/");
        if (action != "checkauth") {
            res.set_content("failure unknown action", "text/plain");
        } else if (busyAnswers > 0) {
            // Busy answers are used up first, whatever the account: with busyAnswers = 2 the third
            // check-auth is the first to get past this branch.
            --busyAnswers;
            res.set_content("failure Too many connections", "text/plain");
        } else if (alreadyConnectedAnswers > 0) {
            --alreadyConnectedAnswers;
            res.set_content("failure User is already connected", "text/plain");
        } else if (req.get_param_value("user") != user || req.get_param_value("pass") != password) {
            res.set_content(wrongLogonAnswer, "text/plain");
        } else {
            res.set_content("success\r\n", "text/plain");
        }
        res.body = answerPrefix + res.body;
    });
    server_->Get("/exchange.x", [this](const httplib::Request& req, httplib::Response& res) {
        std::string action = req.get_param_value("action");
        const std::string cookie = sessionCookie(req);
        // Logged with its index, as "query0", so the branches below test for the prefix.
        if (action == "query") action += req.get_param_value("packidx");
        record(action, req);
        if (onRequest) onRequest(action);
        std::lock_guard lock(mutex_);
        if (!knownSession(issued_, cookie)) {
            res.set_content("failure no session", "text/plain");
        } else if (action == "setup") {
            res.set_content("success\r\ncoll_time=" + collTime + "\r\n", "text/plain");
        } else if (action == "init") {
            std::size_t rows = 0;
            // Rows are counted as line breaks, not as XML elements: a package of three lines, each
            // ended by \n, adds 3.
            for (const auto& p : packages) rows += static_cast<std::size_t>(std::count(p.begin(), p.end(), '\n'));
            std::string body = "success\r\npackage_cnt=" + std::to_string(packages.size()) + "\r\n";
            if (sendRowCount) body += "row_cnt=" + std::to_string(rows) + "\r\n";
            res.set_content(body, "text/plain");
        } else if (action.rfind("query", 0) == 0) {
            const auto index = static_cast<std::size_t>(std::stoul(req.get_param_value("packidx")));
            res.set_content(index < packages.size() ? packages[index] : "failure no such package", "text/xml");
        } else if (action == "fix") {
            res.set_content(refuseFix ? "failure fix refused" : "success\r\n", "text/plain");
        } else if (action == "end") {
            // The id stays in issued_, so requests that carry it are still answered after the
            // session's end.
            res.set_content("success\r\n", "text/plain");
        } else {
            res.set_content("failure unknown action", "text/plain");
        }
        // Packages go out exactly as scripted, without the prefix.
        if (action.rfind("query", 0) != 0) res.body = answerPrefix + res.body;
    });
    server_->Get("/update.x", [this](const httplib::Request& req, httplib::Response& res) {
        record("version " + req.get_param_value("version"), req);
        if (onRequest) onRequest("version");
        std::lock_guard lock(mutex_);
        res.set_content(versionAnswer, "text/xml");
    });
    // Binding comes before the thread starts, so the port is known when the constructor returns.
    // The wait for is_running matters to the destructor as well: stop() does nothing on a server
    // not yet running, and join() would then hang.
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::yield();
}

FakeUpdateService::~FakeUpdateService() {
    // Makes listen_after_bind return, which join() waits for.
    server_->stop();
    thread_.join();
}

std::string FakeUpdateService::hostPort() const { return "127.0.0.1:" + std::to_string(port_); }

void FakeUpdateService::record(const std::string& action, const httplib::Request& req) {
    // One lock covers all four lists, so the same position in each belongs to the same request.
    std::lock_guard lock(mutex_);
    requests_.push_back(action);
    cookies_.push_back(sessionCookie(req));
    cookieHeaders_.push_back(cookieLines(req));
    accepts_.push_back(req.get_header_value("Accept"));
}

std::vector<std::string> FakeUpdateService::cookieHeaders() const {
    // The copy is made before the lock is released, so this can be called while requests arrive.
    std::lock_guard lock(mutex_);
    return cookieHeaders_;
}

std::vector<std::string> FakeUpdateService::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<std::string> FakeUpdateService::sessionCookies() const {
    std::lock_guard lock(mutex_);
    return cookies_;
}

std::vector<std::string> FakeUpdateService::acceptHeaders() const {
    std::lock_guard lock(mutex_);
    return accepts_;
}

std::string FakeUpdateService::lastLogonBody() const {
    std::lock_guard lock(mutex_);
    return logonBody_;
}

}  // namespace corvane::updater::testing

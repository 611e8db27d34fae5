/*
 * Runs a session's requests through libcurl and collects the answers so that a block can read them
 * while a transfer goes on. Get, GetAsync and GetHeader first make sure that no earlier request
 * runs, join its thread and clear the abort flag; Perform then sets the easy handle up and drives
 * it. The callbacks run on the transferring thread and append header and body under the session's
 * mutex. A second, process-wide mutex guards the set of multi handles, through which an abort
 * wakes a transfer that sleeps in its poll.
 */
#include "tarnwick/block/functions/http_session.h"

#include "tarnwick/block/functions/net_limit.h"
#include "tarnwick/block/functions/text_helpers.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/engine/run_abort.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <set>

#include <strings.h>
#include <sys/mman.h>

namespace tarnwick::block {

namespace {

constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; MSIE 5.0; Windows 98)";
constexpr std::size_t kSectionMax = 10000;
constexpr std::size_t kReserveMax = std::size_t{1} << 31;  // an announced length beyond this is not trusted

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    // The size is compared first because a string_view need not end in a zero byte, and
    // strncasecmp could otherwise read past it.
    return text.size() >= prefix.size() && strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

void Fail(const std::string& message) { throw BlockError(BlockError::Kind::Operation, message); }

// A large receive buffer is touched page by page as the body arrives; huge pages make that far
// fewer page faults (a cost that dominates a fast download on a virtual machine).
void AdviseHugePages(std::string& buffer) {
    // 2 MiB, so buffers below 8 MiB are left alone.
    constexpr std::uintptr_t kHuge = std::uintptr_t{1} << 21;
    if (buffer.capacity() < 4 * kHuge) return;
    const auto begin = reinterpret_cast<std::uintptr_t>(buffer.data());
    // The start is rounded up and the end down, so that only whole 2 MiB blocks inside the buffer
    // are advised. A 9 MiB buffer that starts at 3 MiB ends at 12 MiB, and the 8 MiB from 4 to 12
    // are advised. The result of madvise is ignored, as it is only a hint.
    const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t last = (begin + buffer.capacity()) & ~(kHuge - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

struct CurlInit {
    CurlInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

}  // namespace

void CheckHttpUrl(std::string_view url, std::string_view function) {
    // This check comes before the one for the scheme, whose message repeats the URL and so never
    // prints a control character.
    for (unsigned char ch : url)
        if (ch < 32 || ch == 127)
            throw BlockError(BlockError::Kind::Argument, std::string(function) + ": the URL holds a control character");
    if (!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://"))
        throw BlockError(BlockError::Kind::Argument, std::string(function) + ": only http and https URLs are fetched: " + std::string(url));
}

namespace {

// The multi handles of the sessions, which an abort of the run wakes from their wait at once.
std::mutex& WakeMutex() {
    static auto* m = new std::mutex;  // never destroyed: sessions may end after this file's statics
    return *m;
}

// Guarded by WakeMutex. A handle is in the set from the constructor of its Curl until just before
// its cleanup.
std::set<CURLM*>& Wakeable() {
    static auto* s = new std::set<CURLM*>;
    return *s;
}

void WakeAll(bool aborted) {
    if (!aborted) return;
    // Held through the loop, so that ~Curl on another thread cannot clean up a handle while it is
    // being woken.
    std::lock_guard lock(WakeMutex());
    for (CURLM* multi : Wakeable()) curl_multi_wakeup(multi);
}

}  // namespace

// The request runs through a multi handle of the session's own (its connections kept between
// requests), whose wait an abort wakes.
struct HttpSession::Curl {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* headers = nullptr;
    curl_slist* proxyHeaders = nullptr;
    // libcurl keeps only the pointer and writes here during a transfer, so the buffer has to live
    // as long as the easy handle.
    char error[CURL_ERROR_SIZE] = {};
    Curl() : easy(curl_easy_init()), multi(curl_multi_init()) {
        // A static local, so that the process registers one listener, however many sessions are
        // opened.
        static const bool listening = [] {
            AddAbortListener(WakeAll);
            return true;
        }();
        (void)listening;
        std::lock_guard lock(WakeMutex());
        if (multi) Wakeable().insert(multi);
    }
    ~Curl() {
        if (multi) {
            std::lock_guard lock(WakeMutex());
            // Must come before curl_multi_cleanup, or WakeAll could wake a freed handle.
            Wakeable().erase(multi);
        }
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
        // The lists go after the easy handle, which refers to them without a copy of its own.
        curl_slist_free_all(headers);
        curl_slist_free_all(proxyHeaders);
    }
    Curl(const Curl&) = delete;
    Curl& operator=(const Curl&) = delete;

    void Wake() {
        std::lock_guard lock(WakeMutex());
        if (multi) curl_multi_wakeup(multi);
    }

    // The transfer of the easy handle; stopped at once when stop() turns true after a wake.
    template <class Stop>
    CURLcode Transfer(Stop stop) {
        if (curl_multi_add_handle(multi, easy) != CURLM_OK) return CURLE_FAILED_INIT;
        CURLcode rc = CURLE_OK;
        for (int running = 1;;) {
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                rc = CURLE_FAILED_INIT;
                break;
            }
            if (!running) {
                int left = 0;
                // curl_multi_perform reports only trouble with the multi handle itself; how the
                // transfer ended stands in its DONE message.
                while (CURLMsg* msg = curl_multi_info_read(multi, &left))
                    if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) rc = msg->data.result;
                break;
            }
            // A wake that arrives between this test and the poll is not lost: libcurl then lets
            // the next poll return at once. The code is the one libcurl itself gives when Progress
            // stops a transfer.
            if (stop()) {
                rc = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            // At most until libcurl's next timer (connect and speed limits).
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        // Reached from each way out of the loop, since the easy handle must be detached before it
        // can be added for the next request.
        curl_multi_remove_handle(multi, easy);
        return rc;
    }
};

struct HttpCallbacks {
    static std::size_t Body(char* p, std::size_t size, std::size_t n, void* user) {
        auto* s = static_cast<HttpSession*>(user);
        // libcurl ends the transfer with an error when a callback takes fewer bytes than it was
        // given.
        if (s->abort_) return 0;
        std::lock_guard lock(s->mutex_);
        if (s->data_.capacity() - s->data_.size() < size * n) {
            // Room for the announced rest of the body at once, not step by step.
            curl_off_t length = -1;
            curl_easy_getinfo(s->curl_->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            // libcurl gives -1 for an unknown length, which makes rest 0, and only the piece at
            // hand is reserved. With 50,000,000 announced and nothing received, the whole body is
            // reserved at once. Above 2 GiB nothing is reserved and append grows the buffer by
            // itself.
            const auto rest = static_cast<std::size_t>(std::max<curl_off_t>(length - s->rcvd_, 0));
            if (rest <= kReserveMax) {
                s->data_.reserve(s->data_.size() + std::max(rest, size * n));
                AdviseHugePages(s->data_);
            }
        }
        s->data_.append(p, size * n);
        s->rcvd_ += static_cast<std::int64_t>(size * n);
        s->state_ = HttpSession::WaitingBody;
        return size * n;
    }
    static std::size_t HeaderLine(char* p, std::size_t size, std::size_t n, void* user) {
        auto* s = static_cast<HttpSession*>(user);
        if (s->abort_) return 0;
        std::lock_guard lock(s->mutex_);
        // libcurl passes one line per call, status lines and the headers of redirects included, so
        // header_ may hold several answers in a row.
        AppendHeaderLine(s->header_, std::string_view(p, size * n));
        return size * n;
    }
    // libcurl calls it at least once a second, also while no byte comes: an aborted run ends the wait.
    static int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        // The conditional applies to the whole "or": either flag gives 1, which makes libcurl
        // stop.
        return static_cast<HttpSession*>(user)->abort_ || RunAbortRequested() ? 1 : 0;
    }
    // libcurl calls it once the connection stands and before the request is sent, so the state
    // goes from DnsLookup straight to WaitingHeader, and back to it at a redirect.
    static int Prereq(void* user, char*, char*, int, int) {
        auto* s = static_cast<HttpSession*>(user);
        s->state_ = HttpSession::WaitingHeader;
        return CURL_PREREQFUNC_OK;
    }
};

HttpSession::HttpSession(HttpOptions options) : options_(std::move(options)) {
    // The first session initialises libcurl, once even with several threads; this must be done
    // before Curl creates its handles.
    static CurlInit init;
    curl_ = std::make_unique<Curl>();
    if (!curl_->easy || !curl_->multi) Fail("uvac_http_OpenSession: no HTTP client");
    curl_->headers = curl_slist_append(nullptr, "Accept: */*");
    if (!options_.proxyConnection.empty())
        curl_->proxyHeaders = curl_slist_append(nullptr, ("Proxy-Connection: " + options_.proxyConnection).c_str());
}

HttpSession::~HttpSession() {
    // The flag is set before the wake so that the woken loop sees it. The join must follow,
    // because the thread uses this object and destroying a joinable std::thread terminates the
    // process.
    abort_ = true;
    curl_->Wake();
    if (thread_.joinable()) thread_.join();
}

// running_ covers asynchronous requests only; a synchronous one keeps its caller waiting in the
// call.
void HttpSession::CheckIdle() const {
    if (running_) Fail("uvac_http: the session is busy with a request");
}

// A transport failure is returned, not raised, so that Get can raise it and GetHeader can answer
// false. With totalSeconds 0 the request has no overall limit.
HttpSession::Result HttpSession::Perform(bool head, long totalSeconds) {
    CURL* e = curl_->easy;
    // Drops the options of the request before, such as the NOBODY of a GetHeader, but keeps open
    // connections. Whatever a request needs must therefore be set again below.
    curl_easy_reset(e);
    const long limit = NetLimitSeconds();
    curl_easy_setopt(e, CURLOPT_URL, options_.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_UNRESTRICTED_AUTH, 0L);
    // Keeps libcurl from using signals for its timeouts, which do not go with several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, curl_->headers);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, curl_->error);
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 256L * 1024);  // fewer, larger pieces of a big body
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, limit);
    // These two work together: less than 1 byte a second for limit seconds ends the transfer,
    // while a slow but steady one goes on.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, limit);
    if (totalSeconds > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT, totalSeconds);
    if (head) curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    if (!options_.rangeBegin.empty() || !options_.rangeEnd.empty()) {
        // "0" and "499" give "0-499", the first 500 bytes; "500" alone as the begin gives "500-",
        // the rest from there; "500" alone as the end gives "-500", the last 500 bytes.
        const std::string range = options_.rangeBegin + "-" + options_.rangeEnd;
        curl_easy_setopt(e, CURLOPT_RANGE, range.c_str());  // copied by libcurl
    }
    if (!options_.user.empty() || !options_.password.empty()) {
        curl_easy_setopt(e, CURLOPT_USERNAME, options_.user.c_str());
        curl_easy_setopt(e, CURLOPT_PASSWORD, options_.password.c_str());
    }
    // An empty proxy turns the environment's proxy variables off as well.
    curl_easy_setopt(e, CURLOPT_PROXY, options_.proxy.c_str());
    if (!options_.proxy.empty()) {
        curl_easy_setopt(e, CURLOPT_PROXYPORT, options_.proxyPort);
        if (!options_.proxyUser.empty() || !options_.proxyPassword.empty()) {
            curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, options_.proxyUser.c_str());
            curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, options_.proxyPassword.c_str());
        }
        if (curl_->proxyHeaders) {
            // Keeps the Proxy-Connection line to requests that go to the proxy; without it libcurl
            // could send it to the server as well.
            curl_easy_setopt(e, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE);
            curl_easy_setopt(e, CURLOPT_PROXYHEADER, curl_->proxyHeaders);
        }
    }
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpCallbacks::Body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &HttpCallbacks::HeaderLine);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    // libcurl calls the progress function only when this is off.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &HttpCallbacks::Progress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &HttpCallbacks::Prereq);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, this);

    {
        // Body subtracts rcvd_ from the announced length, so it must start at 0 for each request.
        // data_ is left to grow.
        std::lock_guard lock(mutex_);
        rcvd_ = 0;
        status_ = 0;
    }
    // libcurl does not write a text for every error; emptied here, the buffer cannot show an older
    // one, and curl_easy_strerror steps in below.
    curl_->error[0] = '\0';
    state_ = DnsLookup;
    const CURLcode rc = curl_->Transfer([this] { return abort_ || RunAbortRequested(); });
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    {
        std::lock_guard lock(mutex_);
        status_ = status;
    }
    // Set after the status, so a block that sees Ready also finds the final status. It replaces
    // Aborting too.
    state_ = Ready;
    Result r{static_cast<int>(rc), {}};
    if (rc != CURLE_OK) r.message = curl_->error[0] ? curl_->error : curl_easy_strerror(rc);
    return r;
}

void HttpSession::Get() {
    CheckIdle();
    Wait();
    // Cleared only after Wait, when no thread is left that an earlier abort still has to stop.
    abort_ = false;
    const Result r = Perform(false, 0);
    if (r.code != CURLE_OK) Fail("uvac_http_Get: " + options_.url + ": " + r.message);
    const long status = StatusCode();
    // To libcurl a 404 is a transfer that went well, so the status needs a test of its own.
    if (status >= 400) Fail("uvac_http_Get: status " + std::to_string(status) + " for " + options_.url);
}

void HttpSession::GetAsync() {
    CheckIdle();
    // Joins a thread that has finished but is still joinable; assigning a new one over it would
    // terminate the process.
    Wait();
    abort_ = false;
    // Set before the thread starts, so that a request made right after this call finds the session
    // busy. The state is set here as well, or a block could still read the old Ready.
    running_ = true;
    state_ = DnsLookup;
    thread_ = std::thread([this] {
        Perform(false, 0);
        running_ = false;
    });
}

bool HttpSession::GetHeader() {
    CheckIdle();
    Wait();
    abort_ = false;
    {
        std::lock_guard lock(mutex_);
        header_.clear();  // the answer's header alone, not the earlier requests' too
    }
    const Result r = Perform(true, NetLimitSeconds());
    return r.code == CURLE_OK && StatusCode() == 200;
}

void HttpSession::Abort() {
    if (!running_) return;
    state_ = Aborting;
    // Set before the wake, or the loop could wake, see no abort and go back to its poll.
    abort_ = true;
    curl_->Wake();
}

void HttpSession::Wait() {
    if (thread_.joinable()) thread_.join();
}

// Returns a copy, as Body may append to the buffer, and move it, as soon as the lock is released.
std::string HttpSession::Data() const {
    std::lock_guard lock(mutex_);
    return data_;
}

std::int64_t HttpSession::RcvdCount() const {
    std::lock_guard lock(mutex_);
    return rcvd_;
}

long HttpSession::StatusCode() const {
    std::lock_guard lock(mutex_);
    return status_;
}

std::string HttpSession::Header() const {
    std::lock_guard lock(mutex_);
    return std::string(trimControls(header_));
}

// Header() hands over a copy, so the search runs without the lock.
std::string HttpSession::HeaderSection(std::string_view name) const { return FindHeaderSection(Header(), name); }

void AppendHeaderLine(std::string& header, std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.empty()) return;
    // The line end goes in front: a status line and "A: 1" become "\r\nHTTP/1.1 200 OK\r\nA: 1".
    header += "\r\n";
    header += line;
}

std::string FindHeaderSection(std::string_view text, std::string_view name) {
    if (name.empty()) return {};
    std::size_t end = text.size();
    // Goes from the last line back to the first, so the first match is the latest header: in "A:
    // 1\r\nA: 2" the name "a" gives "2".
    for (;;) {
        // With end 0, end - 1 would wrap round to the largest size_t, and rfind would search from
        // the end of the text again without ever finishing.
        const std::size_t nl = end == 0 ? std::string::npos : text.rfind('\n', end - 1);
        const std::size_t begin = nl == std::string::npos ? 0 : nl + 1;
        std::string_view line(text.data() + begin, end - begin);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The colon must follow the name directly, so "Content" does not match "Content-Type:
        // text/html".
        if (StartsWithNoCase(line, name) && line.size() > name.size() && line[name.size()] == ':')
            return std::string(trimControls(line.substr(name.size() + 1, kSectionMax)));
        if (nl == std::string::npos) return {};
        end = nl;
    }
}

}  // namespace tarnwick::block

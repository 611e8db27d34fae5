// HTTP sessions against a cpp-httplib server on loopback.
#include "data_fixture.h"

#include "tarnwick/block/runtime/block_error.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace tarnwick::block::data::testing {
namespace {

Value T(const std::string& s) { return Value::text(s); }

std::string Payload() {
    std::string s;
    // Since 7 is odd, i * 7 % 256 runs through all 256 byte values before it repeats, so the body
    // holds NUL, CR and LF as well. A session that stopped at a NUL or changed line ends would
    // fail the comparison with this text.
    for (int i = 0; i < 5000; ++i) s += static_cast<char>(i * 7 % 256);
    return s;
}

// Binds its port before the thread starts, so Url() is right as soon as the constructor returns.
// The routes are registered first, while port_ is still 0; a handler that needs the port must read
// it when it is called.
class Server {
public:
    Server() {
        server_.Get("/file.bin", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(Payload(), "application/x-test");
        });
        server_.Get("/agent", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("User-Agent") + "|" + req.get_header_value("Accept"), "text/plain");
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("gone", "text/plain");
        });
        // Each call of the provider waits 200 ms and sends one byte, and offset counts the bytes
        // already sent. The body therefore ends after 20 bytes and takes at least 4 seconds, long
        // enough to look at a running transfer or to abort it.
        server_.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= 20) {
                    sink.done();
                    return true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                sink.write("x", 1);
                return true;
            });
        });
        server_.Get("/auth", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("[" + req.get_header_value("Authorization") + "]", "text/plain");
        });
        server_.Get("/elsewhere", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("http://localhost:" + std::to_string(port_) + "/auth");
        });
        server_.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        server_.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/passwd");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~Server() {
        // listen_after_bind() returns only once the server is stopped, so stop() has to come
        // before the join or the destructor would wait forever.
        server_.stop();
        thread_.join();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

Value Open(const std::string& options) { return call("uvac_http_OpenSession", {T(options)}); }

int Occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    // The search goes on one character after each hit, so overlapping hits count too: "aa" occurs
    // twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(HttpSessions, GetKeepsEveryBodyAndTheHeaderLines) {
    Server server;  // outlives the sessions and their kept-alive connections
    DataScope scope;
    const Value h = Open("URL=" + server.Url("/file.bin"));
    ASSERT_EQ(h.type(), ValueType::Int32);
    EXPECT_EQ(call("uvac_http_Data", {h}).asText(), "");
    // A successful Get gives NULL; body, status and header are fetched from the session by calls
    // of their own.
    EXPECT_TRUE(call("uvac_http_Get", {h}).isNull());
    EXPECT_EQ(call("uvac_http_Data", {h}).asText(), Payload());
    EXPECT_EQ(call("uvac_http_StatusCode", {h}).asInt32(), 200);
    EXPECT_EQ(call("uvac_http_RcvdCount", {h}).asInt32(), 5000);
    EXPECT_EQ(call("uvac_http_State", {h}).asInt32(), 0);
    // The server sends the name as Content-Type, so this lookup also shows that case does not
    // matter.
    EXPECT_EQ(call("uvac_http_HeaderSection", {h, T("content-type")}).asText(), "application/x-test");
    // A NULL name gives NULL, whereas a name that is not in the header gives an empty text.
    EXPECT_TRUE(call("uvac_http_HeaderSection", {h, Value()}).isNull());
    EXPECT_EQ(call("uvac_http_HeaderSection", {h, T("X-None")}).asText(), "");
    const std::string header = call("uvac_http_Header", {h}).asText();
    // rfind with position 0 can match only at the start, so this checks that the status line is
    // kept as the first header line.
    EXPECT_EQ(header.rfind("HTTP/1.1 200", 0), 0u) << header;
    EXPECT_NE(header.find("\r\nContent-Length: 5000"), std::string::npos) << header;
    // The receive buffer is never emptied.
    call("uvac_http_Get", {h});
    EXPECT_EQ(call("uvac_http_Data", {h}).asText(), Payload() + Payload());
    // The count belongs to the latest answer alone: it stays 5000 although the body text has grown
    // to 10000 bytes.
    EXPECT_EQ(call("uvac_http_GetProperty", {h, T("rcvdcount")}).asInt32(), 5000);
    EXPECT_EQ(call("uvac_http_GetProperty", {h, T("URL")}).asText(), server.Url("/file.bin"));
    // "untouched" is how a result shows that the function never set, so an unknown property is
    // told apart from one that is NULL or empty.
    EXPECT_EQ(call("uvac_http_GetProperty", {h, T("NoSuch")}).asText(), "untouched");
    // GetHeader's header is its own answer's: the two GETs' lines are gone.
    EXPECT_EQ(Occurrences(call("uvac_http_Header", {h}).asText(), "HTTP/1.1 200"), 2);
    EXPECT_TRUE(call("uvac_http_GetHeader", {h}).asBoolean());
    EXPECT_EQ(Occurrences(call("uvac_http_Header", {h}).asText(), "HTTP/1.1 200"), 1);
    // A closed session is no session: every function, a second close too, does nothing and gives NULL.
    EXPECT_TRUE(call("uvac_http_CloseSession", {h}).isNull());
    for (const char* f : {"uvac_http_Data", "uvac_http_Header", "uvac_http_Get", "uvac_http_GetHeader",
                          "uvac_http_CloseSession", "uvac_http_State", "uvac_http_RcvdCount"}) {
        // Checked twice because a NULL alone would not show whether an error had been raised on
        // the way.
        EXPECT_EQ(errorOf(f, {h}), "no error") << f;
        EXPECT_TRUE(call(f, {h}).isNull()) << f;
    }

    const Value a = Open("URL=" + server.Url("/agent"));
    call("uvac_http_Get", {a});
    // With no option but the URL, the session still sends these User-Agent and Accept values; the
    // route echoes them with a bar between.
    EXPECT_EQ(call("uvac_http_Data", {a}).asText(), "Mozilla/4.0 (compatible; MSIE 5.0; Windows 98)|*/*");
}

TEST(HttpSessions, RangeAsksForThoseBytes) {
    Server server;  // outlives the sessions and their kept-alive connections
    DataScope scope;
    // Both ends are inclusive, so 10 to 19 asks for ten bytes, which are substr(10, 10) of the
    // payload.
    const Value h = Open("URL=" + server.Url("/file.bin") + ";ContentRangeBegin=10;ContentRangeEnd=19");
    call("uvac_http_Get", {h});
    EXPECT_EQ(call("uvac_http_StatusCode", {h}).asInt32(), 206);
    EXPECT_EQ(call("uvac_http_Data", {h}).asText(), Payload().substr(10, 10));
    // CRB answers with the value given as ContentRangeBegin, and as text rather than as a number.
    EXPECT_EQ(call("uvac_http_GetProperty", {h, T("CRB")}).asText(), "10");
    EXPECT_EQ(call("uvac_http_GetProperty", {h, T("ContentRangeEnd")}).asText(), "19");
}

TEST(HttpSessions, FailedAnswersAndRefusedUrls) {
    Server server;  // outlives the sessions and their kept-alive connections
    DataScope scope;
    const Value h = Open("URL=" + server.Url("/missing"));
    // GetHeader reports a 404 as false without raising, and still keeps the header lines of that
    // answer.
    EXPECT_FALSE(call("uvac_http_GetHeader", {h}).asBoolean());
    EXPECT_NE(call("uvac_http_Header", {h}).asText().find("404"), std::string::npos);
    // A status of 400 or more raises after body and header are kept.
    EXPECT_EQ(errorOf("uvac_http_Get", {h}), "uvac_http_Get: status 404 for " + server.Url("/missing"));
    // Just one "gone": the earlier GetHeader added nothing to the body, and the failed Get added
    // its own answer once.
    EXPECT_EQ(call("uvac_http_Data", {h}).asText(), "gone");
    EXPECT_TRUE(call("uvac_http_GetHeader", {Open("URL=" + server.Url("/file.bin"))}).asBoolean());

    EXPECT_EQ(errorOf("uvac_http_Get", {Open("URL=file:///etc/passwd")}),
              "uvac_http_Get: only http and https URLs are fetched: file:///etc/passwd");
    // Here the first URL is a permitted one and only the redirect leads to file:, so the limit on
    // schemes must hold for redirect targets too.
    EXPECT_NE(errorOf("uvac_http_Get", {Open("URL=" + server.Url("/to-file"))}), "no error");
    // The route redirects to itself, so this Get can end only because the number of redirects is
    // limited.
    EXPECT_NE(errorOf("uvac_http_Get", {Open("URL=" + server.Url("/loop"))}).find("redirect"), std::string::npos);
    // The quotes keep CR and LF inside the option's value. The error comes from OpenSession
    // already, before any request could carry the second line as a header.
    EXPECT_EQ(errorOf("uvac_http_OpenSession", {T("URL=\"" + server.Url("/file.bin") + "\r\nX-A: b\"")}),
              "uvac_http_OpenSession: the option URL holds a control character");
    // Handles: NULL, 0 and a handle of another kind are no session and give NULL.
    EXPECT_TRUE(call("uvac_http_Data", {Value()}).isNull());
    EXPECT_TRUE(call("uvac_http_StatusCode", {Value::int32(0)}).isNull());
    // Unlike the other functions, GetProperty sets no result at all for a handle that is no
    // session.
    EXPECT_EQ(call("uvac_http_GetProperty", {Value::int32(0), T("URL")}).asText(), "untouched");
    EXPECT_EQ(errorOf("uvac_http_Data", {Value::int32(0)}), "no error");
    EXPECT_TRUE(call("uvac_http_Data", {Value::int32(0)}).isNull());
    // A live handle of the same table but of another kind, so looking up the number alone is not
    // enough: the kind has to be compared as well.
    const Value other = call("uvac_pop3_OpenSession", {Value()});
    EXPECT_EQ(errorOf("uvac_http_CloseSession", {other}), "no error");
    EXPECT_TRUE(call("uvac_http_Get", {other}).isNull());
}

TEST(HttpSessions, CredentialsStayWithTheirHostAndProxyVariablesAreIgnored) {
    Server server;
    DataScope scope;
    // Both spellings point to port 1 on loopback, where no proxy is expected; a session that
    // followed them could not reach the test server and its Get would fail.
    setenv("http_proxy", "http://127.0.0.1:1", 1);
    setenv("HTTP_PROXY", "http://127.0.0.1:1", 1);
    const Value h = Open("URL=" + server.Url("/auth") + ";UserName=u;Password=p");
    call("uvac_http_Get", {h});
    // dTpw is the Base64 form of "u:p", the user name and password joined by a colon.
    EXPECT_EQ(call("uvac_http_Data", {h}).asText(), "[Basic dTpw]");
    const Value r = Open("URL=" + server.Url("/elsewhere") + ";UserName=u;Password=p");
    call("uvac_http_Get", {r});
    // The empty brackets come from /auth itself, so the redirect was followed, but the request to
    // localhost carried no Authorization header.
    EXPECT_EQ(call("uvac_http_Data", {r}).asText(), "[]");
    EXPECT_EQ(call("uvac_http_StatusCode", {r}).asInt32(), 200);
    // The environment belongs to the whole process, so later tests would otherwise inherit these
    // settings.
    unsetenv("http_proxy");
    unsetenv("HTTP_PROXY");
}

TEST(HttpSessions, GetAsyncRunsWhileTheBlockWaitsAndAbortEndsIt) {
    Server server;  // outlives the sessions and their kept-alive connections
    DataScope scope;
    const Value h = Open("URL=" + server.Url("/slow"));
    call("uvac_http_GetAsync", {h});
    // The first byte is sent after about 200 ms and the last after 4 seconds, so half a second
    // falls in the middle of the body.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const int state = call("uvac_http_State", {h}).asInt32();
    EXPECT_TRUE(state == 5 || state == 6) << state;
    // Waits up to 100 times 100 ms, about 10 seconds, against the 4 seconds the body needs; state
    // 0 means the transfer is over.
    for (int i = 0; i < 100 && call("uvac_http_State", {h}).asInt32() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(call("uvac_http_Data", {h}).asText(), std::string(20, 'x'));

    call("uvac_http_GetAsync", {h});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    call("uvac_http_Abort", {h});
    // Allows only about one second, far less than the rest of the body would take, so state 0 in
    // time can come only from the abort.
    for (int i = 0; i < 20 && call("uvac_http_State", {h}).asInt32() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(call("uvac_http_State", {h}).asInt32(), 0);
    // The buffer still holds the 20 bytes of the first transfer. A complete second one would make
    // 40, so anything less shows that it was cut short.
    EXPECT_LT(call("uvac_http_Data", {h}).asText().size(), 40u);
    // A session left running is ended with its block.
    call("uvac_http_GetAsync", {h});
}

TEST(HttpSessions, GetHeaderGivesUpOnASilentServer) {
    DataScope scope;
    // A socket that listens but never answers.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and bind() picks a free one; getsockname() below reads which one it
    // was.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The kernel completes connections to a listening socket even though accept() is never called,
    // so the client connects and then waits in vain for an answer.
    ASSERT_EQ(listen(fd, 4), 0);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    // Set before the request so that the wait is short; the 10 seconds checked below leave ample
    // room for a slow machine.
    setenv("TARNWICK_NET_TIMEOUT", "1", 1);
    const Value h = Open("URL=http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(call("uvac_http_GetHeader", {h}).asBoolean());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    unsetenv("TARNWICK_NET_TIMEOUT");
    close(fd);
}

}  // namespace
}  // namespace tarnwick::block::data::testing

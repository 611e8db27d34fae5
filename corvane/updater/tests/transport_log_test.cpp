// The transport's log lines, the only trace of a failed update, against a real
// service and a real proxy on loopback, and against a port that refuses.
#include "corvane/updater/answer_text.h"
#include "corvane/updater/service_client.h"
#include "corvane/updater/transport_events.h"

#include "fake_update_service.h"
#include "updater_fixture.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane::updater::testing {
namespace {

// A forwarding HTTP proxy on 127.0.0.1: every request, whatever host it names,
// goes to the service's port; the Proxy-Authorization header each carried is kept.
class LoopbackProxy {
public:
    explicit LoopbackProxy(int servicePort) : servicePort_(servicePort) {
        const auto forward = [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex_);
                authorizations_.push_back(req.get_header_value("Proxy-Authorization"));
            }
            // The target is absolute ("http://host:port/path?query"): keep the path and query.
            const auto scheme = req.target.find("://");
            const auto slash = req.target.find('/', scheme == std::string::npos ? 0 : scheme + 3);
            const std::string path = slash == std::string::npos ? "/" : req.target.substr(slash);
            httplib::Client client("127.0.0.1", servicePort_);
            httplib::Headers headers;
            for (const char* name : {"Cookie", "Accept"})
                if (req.has_header(name)) headers.emplace(name, req.get_header_value(name));
            auto answer = req.method == "POST"
                              ? client.Post(path, headers, req.body, req.get_header_value("Content-Type"))
                              : client.Get(path, headers);
            if (!answer) {
                res.status = 502;
                return;
            }
            res.status = answer->status;
            if (answer->has_header("Set-Cookie")) res.set_header("Set-Cookie", answer->get_header_value("Set-Cookie"));
            res.set_content(answer->body, answer->get_header_value("Content-Type"));
        };
        server_.Get(".*", forward);
        server_.Post(".*", forward);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~LoopbackProxy() {
        server_.stop();
        thread_.join();
    }
    int port() const { return port_; }
    std::vector<std::string> authorizations() {
        std::lock_guard lock(mutex_);
        return authorizations_;
    }

private:
    int servicePort_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::vector<std::string> authorizations_;
};

int portOf(const std::string& hostPort) { return std::stoi(hostPort.substr(hostPort.find(':') + 1)); }

struct TransportLog : ::testing::Test {
    FakeUpdateService service;
    TestHost host;
    TestProgress progress;
    ServiceLink link;
    std::atomic<bool> cancelled{false};
    UpdaterTimes times{.sendRetryPauseMs = 10, .busyStepMs = 1, .maxSessionRecoveries = 2};
    ServiceClient client{link, host, progress, cancelled, times};

    // Check-auth on the main transport, then the init request on the second.
    void logOnAndInit() {
        ASSERT_TRUE(client.connect(kProductTitle));
        std::string answer;
        ASSERT_TRUE(client.sendRequest("/exchange.x?action=checkauth", "user=shop&pass=p%26ss+word", answer));
        EXPECT_EQ(answer, "success\r\n");
        ASSERT_TRUE(client.sendRequest("/exchange.x?action=setup", "", answer));
        ASSERT_TRUE(client.sendRequestSecond("/exchange.x?action=init&schema=0", answer)) << client.transportError();
        EXPECT_EQ(answer.rfind("success", 0), 0u) << answer;
    }

    // Each expected line (level and the line's start) after the one before it; the first missing one is told.
    std::string missing(const std::vector<std::string>& expected) {
        const auto lines = host.logLines();
        std::size_t at = 0;
        for (const auto& want : expected) {
            while (at < lines.size() && lines[at].rfind(want, 0) != 0) ++at;
            if (at == lines.size()) {
                std::string all;
                for (const auto& line : lines) all += line + "\n";
                return want + "\n--- the log:\n" + all;
            }
            ++at;
        }
        return {};
    }
    bool logged(const std::string& text) {
        for (const auto& line : host.logLines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
};

// The second transport's steps of one request on a fresh connection, as the log shows them.
const std::vector<std::string> kSecondRequestSteps = {
    "1 HTTP_STATUS: An HINTERNET handle has been created",
    "1 HTTP_STATUS: Successfully found the IP address of the server",
    "1 HTTP_STATUS: Connecting to the server",
    "1 HTTP_STATUS: Successfully connected to the server",
    "1 HTTP_STATUS: Sending the information request to the server",
    "1 HTTP_STATUS: Successfully sent the information request to the server",
    "1 HTTP_STATUS: Waiting for the server to respond to a request",
    "1 HTTP_STATUS: Successfully received a response from the server",
    "1 HTTP_STATUS: The response header has been received and is available with WinHttpQueryHeaders",
    "1 HTTP_STATUS: Data is available to be retrieved with WinHttpReadData",
    "1 HTTP_STATUS: Data was successfully read from the server",
    "1 HTTP_STATUS: The request completed successfully",
    "1 HTTP_STATUS: This handle value has been terminated",
};

TEST_F(TransportLog, ADirectRequestLogsEachStepInOrder) {
    host.set("KWService/DMode", service.hostPort());
    logOnAndInit();
    std::vector<std::string> expected = {
        "5 Подключение к удаленному серверу...",
        "1 Сервер: " + service.hostPort(),
        "5 Инициализация интернет сессии...",
        "1 AgentName: Корвейн.Велмар©",
        "1 Подключение InternetOpen с параметром INTERNET_OPEN_TYPE_DIRECT",
        "5 Подключение к серверу...",
        // check-auth: a POST without a session yet
        "5 .....Формирование заголовка",
        "1 .....Method = POST",
        "5 .....Добавление заголовка",
        "5 .....Отправка запроса на сервер",
        "5 .....Получение ответа сервера HTTP_QUERY_STATUS_CODE",
        "1 .....Код ответа сервера 200",
        "5 .....Получение ответа сервера HTTP_QUERY_RAW_HEADERS_CRLF",
        "5 .....Поиск идентификатора сессии в заголовке",
        "1 .....Идентификатор сессии [fa********]",
        // setup: a GET with the session
        "5 .....Формирование заголовка",
        "1 .....PHPSESSID=fa********",
        "5 .....Добавление заголовка",
        "5 .....Отправка запроса на сервер",
        "5 .....Получение ответа сервера HTTP_QUERY_STATUS_CODE",
        "5 .....Получение ответа сервера HTTP_QUERY_RAW_HEADERS_CRLF",
        // init on the second transport
        "1 INTERNET_OPTION_CONNECT_TIMEOUT = 300000 milliseconds",
        "1 INTERNET_OPTION_RECEIVE_TIMEOUT = 300000 milliseconds",
        "1 INTERNET_OPTION_SEND_TIMEOUT = 300000 milliseconds",
        "1 Сервер: " + service.hostPort(),
        "1 Подключение NO_PROXY",
    };
    expected.insert(expected.end(), kSecondRequestSteps.begin(), kSecondRequestSteps.end());
    EXPECT_EQ(missing(expected), "");
    // The session is the service's and was sent, but never stands whole in the log.
    EXPECT_EQ(service.sessionCookies().back(), "fake1x0123456789");
    EXPECT_FALSE(logged("fake1x0123456789"));
}

TEST_F(TransportLog, AProxiedRequestLogsTheProxyAndSendsItsCredentialsWithoutLoggingThePassword) {
    LoopbackProxy proxy(portOf(service.hostPort()));
    // A name only the proxy would resolve: the request can only have gone through it.
    host.set("KWService/DMode", "update.invalid:" + std::to_string(portOf(service.hostPort())));
    host.set("Proxy/ProxyService", "2");
    host.set("Proxy/ProxyHost", "127.0.0.1");
    host.set("Proxy/ProxyPort", std::to_string(proxy.port()));
    host.set("Proxy/ProxyUser", "proxyman");
    host.set("Proxy/ProxyPassword", "s3cret pw");
    host.set("InternetOprions/TimeoutConnect", "4000");
    logOnAndInit();
    const std::string hostLine = "1 Host: <127.0.0.1> Port: <" + std::to_string(proxy.port()) + "> User: <proxyman>";
    std::vector<std::string> expected = {
        "5 Подключение к удаленному серверу...",
        "1 Сервер: update.invalid:",
        "5 Инициализация интернет сессии...",
        "1 Подключение через прокси:",
        hostLine,
        "5 Подключение InternetOpen с параметром INTERNET_OPEN_TYPE_PROXY",
        "5 Подключение к серверу...",
        "5 Установка параметров прокси сервера",
        "1 InternetSetOption INTERNET_OPTION_PROXY_USERNAME",
        "1 InternetSetOption INTERNET_OPTION_PROXY_PASSWORD",
        "5 .....Формирование заголовка",
        "5 .....Отправка запроса на сервер",
        "1 .....Код ответа сервера 200",
        "1 INTERNET_OPTION_CONNECT_TIMEOUT = 4000 milliseconds",
        "1 Подключение NAMED_PROXY:",
        hostLine,
    };
    expected.insert(expected.end(), kSecondRequestSteps.begin(), kSecondRequestSteps.end());
    EXPECT_EQ(missing(expected), "");
    // Every request went through the proxy with the user's credentials (Basic "proxyman:s3cret pw").
    const auto seen = proxy.authorizations();
    ASSERT_EQ(seen.size(), 3u);
    for (const auto& a : seen) EXPECT_EQ(a, "Basic cHJveHltYW46czNjcmV0IHB3");
    EXPECT_EQ(service.requests(), (std::vector<std::string>{"checkauth", "setup", "init"}));
    EXPECT_FALSE(logged("s3cret"));
}

TEST_F(TransportLog, ARefusedConnectionLogsTheFailedStepItsCodeAndTheRetries) {
    host.set("KWService/DMode", "127.0.0.1:1");
    ASSERT_TRUE(client.connect(kProductTitle));
    std::string answer;
    EXPECT_FALSE(client.sendRequest("/exchange.x?action=checkauth", "user=shop", answer));
    EXPECT_FALSE(client.sendRequestSecond("/exchange.x?action=init&schema=0", answer));
    EXPECT_EQ(client.transportError(), "Сервер не принимает соединения");
    const std::vector<std::string> failedSend = {"2 Ошибка при отправке запроса", "2 Код ошибки 7",
                                                 "2 Сервер не принимает соединения (Couldn't connect to server)"};
    std::vector<std::string> expected = {"5 .....Формирование заголовка", "5 .....Добавление заголовка",
                                         "5 .....Отправка запроса на сервер"};
    for (int send = 2; send <= 3; ++send) {
        expected.insert(expected.end(), failedSend.begin(), failedSend.end());
        expected.push_back("5 .....Повтор отправки запроса на сервер (" + std::to_string(send) + ")...");
    }
    expected.insert(expected.end(), failedSend.begin(), failedSend.end());
    for (const char* line : {"1 Подключение NO_PROXY", "1 HTTP_STATUS: An HINTERNET handle has been created",
                             "1 HTTP_STATUS: Connecting to the server",
                             "1 HTTP_STATUS: An error occurred while sending an HTTP request",
                             "2 Сервер не принимает соединения (Couldn't connect to server)"})
        expected.push_back(line);
    EXPECT_EQ(missing(expected), "");
    EXPECT_FALSE(logged("Successfully connected to the server"));
    EXPECT_FALSE(logged("HTTP_QUERY_STATUS_CODE"));
}

TEST_F(TransportLog, AnAddressLibcurlCannotUseIsAConnectFailureAndIsNotSentAgain) {
    host.set("KWService/DMode", "bad host:80");
    ASSERT_TRUE(client.connect(kProductTitle));
    std::string answer;
    EXPECT_FALSE(client.sendRequest("/exchange.x?action=checkauth", "user=shop", answer));
    EXPECT_EQ(missing({"5 .....Отправка запроса на сервер", "2 Ошибка при подключении", "2 Код ошибки 3"}), "");
    EXPECT_FALSE(logged("Повтор отправки запроса"));
    EXPECT_EQ(progress.tasks, (std::vector<std::string>{"Ошибка при подключении"}));
}

TEST_F(TransportLog, TheDesktopsProxyIsReadAsLibcurlReadsIt) {
    host.set("KWService/DMode", service.hostPort());
    host.set("Proxy/ProxyService", "1");
    std::string answer;
    ASSERT_TRUE(client.connect(kProductTitle));
    const char* saved = std::getenv("http_proxy");
    const std::string before = saved ? saved : "";
    const auto restore = [&] {
        if (saved) ::setenv("http_proxy", before.c_str(), 1);
        else ::unsetenv("http_proxy");
    };
    ::unsetenv("all_proxy");
    ::unsetenv("ALL_PROXY");
    ::setenv("http_proxy", "http://me:hidden@proxy-host", 1);
    EXPECT_FALSE(client.sendRequestSecond("/exchange.x?action=init&schema=0", answer));
    ::unsetenv("http_proxy");
    EXPECT_TRUE(client.sendRequestSecond("/exchange.x?action=init&schema=0", answer));
    restore();
    EXPECT_EQ(missing({"1 Использование системных настроек DEFAULT_PROXY", "5 Определение системных настроек прокси",
                       "1 ProxyInfo AccessType: INTERNET_OPEN_TYPE_PROXY",
                       "1 Информация о прокси: http://me:********@proxy-host", "2 Ошибка при опеределении настроек прокси",
                       "1 Использование системных настроек DEFAULT_PROXY",
                       "1 ProxyInfo AccessType: INTERNET_OPEN_TYPE_DIRECT", "1 Подключение NO_PROXY",
                       "1 HTTP_STATUS: The request completed successfully"}),
              "");
    EXPECT_FALSE(logged("hidden"));
}

// A host whose settings raise: an exception of the library's kind or anything else.
class RaisingHost : public TestHost {
public:
    int raise = 0;  // 1 a std::exception, 2 something that is none
    std::string readString(std::string_view section, std::string_view key) override {
        if (raise == 1) throw std::runtime_error("настройки недоступны");
        if (raise == 2) throw 42;
        return TestHost::readString(section, key);
    }
};

TEST(TransportFailures, WhatTheSettingsRaiseIsLoggedAndAnswersFalse) {
    RaisingHost host;
    TestProgress progress;
    ServiceLink link;
    std::atomic<bool> cancelled{false};
    ServiceClient client{link, host, progress, cancelled, UpdaterTimes{}};
    std::string answer;
    for (int raise : {1, 2}) {
        host.raise = raise;
        EXPECT_FALSE(client.connect(kProductTitle));
        EXPECT_FALSE(client.connected());
        EXPECT_FALSE(client.sendRequestSecond("/exchange.x?action=init&schema=0", answer));
    }
    const auto lines = host.logLines();
    const auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("2 Ошибка при подключении к удаленному серверу настройки недоступны"));
    EXPECT_TRUE(has("2 настройки недоступны"));
    EXPECT_TRUE(has("2 Неизвестная ошибка при подключении к удаленному серверу (wInetConnectToServer)"));
    EXPECT_TRUE(has("2 Неизвестная ошибка при подключении к удаленному серверу (wInetRequestNew)"));
}

TEST(TransportEvents, EveryStepHasItsTextAndOthersAreUnknown) {
    EXPECT_EQ(transportEventText(EventResolving), "Looking up the IP address of a server name");
    EXPECT_EQ(transportEventText(EventRequestComplete), "The request completed successfully");
    EXPECT_EQ(transportEventText(0x3), "Unknown status: 3");
}

TEST(ProxyText, SchemeAndHttpPrefixAreStrippedAndPasswordsMasked) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"http://proxy:3128", "proxy:3128"}, {"http=proxy:8080", "proxy:8080"}, {"proxy", "proxy"},
        {"socks://http= host:1 ", "host:1"}};
    for (const auto& [in, out] : cases) {
        std::string text = in;
        stripProxyScheme(text);
        EXPECT_EQ(text, out) << in;
    }
    EXPECT_EQ(maskProxyCredentials("http://u:p@h:1"), "http://u:********@h:1");
    EXPECT_EQ(maskProxyCredentials("u@h:1"), "u@h:1");
    EXPECT_EQ(maskProxyCredentials("h:1"), "h:1");
}

}  // namespace
}  // namespace corvane::updater::testing

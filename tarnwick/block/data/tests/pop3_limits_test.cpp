// The limits of POP3 answers: lines split as they come, a line past LineBuffer::kMaxLine and a
// multi-line answer past MultiLineAnswer::kMaxBytes end with their errors, from a loopback server
// that sends far more, while the process stays small.
#include "fbapi/testing/peak_rss.h"
#include "tarnwick/block/functions/line_buffer.h"
#include "tarnwick/block/functions/pop3_session.h"
#include "tarnwick/block/runtime/block_error.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace tarnwick::block {
namespace {

TEST(LineBuffer, SplitsLinesAcrossPiecesAndKeepsToTheLimit) {
    LineBuffer b;
    // The piece ends inside the second line: "tw" must wait in the buffer until the next piece
    // brings its "o" and the LF.
    b.Append("one\r\ntw", 7);
    EXPECT_EQ(b.Next(), "one");
    EXPECT_EQ(b.Next(), std::nullopt);
    // A bare LF ends a line as well, and two in a row give an empty line. The final CR is held
    // back, since only the following piece shows that it belongs to a line end.
    b.Append("o\n\nthree\r", 9);
    EXPECT_EQ(b.Next(), "two");
    EXPECT_EQ(b.Next(), "");
    EXPECT_EQ(b.Next(), std::nullopt);
    b.Append("\n", 1);
    EXPECT_EQ(b.Next(), "three");

    const std::string full(LineBuffer::kMaxLine, 'x');
    b.Append(full.data(), full.size());
    b.Append("\r\n", 2);
    EXPECT_EQ(b.Next(), full) << "a line of exactly the limit is whole";
    b.Append(full.data(), full.size());
    // One byte more than the limit before the LF, so the line is refused although its end has
    // arrived.
    b.Append("y\n", 2);
    EXPECT_THROW(b.Next(), BlockError);

    // Appends half the limit three times without a line end. After two halves the buffer holds
    // exactly the limit and still waits; the third makes it one and a half times the limit, and
    // Next() raises.
    LineBuffer endless;
    for (int i = 0; i < 3; ++i) {
        endless.Append(full.data(), full.size() / 2);
        if (i < 2) {
            EXPECT_EQ(endless.Next(), std::nullopt);
        }
    }
    EXPECT_THROW(endless.Next(), BlockError) << "no line end in sight is refused before more comes";
}

// A server on loopback for one client: `talk` gets the accepted socket.
class OneClientServer {
public:
    // Port 0 lets the system choose, and getsockname() tells which port it was. The thread keeps
    // its own copy of talk, because the parameter is gone once the constructor returns.
    explicit OneClientServer(std::function<void(int)> talk) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("no loopback listener");
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this, talk] {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) return;
            talk(fd);
            ::close(fd);
        });
    }
    // If no client ever came, the thread still sits in accept(); the shutdown wakes it so that the
    // join can end. The descriptor is closed last, when the thread no longer uses it.
    ~OneClientServer() {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    std::string port() const { return std::to_string(port_); }

private:
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// MSG_NOSIGNAL turns writing to a closed connection into a failed call; without it, SIGPIPE would
// end the whole test process. A partly sent piece counts as failure too.
bool Send(int fd, const std::string& s) { return ::send(fd, s.data(), s.size(), MSG_NOSIGNAL) == ssize_t(s.size()); }

// Sends up to `total` bytes of `piece` again and again; stops when the client is gone.
void Flood(int fd, const std::string& piece, std::size_t total) {
    for (std::size_t sent = 0; sent < total && Send(fd, piece); sent += piece.size()) {
    }
}

// Takes one byte at a time so that nothing after the LF is consumed; it also returns when the
// client closes.
void ReadLine(int fd) {
    char c = 0;
    while (::recv(fd, &c, 1, 0) == 1 && c != '\n') {
    }
}

std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const BlockError& e) {
        return e.what();
    }
    return "no error";
}

TEST(Pop3Limits, AGreetingOfOneHugeLineEndsTheSession) {
    // 1024 pieces of 64 KB make 64 MB without one LF. The same small piece is sent again and
    // again, so the server thread hardly adds to the memory measured below.
    OneClientServer server([](int fd) { Flood(fd, std::string(65536, 'x'), 64u << 20); });
    Pop3Session s;
    s.host = "127.0.0.1";
    s.port = server.port();
    EXPECT_EQ(ErrorOf([&s] { s.Connect(); }), "The server sent a line longer than 1048576 bytes");
    EXPECT_FALSE(s.IsConnected());
    EXPECT_EQ(s.StateCode(), Pop3Session::Ready);
    EXPECT_LT(fbapi::testing::peakRssMb(), 200);
}

TEST(Pop3Limits, AMessagePastTheAnswerLimitEndsTheSession) {
    OneClientServer server([](int fd) {
        Send(fd, "+OK ready\r\n");
        ReadLine(fd);
        Send(fd, "+OK message follows\r\n");
        // Every line is 1000 bytes with its CR LF, far below the line limit, so only the sum can
        // end the answer: 80 MB are offered and 48 MB allowed.
        Flood(fd, std::string(998, 'm') + "\r\n", 80u << 20);
    });
    Pop3Session s;
    s.host = "127.0.0.1";
    s.port = server.port();
    ASSERT_TRUE(s.Connect());
    EXPECT_EQ(ErrorOf([&s] { s.Retr(1); }), "The server's answer is longer than 50331648 bytes");
    EXPECT_FALSE(s.IsConnected());
    // The lines collected before the limit was reached are dropped, so half a message is never
    // handed out.
    EXPECT_TRUE(s.MessageLines().empty());
    EXPECT_FALSE(s.Retr(1)) << "nothing is sent once disconnected";
    EXPECT_LT(fbapi::testing::peakRssMb(), 200);
}

}  // namespace
}  // namespace tarnwick::block

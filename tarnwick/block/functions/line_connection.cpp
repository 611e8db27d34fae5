/*
 * Holds a line-based conversation with a server over one non-blocking socket, in plain TCP or
 * through TLS. The constructor resolves, connects and does the handshake; SendLine and ReadLine
 * then carry the traffic, repeating an operation that would block once WaitFor reports the socket
 * ready. They share fd_, where -1 means closed, and ssl_, which when set routes the bytes through
 * OpenSSL. Received bytes gather in pending_, which cuts them into lines.
 */
#include "tarnwick/block/functions/line_connection.h"

#include "tarnwick/block/functions/net_limit.h"
#include "tarnwick/block/runtime/block_error.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarnwick::block {

struct LineConnection::Ssl {
    SSL_CTX* ctx = nullptr;
    SSL* ssl = nullptr;
    ~Ssl() {
        if (ssl) SSL_free(ssl);
        if (ctx) SSL_CTX_free(ctx);
    }
};

namespace {

struct AddrInfo {
    addrinfo* list = nullptr;
    ~AddrInfo() {
        if (list) freeaddrinfo(list);
    }
};

// Takes the oldest entry from OpenSSL's error queue. The queue can be empty, for instance when the
// peer just drops the connection, hence the fixed text.
std::string SslError() {
    const unsigned long e = ERR_get_error();
    if (!e) return "TLS failure";
    char text[256];
    ERR_error_string_n(e, text, sizeof text);
    return text;
}

}  // namespace

// The resolve error is thrown before a socket exists; the destructor does not run for an object
// whose constructor throws, so a descriptor opened earlier would leak.
LineConnection::LineConnection(const std::string& host, const std::string& port, Tls tls) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    AddrInfo ai;
    if (const int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &ai.list); rc != 0)
        throw BlockError(BlockError::Kind::Operation, "Cannot resolve host \"" + host + "\" (port " + port + "): " + gai_strerror(rc));
    // Addresses are tried in turn until one connects, and each gets its own time limit. error_
    // keeps the reason of the latest failure.
    for (addrinfo* a = ai.list; a && fd_ < 0; a = a->ai_next) {
        fd_ = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd_ < 0) {
            error_ = std::strerror(errno);
            continue;
        }
        int rc = ::connect(fd_, a->ai_addr, a->ai_addrlen);
        if (rc < 0 && errno == EINPROGRESS) {
            // A non-blocking connect finishes later: the socket becomes ready on success and on
            // failure alike, and SO_ERROR tells which. err starts as ETIMEDOUT so that a wait that
            // runs out counts as a failure; a refused connection gives ECONNREFUSED, and rc
            // becomes -1.
            int err = ETIMEDOUT;
            if (WaitFor(POLLOUT)) {
                socklen_t len = sizeof err;
                getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
            }
            rc = err == 0 ? 0 : -1;
            errno = err;
        }
        if (rc < 0) {
            error_ = std::strerror(errno);
            ::close(fd_);
            fd_ = -1;
        }
    }
    if (fd_ < 0 || tls == Tls::No) return;

    ssl_ = std::make_unique<Ssl>();
    ssl_->ctx = SSL_CTX_new(TLS_client_method());
    if (ssl_->ctx) {
        SSL_CTX_set_default_verify_paths(ssl_->ctx);
        SSL_CTX_set_verify(ssl_->ctx, SSL_VERIFY_PEER, nullptr);
        ssl_->ssl = SSL_new(ssl_->ctx);
    }
    // Checking the chain alone would accept a valid certificate issued for another name;
    // SSL_set1_host ties it to this host. The chain of || stops at a null ssl before anything uses
    // it.
    if (!ssl_->ssl || !SSL_set_fd(ssl_->ssl, fd_) || !SSL_set1_host(ssl_->ssl, host.c_str()) ||
        !SSL_set_tlsext_host_name(ssl_->ssl, host.c_str())) {
        error_ = SslError();
        Close();
        return;
    }
    for (;;) {
        const int rc = SSL_connect(ssl_->ssl);
        if (rc == 1) break;
        const int e = SSL_get_error(ssl_->ssl, rc);
        if ((e == SSL_ERROR_WANT_READ && WaitFor(POLLIN)) || (e == SSL_ERROR_WANT_WRITE && WaitFor(POLLOUT))) continue;
        error_ = e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE ? "no answer to the TLS handshake" : SslError();
        Close();
        return;
    }
}

LineConnection::~LineConnection() { Close(); }

void LineConnection::Close() {
    if (fd_ < 0) return;
    // Shutting down TLS writes a closing notice, so it must come before the descriptor is closed.
    // pending_ is left alone, so ReadLine can still hand out whole lines received earlier.
    if (ssl_ && ssl_->ssl) SSL_shutdown(ssl_->ssl);
    ssl_.reset();
    ::close(fd_);
    fd_ = -1;
}

bool LineConnection::WaitFor(short events) {
    pollfd p{fd_, events, 0};
    for (;;) {
        const int rc = ::poll(&p, 1, static_cast<int>(NetLimitSeconds() * 1000));
        if (rc < 0 && errno == EINTR) continue;
        // Ready can also mean an error or a hang-up; the caller learns which by repeating its
        // operation.
        if (rc > 0) return true;
        error_ = rc == 0 ? "no answer within the time limit" : std::strerror(errno);
        return false;
    }
}

bool LineConnection::SendLine(const std::string& line) {
    if (fd_ < 0) return false;
    const std::string data = line + "\r\n";
    std::size_t sent = 0;
    while (sent < data.size()) {
        long n;
        if (ssl_) {
            // OpenSSL expects a write that would block to be repeated with the same data, which
            // holds because sent moves only after a success. TLS may have to read before it can
            // write, hence the wait for POLLIN.
            const int rc = SSL_write(ssl_->ssl, data.data() + sent, static_cast<int>(data.size() - sent));
            if (rc > 0) n = rc;
            else {
                const int e = SSL_get_error(ssl_->ssl, rc);
                if ((e == SSL_ERROR_WANT_READ && WaitFor(POLLIN)) || (e == SSL_ERROR_WANT_WRITE && WaitFor(POLLOUT))) continue;
                error_ = SslError();
                Close();
                return false;
            }
        } else {
            // MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of raising
            // SIGPIPE, which by default ends the process.
            n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (WaitFor(POLLOUT)) continue;
                Close();
                return false;
            }
            if (n < 0) {
                error_ = std::strerror(errno);
                Close();
                return false;
            }
        }
        // A write may take only part: of 12 bytes with 5 taken, the next round offers the other 7.
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Bytes received, 0 at the end of the stream, -1 on a failure or silence past the limit.
long LineConnection::Receive(char* buffer, std::size_t size) {
    for (;;) {
        if (ssl_) {
            const int rc = SSL_read(ssl_->ssl, buffer, static_cast<int>(size));
            if (rc > 0) return rc;
            const int e = SSL_get_error(ssl_->ssl, rc);
            if (e == SSL_ERROR_ZERO_RETURN) return 0;
            if ((e == SSL_ERROR_WANT_READ && WaitFor(POLLIN)) || (e == SSL_ERROR_WANT_WRITE && WaitFor(POLLOUT))) continue;
            // After a failed wait e is still one of the WANT codes, and the reason WaitFor stored
            // is kept.
            if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) error_ = SslError();
            return -1;
        }
        const long n = ::recv(fd_, buffer, size, 0);
        if (n >= 0) {
            if (n == 0) error_ = "the server closed the connection";
            return n;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (WaitFor(POLLIN)) continue;
            return -1;
        }
        error_ = std::strerror(errno);
        return -1;
    }
}

std::optional<std::string> LineConnection::ReadLine() {
    for (;;) {
        try {
            // Buffered lines come before the check of fd_, so those that arrived ahead of a close
            // are still delivered.
            if (std::optional<std::string> line = pending_.Next()) return line;
        } catch (const std::exception& e) {
            error_ = e.what();
            Close();
            throw;
        }
        if (fd_ < 0) return std::nullopt;
        char buffer[16384];
        const long n = Receive(buffer, sizeof buffer);
        if (n <= 0) {
            Close();
            return std::nullopt;
        }
        pending_.Append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace tarnwick::block

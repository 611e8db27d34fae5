#pragma once
// A TCP connection that sends and reads text lines, plain or through TLS (OpenSSL, the server's
// certificate checked against the system's store and the host name). Every wait has a limit:
// connecting, and each read or write while the peer stays silent (NetLimitSeconds).
#include "tarnwick/block/functions/line_buffer.h"

#include <memory>
#include <optional>
#include <string>

namespace tarnwick::block {

class LineConnection {
public:
    enum class Tls { No, Yes };

    // Raises BlockError (Operation) when the host does not resolve; any other failure to reach it
    // (refused, no answer within the limit, a TLS handshake or certificate that fails) gives a
    // connection that is not open, with the reason in Error().
    LineConnection(const std::string& host, const std::string& port, Tls tls);
    ~LineConnection();
    LineConnection(const LineConnection&) = delete;
    LineConnection& operator=(const LineConnection&) = delete;

    bool IsOpen() const noexcept { return fd_ >= 0; }
    const std::string& Error() const noexcept { return error_; }

    // Sends the line and CR LF; false (and closed) when the connection breaks.
    bool SendLine(const std::string& line);
    // The next line without its CR LF (or LF); nothing (and closed) when the connection ends,
    // breaks or stays silent past the limit. A line longer than LineBuffer::kMaxLine closes the
    // connection and raises BlockError.
    std::optional<std::string> ReadLine();
    void Close();

private:
    bool WaitFor(short events);
    long Receive(char* buffer, std::size_t size);

    int fd_ = -1;
    struct Ssl;
    std::unique_ptr<Ssl> ssl_;
    LineBuffer pending_;  // received, not yet handed out
    std::string error_;
};

}  // namespace tarnwick::block

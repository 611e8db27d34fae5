#pragma once
// A POP3 session of a block: a small line client that sends one command at a time and keeps what
// the server answered. A command is sent only while connected and ready; it succeeds when the first
// line of the answer begins with "+OK". Multi-line answers (LIST, UIDL, RETR) end with a line ".",
// their lines dot-unstuffed. Port 995 speaks TLS from the start. Every wait has a limit
// (NetLimitSeconds); a server that stays silent past it is disconnected and the command fails.
// Every answer has limits: a line of LineBuffer::kMaxLine bytes, a multi-line answer of
// MultiLineAnswer::kMaxBytes; past either the session is disconnected and BlockError raised.
#include "tarnwick/block/data/handles.h"
#include "tarnwick/block/functions/line_connection.h"

#include <memory>
#include <string>
#include <vector>

namespace tarnwick::block {

// Collects the lines of a multi-line answer: dot-unstuffed, up to the line "." that ends it.
class MultiLineAnswer {
public:
    static constexpr std::size_t kMaxBytes = 48 * 1024 * 1024;
    explicit MultiLineAnswer(std::vector<std::string>& lines) : lines_(lines) {}
    // Takes the next line; true when it is the line that ends the answer. Raises BlockError when
    // the lines taken pass kMaxBytes.
    bool Take(std::string line);

private:
    std::vector<std::string>& lines_;
    std::size_t bytes_ = 0;
};

class Pop3Session final : public data::BlockObject {
public:
    static constexpr const char* kKind = "POP3 session";
    // The client states a block sees (the STATE property).
    enum State : int { Ready = 0, DnsLookup = 1, Connecting = 2, Connected = 3, InternalReady = 4,
                       WaitingBanner = 5, WaitingResponse = 6, Aborting = 7 };

    std::string host, port = "110", user, password;

    // Connects and reads the greeting; raises when the host does not resolve.
    bool Connect();
    bool ConnectAndAuth();
    bool User();
    bool Pass();
    bool List();
    bool Uidl();
    bool Retr(long number);
    bool Dele(long number);
    bool Quit();

    bool IsConnected() const { return connection_ && connection_->IsOpen(); }
    int StateCode() const { return state_; }
    const std::vector<std::string>& Responses() const { return responses_; }
    const std::vector<std::string>& ListLines() const { return list_; }
    const std::vector<std::string>& UidlLines() const { return uidl_; }
    const std::vector<std::string>& MessageLines() const { return message_; }

private:
    // Sends the command (when connected and ready) and reads its status line, and the lines of a
    // multi-line answer into *lines when the status is "+OK".
    bool Command(const std::string& line, std::vector<std::string>* lines);
    bool Succeeded() const;
    void Drop();  // disconnects after an answer past its limits

    std::unique_ptr<LineConnection> connection_;
    int state_ = Ready;
    std::vector<std::string> responses_, list_, uidl_, message_;
};

// Lines as one text, each followed by CR LF.
std::string JoinLines(const std::vector<std::string>& lines);

}  // namespace tarnwick::block

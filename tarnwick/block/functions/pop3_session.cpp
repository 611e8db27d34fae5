/*
 * Holds the client side of a POP3 dialogue: connect and read the greeting, then one command and
 * its answer at a time. The command methods share Command, which sends the line, reads the status
 * and, for LIST, UIDL and RETR, collects the lines that follow. It sends only while state_ is
 * Ready, so every way out of a started exchange, exceptions included, must set that state again.
 */
#include "tarnwick/block/functions/pop3_session.h"

#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::block {

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) {
        text += l;
        text += "\r\n";
    }
    return text;
}

bool MultiLineAnswer::Take(std::string line) {
    // Tested before the leading dot is removed; otherwise a content line ".." would become "." and
    // end the answer early.
    if (line == ".") return true;
    if (!line.empty() && line.front() == '.') line.erase(0, 1);
    // The 2 stands for the CR LF that JoinLines adds, so "abc" counts as 5 bytes.
    bytes_ += line.size() + 2;
    if (bytes_ > kMaxBytes) {
        lines_.clear();
        throw BlockError(BlockError::Kind::Operation,
                         "The server's answer is longer than " + std::to_string(kMaxBytes) + " bytes");
    }
    lines_.push_back(std::move(line));
    return false;
}

void Pop3Session::Drop() {
    state_ = Ready;
    connection_.reset();
}

// Judges by responses_ alone, which must be cleared before each exchange, or a command that got no
// answer would inherit an earlier "+OK".
bool Pop3Session::Succeeded() const { return !responses_.empty() && Trim(responses_.front()).starts_with("+OK"); }

bool Pop3Session::Connect() {
    responses_.clear();
    connection_.reset();
    state_ = DnsLookup;
    try {
        connection_ = std::make_unique<LineConnection>(host, port.empty() ? "110" : port,
                                                       port == "995" ? LineConnection::Tls::Yes : LineConnection::Tls::No);
    } catch (...) {
        state_ = Ready;
        throw;
    }
    state_ = WaitingBanner;
    try {
        if (auto banner = connection_->ReadLine()) responses_.push_back(std::move(*banner));
    } catch (...) {  // a line past its limit
        Drop();
        throw;
    }
    state_ = Ready;
    if (!Succeeded()) connection_.reset();
    return Succeeded();
}

bool Pop3Session::Command(const std::string& line, std::vector<std::string>* lines) {
    responses_.clear();
    if (!IsConnected() || state_ != Ready) return false;
    // The user name and password are free text from the block; a line break in one would reach the
    // server as a second command.
    if (line.find_first_of("\r\n") != std::string::npos)
        throw BlockError(BlockError::Kind::Argument, "uvac_pop3: a line break in the user name or password");
    state_ = WaitingResponse;
    bool cut = false;
    try {
        if (connection_->SendLine(line)) {
            if (auto status = connection_->ReadLine()) {
                responses_.push_back(std::move(*status));
                if (lines && Succeeded()) {
                    MultiLineAnswer answer(*lines);
                    for (;;) {
                        std::optional<std::string> l = connection_->ReadLine();
                        if (!l) {  // what came is kept; the connection is gone
                            cut = true;
                            break;
                        }
                        if (answer.Take(std::move(*l))) break;
                    }
                }
            }
        }
    } catch (...) {  // an answer past its limits
        Drop();
        throw;
    }
    state_ = Ready;
    if (!IsConnected()) connection_.reset();
    // An answer cut off before its closing "." fails even though its status was "+OK".
    return Succeeded() && !cut;
}

bool Pop3Session::ConnectAndAuth() {
    if (!Connect() || !IsConnected()) return false;
    if (!User()) return false;
    return Pass();
}

bool Pop3Session::User() { return Command("USER " + user, nullptr); }
bool Pop3Session::Pass() { return Command("PASS " + password, nullptr); }

bool Pop3Session::List() {
    // Cleared here because Command leaves the list alone when it cannot send, and old lines would
    // then look like the new answer.
    list_.clear();
    return Command("LIST", &list_);
}

bool Pop3Session::Uidl() {
    uidl_.clear();
    return Command("UIDL", &uidl_);
}

bool Pop3Session::Retr(long number) {
    message_.clear();
    return Command("RETR " + std::to_string(number), &message_);
}

bool Pop3Session::Dele(long number) { return Command("DELE " + std::to_string(number), nullptr); }

bool Pop3Session::Quit() {
    const bool ok = Command("QUIT", nullptr);
    // The connection goes whatever the server answered, so a new connect is needed after QUIT even
    // when it failed.
    connection_.reset();
    return ok;
}

}  // namespace tarnwick::block

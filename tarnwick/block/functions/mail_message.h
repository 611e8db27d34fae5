#pragma once
// The text of one e-mail as it travels through SMTP (RFC 5322 and MIME): head lines, a text/plain
// body in the chosen character set, and attachments as base64 parts. Lines end with CR LF.
// - Non-ASCII texts in the head (the subject, display names) become RFC 2047 encoded words.
// - The body is sent whole: quoted-printable when a line is over 998 octets or not ASCII, else 7bit.
// - Bcc never reaches the head; the envelope takes the addresses alone.
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::block {

struct MailAttachment {
    std::string name;   // the file's base name
    std::string bytes;
};

struct MailMessage {
    std::string from, to, cc, subject, body;  // UTF-8
    std::string charset = "UTF-8";
    int priority = 0;  // 0 none, 1 highest .. 5 lowest (X-Priority)
    bool confirm = false;  // Disposition-Notification-To
    std::vector<std::string> additionalHeaders;  // "Name: value", checked by the caller
    std::vector<MailAttachment> attachments;
};

// A list of addresses split at "," and ";" outside double quotes, each trimmed; empty ones skipped.
std::vector<std::string> SplitAddresses(std::string_view list);
// The address alone: what stands inside <...>, else the whole text.
std::string EnvelopeAddress(std::string_view address);

// The head lines and the whole message. Raises std::runtime_error when a text holds a character
// the character set lacks.
class MailComposer {
public:
    explicit MailComposer(const MailMessage& message);
    const std::vector<std::string>& HeadLines() const noexcept { return head_; }
    // The head, a blank line and the body (all parts).
    std::string Text() const;

private:
    std::string Encode(std::string_view utf8) const;  // into the character set
    std::string EncodedWords(std::string_view utf8) const;
    std::string AddressList(std::string_view list) const;
    std::string TextBody() const;

    const MailMessage& m_;
    std::vector<std::string> head_;
    std::string boundary_;
};

}  // namespace tarnwick::block

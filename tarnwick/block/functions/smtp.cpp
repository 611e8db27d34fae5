// uvac_smtp_SendMail: one mail through libcurl's SMTP (LOGIN authentication, STARTTLS when the
// server offers it, TLS from the start on port 465) with a message of our MIME writer. Every step
// of the dialogue goes to the callback block: CONNECT, COMMAND and RESPONSE lines, HEADER lines of
// the message and REQUEST_DONE after each step ("RequestDone Rq=" + the step: 1 connect, 2 EHLO,
// 3 STARTTLS, 4 AUTH, 5 MAIL FROM, 6 RCPT TO, 7 DATA, 8 QUIT; " Error=" + text after a failure).
// The result is NULL when the server took the mail, "Error=" + code + " " + message when the send
// failed, "UVA: " + message for a bad argument (nothing is sent then).
#include "tarnwick/block/functions/mail_message.h"
#include "tarnwick/block/functions/net_limit.h"
#include "tarnwick/block/functions/outside_jobs.h"
#include "tarnwick/block/functions/posix_file.h"
#include "tarnwick/block/interpreter/callback_block.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/engine/option_lists.h"
#include "tarnwick/engine/text_routines.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>

namespace tarnwick::block {

namespace {

// The lambda takes unsigned char because std::toupper is undefined for the negative values a plain
// char can hold.
std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return std::toupper(ch); });
    return s;
}

// A CR or an LF alone is enough. Such a character in an address, a subject or a charset could
// start a header or command line of its own.
bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// "Name: value" with a field name of printable ASCII.
bool IsHeaderLine(std::string_view line) {
    // A line without a colon, or with nothing before it, is refused.
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) return false;
    // Only codes 33 to 126 pass, so a blank in the name fails: "X-Tag: 1" is taken, "X-Tag : 1"
    // and an indented continuation line are not.
    for (unsigned char ch : line.substr(0, colon))
        if (ch <= 32 || ch >= 127) return false;
    // In the value a tab and bytes from 128 up pass, other control characters do not; an empty
    // value is accepted.
    for (unsigned char ch : line.substr(colon + 1))
        if ((ch < 32 && ch != '\t') || ch == 127) return false;
    return true;
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Owns the handle and the recipient list. libcurl keeps only a pointer to the list, so the list
// has to live until the transfer is over.
struct CurlEasy {
    CURL* easy = curl_easy_init();
    curl_slist* recipients = nullptr;
    ~CurlEasy() {
        curl_slist_free_all(recipients);
        if (easy) curl_easy_cleanup(easy);
    }
};

// One send: the dialogue as libcurl reports it, turned into the callback's events.
class SmtpDialogue {
public:
    // The numbers go out in the "Rq=" texts, so callback blocks can depend on them; adding a step
    // in the middle would shift those after it.
    enum Step { Connect = 1, Ehlo, StartTls, Auth, MailFrom, RcptTo, Data, Quit };

    // Keeps references to the callback, the caller and the composer, which must outlive it, but
    // takes the mail's text once, here. The recipient count tells Received which RCPT reply is the
    // last.
    SmtpDialogue(CallbackBlock& callback, TUVABlock& caller, const MailComposer& composer, std::size_t recipients)
        : callback_(callback), caller_(caller), composer_(composer), text_(composer.Text()), recipients_(recipients) {}

    // Does nothing without a callback block. It mostly runs inside libcurl's C callbacks, through
    // which no exception may pass, so a std::exception ends here and the send goes on.
    void Notify(const std::string& event, const std::string& text) {
        if (!callback_.Runs()) return;
        try {
            callback_.Notify([&](VarValue& first) {
                // Elements of the previous event are dropped before EVENT and TEXT are set.
                first.clearElements();
                first.addNamedElement("EVENT", Value::text(event));
                first.addNamedElement("TEXT", Value::text(text));
                TUVABlock::CopyInputsByName(caller_, *callback_.Block(), 1);
            });
        } catch (const std::exception&) {
            // the callback's own failures are its own
        }
    }

    // libcurl's debug callback: for SMTP, commands arrive as HEADER_OUT and replies as HEADER_IN.
    // The other kinds, the mail's data among them, are skipped. The data has no terminating zero,
    // so its size bounds the view.
    static int Debug(CURL*, curl_infotype type, char* data, std::size_t size, void* user) {
        auto* d = static_cast<SmtpDialogue*>(user);
        if (type != CURLINFO_HEADER_OUT && type != CURLINFO_HEADER_IN) return 0;
        std::string_view text(data, size);
        while (!text.empty()) {
            // One call may carry several lines. Without a line feed, end is npos: the line is the
            // whole rest and the loop ends after it.
            std::size_t end = text.find('\n');
            std::string_view line = text.substr(0, end);
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (type == CURLINFO_HEADER_OUT) d->Sent(std::string(line));
            else d->Received(std::string(line));
        }
        return 0;
    }

    // libcurl's read callback, which hands out text_ piece by piece. The first read reports the
    // header lines; a return of 0, once offset_ has reached the end, tells libcurl that the mail
    // is complete.
    static std::size_t Read(char* buffer, std::size_t size, std::size_t n, void* user) {
        auto* d = static_cast<SmtpDialogue*>(user);
        if (d->offset_ == 0 && !d->failed_)
            for (const std::string& h : d->composer_.HeadLines()) d->Notify("HEADER", h);
        const std::size_t count = std::min(size * n, d->text_.size() - d->offset_);
        std::memcpy(buffer, d->text_.data() + d->offset_, count);
        d->offset_ += count;
        return count;
    }

    // After the transfer: the result text (nothing when the mail was taken).
    std::optional<std::string> Finish(CURLcode rc, const char* error) {
        // A failure that Received noted from a server reply wins over rc, so the result carries
        // the server's own line, not libcurl's wording.
        if (!failed_ && rc == CURLE_OK) return std::nullopt;
        // No reply explained the failure, for example when no connection came about. With rc 7 in
        // step 1 the result starts "Error=7 " and the event "RequestDone Rq=1 Error=7 "; substr(6)
        // cuts the six characters of "Error=" so that they don't appear twice.
        if (!failed_) {
            failed_ = true;
            failure_ = "Error=" + std::to_string(static_cast<int>(rc)) + " " + (*error ? error : curl_easy_strerror(rc));
            Notify("REQUEST_DONE", "RequestDone Rq=" + std::to_string(step_) + " Error=" + failure_.substr(6));
        }
        return failure_;
    }

private:
    // Sets the step before its reply arrives, since Received books each reply on step_. The line
    // is taken by value because credentials in it are masked before the callback sees it.
    void Sent(std::string line) {
        if (failed_) return;
        const std::string verb = Upper(line.substr(0, line.find(' ')));
        // Between AUTH and its final reply the lines are the encoded user name and password. They
        // are masked whole and not searched for a verb, so step_ stays at Auth.
        if (inAuth_) {
            line = "********";
        } else {
            if (verb == "EHLO" || verb == "HELO") step_ = Ehlo;
            else if (verb == "STARTTLS") step_ = StartTls;
            else if (verb == "AUTH") {
                step_ = Auth;
                inAuth_ = true;
                // The search starts behind "AUTH ", five characters, and so finds the blank after
                // the mechanism: "AUTH LOGIN abcd" becomes "AUTH LOGIN ********", while "AUTH
                // LOGIN" stays as it is.
                const std::size_t second = line.find(' ', 5);  // an initial response after the mechanism
                if (second != std::string::npos) line = line.substr(0, second) + " ********";
            } else if (verb == "MAIL") step_ = MailFrom;
            else if (verb == "RCPT") step_ = RcptTo;
            else if (verb == "DATA") step_ = Data;
            else if (verb == "QUIT") step_ = Quit;
        }
        Notify("COMMAND", line);
    }

    // Reports each reply line, then decides whether the current step is finished. The server's
    // greeting arrives while step_ is still Connect and so completes step 1; a second EHLO after
    // STARTTLS reports step 2 again.
    void Received(const std::string& line) {
        if (failed_) return;
        Notify("RESPONSE", line);
        // "250-SIZE" has a hyphen in fourth place and is followed by more; "250 OK" ends the
        // reply.
        if (line.size() >= 4 && line[3] == '-') return;  // more lines of this reply follow
        const int code = line.size() >= 3 ? std::atoi(line.substr(0, 3).c_str()) : 0;
        // 334 asks for the next part of the login and 354 for the mail's text. Returning here
        // keeps inAuth_ set during the login, and leaves step 7 open until the reply to the whole
        // mail.
        if (code == 334 || (step_ == Data && code == 354)) return;  // the step goes on
        if (step_ == Auth) inAuth_ = false;
        // A line too short or without a number gives code 0 and fails here as well.
        if (code >= 400 || code < 200) {
            failed_ = true;
            failure_ = "Error=" + line;
            Notify("REQUEST_DONE", "RequestDone Rq=" + std::to_string(step_) + " Error=" + line);
            return;
        }
        // Each recipient has an RCPT command of its own, but the step is reported once: with three
        // recipients the first two replies return here and the third goes on to REQUEST_DONE.
        if (step_ == RcptTo && ++accepted_ < recipients_) return;
        Notify("REQUEST_DONE", "RequestDone Rq=" + std::to_string(step_));
    }

    CallbackBlock& callback_;
    TUVABlock& caller_;
    const MailComposer& composer_;
    std::string text_;
    std::size_t offset_ = 0;
    std::size_t recipients_;
    std::size_t accepted_ = 0;
    int step_ = Connect;
    bool inAuth_ = false;
    // Once set it stays set: later commands, replies and header lines are no longer reported, and
    // failure_ keeps the first failure.
    bool failed_ = false;
    std::string failure_;
};

// NULL and an empty text are the same to the callers of this helper.
std::string Arg(CallContext& c, std::size_t i) { return c.arg(i).isNull() ? std::string() : toText(c.arg(i)); }

// The argument checks; the "UVA: " text of the first that fails.
std::optional<std::string> Check(CallContext& c) {
    // The order of the tests decides which message a call with several bad arguments gets.
    if (Trim(Arg(c, 0)).empty()) return "Empty SMTP host.";
    if (Trim(Arg(c, 2)).empty()) return "Empty username.";
    if (Trim(Arg(c, 5)).empty()) return "Empty recepient address.";
    if (Trim(Arg(c, 4)).empty()) return "Empty sender address.";
    // The names stand in the order of arguments 0 to 8, as the index serves both. Body, file list,
    // and additional headers come later and may have several lines.
    static const char* const kNames[] = {"SMTP host", "SMTP port", "user name", "password", "sender address",
                                         "recepient address", "CC address", "BCC address", "subject"};
    for (std::size_t i = 0; i < std::size(kNames); ++i)
        if (HasLineBreak(Arg(c, i))) return std::string("A line break in the ") + kNames[i] + ".";
    // Host and port are pasted into a URL, where these characters would end the host part or turn
    // text before an "@" into a login. The untrimmed texts are tested, so a blank at either end is
    // refused too.
    const std::string host = Arg(c, 0), port = Arg(c, 1);
    for (unsigned char ch : host + port)
        if (ch < 32 || ch == 127 || std::strchr("/@?#\\ ", ch)) return std::string("Invalid SMTP host or port.");
    return std::nullopt;
}

void uvac_smtp_SendMail(CallContext& c) {
    // NULL stands for success, so from here on only failures set the result.
    c.result = Value();
    if (const std::optional<std::string> bad = Check(c)) {
        c.result = Value::text("UVA: " + *bad);
        return;
    }
    MailMessage m;
    const std::string host = Trim(Arg(c, 0));
    std::string port = Trim(Arg(c, 1));
    if (port.empty()) port = "25";
    const std::string user = Arg(c, 2);
    const std::string password = toText(c.arg(3));
    m.from = Arg(c, 4);
    m.to = Arg(c, 5);
    m.cc = Arg(c, 6);
    const std::string bcc = Arg(c, 7);
    m.subject = toText(c.arg(8));
    // Every line, the last included, ends in CR LF, whatever breaks the argument had.
    for (const std::string& line : SplitLines(Arg(c, 9))) m.body += line + "\r\n";
    const std::string files = Arg(c, 10);
    if (!Trim(files).empty()) {
        // The attachments together may hold kMaxFileText bytes: the whole mail is built in memory.
        std::size_t room = kMaxFileText;
        for (const std::string& line : SplitLines(files)) {
            if (Trim(line).empty()) continue;
            PosixFile in = PosixFile::TryOpenToRead(line);
            struct stat st {};
            // Opening a folder or a device can succeed and leave no useful errno, so one is set
            // for the message below. If fstat itself fails, st stays zeroed, is no regular file,
            // and fstat's errno is used.
            if (in.IsOpen() && ::fstat(in.Fd(), &st) == 0 && !S_ISREG(st.st_mode)) errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            if (!in.IsOpen() || !S_ISREG(st.st_mode)) {
                c.result = Value::text("UVA: Cannot read the attached file \"" + line + "\": " + std::strerror(errno));
                return;
            }
            // Refuses by the stated size before anything is read into memory.
            if (static_cast<std::uint64_t>(st.st_size) > room) {
                c.result = Value::text("UVA: The attached files are larger than " + std::to_string(kMaxFileText) + " bytes in all.");
                return;
            }
            MailAttachment a{BaseName(line), {}};
            try {
                // The file may have grown since fstat, so the read gets the remaining room as its
                // bound too.
                a.bytes = in.ReadAll(line, room);
            } catch (const BlockError& e) {
                c.result = Value::text("UVA: Cannot read the attached file \"" + line + "\": " + e.what());
                return;
            }
            room -= a.bytes.size();
            m.attachments.push_back(std::move(a));
        }
    }
    const std::string headers = Arg(c, 11);
    if (!Trim(headers).empty())
        for (const std::string& line : SplitLines(headers)) {
            if (Trim(line).empty()) continue;
            if (!IsHeaderLine(line)) {
                c.result = Value::text("UVA: The additional header line \"" + line + "\" is no \"Name: value\" line.");
                return;
            }
            m.additionalHeaders.push_back(line);
        }
    const std::string options = Arg(c, 12);
    if (!Trim(options).empty()) {
        TMyStringList list;
        list.SetOptionsText(options);
        for (std::size_t i = 0; i < list.Count(); ++i) {
            const std::string item = Trim(list[i]);
            // Without "=" the whole item is the name and the value is empty, which is how a bare
            // "Confirm" works. Names not listed below are ignored.
            const std::size_t eq = item.find('=');
            const std::string name = Upper(Trim(item.substr(0, eq)));
            const std::string value = eq == std::string::npos ? std::string() : item.substr(eq + 1);
            if (name == "ENCODING" || name == "CHARSET") {
                // The refused characters delimit parameters and encoded words in MIME headers,
                // where a charset name is written.
                if (value.empty() || HasLineBreak(value) || value.find_first_of("\"?; ") != std::string::npos) {
                    c.result = Value::text("UVA: Invalid character set \"" + value + "\".");
                    return;
                }
                m.charset = value;
            } else if (name == "PRIORITY") {
                static const char* const kLevels[] = {"NONE", "HIGHEST", "HIGH", "NORMAL", "LOW", "LOWEST"};
                const std::string level = Upper(value);
                // The index in kLevels is the priority: "High" gives 2. "None" and unknown words
                // leave 0.
                m.priority = 0;
                for (int p = 1; p <= 5; ++p)
                    if (level == kLevels[p]) m.priority = p;
            } else if (name == "CONFIRM" || name == "CONFIRMRECEIPT") {
                const std::string v = Upper(value);
                m.confirm = v.empty() || v == "1" || v == "TRUE" || v == "YES";
            }
        }
    }

    // The envelope has the addresses of all three lists, one entry for each, repeats included. BCC
    // addresses go only here and are not put into m, from which the mail's headers are made.
    std::vector<std::string> recipients;
    const std::string* const lists[] = {&m.to, &m.cc, &bcc};
    for (const std::string* list : lists)
        for (const std::string& a : SplitAddresses(*list)) recipients.push_back(EnvelopeAddress(a));
    std::optional<MailComposer> composer;
    try {
        // Composing can throw, so it is tried before any connection is made and its error is
        // reported as that of a bad argument.
        composer.emplace(m);
        (void)composer->Text();
    } catch (const std::exception& e) {
        c.result = Value::text(std::string("UVA: ") + e.what());
        return;
    }

    CallbackBlock callback(*c.block, Arg(c, 13));
    SmtpDialogue dialogue(callback, *c.block, *composer, recipients.size());
    // Declared after dialogue and therefore destroyed before it, so a debug call during the
    // handle's cleanup still finds a live object.
    CurlEasy curl;
    if (!curl.easy) {
        c.result = Value::text("Error=" + std::to_string(CURLE_FAILED_INIT) + " no SMTP client");
        return;
    }
    for (const std::string& r : recipients) curl.recipients = curl_slist_append(curl.recipients, ("<" + r + ">").c_str());
    const std::string url = (port == "465" ? "smtps://" : "smtp://") + host + ":" + port;
    // Of several sender addresses the first is used; if the split gives none, the text as a whole
    // is.
    const std::string from = "<" + EnvelopeAddress(SplitAddresses(m.from).empty() ? m.from : SplitAddresses(m.from).front()) + ">";
    const long limit = NetLimitSeconds();
    // Starts empty because Finish takes an empty buffer as the sign to use curl_easy_strerror.
    char error[CURL_ERROR_SIZE] = {};
    CURL* e = curl.easy;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(e, CURLOPT_PROXY, "");
    // Keeps libcurl from using signals for its timeouts, which would affect the whole process.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    curl_easy_setopt(e, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(e, CURLOPT_PASSWORD, password.c_str());
    curl_easy_setopt(e, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    curl_easy_setopt(e, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(e, CURLOPT_MAIL_RCPT, curl.recipients);
    // Makes libcurl send a mail through Read; without it an SMTP transfer only issues a command
    // such as VRFY or HELP.
    curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(e, CURLOPT_READFUNCTION, &SmtpDialogue::Read);
    curl_easy_setopt(e, CURLOPT_READDATA, &dialogue);
    // libcurl calls the debug function only in verbose mode, and the COMMAND, RESPONSE and
    // REQUEST_DONE events of the dialogue depend on it.
    curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, &SmtpDialogue::Debug);
    curl_easy_setopt(e, CURLOPT_DEBUGDATA, &dialogue);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error);
    // The limit holds for connecting, for each server reply and for a stretch below one byte per
    // second, not for the whole send: a large mail that keeps moving may take longer.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, limit);
    curl_easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT, limit);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, limit);
    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);  // QUIT at the end of the transfer

    // Sent by hand, as libcurl tells of connecting only in its info texts, which Debug skips.
    dialogue.Notify("CONNECT", "Connecting to SMTP server (" + host + ")...");
    const CURLcode rc = curl_easy_perform(e);
    if (std::optional<std::string> failure = dialogue.Finish(rc, error)) c.result = Value::text(*failure);
}

constexpr BodyEntry kBodies[] = {
    {"uvac_smtp_SendMail", uvac_smtp_SendMail},
};

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const BodyEntry> smtpBodies() { return kBodies; }

}  // namespace tarnwick::block

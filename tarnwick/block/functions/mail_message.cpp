/*
 * Turns a MailMessage into the text that goes to a mail server. The constructor of MailComposer
 * builds the head lines once, so the date and the part boundary stay the same however often Text()
 * is called; Text() joins them with the body and the attachments. Subject, display names and body
 * pass from UTF-8 through Encode into the chosen character set before base64 or quoted-printable
 * is applied. The composer keeps only a reference to the message, which must outlive it and stay
 * unchanged until Text() has run.
 */
#include "tarnwick/block/functions/mail_message.h"

#include "tarnwick/engine/text_routines.h"
#include "tarnwick/export/code_page.h"
#include "tarnwick/export/xml_datapacket.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <strings.h>

namespace tarnwick::block {

namespace {

bool IsAscii(std::string_view s) {
    // The unsigned type matters: where char is signed, bytes from 128 up would be negative and
    // pass the test.
    for (unsigned char ch : s)
        if (ch >= 128) return false;
    return true;
}

bool IsUtf8Name(std::string_view charset) {
    return strcasecmp(std::string(charset).c_str(), "UTF-8") == 0 || strcasecmp(std::string(charset).c_str(), "UTF8") == 0;
}

std::string Base64(std::string_view bytes) {
    // Every 3 bytes, or part of 3, become 4 characters, and EVP_EncodeBlock adds a NUL, hence the
    // extra byte. 12 bytes need 17, and the resize to the returned 16 drops the NUL.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// RFC 5322 date in UTC, written without the process locale.
std::string DateLine() {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    char text[64];
    std::snprintf(text, sizeof text, "Date: %s, %02d %s %04d %02d:%02d:%02d +0000", kDays[t.tm_wday], t.tm_mday,
                  kMonths[t.tm_mon], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

// Quoted-printable of text whose lines end with CR LF; soft breaks keep lines at 76 characters.
std::string QuotedPrintable(std::string_view text) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3 / 2);
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find("\r\n", start);
        const bool last = end == std::string_view::npos;
        if (last) end = text.size();
        std::size_t column = 0;
        for (std::size_t i = start; i < end; ++i) {
            const auto ch = static_cast<unsigned char>(text[i]);
            const bool atEnd = i + 1 == end;
            std::string piece;
            // A space or tab at the end of a line is escaped, since mail systems may strip it
            // there. "=" becomes "=3D", and a CR or LF outside a CR LF pair is escaped too.
            if ((ch >= 33 && ch <= 126 && ch != '=') || ((ch == ' ' || ch == '\t') && !atEnd)) piece.assign(1, static_cast<char>(ch));
            else piece = {'=', kHex[ch >> 4], kHex[ch & 15]};
            // Stopping at 75 leaves room for the "=" of the soft break. An escape is added as one
            // piece, so a break never splits it.
            if (column + piece.size() > 75) {
                out += "=\r\n";
                column = 0;
            }
            out += piece;
            column += piece.size();
        }
        if (last) break;
        out += "\r\n";
        start = end + 2;
    }
    return out;
}

// Whether a body goes as it is: ASCII with no line over 998 octets.
bool SevenBit(std::string_view body) {
    if (!IsAscii(body)) return false;
    for (std::size_t start = 0; start <= body.size();) {
        std::size_t end = body.find("\r\n", start);
        if (end == std::string_view::npos) end = body.size();
        if (end - start > 998) return false;
        // After the last line this steps past body.size() and ends the loop; a body ending in CR
        // LF gets one more round with an empty line.
        start = end + 2;
    }
    return true;
}

}  // namespace

// Quotes are kept in the entries and only switch splitting off: "A, B" <x>; y gives two entries,
// not three.
std::vector<std::string> SplitAddresses(std::string_view list) {
    std::vector<std::string> out;
    std::string current;
    bool quoted = false;
    const auto flush = [&] {
        std::string a = Trim(current);
        if (!a.empty()) out.push_back(std::move(a));
        current.clear();
    };
    for (char ch : list) {
        if (ch == '"') quoted = !quoted;
        if (!quoted && (ch == ',' || ch == ';')) flush();
        else current += ch;
    }
    flush();
    return out;
}

std::string EnvelopeAddress(std::string_view address) {
    // Searching from the end skips a "<" inside the display name: "a<b" <x> gives x.
    const std::size_t open = address.rfind('<');
    if (open != std::string_view::npos) {
        const std::size_t close = address.find('>', open);
        if (close != std::string_view::npos) return Trim(address.substr(open + 1, close - open - 1));
    }
    return Trim(address);
}

MailComposer::MailComposer(const MailMessage& message) : m_(message) {
    // Encoding happens here, so a subject or display name that the character set cannot hold
    // already raises in the constructor. The body is encoded here only when there are no
    // attachments; otherwise its error comes from Text().
    head_.push_back("From: " + AddressList(m_.from));
    head_.push_back("To: " + AddressList(m_.to));
    if (!SplitAddresses(m_.cc).empty()) head_.push_back("Cc: " + AddressList(m_.cc));
    head_.push_back("Subject: " + EncodedWords(m_.subject));
    head_.push_back(DateLine());
    head_.push_back("MIME-Version: 1.0");
    // The empty first entry lets the priority index the table directly; values outside 1 to 5 add
    // no header.
    static const char* const kPriorities[] = {"", "1 (Highest)", "2 (High)", "3 (Normal)", "4 (Low)", "5 (Lowest)"};
    if (m_.priority >= 1 && m_.priority <= 5) head_.push_back(std::string("X-Priority: ") + kPriorities[m_.priority]);
    if (m_.confirm) head_.push_back("Disposition-Notification-To: " + AddressList(m_.from));
    for (const std::string& h : m_.additionalHeaders) head_.push_back(h);
    if (m_.attachments.empty()) {
        head_.push_back("Content-Type: text/plain; charset=\"" + m_.charset + "\"");
        // This test must stay the same as the one in TextBody(), or the header would name an
        // encoding the body does not have.
        head_.push_back(std::string("Content-Transfer-Encoding: ") + (SevenBit(Encode(m_.body)) ? "7bit" : "quoted-printable"));
    } else {
        unsigned char random[12];
        RAND_bytes(random, sizeof random);
        // Quoted-printable output cannot contain "=_", because there "=" is followed by two hex
        // digits or a line break. The "=" also requires the quotes around the boundary in the
        // header.
        boundary_ = "=_tarnwick_" + Base64(std::string_view(reinterpret_cast<const char*>(random), sizeof random));
        for (char& ch : boundary_)
            if (ch == '/' || ch == '+') ch = '_';
        head_.push_back("Content-Type: multipart/mixed; boundary=\"" + boundary_ + "\"");
    }
}

std::string MailComposer::Encode(std::string_view utf8) const {
    if (IsUtf8Name(m_.charset)) return std::string(utf8);
    exporting::CodePage cp(m_.charset);
    std::optional<std::string> converted = cp.convert(utf8);
    if (!converted) throw std::runtime_error("The message holds a character that " + m_.charset + " lacks.");
    return *converted;
}

// Words of at most 45 input octets each, cut between characters: every encoded word stays within
// 75 characters (RFC 2047).
std::string MailComposer::EncodedWords(std::string_view utf8) const {
    if (IsAscii(utf8)) return std::string(utf8);
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        // A word takes up to 30 bytes of UTF-8, which in UTF-8 gives 40 base64 characters and 52
        // with the markers. If the cut falls inside a character it moves back to that character's
        // first byte: a two-byte character at offsets 29 and 30 moves end from 30 to 29, and the
        // next word starts with it.
        std::size_t end = std::min(utf8.size(), i + 30);
        while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
        // Readers drop the white space between neighbouring encoded words, so this fold does not
        // show in the text. A single entry of head_ can therefore span several lines.
        if (!out.empty()) out += "\r\n ";
        out += "=?" + m_.charset + "?B?" + Base64(Encode(utf8.substr(i, end - i))) + "?=";
        i = end;
    }
    return out;
}

std::string MailComposer::AddressList(std::string_view list) const {
    std::string out;
    for (const std::string& a : SplitAddresses(list)) {
        if (!out.empty()) out += ", ";
        const std::size_t open = a.rfind('<');
        if (IsAscii(a) || open == std::string::npos) {
            out += a;
            continue;
        }
        std::string name = Trim(std::string_view(a).substr(0, open));
        // The quotes are only syntax around the name; inside an encoded word they would be shown
        // as part of it. The address itself stays outside the encoded words.
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
        out += EncodedWords(name) + " " + a.substr(open);
    }
    return out;
}

std::string MailComposer::TextBody() const {
    const std::string body = Encode(m_.body);
    return SevenBit(body) ? body : QuotedPrintable(body);
}

std::string MailComposer::Text() const {
    std::string out;
    for (const std::string& h : head_) out += h + "\r\n";
    out += "\r\n";
    if (m_.attachments.empty()) {
        out += TextBody();
        return out;
    }
    out += "This is a multi-part message in MIME format.\r\n";
    out += "--" + boundary_ + "\r\n";
    out += "Content-Type: text/plain; charset=\"" + m_.charset + "\"\r\n";
    out += std::string("Content-Transfer-Encoding: ") + (SevenBit(Encode(m_.body)) ? "7bit" : "quoted-printable") + "\r\n\r\n";
    // The CR LF before a boundary line belongs to the boundary, so this one does not add to the
    // body.
    out += TextBody() + "\r\n";
    for (const MailAttachment& a : m_.attachments) {
        std::string name;
        // A quote or backslash would need escaping inside the quoted form, so such names take the
        // percent form as well: a space becomes %20.
        if (IsAscii(a.name) && a.name.find_first_of("\"\\") == std::string::npos) {
            name = "name=\"" + a.name + "\"";
        } else {  // RFC 2231
            static const char* const kHex = "0123456789ABCDEF";
            name = "name*=UTF-8''";
            for (unsigned char ch : a.name) {
                if (std::isalnum(ch) || ch == '.' || ch == '-' || ch == '_') name += static_cast<char>(ch);
                else name += {'%', kHex[ch >> 4], kHex[ch & 15]};
            }
        }
        out += "--" + boundary_ + "\r\n";
        out += "Content-Type: application/octet-stream; " + name + "\r\n";
        out += "Content-Transfer-Encoding: base64\r\n";
        // Putting "file" in front turns name= into filename= and name*= into filename*=, so both
        // headers share one encoded value.
        out += "Content-Disposition: attachment; file" + name + "\r\n\r\n";
        out += exporting::XmlDatapacket::base64Lines(a.bytes) + "\r\n";
    }
    // The two closing hyphens mark the end of the last part.
    out += "--" + boundary_ + "--\r\n";
    return out;
}

}  // namespace tarnwick::block

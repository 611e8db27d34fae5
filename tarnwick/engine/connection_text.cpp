/*
 * Measures and cuts text in the unit its character set counts by: bytes, UTF-8 code points or the
 * characters iconv decodes. The constructor settles that choice once, from a set name and width
 * given by the caller or read by Of from the monitoring tables, and Length and Cut then branch on
 * it. For the other multi-byte sets both rely on Measure, and fall back to counting as UTF-8 when
 * it fails.
 */
#include "tarnwick/engine/connection_text.h"
#include "tarnwick/engine/charset_names.h"

#include "tarnwick/engine/text_routines.h"

#include "fbapi/statement.h"
#include "fbapi/transaction.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace tarnwick {

ConnectionText::ConnectionText(const std::string& firebirdCharset, int bytesPerChar) {
    const std::string name = UpperCase(Trim(firebirdCharset));
    // The names are tested before the width, so these two sets count code points whatever
    // bytesPerChar says.
    if (name == "UTF8" || name == "UNICODE_FSS") kind_ = Kind::Utf8;
    else if (bytesPerChar <= 1) kind_ = Kind::Bytes;
    else {
        kind_ = Kind::Other;
        iconvName_ = IconvCharsetName(name);
    }
}

ConnectionText ConnectionText::Of(fbapi::Transaction& tr) {
    fbapi::Statement q(tr,
                       "SELECT C.RDB$CHARACTER_SET_NAME, C.RDB$BYTES_PER_CHARACTER FROM MON$ATTACHMENTS A "
                       "LEFT JOIN RDB$CHARACTER_SETS C ON C.RDB$CHARACTER_SET_ID = A.MON$CHARACTER_SET_ID "
                       "WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION",
                       false);
    q.execute(tr);
    // The left join keeps the attachment's row when its set has no match; the name is then null
    // and the text is counted in bytes.
    if (!q.fetch() || q.isNull(0)) return ConnectionText("NONE", 1);
    return ConnectionText(q.getText(0), q.isNull(1) ? 1 : static_cast<int>(q.getInt64(1)));
}

bool ConnectionText::Measure(std::string_view text, std::size_t count, std::size_t& length,
                             std::size_t& cut) const {
    const iconv_t cd = ::iconv_open("UTF-32LE", iconvName_.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    const std::unique_ptr<void, int (*)(iconv_t)> closer(cd, ::iconv_close);
    char buffer[4096];
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    length = 0;
    cut = text.size();
    while (inLeft > 0) {
        // Never more characters in one call than are left before the cut.
        const std::size_t room = length < count ? std::min(sizeof buffer, (count - length) * 4) : sizeof buffer;
        char* out = buffer;
        std::size_t outLeft = room;
        const std::size_t r = ::iconv(cd, &in, &inLeft, &out, &outLeft);
        // UTF-32 takes four bytes for each character, so the bytes written, divided by four, are
        // the characters read.
        length += (room - outLeft) / 4;
        // Taken once, when the count is first reached: ten bytes of two-byte characters with count
        // 3 leave 4 unread, so the cut is 6.
        if (length == count && cut == text.size()) cut = text.size() - inLeft;
        // E2BIG only says the buffer is full, and the loop goes on; an invalid or incomplete
        // character ends the measuring.
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
    }
    return true;
}

std::size_t ConnectionText::Length(std::string_view text) const {
    if (kind_ == Kind::Bytes) return text.size();
    std::size_t length = 0, cut = 0;
    if (kind_ == Kind::Other && Measure(text, text.size(), length, cut)) return length;
    return CharLength(text);
}

std::string ConnectionText::Cut(std::string_view text, std::size_t count) const {
    if (kind_ == Kind::Bytes || count == 0) return std::string(text.substr(0, count));
    std::size_t length = 0, cut = 0;
    if (kind_ == Kind::Other && Measure(text, count, length, cut)) return std::string(text.substr(0, cut));
    std::size_t i = 0;
    // Continuation bytes (10xxxxxx) are not counted, so the cut falls before a lead byte and never
    // splits a character.
    for (std::size_t n = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && n++ == count) break;
    return std::string(text.substr(0, i));
}

}  // namespace tarnwick

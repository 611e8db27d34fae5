/*
 * Converts text between UTF-8 and the encodings iconv knows, and guesses the encoding of text that
 * names none by testing whether it is well-formed UTF-8. All conversions go through one loop in
 * Iconv::convert, and each caller passes a handler that decides what a byte that does not convert
 * means: stop, or put in a replacement and go on.
 */
#include "corvane/updater/code_page.h"

#include "corvane/updater/updater_error.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace corvane::updater {

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool isValidUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        unsigned lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
        // C0 and C1 are left out as lead bytes because they could only spell code points below
        // 0x80 in two bytes, an overlong form.
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0) lo = 0xA0;  // overlong
            if (c == 0xED) hi = 0x9F;  // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0) lo = 0x90;  // overlong
            if (c == 0xF4) hi = 0x8F;  // past U+10FFFF
        } else {
            return false;
        }
        // The sequence needs more + 1 bytes: E2 82 at the end of the text has 2 left with more =
        // 2, so it is refused before p[2] would be read.
        if (end - p <= more) return false;
        // Only the second byte has a narrowed range: ED A0 80, a surrogate, fails here because A0
        // is above 9F.
        if (p[1] < lo || p[1] > hi) return false;
        for (int i = 2; i <= more; ++i)
            if ((p[i] & 0xC0) != 0x80) return false;
        p += more + 1;
    }
    return true;
}

const char* undeclaredEncoding(std::string_view bytes) { return isValidUtf8(bytes) ? "UTF-8" : kServiceCodePage; }

namespace {

class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (valid()) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts all of bytes; onBad is told the offset of a byte that does not convert
    // and answers how many bytes to skip (0: give up, false is returned).
    template <typename OnBad>
    bool convert(std::string_view bytes, std::string& out, OnBad onBad) {
        // Four output bytes for each input byte plus 16, so 10 bytes get 56; a larger need is met
        // by the E2BIG branch.
        out.assign(bytes.size() * 4 + 16, '\0');
        char* in = const_cast<char*>(bytes.data());
        size_t inLeft = bytes.size();
        char* dst = out.data();
        size_t outLeft = out.size();
        while (inLeft > 0) {
            // iconv moves in, inLeft, dst and outLeft itself, also when it fails, so the next
            // round goes on where this one stopped.
            if (iconv(cd_, &in, &inLeft, &dst, &outLeft) != static_cast<size_t>(-1)) continue;
            const auto used = static_cast<size_t>(dst - out.data());
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
            } else {
                const auto at = static_cast<size_t>(in - bytes.data());
                std::string replacement;
                const size_t skip = onBad(at, replacement);
                // Leaves before the final trim, so out still holds the working buffer with its
                // zero padding; on false its content is not a result.
                if (skip == 0) return false;
                // Puts the descriptor back in its initial shift state before going on behind the
                // bad bytes.
                iconv(cd_, nullptr, nullptr, nullptr, nullptr);
                in += std::min(skip, inLeft);
                inLeft -= std::min(skip, inLeft);
                if (out.size() - used < replacement.size() + 16) out.resize(out.size() * 2 + replacement.size());
                dst = out.data() + used;
                dst = std::copy(replacement.begin(), replacement.end(), dst);
                outLeft = out.size() - static_cast<size_t>(dst - out.data());
                continue;
            }
            // resize may have moved the buffer, so dst is rebuilt from the count of bytes already
            // written.
            dst = out.data() + used;
            outLeft = out.size() - used;
        }
        out.resize(static_cast<size_t>(dst - out.data()));
        return true;
    }

private:
    iconv_t cd_;
};

// The length of the UTF-8 sequence that starts with byte c (1 for a stray byte).
size_t utf8Length(unsigned char c) { return c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4; }

}  // namespace

bool isUnicodeEncodingName(std::string_view encoding) {
    const std::string e = lowerAscii(encoding);
    // The prefix test also takes in names with a byte order, such as "utf-16le".
    return e.empty() || e == "utf-8" || e == "utf8" || e.rfind("utf-16", 0) == 0 || e.rfind("utf-32", 0) == 0 ||
           e == "ucs-2" || e == "ucs-4";
}

std::string convertToUtf8(std::string_view bytes, const std::string& encoding) {
    Iconv cd("UTF-8", encoding.c_str());
    if (!cd.valid()) throw Error("Неизвестная кодировка пакета: " + encoding);
    std::string out;
    // Skipping 0 bytes makes the first bad byte end the conversion, which is raised as an error
    // below.
    if (!cd.convert(bytes, out, [](size_t, std::string&) { return size_t{0}; }))
        throw Error("Текст пакета не в кодировке " + encoding);
    return out;
}

std::string convertToUtf8Lenient(std::string_view bytes, const std::string& encoding) {
    Iconv named("UTF-8", encoding.c_str());
    Iconv fallback("UTF-8", kServiceCodePage);
    Iconv& cd = named.valid() ? named : fallback;
    std::string out;
    if (!cd.valid()) return std::string(bytes.size(), '?');
    // The handler skips one byte each time, so convert cannot give up and its result need not be
    // checked; two bad bytes in a row give two U+FFFD.
    cd.convert(bytes, out, [](size_t, std::string& replacement) {
        replacement = "\xEF\xBF\xBD";
        return size_t{1};
    });
    return out;
}

bool convertFromUtf8(std::string_view text, const std::string& encoding, std::string& out, std::string* bad) {
    Iconv cd(encoding.c_str(), "UTF-8");
    if (!cd.valid()) return false;
    return cd.convert(text, out, [&](size_t at, std::string&) {
        // substr stops at the end of the text, so a character cut off there is reported with the
        // bytes it has.
        if (bad) *bad = std::string(text.substr(at, utf8Length(static_cast<unsigned char>(text[at]))));
        return size_t{0};
    });
}

}  // namespace corvane::updater

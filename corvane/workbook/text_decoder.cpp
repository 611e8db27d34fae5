/*
 * Turns the text bytes of workbooks into UTF-8 appended to the caller's string, so one output can
 * be built up over several calls. The free functions handle 16-bit units and bytes that equal
 * their code points, and both go through appendCodePoint. The decoder class handles 8-bit code
 * pages with an iconv converter that it keeps between calls until another code page is
 * successfully set. Bad input does not raise an error here; it becomes U+FFFD.
 */
#include "corvane/workbook/text_decoder.h"

#include <iconv.h>

#include <cerrno>

#include <string>

namespace corvane::workbook {

namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;

// Numbers without a case of their own become "CP" plus the number, so 1251 gives "CP1251". Whether
// iconv knows that name shows only when the converter is opened.
std::string iconvName(unsigned number) {
    switch (number) {
        case 367: return "ASCII";
        case 1200: return "UTF-16LE";
        case 10000:
        case 32768: return "MACINTOSH";
        case 32769: return "CP1252";
        default: return "CP" + std::to_string(number);
    }
}

}  // namespace

// The lead byte carries the top bits and each following byte six more: U+041B becomes 0xC0 | 0x10
// and 0x80 | 0x1B, that is D0 9B. The value is not checked, so callers must replace lone
// surrogates first.
void appendCodePoint(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

void appendUtf16le(std::string& out, const std::uint8_t* bytes, std::size_t units) {
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t u = bytes[2 * i] | (bytes[2 * i + 1] << 8);
        // A high surrogate needs a following unit, so the bound on i + 1 keeps the lookahead
        // inside the buffer. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
            const std::uint32_t lo = bytes[2 * i + 2] | (bytes[2 * i + 3] << 8);
            if (lo >= 0xDC00 && lo < 0xE000) {
                appendCodePoint(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                ++i;
                continue;
            }
        }
        // A surrogate without its partner is replaced alone; the unit after it is decoded on the
        // next pass, not swallowed.
        appendCodePoint(out, (u >= 0xD800 && u < 0xE000) ? kReplacement : u);
    }
}

void appendLatin1(std::string& out, const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) appendCodePoint(out, bytes[i]);
}

struct CodePageDecoder::Converter {
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    explicit Converter(const std::string& from) : cd(::iconv_open("UTF-8", from.c_str())) {}
    ~Converter() {
        if (ok()) ::iconv_close(cd);
    }
    bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }
};

CodePageDecoder::CodePageDecoder() { reset(); }
CodePageDecoder::~CodePageDecoder() = default;

void CodePageDecoder::setCodePage(unsigned number) {
    if (number == number_ && conv_) return;
    auto conv = std::make_unique<Converter>(iconvName(number));
    // The new converter is opened before the old one is dropped, so a failure leaves both conv_
    // and number_ as they were.
    if (!conv->ok()) return;
    conv_ = std::move(conv);
    number_ = number;
}

void CodePageDecoder::append(std::string& out, const std::uint8_t* bytes, std::size_t count) {
    if (count == 0) return;
    bool ascii = true;
    for (std::size_t i = 0; i < count && ascii; ++i) ascii = bytes[i] < 0x80;
    // Pure ASCII is copied without calling iconv. Other bytes fall back to Latin-1 if no converter
    // could ever be opened.
    if (ascii || !conv_) {
        if (ascii) out.append(reinterpret_cast<const char*>(bytes), count);
        else appendLatin1(out, bytes, count);
        return;
    }
    ::iconv(conv_->cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
    std::size_t inLeft = count;
    char buf[1024];
    while (inLeft > 0) {
        char* o = buf;
        std::size_t oLeft = sizeof buf;
        const std::size_t r = ::iconv(conv_->cd, &in, &inLeft, &o, &oLeft);
        out.append(buf, static_cast<std::size_t>(o - buf));
        // E2BIG only means that buf is full: its content is already appended, and the loop goes on
        // with an empty buffer.
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // A byte the code page lacks (or a cut multi-byte sequence): one replacement, then on.
            appendCodePoint(out, kReplacement);
            ++in;
            --inLeft;
            ::iconv(conv_->cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

}  // namespace corvane::workbook

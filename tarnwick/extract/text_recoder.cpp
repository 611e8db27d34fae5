#include "tarnwick/extract/text_recoder.h"

#include "fbapi/statement.h"
#include "tarnwick/extract/compare_error.h"
#include "tarnwick/engine/charset_names.h"

#include <iconv.h>

#include <cerrno>
#include <utility>

namespace tarnwick::extract {

namespace {

constexpr int kCharsetNone = 0;
constexpr int kCharsetOctets = 1;

}  // namespace

TextRecoder::TextRecoder(int fromCharset, int toCharset) {
    if (fromCharset == toCharset || fromCharset == kCharsetNone || toCharset == kCharsetNone ||
        fromCharset == kCharsetOctets || toCharset == kCharsetOctets)
        return;
    from_ = fbapi::charsetName(fromCharset);
    to_ = fbapi::charsetName(toCharset);
    if (IconvCharsetName(from_) == IconvCharsetName(to_)) return;
    iconv_t cd = ::iconv_open(IconvCharsetName(to_).c_str(), IconvCharsetName(from_).c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw CompareError("Texts cannot be converted from character set " + from_ + " to " + to_);
    cd_ = cd;
}

TextRecoder::~TextRecoder() {
    if (cd_) ::iconv_close(static_cast<iconv_t>(cd_));
}

TextRecoder::TextRecoder(TextRecoder&& o) noexcept
    : cd_(std::exchange(o.cd_, nullptr)), from_(std::move(o.from_)), to_(std::move(o.to_)) {}

TextRecoder& TextRecoder::operator=(TextRecoder&& o) noexcept {
    if (this != &o) {
        if (cd_) ::iconv_close(static_cast<iconv_t>(cd_));
        cd_ = std::exchange(o.cd_, nullptr);
        from_ = std::move(o.from_);
        to_ = std::move(o.to_);
    }
    return *this;
}

std::string TextRecoder::Recode(std::string_view text) const {
    if (!cd_) return std::string(text);
    bool ascii = true;
    for (const char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return std::string(text);
    const auto cd = static_cast<iconv_t>(cd_);
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out(text.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* op = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0) {
        if (::iconv(cd, &in, &inLeft, &op, &outLeft) != static_cast<std::size_t>(-1)) continue;
        if (errno == E2BIG) {
            const std::size_t used = static_cast<std::size_t>(op - out.data());
            out.resize(out.size() * 2);
            op = out.data() + used;
            outLeft = out.size() - used;
            continue;
        }
        throw CompareError("A text of character set " + from_ + " has a character that character set " + to_ +
                           " lacks, or is no text of its set");
    }
    out.resize(static_cast<std::size_t>(op - out.data()));
    return out;
}

}  // namespace tarnwick::extract

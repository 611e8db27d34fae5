// Reads any bytes through the stream INPUT reads a file of another set with, from and to a pair of
// sets the first byte picks, from a source that gives it pieces and read in pieces of sizes the
// second byte picks, with a small limit of the bytes held without a line end when its top bit is set. What is read must be the conversion of the whole lines before a line
// that fails (all of them when none fails), and only a line past the limit or one that cannot be
// converted may fail.
#include "tarnwick/engine/connection_charset.h"
#include "tarnwick/engine/statements/input_recoding.h"
#include "tarnwick/engine/statements/text_sets.h"
#include "tarnwick/engine/stream64.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

const std::vector<int>& Sets() {
    static const std::vector<int> sets = [] {
        std::vector<int> s{kCharsetUtf8, kCharsetWin1251, kCharsetNone, kCharsetOctets, kCharsetUnicodeFss};
        for (const char* name : {"ISO8859_1", "WIN1252", "KOI8R", "SJIS_0208", "GBK", "EUCJ_0208"}) {
            const int id = CharsetId(name);
            if (id > 0) s.push_back(id);
        }
        return s;
    }();
    return sets;
}

// A source that gives at most step bytes a read, as a pipe may: lines reach the stream in pieces.
class Trickle : public TStream64 {
public:
    Trickle(std::string text, std::size_t step) : text_(std::move(text)), step_(step) {}
    std::int64_t Read(void* buffer, std::int64_t count) override {
        const std::size_t n = std::min({static_cast<std::size_t>(count), step_, text_.size() - at_});
        std::memcpy(buffer, text_.data() + at_, n);
        at_ += n;
        return static_cast<std::int64_t>(n);
    }
    std::int64_t Write(const void*, std::int64_t) override { return 0; }
    std::int64_t Seek(std::int64_t, int) override { return static_cast<std::int64_t>(at_); }

private:
    std::string text_;
    std::size_t step_;
    std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const auto& sets = Sets();
    const int from = sets[data[0] % sets.size()];
    const int to = sets[(data[0] / sets.size()) % sets.size()];
    const std::size_t piece = (data[1] & 0x7F) + 1u;
    const bool shortLines = data[1] & 0x80;
    const std::size_t maxLine = shortLines ? piece % 50 : RecodingStream::kMaxLine;
    const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);

    RecodingStream stream(std::make_unique<Trickle>(text, piece * 3), from, to, "fuzz.sql", maxLine);
    stream.SetPosition(0);
    std::string read;
    bool failed = false;
    std::vector<char> buffer(piece);
    try {
        for (std::int64_t n; (n = stream.Read(buffer.data(), static_cast<std::int64_t>(piece))) > 0;)
            read.append(buffer.data(), static_cast<std::size_t>(n));
    } catch (const CharsetError&) {
        failed = true;
    }

    if (!failed) {
        if (read != RecodeNaming(text, from, to)) std::abort();
        return 0;
    }
    // The whole lines read before the failure, converted alike.
    const auto lines = static_cast<std::size_t>(std::count(read.begin(), read.end(), '\n'));
    std::size_t end = 0;
    for (std::size_t i = 0; i < lines; ++i) end = text.find('\n', end) + 1;
    if (read != RecodeNaming(std::string_view(text).substr(0, end), from, to)) std::abort();
    // Without a line limit only a text that cannot be converted fails.
    if (!shortLines) {
        try {
            RecodeNaming(text, from, to);
            std::abort();
        } catch (const CharsetError&) {
        }
    }
    return 0;
}

// Reads any bytes as the head of a file INPUT runs: given as text (the first byte says whether the
// text goes on past it) and written to a file. The set found is a name or nothing; the head past
// its limit is an error only when the text goes on and nothing decided the set within it.
#include "tarnwick/engine/connection_charset.h"
#include "tarnwick/engine/statements/text_sets.h"

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

using namespace tarnwick;

namespace {

// The set found, or nothing when the head cannot be told.
std::optional<std::string> Head(const std::string& text, bool more) {
    try {
        return NamesAtHead(text, more);
    } catch (const CharsetError&) {
        return std::nullopt;
    }
}

std::optional<std::string> HeadOfFile(const std::string& fileName) {
    try {
        return NamesAtHeadOfFile(fileName);
    } catch (const CharsetError&) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // A plain array: the exit handler runs after every static object's destructor.
    static char folder[] = "/tmp/input_head_fuzz_XXXXXX";
    static const bool made = [] {
        if (!mkdtemp(folder)) std::abort();
        std::atexit([] { std::filesystem::remove_all(folder); });
        return true;
    }();
    (void)made;
    const bool more = data[0] & 1;
    const bool throughFile = data[0] & 2;
    // Short inputs stretched past the head's limit by repeating them: the limit's edge is reached.
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if ((data[0] & 4) && !text.empty())
        while (text.size() <= kNamesHeadSize) text += text;

    const auto names = Head(text, more);
    const bool goesOn = more || text.size() > kNamesHeadSize;
    if (!names && !goesOn) std::abort();   // a whole text is always told
    if (names)
        for (char c : *names)
            if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) std::abort();
    // A set found within the head stays found whatever follows it.
    if (names && !names->empty() && Head(text, true) != names) std::abort();

    if (throughFile) {
        const std::string fileName = std::string(folder) + "/head.sql";
        {
            std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
        }
        if (HeadOfFile(fileName) != Head(text, false)) std::abort();
    }
    return 0;
}

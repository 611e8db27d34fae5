// Fuzzes the HTTP header text of a session: the bytes before the first NUL are the header name
// looked up, the rest arrives as received header lines (cut after each LF, as libcurl hands them
// over); the text kept and the section found must stay within their bounds.
#include "tarnwick/block/functions/http_session.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string_view name = input.substr(0, nul);
    std::string_view rest = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
    std::string header;
    while (!rest.empty()) {
        const std::size_t lf = rest.find('\n');
        const std::size_t n = lf == std::string_view::npos ? rest.size() : lf + 1;
        tarnwick::block::AppendHeaderLine(header, rest.substr(0, n));
        rest.remove_prefix(n);
    }
    if (header.size() > 2 * size + 2) __builtin_trap();
    const std::string section = tarnwick::block::FindHeaderSection(header, name);
    if (section.size() > 10000) __builtin_trap();
    if (!section.empty() && (static_cast<unsigned char>(section.front()) <= 32 ||
                             static_cast<unsigned char>(section.back()) <= 32))
        __builtin_trap();
    return 0;
}

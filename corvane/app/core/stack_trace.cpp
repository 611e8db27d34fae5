/*
 * Turns the call stack into readable lines, one per frame. captureStackTrace collects raw
 * addresses, describeFrames has the C library turn them into text, and demangleFrame rewrites each
 * text with a short module name and a readable C++ name.
 */
#include "corvane/app/core/stack_trace.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>

namespace corvane {

// "/opt/bin/tool(_Z3foov+0x1a) [0x4011d6]" becomes "tool: foo()+0x1a [0x4011d6]".
std::string demangleFrame(const std::string& raw) {
    const auto open = raw.find('(');
    const auto close = raw.find(')', open == std::string::npos ? 0 : open);
    const auto bracket = raw.find('[');
    // Without a parenthesis the module ends at the first blank.
    std::string module = raw.substr(0, open == std::string::npos ? raw.find(' ') : open);
    const auto slash = module.rfind('/');
    if (slash != std::string::npos) module = module.substr(slash + 1);
    std::string address = bracket == std::string::npos ? std::string() : raw.substr(bracket);
    std::string symbol;
    if (open != std::string::npos && close != std::string::npos && close > open) {
        std::string inner = raw.substr(open + 1, close - open - 1);
        std::string offset;
        const auto plus = inner.rfind('+');
        if (plus != std::string::npos) {
            offset = inner.substr(plus);
            inner.resize(plus);
        }
        if (!inner.empty()) {
            int status = 0;
            std::unique_ptr<char, decltype(&std::free)> name(
                abi::__cxa_demangle(inner.c_str(), nullptr, nullptr, &status), &std::free);
            // A name that cannot be demangled, such as a plain C function's, is shown as it is.
            symbol = (status == 0 && name) ? std::string(name.get()) : inner;
        }
        symbol += offset;
    }
    std::string line = module + ": " + (symbol.empty() ? std::string("??") : symbol);
    if (!address.empty()) line += " " + address;
    return line;
}

std::vector<std::string> describeFrames(void* const* frames, int count, int skip) {
    std::vector<std::string> lines;
    if (count <= skip) return lines;
    // backtrace_symbols returns one malloc block holding the array and its strings, so a single
    // free releases it all.
    std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count), &std::free);
    if (!symbols) return lines;
    for (int i = skip; i < count; ++i) lines.push_back(demangleFrame(symbols.get()[i]));
    return lines;
}

std::vector<std::string> captureStackTrace(int skip) {
    // Frames beyond the 64 innermost are left out.
    void* frames[64];
    const int count = backtrace(frames, 64);
    // The extra 1 drops this function's own frame.
    return describeFrames(frames, count, 1 + skip);
}

}  // namespace corvane

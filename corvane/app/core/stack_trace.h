#pragma once
// Stack traces from glibc's backtrace, with demangled C++ names.
#include <string>
#include <vector>

namespace corvane {

// The frames of the calling thread, innermost first, skipping this function
// and `skip` further frames. Each line: "module: function+offset [address]".
std::vector<std::string> captureStackTrace(int skip = 0);

// The lines of frames that backtrace() gave, skipping the first `skip`.
std::vector<std::string> describeFrames(void* const* frames, int count, int skip = 0);

// One line of backtrace_symbols() ("module(symbol+off) [addr]") made readable.
std::string demangleFrame(const std::string& raw);

}  // namespace corvane

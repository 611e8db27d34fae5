#pragma once
// The program's own error: a message and the stack trace of the place that raised it.
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message);

    // One line per frame, innermost first, recorded when the error was made.
    const std::vector<std::string>& trace() const noexcept { return trace_; }

private:
    std::vector<std::string> trace_;
};

}  // namespace corvane

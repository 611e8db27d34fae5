#pragma once
// The data updater's own error: a refused package, a failed file step.
#include <stdexcept>
#include <string>

namespace corvane::updater {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace corvane::updater

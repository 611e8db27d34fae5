#pragma once
// The error of a dataset export: bad settings, a value the format cannot hold, a file that cannot
// be written. The message names what failed.
#include <stdexcept>
#include <string>

namespace tarnwick::exporting {

class ExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file that cannot be created, written or read: the message, and the system's reason apart, for
// writers that word their own message.
class ExportFileError : public ExportError {
public:
    ExportFileError(const std::string& message, std::string reason)
        : ExportError(message), reason_(std::move(reason)) {}
    const std::string& reason() const noexcept { return reason_; }

private:
    std::string reason_;
};

}  // namespace tarnwick::exporting

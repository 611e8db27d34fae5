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

}  // namespace tarnwick::exporting

#pragma once
// Failures of the table comparer that end a comparison: a missing table or key, a key the
// walk cannot order as the server does, columns that do not match, a file that cannot be written.
#include <stdexcept>

namespace tarnwick::extract {

class CompareError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace tarnwick::extract

#pragma once
// The error that values, conversions and built-in functions raise while a block runs.
#include <stdexcept>
#include <string>

namespace tarnwick::block {

class BlockError : public std::runtime_error {
public:
    enum class Kind {
        Conversion,      // a value that has no conversion to the asked type (NULL, a text that is no number)
        Overflow,        // a number that does not fit the target type
        DivisionByZero,
        Format,          // a format pattern that does not fit its arguments
        DateEncoding,    // year, month and day that form no date
        Operation,       // an operation that the operand types do not allow
        Argument,        // a built-in function given an argument it cannot use
    };

    BlockError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

}  // namespace tarnwick::block

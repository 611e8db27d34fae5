#pragma once
// The one exception the workbook reader raises: a file it cannot read, with a text for the user.
#include <stdexcept>
#include <string>

namespace corvane::workbook {

class WorkbookError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace corvane::workbook

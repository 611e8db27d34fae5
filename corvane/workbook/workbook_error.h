#pragma once
// The one exception the workbook reader raises: a file it cannot read, with
// the technical reason and the kind of failure (the program words each kind
// for the user).
#include <stdexcept>
#include <string>

namespace corvane::workbook {

enum class WorkbookFailure {
    Damaged,      // a workbook whose structure breaks off or contradicts itself
    CannotOpen,   // the file cannot be opened (missing, no access)
    NotWorkbook,  // some other kind of file, or an empty one
    Encrypted,    // protected with a password
    Unsupported,  // a workbook format the reader does not read (.xlsx)
};

class WorkbookError : public std::runtime_error {
public:
    explicit WorkbookError(const std::string& reason, WorkbookFailure kind = WorkbookFailure::Damaged,
                           int systemError = 0)
        : std::runtime_error(reason), kind_(kind), systemError_(systemError) {}
    WorkbookFailure kind() const { return kind_; }
    // The system's error code (errno) the reason ends with, 0 when there is none.
    int systemError() const { return systemError_; }

private:
    WorkbookFailure kind_;
    int systemError_ = 0;
};

}  // namespace corvane::workbook

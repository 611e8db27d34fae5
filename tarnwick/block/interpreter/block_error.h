#pragma once
// The block's own exception class and the record a block keeps of every run-time error it
// reported, so that RAISE, the error functions and the script executor can read the last one.
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarnwick::block {

struct TUVAProcStatement;

// Raised by EXCEPTION statements, nested blocks and the interpreter's own checks.
class EUVABlockError : public std::runtime_error {
public:
    EUVABlockError(const std::string& message, const TUVAProcStatement* statement, std::string statementText,
                   std::string exceptionName = {});

    const TUVAProcStatement* Statement = nullptr;
    std::string StatementText;  // the statement's SQL text
    std::string ExceptionName;  // the name of an EXCEPTION statement, else empty
};

// One reported run-time error.
struct TUVABlockError {
    std::string Message;
    int SQLCode = 0;         // the server's SQL code of a database error, else 0
    std::string ErrorClass;  // the class of the error object, as uvac_err_Name shows it
    std::string Name;        // the EXCEPTION statement's name, else the class name
    const TUVAProcStatement* Statement = nullptr;
    std::exception_ptr Original;  // raised again, unchanged, by RAISE
    bool HostHeard = false;       // reported to OnError as not handled

    TUVABlockError(const std::exception& e, std::exception_ptr original, const TUVAProcStatement* statement);
};

class TUVABlockErrorList {
public:
    void Add(std::unique_ptr<TUVABlockError> error) { items_.push_back(std::move(error)); }
    void Clear() { items_.clear(); }
    const TUVABlockError* Last() const { return items_.empty() ? nullptr : items_.back().get(); }
    void MarkLastHeard() {
        if (!items_.empty()) items_.back()->HostHeard = true;
    }
    std::size_t Count() const { return items_.size(); }

private:
    std::vector<std::unique_ptr<TUVABlockError>> items_;
};

// The name of an error's class as the block language shows it.
std::string ErrorClassName(const std::exception& e);

}  // namespace tarnwick::block

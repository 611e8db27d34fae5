/*
 * Turns a caught exception into the record a block keeps, using its dynamic type to choose the
 * class name, the SQL code and the error name.
 */
#include "tarnwick/block/interpreter/block_error.h"

#include "fbapi/error.h"
#include "tarnwick/block/runtime/block_error.h"

namespace tarnwick::block {

EUVABlockError::EUVABlockError(const std::string& message, const TUVAProcStatement* statement,
                               std::string statementText, std::string exceptionName)
    : std::runtime_error(message),
      Statement(statement),
      StatementText(std::move(statementText)),
      ExceptionName(std::move(exceptionName)) {}

// The names are fixed strings that block code can see through uvac_err_Name, so they must not
// follow a renamed C++ class.
std::string ErrorClassName(const std::exception& e) {
    if (dynamic_cast<const EUVABlockError*>(&e)) return "EUVABlockError";
    if (dynamic_cast<const fbapi::Error*>(&e)) return "EDatabaseError";
    if (dynamic_cast<const BlockError*>(&e)) return "EBlockError";
    return "Exception";
}

TUVABlockError::TUVABlockError(const std::exception& e, std::exception_ptr original,
                               const TUVAProcStatement* statement)
    : Message(e.what()), ErrorClass(ErrorClassName(e)), Statement(statement), Original(std::move(original)) {
    if (auto* db = dynamic_cast<const fbapi::Error*>(&e)) SQLCode = db->sqlcode();
    if (auto* own = dynamic_cast<const EUVABlockError*>(&e)) Name = own->ExceptionName;
    // An EUVABlockError without an exception name ends up with "EUVABlockError" here, and a
    // database error with "EDatabaseError".
    if (Name.empty()) Name = ErrorClass;
}

}  // namespace tarnwick::block

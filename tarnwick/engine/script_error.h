#pragma once
// The error that describes one failed statement of a script. The executor
// hands it to OnError; it never leaves the executor.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace tarnwick {

struct TScriptStatement;

class EScriptError : public std::runtime_error {
public:
    EScriptError(TScriptStatement* statement, const std::string& message,
                 std::string statementText, std::int32_t code)
        : std::runtime_error(message), code(code), statement(statement),
          statementText(std::move(statementText)) {}

    std::string Message() const { return what(); }

    std::int32_t code;                   // SQLCODE of a database error, else 0
    TScriptStatement* statement;         // may be null
    std::string statementText;
    bool aborted = false;                // set when the error ended the run
};

// Replaces every PASSWORD '...' literal (doubled quotes allowed) by
// " PASSWORD '********'".
std::string MaskPasswords(const std::string& text);
void MaskPasswords(EScriptError& error);

}  // namespace tarnwick

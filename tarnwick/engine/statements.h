#pragma once
// One collected statement of a script and the executor's list of them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick {

class TpFIBScript;

struct TScriptStatement {
    std::uint8_t kind = 109;      // kind code 0..109 (see statement_kinds.h)
    std::int32_t start = 0;       // 1-based position of the first word
    std::int32_t end = 0;         // 1-based position of the terminator
    std::string objectName;
    std::string details;          // CREATE EXCEPTION message; CONNECT user and role
    std::int32_t line = 0;
    bool skip = false;            // set by a before-statement handler
    std::string text;             // set only while OnBeforeExecuteStatement runs
    TpFIBScript* script = nullptr;
    bool createOrAlter = false;
};

class TScriptStatements {
public:
    // Returns the index of the new statement; createOrAlter comes from the script.
    int Add(std::uint8_t kind, std::int32_t start, TpFIBScript* script, std::int32_t line,
            std::string objectName, std::int32_t end);
    void Delete(int index);   // an index outside the list does nothing
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    TScriptStatement& operator[](int i) { return *items_[static_cast<std::size_t>(i)]; }
    const TScriptStatement& operator[](int i) const { return *items_[static_cast<std::size_t>(i)]; }

private:
    std::vector<std::unique_ptr<TScriptStatement>> items_;
};

// What the host sees before a statement: "Creating table T1...".
std::string GetStatementActionText(const TScriptStatement& statement);
std::string GetStatementProgressText(const TScriptStatement& statement);

}  // namespace tarnwick

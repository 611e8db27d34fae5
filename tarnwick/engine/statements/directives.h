#pragma once
// Conditional directives: "{$IFEXISTS TABLE T1}" ... "{$ELSE}" ... "{$ENDIF}"
// hold statements back. The open directives form a stack per executor;
// the executor's Executing flag says whether the innermost section runs.
#include "tarnwick/engine/statement_handlers.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick {

struct TScriptStatement;

struct TConditionalDirective {
    std::uint8_t kind = 0;     // 1 IFEXISTS, 2 IFNEXISTS, 3 IFERROR, 4 IFGDSCODE, 5 IFSQLCODE, 6 IFUVAVER
    std::string argument;
    std::uint8_t state = 0;    // 0 not evaluated (or failed), 1 true, 2 false
    TScriptStatement* statement = nullptr;

    void Toggle() {
        if (state != 0) state = state == 1 ? 2 : 1;
    }
};

class TConditionalDirectives : public ScriptExtension {
public:
    TConditionalDirective& Push(std::uint8_t kind, std::string argument, TScriptStatement* statement);
    TConditionalDirective* Top() { return items_.empty() ? nullptr : items_.back().get(); }
    void Remove(TConditionalDirective* directive);
    void Clear() { items_.clear(); }
    std::size_t Count() const { return items_.size(); }
    TConditionalDirective& operator[](std::size_t i) { return *items_[i]; }

    void RunStarted(TpFIBScript&) override { Clear(); }

private:
    std::vector<std::unique_ptr<TConditionalDirective>> items_;
};

// Versions compared part by part as numbers ("." or "," between parts):
// 2.10 is above 2.9. Operators =, <, >, <=, >=, <> and !=; others give false.
bool CompareVersions(const std::string& a, const std::string& b, const std::string& op);

void TestConditionalDirective(TpFIBScript& script, TScriptStatement& statement, const std::string& text);
bool EvaluateDirective(TpFIBScript& script, TConditionalDirective& directive);

}  // namespace tarnwick

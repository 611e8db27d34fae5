/*
 * Keeps one process-wide table of function pointers, which the free functions at the end write and
 * read. Each of them goes through Table(), so the engine's own handlers are in place before an
 * outside registration replaces one or a lookup returns. Only that first fill is guarded; later
 * writes and reads take no lock.
 */
#include "tarnwick/engine/statement_handlers.h"

#include <array>
#include <mutex>

namespace tarnwick {

namespace {
// Filled while the library loads (and by tests before they run scripts);
// runs only read it.
struct HandlerTable final : HandlerRegistry {
    // Indexed directly by kind: 256 entries cover every std::uint8_t, so no range check is needed,
    // and a kind nobody registered reads as null.
    std::array<StatementHandler, 256> statements{};
    DirectiveHandler directive = nullptr;
    ScriptHook afterCommit = nullptr;
    ScriptHook connected = nullptr;
    KeywordProvider keywords = nullptr;

    void Set(std::uint8_t kind, StatementHandler handler) override { statements[kind] = handler; }
    void SetDirective(DirectiveHandler handler) override { directive = handler; }
    void SetAfterCommit(ScriptHook hook) override { afterCommit = hook; }
    void SetConnected(ScriptHook hook) override { connected = hook; }
    void SetKeywords(KeywordProvider provider) override { keywords = provider; }
};

HandlerTable& Table() {
    static HandlerTable table;
    static std::once_flag builtins;
    // Built-in families must register through the reference they get; calling
    // RegisterStatementHandler here would re-enter this call_once from its own callback and
    // deadlock.
    std::call_once(builtins, [] { RegisterBuiltinStatements(table); });
    return table;
}
}  // namespace

void RegisterStatementHandler(std::uint8_t kind, StatementHandler handler) { Table().Set(kind, handler); }
StatementHandler FindStatementHandler(std::uint8_t kind) { return Table().statements[kind]; }
void RegisterDirectiveHandler(DirectiveHandler handler) { Table().SetDirective(handler); }
DirectiveHandler FindDirectiveHandler() { return Table().directive; }
void RegisterAfterCommitHook(ScriptHook hook) { Table().SetAfterCommit(hook); }
ScriptHook FindAfterCommitHook() { return Table().afterCommit; }
void RegisterConnectedHook(ScriptHook hook) { Table().SetConnected(hook); }
ScriptHook FindConnectedHook() { return Table().connected; }
void RegisterKeywordProvider(KeywordProvider provider) { Table().SetKeywords(provider); }
KeywordProvider FindKeywordProvider() { return Table().keywords; }

}  // namespace tarnwick

#pragma once
// The extension point of the script engine. Every statement kind is
// dispatched through one table of handlers; a family of statements lives in
// its own file under statements/ and registers its handlers with one call
// in statements/registry.cpp. Libraries that build on the engine (the block
// language's EXECUTE UVABLOCK) register theirs from outside before the first
// run; the engine never calls into them otherwise.
//
// A handler reports the failures it catches through TpFIBScript::DoError (or
// ReportError) and fires OnAfterExecuteStatement itself. A failure that a
// handler lets through ends the run and leaves ExecuteScript/ExecuteFile.
#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

class TpFIBScript;
struct TScriptStatement;

using StatementHandler = void (*)(TpFIBScript& script, TScriptStatement& statement);

// Evaluates a conditional directive ("{$...}" between statements); text is
// the directive token.
using DirectiveHandler = void (*)(TpFIBScript& script, TScriptStatement& statement,
                                  const std::string& text);

// Called after every commit the executor makes (version history), and when
// the executor's database is (re)connected.
using ScriptHook = void (*)(TpFIBScript& script);

// The SQL keywords of a server kind and dialect (the block language's tables).
using KeywordProvider = std::vector<std::string> (*)(std::uint8_t serverKind, int dialect);

// The table the engine's own families fill (statements/registry.cpp).
class HandlerRegistry {
public:
    virtual ~HandlerRegistry() = default;
    virtual void Set(std::uint8_t kind, StatementHandler handler) = 0;
    virtual void SetDirective(DirectiveHandler handler) = 0;
    virtual void SetAfterCommit(ScriptHook hook) = 0;
    virtual void SetConnected(ScriptHook hook) = 0;
    virtual void SetKeywords(KeywordProvider provider) = 0;
};

// Registration from outside the engine (after the engine's own families,
// which are registered on first use). A later registration for a kind
// replaces the earlier one.
void RegisterStatementHandler(std::uint8_t kind, StatementHandler handler);
StatementHandler FindStatementHandler(std::uint8_t kind);   // null: none registered
void RegisterDirectiveHandler(DirectiveHandler handler);
DirectiveHandler FindDirectiveHandler();
void RegisterAfterCommitHook(ScriptHook hook);
ScriptHook FindAfterCommitHook();
void RegisterConnectedHook(ScriptHook hook);
ScriptHook FindConnectedHook();
void RegisterKeywordProvider(KeywordProvider provider);
KeywordProvider FindKeywordProvider();

// Per-executor state of a statement family (OUTPUT files, batch lists, blob
// streams ...), created on first use through TpFIBScript::Extension<T>() and
// freed with the executor.
class ScriptExtension {
public:
    virtual ~ScriptExtension() = default;
    // At the end of every run (also an aborted one).
    virtual void RunStarted(TpFIBScript&) {}
    virtual void RunEnded(TpFIBScript&) {}
    // Before a statement is announced: true takes it over (collected, not
    // executed, no event), as batch mode does.
    virtual bool Intercept(TpFIBScript&, TScriptStatement&) { return false; }
};

// The engine's own families; called once, on first use of the table.
void RegisterBuiltinStatements(HandlerRegistry& registry);

}  // namespace tarnwick

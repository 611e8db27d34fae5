// SHELL runs an operating-system command through the command interpreter
// ($ComSpec, else /bin/sh, as "<it> -c <command>") in the script's folder;
// DISPLAY hands a file
// name to the executor's OnDisplay event.
#include "tarnwick/engine/reg_expr.h"
#include "tarnwick/engine/script_executor.h"
#include "tarnwick/engine/statement_kinds.h"
#include "tarnwick/engine/statements/child_process.h"
#include "tarnwick/engine/statements/families.h"
#include "tarnwick/engine/statements/script_files.h"
#include "tarnwick/engine/statements/shell_command.h"
#include "tarnwick/engine/text_routines.h"

#include <cstdlib>

namespace tarnwick {

namespace {

// A failed start, a nonzero exit status and error output are gathered into one message, so a
// statement makes at most one ReportError call, and FireAfterExecute follows in each case.
void ExecShell(TpFIBScript& script, TScriptStatement& st) {
    const std::string text = script.GetStatementText(st, true);
    std::string command = CutHead(text, R"(^[\x01-\x20]*(?i)SHELL[\x01-\x20]+)");
    // Blanks must stand before NOWAIT, in upper or lower case, and it must end the text: "make all
    // NOWAIT" runs "make all" unwaited, while "echo NOWAIT now" is passed on whole.
    const RegExpr& nowait = CachedRegExpr(R"([\x01-\x20]+(?i)NOWAIT$)");
    bool wait = !nowait.Matches(command);
    if (!wait) command = Trim(nowait.ReplaceAll(command, ""));
    const std::string interpreter = CommandInterpreter();

    ShellResult r = RunShellCommand(interpreter, command, wait, script.BaseDir);
    // Unwaited commands keep exitStatus 0, so for them success means only that the launch worked.
    bool succeeded = r.started && r.exitStatus == 0;
    std::string message;
    if (!r.started) message = "Cannot start the command interpreter " + interpreter + ": " + r.failure;
    else if (r.exitStatus != 0) message = "The command ended with exit status " + std::to_string(r.exitStatus) + ".";
    // Error output is reported even at exit status 0; succeeded then stays true although
    // ReportError was called.
    if (!r.errorOutput.empty()) message += (message.empty() ? "" : "\n") + r.errorOutput;
    if (!message.empty()) script.ReportError(&st, message, text);
    script.FireAfterExecute(st, text, succeeded);
}

void ExecDisplay(TpFIBScript& script, TScriptStatement& st) {
    // With no OnDisplay handler the statement does nothing, not even read its text.
    if (!script.OnDisplay) return;
    std::string name = UnquoteFileName(CutHead(script.GetStatementText(st, true), R"(^[\x01-\x20]*(?i)DISPLAY[\x01-\x20]+)"));
    bool handled = false;
    script.OnDisplay(st, name, handled);
}

}  // namespace

void RegisterShellStatements(HandlerRegistry& registry) {
    registry.Set(kind::Shell, ExecShell);
    registry.Set(kind::Display, ExecDisplay);
}

}  // namespace tarnwick

#pragma once
// Stopping the script run in progress from another thread (a host's signal watcher, the client's
// signal thread) or from a callback: the run ends as an aborted one, rolled back.
#include <chrono>

namespace tarnwick {

class TpFIBScript;

// Any thread: marks the run aborted, ends the run loop of every executor at its next statement and
// cancels the statements running on the process's attachments. Not for a signal handler.
void RequestRunAbort();
// Whether the current run was asked to stop; the block interpreter checks it between statements.
bool RunAbortRequested();
// At the start of a call of the library: an abort asked for between runs stops none.
void ClearRunAbort();
// Waits the time given unless an abort comes first (or was asked for already): false then.
bool WaitUnlessAborted(std::chrono::milliseconds time);
// Parts the engine does not know (the block windows) hear of every abort, with true, and of its
// clearing, with false; on the thread that asks, so a listener only hands the work on.
void AddAbortListener(void (*listener)(bool aborted));

// Executors whose run an abort ends; each is known from the start of its run to its end.
void RunStarted(TpFIBScript& script);
void RunEnded(TpFIBScript& script);

}  // namespace tarnwick

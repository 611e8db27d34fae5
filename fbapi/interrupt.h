#pragma once
// Stopping what the client library is doing, from another thread: the statements running on the
// process's attachments, and the client's own reaction to SIGINT and SIGTERM.
namespace fbapi {

// Asks the server to stop the operation a client call runs on every attachment of this layer that
// is busy (fb_cancel_operation, fb_cancel_raise); each such call then raises an Error. Idle
// attachments are left alone, so their next call is not hit. Safe from any thread, not from a
// signal handler.
void cancelRunningOperations();

// The client library answers SIGINT and SIGTERM by shutting every attachment of the process down
// ("connection shutdown") and lets the program go on with dead connections. After this call it
// calls onSignal instead (on a thread of its own, not in the handler) and leaves the attachments
// alone; a program that wants to stop stops its work itself. Applies to client libraries loaded
// before and after the call.
void handleShutdownSignals(void (*onSignal)());

}  // namespace fbapi

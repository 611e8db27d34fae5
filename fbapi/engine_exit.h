#pragma once
// Ending the embedded engine at process exit.

namespace fbapi {

// The client's fb_shutdown entry.
using ShutdownEntry = int (*)(unsigned int timeout, int reason);

// Registers (once per process) an exit handler that ends the embedded engine
// with `entry` and then waits, at most two seconds, until the threads the
// engine let go have left the process. The engine's threads signal their end
// just before they return, so a thread can still be on its way out when the
// shutdown call comes back; the leak checker that runs after the exit handlers
// crashes on such a thread.
void endEngineAtExit(ShutdownEntry entry);

}  // namespace fbapi

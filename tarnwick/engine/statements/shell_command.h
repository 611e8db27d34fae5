#pragma once
// Runs "<interpreter> -c <command>" as a child process.
#include <string>

namespace tarnwick {

struct ShellResult {
    bool started = false;
    std::string failure;       // why it did not start
    int exitStatus = 0;        // 128 + signal for a command ended by a signal
    std::string errorOutput;   // the first 10000 bytes written to standard error
};

// Waiting: both output pipes are drained while the command runs (standard
// output is discarded) and the exit status is collected. Not waiting: the
// command is left running detached, its output going nowhere.
// A non-empty folder is the command's working folder.
ShellResult RunShellCommand(const std::string& interpreter, const std::string& command, bool wait,
                            const std::string& folder = {});

}  // namespace tarnwick

/*
 * Spawns a command through an interpreter and fills a ShellResult with how it went. The spawn
 * actions set the folder and redirect the child's standard streams, after which the path splits on
 * whether the caller waits. A detached command goes through a middle shell, while a waited one has
 * its pipes read to their end before its exit status is collected.
 */
#include "tarnwick/engine/statements/shell_command.h"

#include "tarnwick/engine/statements/child_process.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace tarnwick {

namespace {

constexpr std::size_t kMaxErrorOutput = 10000;

}  // namespace

ShellResult RunShellCommand(const std::string& interpreter, const std::string& command, bool wait,
                            const std::string& folder) {
    ShellResult r;
    SpawnActions actions;
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(actions.Get(), folder.c_str());
    if (!wait) {
        // A short-lived shell starts the command in the background and ends,
        // so nothing is left for this process to collect.
        posix_spawn_file_actions_addopen(actions.Get(), 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(actions.Get(), 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(actions.Get(), 2, "/dev/null", O_WRONLY, 0);
        int error = 0;
        // Interpreter and command travel as the arguments $0 and $1, so the middle shell never
        // parses quotes or dollar signs inside the command.
        pid_t pid = SpawnProcess({"/bin/sh", "-c", "\"$0\" -c \"$1\" &", interpreter, command}, actions.Get(), error);
        if (pid < 0) {
            r.failure = std::strerror(error);
            return r;
        }
        r.started = true;
        // This collects only the middle shell, whose status is dropped.
        WaitForExit(pid);
        return r;
    }
    Pipe out, err;
    if (!out.Open() || !err.Open()) {
        r.failure = std::strerror(errno);
        return r;
    }
    posix_spawn_file_actions_addopen(actions.Get(), 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(actions.Get(), out.write.Get(), 1);
    posix_spawn_file_actions_adddup2(actions.Get(), err.write.Get(), 2);
    int error = 0;
    pid_t pid = SpawnProcess({interpreter, "-c", command}, actions.Get(), error);
    // The parent's write ends must be closed, or the reads below would never see the end of the
    // pipes.
    out.write.Close();
    err.write.Close();
    if (pid < 0) {
        r.failure = std::strerror(error);
        return r;
    }
    r.started = true;

    // Both pipes are watched together, since a child blocked on a full one would never close the
    // other.
    pollfd fds[2] = {{out.read.Get(), POLLIN, 0}, {err.read.Get(), POLLIN, 0}};
    int open = 2;
    char buffer[4096];
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (pollfd& p : fds) {
            if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = ::read(p.fd, buffer, sizeof buffer);
            if (n <= 0) {
                // poll skips negative descriptors, so a finished pipe no longer wakes the loop.
                p.fd = -1;
                --open;
                continue;
            }
            // Bytes past the limit are read but dropped: with 9000 held and 4096 arriving, 1000
            // are kept.
            if (p.fd == err.read.Get() && r.errorOutput.size() < kMaxErrorOutput)
                r.errorOutput.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(n),
                                                                   kMaxErrorOutput - r.errorOutput.size()));
        }
    }
    r.exitStatus = WaitForExit(pid);
    while (!r.errorOutput.empty() && (r.errorOutput.back() == '\n' || r.errorOutput.back() == '\r'))
        r.errorOutput.pop_back();
    return r;
}

}  // namespace tarnwick

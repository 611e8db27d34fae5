/*
 * Wraps descriptors, pipes, spawning and waiting so that callers deal with plain return values.
 */
#include "tarnwick/engine/statements/child_process.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tarnwick {

void Fd::Close() {
    if (fd_ >= 0) ::close(fd_);
    // Makes a second Close, such as the destructor's, do nothing.
    fd_ = -1;
}

bool Pipe::Open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read.Reset(fds[0]);
    write.Reset(fds[1]);
    return true;
}

pid_t SpawnProcess(const std::vector<std::string>& args, posix_spawn_file_actions_t* actions, int& error) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp returns the error code instead of setting errno. The argv pointers borrow from
    // args, which outlives the call.
    error = posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), environ);
    return error == 0 ? pid : -1;
}

int WaitForExit(pid_t pid) {
    int status = 0;
    // A signal handler can interrupt the wait; retrying keeps the child from being left unreaped.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child ended by signal 9 gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

std::string CommandInterpreter() {
    const char* comspec = std::getenv("ComSpec");
    return comspec && *comspec ? comspec : "/bin/sh";
}

}  // namespace tarnwick

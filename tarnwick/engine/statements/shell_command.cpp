#include "tarnwick/engine/statements/shell_command.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

extern char** environ;

namespace tarnwick {

namespace {

constexpr std::size_t kMaxErrorOutput = 10000;

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    void Reset(int fd) {
        Close();
        fd_ = fd;
    }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

struct Pipe {
    Fd read, write;
    bool Open() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        read.Reset(fds[0]);
        write.Reset(fds[1]);
        return true;
    }
};

class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&a_); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&a_); }
    posix_spawn_file_actions_t* Get() { return &a_; }

private:
    posix_spawn_file_actions_t a_;
};

int ExitStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

pid_t Spawn(const std::vector<std::string>& args, posix_spawn_file_actions_t* actions, std::string& failure) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), environ);
    if (rc != 0) {
        failure = std::strerror(rc);
        return -1;
    }
    return pid;
}

int WaitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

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
        pid_t pid = Spawn({"/bin/sh", "-c", "\"$0\" -c \"$1\" &", interpreter, command}, actions.Get(), r.failure);
        if (pid < 0) return r;
        r.started = true;
        WaitFor(pid);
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
    pid_t pid = Spawn({interpreter, "-c", command}, actions.Get(), r.failure);
    out.write.Close();
    err.write.Close();
    if (pid < 0) return r;
    r.started = true;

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
                p.fd = -1;
                --open;
                continue;
            }
            if (p.fd == err.read.Get() && r.errorOutput.size() < kMaxErrorOutput)
                r.errorOutput.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(n),
                                                                   kMaxErrorOutput - r.errorOutput.size()));
        }
    }
    r.exitStatus = ExitStatus(WaitFor(pid));
    while (!r.errorOutput.empty() && (r.errorOutput.back() == '\n' || r.errorOutput.back() == '\r'))
        r.errorOutput.pop_back();
    return r;
}

}  // namespace tarnwick

#pragma once
// Pieces for starting child processes with posix_spawn, shared by the SHELL statement and the
// block language's uvac_Exec: descriptors, pipes, spawn actions, exit statuses and the command
// interpreter that "-c" commands go to.
#include <spawn.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace tarnwick {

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
    void Close();

private:
    int fd_ = -1;
};

// Both ends close on exec: a child gets only what its spawn actions give it.
struct Pipe {
    Fd read, write;
    bool Open();
};

class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&a_); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&a_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* Get() { return &a_; }
    // The child keeps descriptors 0 to 2 only, whatever this process opened without close-on-exec.
    void CloseFrom3() { posix_spawn_file_actions_addclosefrom_np(&a_, 3); }

private:
    posix_spawn_file_actions_t a_;
};

// Starts args[0] (searched on PATH) with the caller's environment. The process id, or -1 with the
// start's errno in error (ENOENT for a missing program).
pid_t SpawnProcess(const std::vector<std::string>& args, posix_spawn_file_actions_t* actions, int& error);

// Waits for the child and gives its exit code; 128 + signal for one ended by a signal.
int WaitForExit(pid_t pid);

// $ComSpec, else /bin/sh: the interpreter of "<it> -c <command>".
std::string CommandInterpreter();

}  // namespace tarnwick

// A host of libtarnwick for tests, without Qt, that runs its script on main()'s thread and lends
// that thread to nobody: the block windows then run on the plugin's own thread.
//     tarnwick-plain-host [-a FILE] SCRIPT-FILE
// -a: once FILE exists the host calls AbortScript, once, from a thread of its own; after the run
// returned it prints "host: the run returned" and waits for the end of its standard input, so
// that a test can look at what is left on the screen.
#include "test_host.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    std::string abortWhen;
    if (argc == 4 && std::strcmp(argv[1], "-a") == 0) abortWhen = argv[2];
    else if (argc != 2) {
        std::fprintf(stderr, "usage: tarnwick-plain-host [-a FILE] SCRIPT-FILE\n");
        return 2;
    }
    auto exec = test_host::LoadExec("tarnwick-plain-host");
    if (!exec) return 2;
    std::atomic<bool> returned{false};
    std::thread aborter;
    if (!abortWhen.empty()) {
        const auto abort = test_host::LoadSymbol<decltype(&::AbortScript)>("AbortScript");
        aborter = std::thread([&, abort] {
            while (!returned && access(abortWhen.c_str(), F_OK) != 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!returned && abort) abort();
        });
    }
    exec(argv[argc - 1], test_host::OnError, test_host::OnBefore, test_host::OnAfter, test_host::OnProgress);
    returned = true;
    if (aborter.joinable()) aborter.join();
    if (!abortWhen.empty()) {
        std::fprintf(stderr, "host: the run returned\n");
        std::fflush(stderr);
        char buf[256];
        while (read(STDIN_FILENO, buf, sizeof buf) > 0) {
        }
    }
    std::fflush(stderr);
    return test_host::failures > 0 ? 1 : 0;
}

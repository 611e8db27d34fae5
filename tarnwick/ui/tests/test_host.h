#pragma once
// What the test hosts of libtarnwick share: the library loaded from beside the program, and
// callbacks that print the progress and errors as tarnwick-run does and count the failures.
#include "tarnwick.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace test_host {

inline std::atomic<int> failures{0};

inline int32_t OnError(const char*, const char* message) {
    ++failures;
    std::fprintf(stderr, "error: %s\n", message);
    return 0;
}
inline int32_t OnBefore(const char*, const char*) { return 0; }
inline int32_t OnAfter(const char*, int32_t succeeded) {
    if (!succeeded) ++failures;
    return 0;
}
inline void OnProgress(const char* message) { std::fprintf(stderr, "progress: %s\n", message); }

// The libtarnwick.so beside the program, loaded once; nullptr once the reason is printed.
inline void* Library(const char* host) {
    static void* const lib = [host] {
        char buf[4096];
        const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        std::string path = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
        path = path.substr(0, path.rfind('/') + 1) + "libtarnwick.so";
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) std::fprintf(stderr, "%s: %s\n", host, dlerror());
        return handle;
    }();
    return lib;
}

template <class F>
F LoadSymbol(const char* name, const char* host = "test host") {
    void* lib = Library(host);
    return lib ? reinterpret_cast<F>(dlsym(lib, name)) : nullptr;
}

// ExecScriptFile2 of the libtarnwick.so beside the program; nullptr once the reason is printed.
inline decltype(&::ExecScriptFile2) LoadExec(const char* host) {
    return LoadSymbol<decltype(&::ExecScriptFile2)>("ExecScriptFile2", host);
}

// -a FILE of a host: once FILE exists a thread of its own calls AbortScript, once. After the run
// returned, Returned() says so on stderr and waits for the end of standard input, so that a test
// can look at what is left on the screen meanwhile.
class AbortWhen {
public:
    explicit AbortWhen(std::string file) : file_(std::move(file)) {
        if (file_.empty()) return;
        const auto abort = LoadSymbol<decltype(&::AbortScript)>("AbortScript");
        thread_ = std::thread([this, abort] {
            while (!returned_ && access(file_.c_str(), F_OK) != 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!returned_ && abort) abort();
        });
    }
    ~AbortWhen() { Stop(); }
    AbortWhen(const AbortWhen&) = delete;
    AbortWhen& operator=(const AbortWhen&) = delete;

    void Returned() {
        Stop();
        if (file_.empty()) return;
        std::fprintf(stderr, "host: the run returned\n");
        std::fflush(stderr);
        char buf[256];
        while (read(STDIN_FILENO, buf, sizeof buf) > 0) {
        }
    }

private:
    void Stop() {
        returned_ = true;
        if (thread_.joinable()) thread_.join();
    }
    std::string file_;
    std::atomic<bool> returned_{false};
    std::thread thread_;
};

// "-a FILE" before the script's name: FILE, else "".
inline std::string AbortOption(int argc, char** argv) {
    return argc == 4 && std::string(argv[1]) == "-a" ? argv[2] : std::string();
}

}  // namespace test_host

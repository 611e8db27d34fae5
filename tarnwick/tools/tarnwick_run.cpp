// tarnwick-run: loads libtarnwick.so with dlopen, connects when asked, runs a
// script file or text and prints every callback on stderr, one line each.
// Exit status 0 only when no statement failed. The script runs on a thread of
// its own: main()'s thread is lent to the block windows (tarnwick.h). SIGINT and
// SIGTERM abort the run (rolled back) and end the program with 128 + the signal.
#include "tarnwick.h"

#include "fbapi/engine_exit.h"
#include "fbapi/utf8_file_names.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

struct Library {
    void* handle = nullptr;
    decltype(&::Connect) connect = nullptr;
    decltype(&::Disconnect) disconnect = nullptr;
    decltype(&::ExecScriptText2) execText = nullptr;
    decltype(&::ExecScriptFile2) execFile = nullptr;
    decltype(&::AbortScript) abort = nullptr;
    ~Library() {
        if (handle) dlclose(handle);
    }
};

// The embedded engine's threads are ended at exit, before the client library's own clean-up runs
// and while nothing else uses it. Called after the script ran: only a run that loaded the client
// has an engine to end (a script without a database starts and ends without the client). The
// handler, registered after the client was loaded, runs before the client's destructors, and after
// the script library (closed at the end of main) let go of the client.
void EndEngineAtExit() {
    void* client = dlopen("libfbclient.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);  // kept to the end
    if (!client) return;
    fbapi::endEngineAtExit(reinterpret_cast<fbapi::ShutdownEntry>(dlsym(client, "fb_shutdown")));
}

int errorResult = 0, beforeResult = 0, afterResult = 0;
int failures = 0;

// One line per callback: line breaks and backslashes escaped.
std::string OneLine(const char* text) {
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        switch (*p) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\\': out += "\\\\"; break;
            default: out.push_back(*p);
        }
    }
    return out;
}

int32_t OnError(const char* statement, const char* message) {
    ++failures;
    std::fprintf(stderr, "error: %s | in: %s\n", OneLine(message).c_str(), OneLine(statement).c_str());
    return errorResult;
}

int32_t OnBefore(const char* statement, const char* progress) {
    std::fprintf(stderr, "before: %s | %s\n", OneLine(progress).c_str(), OneLine(statement).c_str());
    return beforeResult;
}

int32_t OnAfter(const char* executed, int32_t succeeded) {
    if (!succeeded) ++failures;
    std::fprintf(stderr, "after: %s | %s\n", succeeded ? "ok" : "failed", OneLine(executed).c_str());
    return afterResult;
}

void OnMessage(const char* message) { std::fprintf(stderr, "message: %s\n", OneLine(message).c_str()); }

void OnProgress(const char* message) { std::fprintf(stderr, "progress: %s\n", OneLine(message).c_str()); }

std::string BesideExecutable(const char* name) {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return name;
    std::string path(buf, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/') + 1) + name;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: tarnwick-run [-l LIBRARY] [-c PARAMS] [-E N] [-B N] [-A N] (-e TEXT | FILE | -)\n"
                 "  -l  the library (default: libtarnwick.so beside this program)\n"
                 "  -c  Connect first, e.g. \"db_name=/tmp/a.fdb;user_name=SYSDBA;lc_ctype=UTF8\"\n"
                 "  -e  run the text instead of a file; FILE - (or /dev/stdin) reads the script from a pipe\n"
                 "  -E, -B, -A  results of the error, before- and after-statement callbacks\n");
    return 2;
}

// main()'s thread, lent to the block windows while the script runs: it runs what the library asks
// of it (Qt's application) until the script has ended.
class MainThread {
public:
    int32_t Lend(void (*run)(void*), void (*quit)(void*), void* context) {
        std::lock_guard lock(m_);
        if (run_ || scriptEnded_) return 1;
        run_ = run;
        quit_ = quit;
        context_ = context;
        changed_.notify_all();
        return 0;
    }

    // On main()'s thread.
    void Serve() {
        std::unique_lock lock(m_);
        changed_.wait(lock, [this] { return run_ || scriptEnded_; });
        if (run_) {
            lock.unlock();
            run_(context_);
            lock.lock();
        }
        changed_.wait(lock, [this] { return scriptEnded_; });
    }

    void ScriptEnded() {
        void (*quit)(void*) = nullptr;
        {
            std::lock_guard lock(m_);
            scriptEnded_ = true;
            quit = quit_;
            changed_.notify_all();
        }
        if (quit) quit(context_);
    }

private:
    std::mutex m_;
    std::condition_variable changed_;
    void (*run_)(void*) = nullptr;
    void (*quit_)(void*) = nullptr;
    void* context_ = nullptr;
    bool scriptEnded_ = false;
};

MainThread mainThread;

// SIGINT and SIGTERM: the handler only writes the signal's number into a pipe; a thread of its own
// reads it and asks the library to abort, again and again until the script thread has ended, so
// that a run that was just starting is caught too. A second signal ends the program at once.
int signalPipe[2] = {-1, -1};
std::atomic<int> signalsSeen{0};  // lock-free: safe in a handler

void OnSignal(int sig) {
    const int saved = errno;
    if (signalsSeen.fetch_add(1) > 0) _exit(128 + sig);
    const unsigned char byte = static_cast<unsigned char>(sig);
    [[maybe_unused]] ssize_t n = write(signalPipe[1], &byte, 1);
    errno = saved;
}

class SignalWatch {
public:
    // Before any other thread starts: the client library, loaded later, keeps these handlers
    // and calls them after its own.
    bool Install() {
        if (pipe2(signalPipe, O_CLOEXEC) != 0) return false;
        struct sigaction sa {};
        sa.sa_handler = OnSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        return sigaction(SIGINT, &sa, nullptr) == 0 && sigaction(SIGTERM, &sa, nullptr) == 0;
    }

    void Start(void (*abort)()) {
        watcher_ = std::thread([this, abort] {
            unsigned char byte = 0;
            while (read(signalPipe[0], &byte, 1) < 0 && errno == EINTR) {
            }
            if (byte == 0) return;  // the script ended without a signal
            signal_ = byte;
            std::unique_lock lock(m_);
            while (!ended_) {
                if (abort) abort();
                ended_changed_.wait_for(lock, std::chrono::milliseconds(100));
            }
        });
    }

    // After the script thread ended: the signal that stopped it, 0 without one.
    int Stop() {
        {
            std::lock_guard lock(m_);
            ended_ = true;
            ended_changed_.notify_all();
        }
        const unsigned char zero = 0;
        [[maybe_unused]] ssize_t n = write(signalPipe[1], &zero, 1);
        if (watcher_.joinable()) watcher_.join();
        return signal_;
    }

private:
    std::thread watcher_;
    std::mutex m_;
    std::condition_variable ended_changed_;
    bool ended_ = false;
    std::atomic<int> signal_{0};
};

}  // namespace

extern "C" int32_t tarnwick_lend_main_thread(void (*run)(void*), void (*quit)(void*), void* context) {
    return mainThread.Lend(run, quit, context);
}

#if defined(__SANITIZE_ADDRESS__)
// Sanitized test builds: the client's threads started before the library was
// loaded carry dynamic TLS entries that LeakSanitizer's checker crashes on.
extern "C" const char* __lsan_default_options() { return "use_tls=0:print_suppressions=0"; }
// ICU, loaded by the embedded engine, keeps its caches until exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libicuuc.so\n"; }
#endif

int main(int argc, char** argv) {
    std::string libPath, params, text, file;
    bool haveText = false, haveParams = false;
    int opt;
    while ((opt = getopt(argc, argv, "l:c:e:E:B:A:h")) != -1) {
        switch (opt) {
            case 'l': libPath = optarg; break;
            case 'c': params = optarg; haveParams = true; break;
            case 'e': text = optarg; haveText = true; break;
            case 'E': errorResult = std::atoi(optarg); break;
            case 'B': beforeResult = std::atoi(optarg); break;
            case 'A': afterResult = std::atoi(optarg); break;
            default: return Usage();
        }
    }
    if (optind < argc) file = argv[optind++];
    if (file == "-") file = "/dev/stdin";
    fbapi::useUtf8FileNames();  // database paths with Cyrillic letters whatever the locale   // a script from a pipe, as isql-fb -i takes it
    if (haveText == !file.empty() || optind < argc) return Usage();

    // One line per callback; a pipe or file gets them in blocks, a terminal at once.
    static char errBuffer[1 << 16];
    if (!isatty(STDERR_FILENO)) std::setvbuf(stderr, errBuffer, _IOFBF, sizeof errBuffer);
    // Flushed before the leak checker's exit handler, which ends the process without flushing.
    std::atexit([] { std::fflush(stderr); });

    SignalWatch signals;
    if (!signals.Install()) {
        std::fprintf(stderr, "tarnwick-run: cannot set up the signal handlers\n");
        return 2;
    }
    Library lib;
    // On every way out of main, before the script library is closed.
    struct EngineEnd {
        ~EngineEnd() { EndEngineAtExit(); }
    } engineEnd;
    if (libPath.empty()) libPath = BesideExecutable("libtarnwick.so");
    lib.handle = dlopen(libPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib.handle) {
        std::fprintf(stderr, "tarnwick-run: cannot load %s: %s\n", libPath.c_str(), dlerror());
        return 2;
    }
    lib.connect = reinterpret_cast<decltype(lib.connect)>(dlsym(lib.handle, "Connect"));
    lib.disconnect = reinterpret_cast<decltype(lib.disconnect)>(dlsym(lib.handle, "Disconnect"));
    lib.execText = reinterpret_cast<decltype(lib.execText)>(dlsym(lib.handle, "ExecScriptText2"));
    lib.execFile = reinterpret_cast<decltype(lib.execFile)>(dlsym(lib.handle, "ExecScriptFile2"));
    lib.abort = reinterpret_cast<decltype(lib.abort)>(dlsym(lib.handle, "AbortScript"));
    if (!lib.connect || !lib.disconnect || !lib.execText || !lib.execFile) {
        std::fprintf(stderr, "tarnwick-run: %s lacks the script functions\n", libPath.c_str());
        return 2;
    }
    int result = 0;
    signals.Start(lib.abort);
    std::thread script([&] {
        result = [&] {
            if (haveParams) {
                int32_t rc = lib.connect(params.c_str(), OnMessage);
                std::fprintf(stderr, "connect: %d\n", rc);
                if (rc != 0) return 1;
            }
            if (haveText) lib.execText(text.c_str(), OnError, OnBefore, OnAfter, OnProgress);
            else lib.execFile(file.c_str(), OnError, OnBefore, OnAfter, OnProgress);
            if (haveParams) std::fprintf(stderr, "disconnect: %d\n", lib.disconnect());
            return failures == 0 ? 0 : 1;
        }();
        mainThread.ScriptEnded();
    });
    mainThread.Serve();
    script.join();
    if (int sig = signals.Stop()) return 128 + sig;
    return result;
}

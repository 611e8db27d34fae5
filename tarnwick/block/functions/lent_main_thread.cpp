#include "tarnwick/block/functions/lent_main_thread.h"

#include <dlfcn.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

namespace tarnwick::block::ui {

namespace {

// The host's hook (tarnwick.h) and the plugin's entries for it (tarnwick_ui.h).
using LendMainThread = int32_t (*)(void (*run)(void*), void (*quit)(void*), void* context);
using Serve = void (*)(void (*started)(void*, int), void*);
using QuitApplication = void (*)();

// The lent thread and the plugin's application on it: one a process, as Qt's application is.
struct LentThread {
    std::mutex m;
    std::condition_variable changed;
    enum class State { Asked, Running, Refused } state = State::Asked;
    std::string path;
    void* handle = nullptr;
    QuitApplication quit = nullptr;
    bool quitAsked = false;
};

LentThread& Lent() {
    static LentThread lent;
    return lent;
}

// On the lent thread, once the application runs or could not start.
void Started(void*, int running) {
    LentThread& lent = Lent();
    QuitApplication quit = nullptr;
    {
        std::lock_guard lock(lent.m);
        lent.state = running ? LentThread::State::Running : LentThread::State::Refused;
        if (running && lent.quitAsked) quit = lent.quit;
        lent.changed.notify_all();
    }
    if (quit) quit();
}

// On the host's main thread: opening the plugin there makes it Qt's main thread.
void Run(void*) {
    LentThread& lent = Lent();
    std::string path;
    {
        std::lock_guard lock(lent.m);
        if (lent.quitAsked) {
            lent.state = LentThread::State::Refused;
            lent.changed.notify_all();
            return;
        }
        path = lent.path;
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    auto serve = handle ? reinterpret_cast<Serve>(dlsym(handle, "tarnwick_ui_serve")) : nullptr;
    auto quit = handle ? reinterpret_cast<QuitApplication>(dlsym(handle, "tarnwick_ui_quit")) : nullptr;
    {
        std::lock_guard lock(lent.m);
        lent.handle = handle;
        lent.quit = quit;
    }
    if (!serve || !quit) {
        Started(nullptr, 0);
        return;
    }
    serve(Started, nullptr);
}

// Any thread, when the host runs no more scripts.
void Quit(void*) {
    LentThread& lent = Lent();
    QuitApplication quit = nullptr;
    {
        std::lock_guard lock(lent.m);
        lent.quitAsked = true;
        if (lent.state == LentThread::State::Running) quit = lent.quit;
    }
    if (quit) quit();
}

}  // namespace

bool OpenOnLentMainThread(const std::string& path, void*& handle) {
    // A script on the main thread itself would wait for that thread for ever.
    if (::gettid() == ::getpid()) return false;
    auto lend = reinterpret_cast<LendMainThread>(dlsym(RTLD_DEFAULT, "tarnwick_lend_main_thread"));
    if (!lend) return false;
    LentThread& lent = Lent();
    {
        std::lock_guard lock(lent.m);
        lent.path = path;
    }
    if (lend(Run, Quit, nullptr) != 0) return false;
    std::unique_lock lock(lent.m);
    lent.changed.wait(lock, [&] { return lent.state != LentThread::State::Asked; });
    // When the application did not start there (no display, or a Qt host's runs), the plugin's
    // entry says what can be shown.
    handle = lent.handle;
    return true;
}

}  // namespace tarnwick::block::ui

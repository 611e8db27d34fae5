/*
 * Stops the embedded engine from an atexit handler, then polls the process's thread count until it
 * settles or two seconds pass.
 */
#include "fbapi/engine_exit.h"

#include <dirent.h>
#include <ibase.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace fbapi {
namespace {

ShutdownEntry shutdownEntry = nullptr;  // set once, before the handler is registered

int threadCount() {
    DIR* dir = opendir("/proc/self/task");
    // A constant -1 also counts as steady, so without /proc the wait ends after six samples.
    if (!dir) return -1;
    int n = 0;
    while (const dirent* e = readdir(dir))
        if (e->d_name[0] != '.') ++n;
    closedir(dir);
    return n;
}

// Returns once the thread count has not changed for 30 ms.
void waitForEndingThreads() {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(2);
    int last = threadCount();
    int steady = 0;
    while (steady < 6 && steady_clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(5));
        const int now = threadCount();
        steady = now == last ? steady + 1 : 0;
        last = now;
    }
}

void onExit() {
    shutdownEntry(0, fb_shutrsn_app_stopped);
    waitForEndingThreads();
}

}  // namespace

void endEngineAtExit(ShutdownEntry entry) {
    // The first non-null entry wins; later calls change nothing, so the handler is not registered
    // twice.
    if (shutdownEntry || !entry) return;
    shutdownEntry = entry;
    std::atexit(onExit);
}

}  // namespace fbapi

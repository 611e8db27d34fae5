#include "fbapi/interrupt.h"

#include "fbapi/attachment.h"
#include "fbapi/client.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <set>

namespace fbapi {

namespace {

// Never destroyed: attachments held by other statics end after this file's statics would.
std::mutex& registryMutex() {
    static auto* m = new std::mutex;
    return *m;
}

std::set<detail::Attachment*>& registry() {
    static auto* s = new std::set<detail::Attachment*>;
    return *s;
}

std::atomic<void (*)()> signalHandler{nullptr};

int onShutdown(const int reason, const int, void*) {
    if (reason != fb_shutrsn_signal) return 0;
    void (*handler)() = signalHandler.load();
    if (!handler) return 0;
    handler();
    return 1;  // refuses the shutdown: the program stops its own work
}

}  // namespace

namespace detail {

void registerAttachment(Attachment* att) {
    std::lock_guard lock(registryMutex());
    registry().insert(att);
}

void unregisterAttachment(Attachment* att) {
    std::lock_guard lock(registryMutex());
    registry().erase(att);
}

// The client keeps the callback until the process ends and calls it at exit too: the code that
// holds it (a library loaded with dlopen, closed by its host) must stay mapped.
void keepThisCodeLoaded() {
    static const bool kept = [] {
        Dl_info info{};
        if (!dladdr(reinterpret_cast<void*>(&onShutdown), &info) || !info.dli_fname) return false;
        return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
    }();
    (void)kept;
}

void applyShutdownSignals(const ClientApi& api) {
    if (!signalHandler.load()) return;
    keepThisCodeLoaded();
    ISC_STATUS_ARRAY status;
    // A client that refuses the callback keeps its own handling; nothing else can be done.
    api.fb_shutdown_callback(status, onShutdown, fb_shut_confirmation, nullptr);
}

}  // namespace detail

void cancelRunningOperations() {
    std::lock_guard lock(registryMutex());
    for (detail::Attachment* att : registry()) {
        // The lock is held for every client call: taken here, the attachment is idle.
        std::unique_lock busy(att->mutex, std::try_to_lock);
        if (busy.owns_lock() || !att->handle || !att->api) continue;
        ISC_STATUS_ARRAY status;
        isc_db_handle handle = att->handle;
        att->api->fb_cancel_operation(status, &handle, fb_cancel_raise);
        // A call that ended meanwhile has nothing left to stop.
    }
}

void handleShutdownSignals(void (*onSignal)()) {
    // Clients loaded from now on register themselves as they load.
    if (signalHandler.exchange(onSignal) != nullptr) return;
    detail::forEachLoadedClient(detail::applyShutdownSignals);
}

}  // namespace fbapi

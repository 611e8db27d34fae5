/*
 * Turns a client library name into a table of function pointers resolved with dlopen and dlsym.
 * clientApi() normalises the name, looks it up in a process-wide map under one mutex and loads the
 * table on a miss. forEachLoadedClient() walks the same map under the same mutex.
 */
#include "fbapi/client.h"

#include "fbapi/attachment.h"
#include "fbapi/error.h"

#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>

namespace fbapi {

namespace {

bool endsWithDll(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (auto& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".dll";
}

std::unique_ptr<ClientApi> load(const std::string& file) {
    // The handle stays open for the life of the process: the table points into it.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        throw Error("Cannot load the Firebird client library \"" + file + "\": " + (why ? why : "unknown error"));
    }
    auto api = std::make_unique<ClientApi>();
    api->libraryName = file;
// Expands once per entry of client_entries.inc, the list that also declares the table's fields in
// client.h, so both stay in step. One missing symbol fails the whole load.
#define FBAPI_ENTRY(name)                                                                       \
    api->name = reinterpret_cast<decltype(api->name)>(dlsym(handle, #name));                    \
    if (!api->name) throw Error("The Firebird client library \"" + file + "\" lacks " #name);
#include "fbapi/client_entries.inc"
#undef FBAPI_ENTRY
    return api;
}

}  // namespace

std::string resolveClientLibraryName(const std::string& name) {
    std::string trimmed = name;
    while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back()))) trimmed.pop_back();
    while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.front()))) trimmed.erase(0, 1);
    if (trimmed.empty() || endsWithDll(trimmed)) return kDefaultClientLibrary;
    return trimmed;
}

namespace {
std::mutex& tablesMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, std::unique_ptr<ClientApi>>& tables() {
    static std::map<std::string, std::unique_ptr<ClientApi>> t;
    return t;
}
}  // namespace

const ClientApi& clientApi(const std::string& libraryName) {
    const std::string file = resolveClientLibraryName(libraryName);
    std::lock_guard lock(tablesMutex());
    // The key is the resolved name, so "" and "gds32.dll" share one table. When load() throws, the
    // slot stays null and the next call tries again.
    auto& slot = tables()[file];
    if (!slot) {
        slot = load(file);
        detail::applyShutdownSignals(*slot);
    }
    return *slot;
}

// visit runs with the map's mutex held, which is not recursive, so it must not call clientApi().
// Slots left null by a failed load are skipped.
void detail::forEachLoadedClient(void (*visit)(const ClientApi& api)) {
    std::lock_guard lock(tablesMutex());
    for (const auto& [file, api] : tables())
        if (api) visit(*api);
}

}  // namespace fbapi

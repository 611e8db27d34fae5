#pragma once
// Internal: the state one attachment shares with its transactions and statements.
#include "fbapi/attach_params.h"
#include "fbapi/client.h"

#include <mutex>

namespace fbapi::detail {

struct Attachment {
    Attachment();   // known to cancelRunningOperations (interrupt.h) while it lives
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;
    const ClientApi* api = nullptr;
    isc_db_handle handle = 0;
    std::recursive_mutex mutex;
    int dialect = 3;
    AttachParams params;

    ~Attachment();  // detaches when still attached; errors cannot be raised here
    void requireAttached() const;
};

void registerAttachment(Attachment* att);
void unregisterAttachment(Attachment* att);
// Lets the client call the handler set by handleShutdownSignals (interrupt.h) when one is set.
void applyShutdownSignals(const ClientApi& api);
// Every client library loaded so far.
void forEachLoadedClient(void (*visit)(const ClientApi& api));

}  // namespace fbapi::detail

#pragma once
// Internal: the state one attachment shares with its transactions and statements.
#include "fbapi/attach_params.h"
#include "fbapi/client.h"

#include <mutex>

namespace fbapi::detail {

struct Attachment {
    const ClientApi* api = nullptr;
    isc_db_handle handle = 0;
    std::recursive_mutex mutex;
    int dialect = 3;
    AttachParams params;

    ~Attachment();  // detaches when still attached; errors cannot be raised here
    void requireAttached() const;
};

}  // namespace fbapi::detail

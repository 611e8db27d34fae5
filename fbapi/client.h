#pragma once
// The Firebird client library, loaded at run time by file name.
// One function table exists per library name; it is loaded on first use and
// kept until the process ends, so references to it never dangle.
#include <ibase.h>

#include <string>

namespace fbapi {

inline constexpr const char* kDefaultClientLibrary = "libfbclient.so.2";

// Entry points of the legacy ISC API that the layer uses.
struct ClientApi {
    std::string libraryName;  // the file name that was loaded

#define FBAPI_ENTRY(name) decltype(&::name) name = nullptr;
#include "fbapi/client_entries.inc"
#undef FBAPI_ENTRY
};

// Maps a configured name to the file that is loaded: empty or a Windows
// name ending in ".dll" (gds32.dll, fbclient.dll) means the default library.
std::string resolveClientLibraryName(const std::string& name);

// The function table of the named client library; throws fbapi::Error naming
// the library when it cannot be loaded or lacks an entry point.
const ClientApi& clientApi(const std::string& libraryName = {});

}  // namespace fbapi

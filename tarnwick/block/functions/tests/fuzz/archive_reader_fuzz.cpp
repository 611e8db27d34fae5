// Fuzzes archive extraction: the input is an archive file extracted with its stored folders into
// a fresh folder. Refusals are BlockErrors; anything else, a crash or a file outside the target
// folder is a finding.
#include "tarnwick/block/functions/archive_extract.h"
#include "tarnwick/block/runtime/block_error.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace tarnwick::block;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path base = [] {
        const fs::path p = fs::temp_directory_path() / ("archive_reader_fuzz." + std::to_string(::getpid()));
        fs::create_directories(p);
        return p;
    }();
    const fs::path file = base / "input.arc";
    const fs::path target = base / "out";
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    ExtractRequest request;
    request.archive = file;
    request.target = target;
    request.options = readArchiveOptions("USESTOREDDIRS;OVERWRITEMODE=OVERWRITE;RESTOREFILEATTRIBUTES;STOREEMPTYSUBDIRS;"
                                         "PASSWORD=secret",
                                         false, 0);
    ArchiveEvents events("DECOMPRESS", ArchiveEvents::Sink{});
    try {
        ExtractArchive(request, events);
    } catch (const BlockError&) {
    }
    // Nothing but the input and the target folder may appear beside them.
    for (const fs::directory_entry& entry : fs::directory_iterator(base))
        if (entry.path() != file && entry.path() != target) std::abort();
    fs::remove_all(target);
    return 0;
}

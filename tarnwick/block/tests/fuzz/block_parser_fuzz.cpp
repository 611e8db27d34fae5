// Parses any text through every entry point of the block parser. The first byte picks the entry
// point, the dialect and the server kind.
#include "tarnwick/block/errors.h"
#include "tarnwick/block/parse.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace tarnwick::block;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const int dialect = (mode & 0x80) ? 1 : 3;
    const int serverKind = (mode >> 2) % 15;
    try {
        std::unique_ptr<TParseContext> parsed;
        switch (mode % 3) {
        case 0: parsed = ParseUVABlock(text, dialect, serverKind); break;
        case 1: parsed = ParsePSQLModule(text, dialect, serverKind); break;
        default: parsed = ParsePSQLExecuteBlock(text, dialect, serverKind); break;
        }
        (void)parsed->Errors.GetErrorCount();
    } catch (const EBlockParseError&) {
        // a parse that cannot go on: the designed way out
    }
    return 0;
}

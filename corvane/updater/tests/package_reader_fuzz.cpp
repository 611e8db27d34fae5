// libFuzzer target: any bytes as an update package.
#include "corvane/updater/package_reader.h"
#include "corvane/updater/updater_error.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)corvane::updater::packageChangesRows(bytes);
    try {
        const auto package = corvane::updater::readPackage(bytes);
        std::size_t fields = 0;
        for (const auto& block : package.blocks)
            for (const auto& row : block.rows) {
                fields += row.fields.size();
                (void)row.find("s");
            }
        (void)fields;
    } catch (const corvane::updater::Error&) {
        // A refused package is an expected outcome.
    }
    return 0;
}

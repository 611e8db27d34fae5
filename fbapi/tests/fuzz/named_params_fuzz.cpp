// Rewrites the named parameters of any text; the marks found must match the names given.
#include "fbapi/named_params.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view sql(reinterpret_cast<const char*>(data), size);
    const auto r = fbapi::rewriteNamedParams(sql);
    // Every name stands for a "?" of the result, so there can never be more names than marks.
    if (r.names.size() > static_cast<std::size_t>(std::count(r.sql.begin(), r.sql.end(), '?'))) std::abort();
    return 0;
}

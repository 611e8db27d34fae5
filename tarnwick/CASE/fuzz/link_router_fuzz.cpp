// The link router over the geometry of arbitrary model files: every link of the main area is
// routed; a route is empty or 2 to 4 orthogonal points; nothing else may happen.
#include "tarnwick/CASE/case_editor.h"
#include "tarnwick/CASE/link.h"
#include "tarnwick/CASE/link_router.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace tarnwick::model;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TCaseEditor editor;
    try {
        editor.LoadFromBytes(bytes);
    } catch (const ModelError&) {
        return 0;
    } catch (const std::logic_error&) {
        return 0;
    }
    TDocument& d = editor.Document();
    for (int i = 0; i < d.Objects->Count(); ++i) {
        auto* link = dynamic_cast<TLink*>(d.Objects->Object(i));
        if (!link) continue;
        const std::vector<TDocPoint> path = RouteLink(*link, d.MainArea, 5);
        if (path.size() == 1 || path.size() > 4) std::abort();
        // Orthogonal wherever the ends' geometry is finite (a damaged file's centres may not be).
        for (std::size_t k = 0; k + 1 < path.size(); ++k) {
            const TDocPoint a = path[k], b = path[k + 1];
            const bool finite = std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y);
            if (finite && a.x != b.x && a.y != b.y) std::abort();
        }
    }
    return 0;
}

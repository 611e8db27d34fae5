/*
 * Fills a table once, on the first call, by registration index rather than row order, so that
 * expression code finds name, count and body by plain indexing.
 */
#include "tarnwick/block/runtime/function_table.h"

#include "tarnwick/block/functions/bodies.h"
#include "tarnwick/block/functions/registry.h"

namespace tarnwick::block {

const std::vector<BoundFunction>& boundFunctions() {
    static const std::vector<BoundFunction> table = [] {
        std::vector<BoundFunction> t;
        for (const TBlockFunc& row : BlockFunctions().Rows()) {
            // An index that no row uses keeps an empty entry without a body.
            if (static_cast<std::size_t>(row.Index) >= t.size()) t.resize(row.Index + 1);
            t[row.Index] = BoundFunction{row.Name, row.ParamCount, findBody(row.Name)};
        }
        return t;
    }();
    return table;
}

}  // namespace tarnwick::block

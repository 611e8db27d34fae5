#pragma once
// Rows kept in memory, packed one after the other in large blocks: a byte for the kind, numbers
// in as few bytes as they need, texts inline. An export that keeps all its rows (until the code
// page is sure) spent most of its time on fresh memory: full values took 96 bytes each, a text
// allocated apiece; 16 bytes a value still faulted in a page for every 256 values.
#include "tarnwick/export/bulk_memory.h"
#include "tarnwick/export/row_source.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace tarnwick::exporting {

class HeldRows {
public:
    // Keeps a copy of the row's values.
    void append(const std::vector<ExportValue>& row);
    std::size_t rows() const noexcept { return rows_; }
    // The next row not yet taken, its values again; what was taken is let go. False after the last.
    bool take(std::vector<ExportValue>& row);
    // Every text value of the rows not yet taken, in order: its row (0 the first held), field and text.
    void forEachText(const std::function<void(std::size_t row, std::size_t field, std::string_view text)>& f) const;

private:
    struct Block {
        BulkMemory memory;
        std::size_t used = 0;
    };
    static constexpr std::size_t kBlock = 2 * BulkMemory::kHugePage;

    std::vector<Block> blocks_;
    std::size_t rows_ = 0;
    std::size_t taken_ = 0;     // rows given back
    std::size_t readBlock_ = 0;  // where the next row to take starts
    std::size_t readAt_ = 0;
};

}  // namespace tarnwick::exporting

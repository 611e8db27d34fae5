#pragma once
// Memory for a large buffer that is filled once and let go at the end of an export: its own
// mapping, 2 MiB aligned, that the kernel may back with huge pages. Touching fresh memory page
// by page costs a fault per 4 KiB, and on a virtual machine each fault costs tens of
// microseconds: more than writing the bytes.
#include <cstddef>

namespace tarnwick::exporting {

class BulkMemory {
public:
    static constexpr std::size_t kHugePage = std::size_t{1} << 21;

    BulkMemory() = default;
    // At least `bytes`, rounded up to whole huge pages. Raises ExportError when there is no memory.
    explicit BulkMemory(std::size_t bytes);
    ~BulkMemory();
    BulkMemory(BulkMemory&& other) noexcept;
    BulkMemory& operator=(BulkMemory&& other) noexcept;
    BulkMemory(const BulkMemory&) = delete;
    BulkMemory& operator=(const BulkMemory&) = delete;

    char* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace tarnwick::exporting

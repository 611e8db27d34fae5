/*
 * Gets whole huge pages straight from the kernel. The mapping is made larger than needed, cut down
 * to an aligned block and owned by one object, which unmaps it; moving hands the block over and
 * leaves the source empty.
 */
#include "tarnwick/export/bulk_memory.h"
#include "tarnwick/export/export_error.h"

#include <cstdint>
#include <string>
#include <utility>

#include <sys/mman.h>

namespace tarnwick::exporting {

BulkMemory::BulkMemory(std::size_t bytes) {
    if (bytes == 0) return;
    // Keeps the rounding and the extra huge page below from wrapping around to a small size.
    if (bytes > SIZE_MAX - 2 * kHugePage) throw ExportError("Out of memory: " + std::to_string(bytes) + " bytes asked");
    const std::size_t size = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    // Mapped one huge page larger, the unaligned ends given back.
    void* p = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw ExportError("Out of memory: " + std::to_string(bytes) + " bytes asked");
    const auto begin = reinterpret_cast<std::uintptr_t>(p);
    // For a 4 MiB block mapped at 5 MiB, aligned is 6 MiB: 1 MiB is given back in front and 1 MiB
    // behind.
    const std::uintptr_t aligned = (begin + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > begin) ::munmap(p, aligned - begin);
    if (const std::uintptr_t end = begin + size + kHugePage; end > aligned + size)
        ::munmap(reinterpret_cast<void*>(aligned + size), end - aligned - size);
    data_ = reinterpret_cast<char*>(aligned);
    size_ = size;
    ::madvise(data_, size_, MADV_HUGEPAGE);  // advice only: without huge pages the memory works all the same
}

BulkMemory::~BulkMemory() {
    if (data_) ::munmap(data_, size_);
}

BulkMemory::BulkMemory(BulkMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

BulkMemory& BulkMemory::operator=(BulkMemory&& other) noexcept {
    if (this != &other) {
        // The old block is released first, as its address is overwritten next.
        if (data_) ::munmap(data_, size_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

}  // namespace tarnwick::exporting

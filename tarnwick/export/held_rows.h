#pragma once
// Rows kept in memory between reading and writing, packed: 16 bytes a value and one buffer for
// every text. An export that reads all its rows before writing the first (to choose a code page)
// spent most of its time on the memory of full values (96 bytes each, a text allocated apiece).
#include "tarnwick/export/row_source.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::exporting {

class HeldRows {
public:
    // Keeps a copy of the row's values.
    void append(const std::vector<ExportValue>& row);
    std::size_t rows() const noexcept { return starts_.size() - 1; }
    std::size_t width(std::size_t r) const { return starts_[r + 1] - starts_[r]; }
    // The row's values again; rows are taken in order, and what was taken is let go.
    void take(std::size_t r, std::vector<ExportValue>& row);
    // The text of a value (empty for other kinds).
    bool isText(std::size_t r, std::size_t field) const;
    std::string_view text(std::size_t r, std::size_t field) const;

private:
    struct Held {
        std::int64_t a = 0;   // integer, exact units, real's bits, text block and offset, packed date
        std::uint32_t b = 0;  // text length, time of day in 1/10000 s
        std::uint8_t kind = 0;
        std::int8_t scale = 0;
        bool boolean = false;
    };
    static constexpr std::size_t kBlock = 4096;
    const Held& at(std::size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
    std::string_view textOf(const Held& h) const;

    std::vector<std::vector<Held>> blocks_;
    std::size_t count_ = 0;
    std::vector<std::size_t> starts_{0};  // where each row begins, and one past the last
    // Texts in blocks that never move: a growing buffer copied itself again and again.
    static constexpr std::size_t kTextBlock = 256 * 1024;
    std::vector<std::string> texts_;
};

}  // namespace tarnwick::exporting

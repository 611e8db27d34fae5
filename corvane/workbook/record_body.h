/*
 * Each field read passes its offset and width to need() first, and a failed check ends in
 * tooShort(), which formats the message and throws, so a field read never touches bytes at or
 * beyond n_. The bytes are borrowed, not copied: the buffer must outlive the object.
 */
#pragma once
// One record's body with little-endian field reads that are checked against
// its length: a field past the end raises WorkbookError naming the record.
#include "corvane/workbook/workbook_error.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace corvane::workbook {

class RecordBody {
public:
    RecordBody(const std::uint8_t* data, std::size_t size, std::uint16_t id) : p_(data), n_(size), id_(id) {}

    std::size_t size() const { return n_; }
    const std::uint8_t* data() const { return p_; }
    void need(std::size_t offset, std::size_t count) const {
        // Testing offset first keeps the subtraction from wrapping. With n_ = 8, a double at
        // offset 6 passes the first test, then 8 > 8 - 6 fails and 6 + 8 = 14 is reported as the
        // size needed.
        if (offset > n_ || count > n_ - offset) tooShort(offset + count);
    }
    std::uint8_t u8(std::size_t o) const {
        need(o, 1);
        return p_[o];
    }
    std::uint16_t u16(std::size_t o) const {
        need(o, 2);
        return static_cast<std::uint16_t>(p_[o] | (p_[o + 1] << 8));
    }
    std::uint32_t u32(std::size_t o) const {
        need(o, 4);
        return static_cast<std::uint32_t>(p_[o]) | (static_cast<std::uint32_t>(p_[o + 1]) << 8) |
               (static_cast<std::uint32_t>(p_[o + 2]) << 16) | (static_cast<std::uint32_t>(p_[o + 3]) << 24);
    }
    double f64(std::size_t o) const {
        need(o, 8);
        std::uint64_t bits = 0;
        // Goes from the last byte down, so the byte at o ends up lowest whatever the host's byte
        // order.
        for (int i = 7; i >= 0; --i) bits = (bits << 8) | p_[o + static_cast<std::size_t>(i)];
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

private:
    [[noreturn]] void tooShort(std::size_t wanted) const {
        char text[128];
        std::snprintf(text, sizeof text, "Record 0x%04X is too short: %zu bytes, at least %zu needed", id_, n_,
                      wanted);
        throw WorkbookError(text);
    }

    const std::uint8_t* p_;
    std::size_t n_;
    std::uint16_t id_;
};

}  // namespace corvane::workbook

#pragma once
// Builds workbooks for the tests: BIFF records byte by byte, and compound files
// with libgsf's writer (streams, and a summary property set).
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace corvane::workbook::testing {

using Bytes = std::vector<std::uint8_t>;

struct Fields {
    Bytes b;
    Fields& u8(unsigned v) {
        b.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    Fields& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    Fields& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Fields& f64(double d) {
        std::uint64_t bits;
        std::memcpy(&bits, &d, 8);
        return u32(static_cast<std::uint32_t>(bits)).u32(static_cast<std::uint32_t>(bits >> 32));
    }
    Fields& bytes(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
};

inline Bytes record(unsigned id, const Fields& f) {
    Fields r;
    r.u16(id).u16(static_cast<unsigned>(f.b.size()));
    r.b.insert(r.b.end(), f.b.begin(), f.b.end());
    return r.b;
}

inline Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// BOF of a BIFF8 substream (0x0005 globals, 0x0010 worksheet, 0x0020 chart).
inline Bytes bof8(unsigned type) { return record(0x0809, Fields().u16(0x0600).u16(type).u32(0).u32(0).u32(0)); }
inline Bytes eof() { return record(0x000A, Fields()); }

// A compound file in memory with the given streams; with a title, a summary property set too.
Bytes compoundFile(const std::vector<std::pair<std::string, Bytes>>& streams, const std::string& title = {});

}  // namespace corvane::workbook::testing

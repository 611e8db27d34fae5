#include "corvane/workbook/biff8_writer.h"

#include "corvane/workbook/workbook_error.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace corvane::workbook {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes bytes as the file at path; a failure names the system's reason and keeps its code.
void writeFile(const std::string& path, std::string_view bytes) {
    const auto fail = [&path](const char* what, int error) {
        throw WorkbookError(what + path + "\": " + std::generic_category().message(error), WorkbookFailure::CannotOpen,
                            error);
    };
    struct File {
        int fd;
        ~File() {
            if (fd >= 0) ::close(fd);
        }
    } file{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)};
    if (file.fd < 0) fail("Невозможно создать файл \"", errno);
    while (!bytes.empty()) {
        const ssize_t n = ::write(file.fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail("Ошибка записи файла \"", n < 0 ? errno : ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    // A file system that reports the failure only at the close (NFS, a quota) still names it.
    if (::close(std::exchange(file.fd, -1)) != 0 && errno != EINTR) fail("Ошибка записи файла \"", errno);
}

// A record's body never exceeds 8,224 bytes in BIFF8.
constexpr std::size_t kMaxBody = 8224;

void u8(Bytes& b, unsigned v) { b.push_back(static_cast<std::uint8_t>(v)); }
void u16(Bytes& b, unsigned v) {
    u8(b, v & 0xFF);
    u8(b, (v >> 8) & 0xFF);
}
void u32(Bytes& b, std::uint32_t v) {
    u16(b, v & 0xFFFF);
    u16(b, v >> 16);
}

void record(Bytes& out, unsigned id, const Bytes& body) {
    u16(out, id);
    u16(out, static_cast<unsigned>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

}  // namespace

namespace {

// Decodes UTF-8 into at most maxUnits UTF-16 units given to put; a malformed sequence gives U+FFFD.
template <class Put>
void decodeUtf8(std::string_view s, std::size_t maxUnits, Put put) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < s.size() && units < maxUnits;) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if (c >= 0xC2 && c < 0xF5) {
            len = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            std::uint32_t v = c & (0xFF >> (len + 1));
            bool ok = i + len <= s.size();
            for (std::size_t k = 1; ok && k < len; ++k) {
                const auto cc = static_cast<unsigned char>(s[i + k]);
                ok = (cc & 0xC0) == 0x80;
                v = (v << 6) | (cc & 0x3F);
            }
            const bool shortest = (len == 2) || (len == 3 && v >= 0x800) || (len == 4 && v >= 0x10000);
            if (ok && shortest && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF)) {
                cp = v;
            } else {
                len = 1;
            }
        }
        i += len;
        if (cp >= 0x10000) {
            if (units + 2 > maxUnits) break;
            cp -= 0x10000;
            put(static_cast<char16_t>(0xD800 + (cp >> 10)));
            put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
            units += 2;
        } else {
            put(static_cast<char16_t>(cp));
            ++units;
        }
    }
}

}  // namespace

std::u16string utf16FromUtf8(std::string_view s, std::size_t maxUnits) {
    std::u16string out;
    out.reserve(std::min(s.size(), maxUnits));
    decodeUtf8(s, maxUnits, [&out](char16_t u) { out.push_back(u); });
    return out;
}

namespace {

// A string's characters: 8-bit when every unit fits, else UTF-16LE.
void characters(Bytes& b, const std::u16string& units) {
    bool wide = false;
    for (char16_t u : units) wide = wide || u > 0xFF;
    u8(b, wide ? 1 : 0);
    for (char16_t u : units) {
        if (wide)
            u16(b, u);
        else
            u8(b, u);
    }
}

Bytes font(bool bold) {
    Bytes b;
    u16(b, 200);           // 10 points
    u16(b, 0);             // no italic, strike-out ...
    u16(b, 0x7FFF);        // the window's text colour
    u16(b, bold ? 700 : 400);
    u16(b, 0);             // no super/subscript
    u8(b, 0);              // no underline
    u8(b, 2);              // swiss family
    u8(b, 1);              // default character set
    u8(b, 0);
    const std::u16string name = u"Arial";
    u8(b, static_cast<unsigned>(name.size()));
    characters(b, name);
    return b;
}

Bytes xf(unsigned fontIndex, bool style) {
    Bytes b;
    u16(b, fontIndex);
    u16(b, 0);                       // the General format
    u16(b, style ? 0xFFF5 : 0x0001); // style XF (parent none) or a locked cell XF of the Normal style
    u8(b, 0x20);                     // bottom aligned
    u8(b, 0);
    u8(b, 0);
    u8(b, style ? 0 : 0xF8);         // a cell XF's own attributes
    u32(b, 0);
    u32(b, 0);
    u16(b, 0x20C0);                  // default pattern colours
    return b;
}

}  // namespace

Biff8Writer::Biff8Writer(std::string sheetName) : sheetName_(std::move(sheetName)) {
    if (sheetName_.empty()) sheetName_ = "Sheet1";
}

void Biff8Writer::take(int row, int column) {
    // A cell the sheet cannot hold is refused, never dropped without a word.
    if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns)
        throw WorkbookError("Ячейка (строка " + std::to_string(row + 1) + ", столбец " + std::to_string(column + 1) +
                            ") не помещается на лист: не более " + std::to_string(kMaxRows) + " строк и " +
                            std::to_string(kMaxColumns) + " столбцов");
    rows_ = std::max(rows_, row + 1);
    columns_ = std::max(columns_, column + 1);
}

void Biff8Writer::text(int row, int column, std::string_view utf8, bool bold) {
    take(row, column);
    // The LABEL record holds what fits in one record body (Excel's cell limit is 32,767 anyway).
    constexpr std::size_t maxUnits = (kMaxBody - 9) / 2;
    const std::size_t at = cells_.size();
    u16(cells_, 0x0204);
    u16(cells_, 0);  // the body's length, set below
    u16(cells_, static_cast<unsigned>(row));
    u16(cells_, static_cast<unsigned>(column));
    u16(cells_, bold ? 16 : 15);
    bool ascii = utf8.size() <= maxUnits;
    for (char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    std::size_t units = 0;
    if (ascii) {
        u16(cells_, static_cast<unsigned>(utf8.size()));
        u8(cells_, 0);
        cells_.insert(cells_.end(), utf8.begin(), utf8.end());
        units = utf8.size();
    } else {
        u16(cells_, 0);  // the length in units, set below
        u8(cells_, 1);
        decodeUtf8(utf8, maxUnits, [&](char16_t u) {
            u16(cells_, u);
            ++units;
        });
        cells_[at + 10] = static_cast<std::uint8_t>(units & 0xFF);
        cells_[at + 11] = static_cast<std::uint8_t>(units >> 8);
    }
    const std::size_t body = cells_.size() - at - 4;
    cells_[at + 2] = static_cast<std::uint8_t>(body & 0xFF);
    cells_[at + 3] = static_cast<std::uint8_t>(body >> 8);
}

void Biff8Writer::number(int row, int column, double value) {
    take(row, column);
    Bytes body;
    u16(body, static_cast<unsigned>(row));
    u16(body, static_cast<unsigned>(column));
    u16(body, 15);
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    u32(body, static_cast<std::uint32_t>(bits));
    u32(body, static_cast<std::uint32_t>(bits >> 32));
    record(cells_, 0x0203, body);
}

std::vector<std::uint8_t> Biff8Writer::streamHead() const {
    auto bof = [](unsigned type) {
        Bytes b;
        u16(b, 0x0600);
        u16(b, type);
        u16(b, 0x0DBB);
        u16(b, 0x07CC);
        u32(b, 0);
        u32(b, 0x06);
        return b;
    };
    Bytes out;
    record(out, 0x0809, bof(0x0005));
    record(out, 0x0042, [] { Bytes b; u16(b, 1200); return b; }());  // texts are Unicode
    record(out, 0x003D, [] {
        Bytes b;
        for (unsigned v : {0u, 0u, 0x4000u, 0x2000u, 0x38u, 0u, 0u, 1u, 0x258u}) u16(b, v);
        return b;
    }());
    // Fonts 0 to 3 plain; index 4 is never used in BIFF, so the fifth record is font 5 (bold).
    for (int i = 0; i < 4; ++i) record(out, 0x0031, font(false));
    record(out, 0x0031, font(true));
    for (int i = 0; i < 15; ++i) record(out, 0x00E0, xf(0, true));
    record(out, 0x00E0, xf(0, false));  // 15: the cells
    record(out, 0x00E0, xf(5, false));  // 16: the bold title row
    record(out, 0x0293, [] { Bytes b; u16(b, 0x8000); u8(b, 0); u8(b, 0xFF); return b; }());
    Bytes sheet;
    const std::u16string name = utf16FromUtf8(sheetName_, 31);
    u32(sheet, 0);  // the sheet's offset, set below
    u8(sheet, 0);
    u8(sheet, 0);
    u8(sheet, static_cast<unsigned>(name.size()));
    characters(sheet, name);
    const std::size_t boundSheetAt = out.size() + 4;
    record(out, 0x0085, sheet);
    record(out, 0x000A, {});

    const auto sheetOffset = static_cast<std::uint32_t>(out.size());
    for (int i = 0; i < 4; ++i) out[boundSheetAt + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(sheetOffset >> (8 * i));
    record(out, 0x0809, bof(0x0010));
    record(out, 0x0200, [this] {
        Bytes b;
        u32(b, 0);
        u32(b, static_cast<std::uint32_t>(rows_));
        u16(b, 0);
        u16(b, static_cast<unsigned>(columns_));
        u16(b, 0);
        return b;
    }());
    record(out, 0x023E, [] {
        Bytes b;
        for (unsigned v : {0x06B6u, 0u, 0u, 64u, 0u, 0u, 0u}) u16(b, v);
        u32(b, 0);
        return b;
    }());
    return out;
}

void Biff8Writer::save(const std::string& path) {
    // The records before the cells, the cells, and the sheet's end: written as they are, not joined.
    const Bytes head = streamHead();
    Bytes tail;
    record(tail, 0x000A, {});
    // The compound file is made in memory and written by us: a failure then carries the system's
    // own code (a full disk), not the library's English text of it.
    gsf_init();
    GsfOutput* memory = gsf_output_memory_new();
    GsfOutfile* ole = gsf_outfile_msole_new(memory);
    GsfOutput* out = gsf_outfile_new_child(ole, "Workbook", FALSE);
    const bool made = gsf_output_write(out, head.size(), head.data()) &&
                      (cells_.empty() || gsf_output_write(out, cells_.size(), cells_.data())) &&
                      gsf_output_write(out, tail.size(), tail.data()) && gsf_output_close(out) &&
                      gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(out);
    g_object_unref(ole);
    std::unique_ptr<GsfOutput, decltype(&g_object_unref)> memoryRef(memory, &g_object_unref);
    if (!made) throw WorkbookError("Ошибка записи файла \"" + path + "\"");
    const auto size = static_cast<std::size_t>(gsf_output_size(memory));
    const auto* bytes = reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory)));
    writeFile(path, std::string_view(bytes, size));
}

}  // namespace corvane::workbook

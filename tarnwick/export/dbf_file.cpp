/*
 * Writes the bytes of a dBASE III table and its memo file. The constructor settles the field
 * layout, opens the files and writes the complete header; after that beginRecord() and one write
 * per field append to the stream, and finish() fills in the counters and puts the files in place.
 * Nothing checks the order of the calls: the field number chooses only type and width, so the
 * caller must go through the fields in order. Memo texts go to the second file in blocks of 512
 * bytes, and the table holds their block numbers.
 */
#include "tarnwick/export/dbf_file.h"
#include "tarnwick/export/export_error.h"

#include "tarnwick/engine/text_routines.h"

#include <algorithm>
#include <ctime>

namespace tarnwick::exporting {

namespace {

// Lowest byte first, whatever the machine's own byte order: 300 gives 2C 01 00 00.
std::string Le32(std::uint32_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF), static_cast<char>((v >> 16) & 0xFF),
            static_cast<char>((v >> 24) & 0xFF)};
}

void Blanks(OutputFile& out, std::size_t n) {
    static const std::string kBlanks(256, ' ');
    // Written in pieces of at most 256: 600 blanks go out as 256, 256 and 88.
    for (; n > kBlanks.size(); n -= kBlanks.size()) out.write(kBlanks);
    out.write(std::string_view(kBlanks).substr(0, n));
}

// The writer's own words for a file that fails, the system's reason after them.
template <class F>
auto Worded(const char* words, const std::string& path, F&& f) {
    // Whatever f returns is passed on, an opened file included; exceptions other than
    // ExportFileError go through unchanged.
    try {
        return f();
    } catch (const ExportFileError& e) {
        throw ExportError(std::string(words) + " " + path + ": " + e.reason());
    }
}

constexpr const char* kCannotCreate = "Ошибка создания файла";
constexpr const char* kCannotWrite = "Ошибка записи в файл";
constexpr const char* kCannotCreateMemo = "Error creating memo file!";

}  // namespace

std::string DbfFile::tablePath(const std::string& fileName) {
    const auto slash = fileName.rfind('/');
    const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    if (Trim(name).empty()) throw ExportError("Не указано имя файла");
    const auto dot = fileName.rfind('.');
    // A dot before the last slash belongs to a directory: /out/v1.2/report becomes
    // /out/v1.2/report.DBF, not /out/v1.DBF.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return fileName + ".DBF";
    if (UpperCase(fileName.substr(dot)) == ".DBF") return fileName;
    return fileName.substr(0, dot) + ".DBF";
}

// Expects a result of tablePath(), which has an extension after its last slash; otherwise a dot in
// a directory name would be taken for it.
std::string DbfFile::memoPath(const std::string& tablePath) { return tablePath.substr(0, tablePath.rfind('.')) + ".dbt"; }

std::string DbfFile::upper(std::string_view bytes, DbfCodePage cp) {
    std::string out(bytes);
    for (char& ch : out) {
        auto c = static_cast<unsigned char>(ch);
        if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
        else if (cp == DbfCodePage::CP1251) {
            // In CP1251 the small letters E0 to FF lie 0x20 above the capitals; only the letter at
            // B8 stands apart.
            if (c >= 0xE0) c = static_cast<unsigned char>(c - 0x20);
            else if (c == 0xB8) c = 0xA8;
        } else if (cp == DbfCodePage::CP866) {
            // CP866 splits the small letters into two runs with different distances to the
            // capitals: A2 becomes 82, but E2 becomes 92.
            if (c >= 0xA0 && c <= 0xAF) c = static_cast<unsigned char>(c - 0x20);
            else if (c >= 0xE0 && c <= 0xEF) c = static_cast<unsigned char>(c - 0x50);
            else if (c == 0xF1) c = 0xF0;
        }
        ch = static_cast<char>(c);
    }
    return out;
}

DbfFile::DbfFile(const std::string& fileName, std::vector<DbfField> fields, DbfCodePage codePage)
    : fields_(std::move(fields)) {
    const std::string path = tablePath(fileName);
    bool memo = false;
    // Starts at 1 for the flag byte that beginRecord() puts before the values.
    std::uint32_t recordLength = 1;
    for (DbfField& f : fields_) {
        f.name = upper(Trim(f.name), codePage).substr(0, 10);
        switch (f.type) {
            case 'C': f.decimals = 0; break;
            case 'D': f.length = 8; f.decimals = 0; break;
            case 'L': f.length = 1; f.decimals = 0; break;
            case 'M': f.length = 10; f.decimals = 0; memo = true; break;
            case 'N':
                f.length = std::min(f.length, 20);
                // At least one place stays outside the decimals: length 15 allows 14.
                f.decimals = std::clamp(f.decimals, 0, std::max(0, f.length - 1));
                break;
            default: f.length = 0; f.decimals = 0;
        }
        recordLength += static_cast<std::uint32_t>(f.length);
    }
    // Checked before a file is opened. The record length must fit the header's two bytes, and with
    // 254 fields the header itself takes 32 + 32 * 254 + 1 = 8161 bytes.
    if (fields_.size() > 254 || recordLength > 65535) throw ExportError("The dBASE table has too many fields");
    path_ = path;
    table_ = Worded(kCannotCreate, path, [&] { return std::make_unique<OutputFile>(path); });
    if (memo) {
        memo_ = Worded(kCannotCreateMemo, memoPath(path), [&] {
            auto m = std::make_unique<OutputFile>(memoPath(path));
            // Block 0 is the memo file's header, which is why nextBlock_ starts at 1; finish()
            // fills in its first four bytes.
            m->write(std::string(512, '\0'));
            return m;
        });
    }
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    // Bytes not set below stay zero, among them the record count at 4 to 7, which finish()
    // patches.
    std::string h(32, '\0');
    h[0] = static_cast<char>(memo ? 0x83 : 0x03);
    // tm_year counts from 1900, so 2024 is stored as 124; tm_mon counts from 0, hence the + 1
    // below.
    h[1] = static_cast<char>(tm.tm_year);
    h[2] = static_cast<char>(tm.tm_mon + 1);
    h[3] = static_cast<char>(tm.tm_mday);
    const std::uint32_t headerLength = 32 + 32 * static_cast<std::uint32_t>(fields_.size()) + 1;
    h[8] = static_cast<char>(headerLength & 0xFF);
    h[9] = static_cast<char>(headerLength >> 8);
    h[10] = static_cast<char>(recordLength & 0xFF);
    h[11] = static_cast<char>(recordLength >> 8);
    h[29] = static_cast<char>(codePage);
    // Offsets count the flag byte too: fields of 20 and 8 bytes start at 1 and 21.
    std::uint32_t offset = 1;
    for (const DbfField& f : fields_) {
        std::string d(32, '\0');
        // A name has at most 10 bytes, so byte 10 stays zero and ends it before the type at byte
        // 11.
        std::copy(f.name.begin(), f.name.end(), d.begin());
        d[11] = f.type;
        const std::string off = Le32(offset);
        std::copy(off.begin(), off.end(), d.begin() + 12);
        d[16] = static_cast<char>(f.length);
        d[17] = static_cast<char>(f.decimals);
        h += d;
        offset += static_cast<std::uint32_t>(f.length);
    }
    h += '\x0D';
    Worded(kCannotWrite, path, [&] { table_->write(h); });
}

// Does not call finish(): a table dropped halfway, as after an exception, is not renamed into
// place.
DbfFile::~DbfFile() = default;

void DbfFile::beginRecord() {
    // A blank flag marks a live record; a deleted one would carry an asterisk.
    Worded(kCannotWrite, path_, [&] { table_->put(' '); });
    ++records_;
}

void DbfFile::writeValue(std::size_t field, std::string_view bytes) {
    if (field >= fields_.size()) throw ExportError("Invalid Field Number!");
    const DbfField& f = fields_[field];
    if (f.type != 'M') {
        const auto width = static_cast<std::size_t>(f.length);
        // A longer value is cut silently and a shorter one padded on the right, so the record
        // keeps its length.
        const std::string_view v = bytes.substr(0, width);
        Worded(kCannotWrite, path_, [&] {
            table_->write(v);
            Blanks(*table_, width - v.size());
        });
        return;
    }
    // The largest 32-bit block number has 10 digits, so the subtraction below cannot go under
    // zero.
    std::string block = std::to_string(nextBlock_);
    Worded(kCannotWrite, path_, [&] { table_->write(std::string(10 - block.size(), ' ') + block); });
    // The two end bytes count: 510 bytes of text fill one block exactly, 511 need two with 511
    // zeros after them. An empty text still takes a block.
    const std::uint64_t used = bytes.size() + 2;
    const std::uint64_t blocks = (used + 511) / 512;
    Worded(kCannotWrite, memo_->target(), [&] {
        memo_->write(bytes);
        memo_->write("\x1A\x1A");
        memo_->write(std::string(static_cast<std::size_t>(blocks * 512 - used), '\0'));
    });
    // The sum is made in 64 bits, so it cannot wrap before the comparison.
    if (nextBlock_ + blocks > 0xFFFFFFFFu) throw ExportError("The memo file is full");
    nextBlock_ += static_cast<std::uint32_t>(blocks);
}

void DbfFile::writeBlank(std::size_t field) {
    if (field >= fields_.size()) throw ExportError("Invalid Field Number!");
    // For a memo field these are ten blanks, and no block is used up.
    Worded(kCannotWrite, path_, [&] { Blanks(*table_, static_cast<std::size_t>(fields_[field].length)); });
}

// The counters are patched while both files still have their temporary names. The memo is
// committed before the table, so if that fails the table does not appear without its memo.
void DbfFile::finish() {
    Worded(kCannotWrite, path_, [&] { table_->patch(4, Le32(records_)); });
    if (memo_) {
        Worded(kCannotWrite, memo_->target(), [&] { memo_->patch(0, Le32(nextBlock_)); });
        // Put in place under its name: where the file is made.
        Worded(kCannotCreateMemo, memo_->target(), [&] { memo_->commit(); });
    }
    Worded(kCannotCreate, path_, [&] { table_->commit(); });
}

}  // namespace tarnwick::exporting

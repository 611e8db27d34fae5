/*
 * Writes a dataset as one flat sequence of records in a single pass over the rows. Fonts, number
 * formats and cell formats are written before the cells and are known by their position in the
 * file, so their order here fixes the indexes the cells use. Cells share one buffer, and the
 * counter that places the rows also gives the used range. That range is known once the rows are
 * read, so its record goes out as zeros near the start and is patched at the end.
 */
#include "tarnwick/export/biff2_export.h"
#include "tarnwick/export/code_page.h"
#include "tarnwick/export/export_error.h"
#include "tarnwick/export/file_code_page.h"
#include "tarnwick/export/output_file.h"

#include "tarnwick/engine/text_routines.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace tarnwick::exporting {

namespace {

constexpr unsigned kBof = 0x0809, kCodePage = 0x0042, kDimensions = 0x0200, kFont = 0x0031, kHeader = 0x0014,
                   kFooter = 0x0015, kFormat = 0x001E, kXf = 0x0043, kLabel = 0x0004, kNumber = 0x0003,
                   kColWidth = 0x0024, kEof = 0x000A;
// Column widths name their column in a single byte, which numbers 0 to 255. The cell format index
// shares its byte with the bit 0x40, so it has to stay below 64.
constexpr int kMaxColumns = 256, kMaxXf = 63, kMaxFormats = 64;

void Record(OutputFile& out, unsigned type, std::string_view data) {
    out.u16(type);
    out.u16(static_cast<unsigned>(data.size()));
    out.write(data);
}

// Low byte first: 0x0809 is added as 09 08. Bits above the sixteenth are dropped, so callers keep
// their values within 65535.
void Add16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

// The length goes into one byte, so the text may have at most 255 bytes. The callers pass what
// text8 returned, which has been checked for that.
std::string ByteString(const std::string& bytes) { return std::string(1, static_cast<char>(bytes.size())) + bytes; }

}  // namespace

Biff2Export::Biff2Export() {
    rowHeaderFont.bold = true;
}

// Copies quoted text unchanged and translates the letters outside it. Single quotes become double
// ones: "hh 'on' nn" gives "hh "on" mm", the n of "on" being left alone.
std::string Biff2Export::spreadsheetMask(const std::string& mask) {
    std::string out;
    char quote = 0;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        const char c = mask[i];
        if (quote) {
            if (c == quote) quote = 0;
            out += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            out += '"';
            if (c == '\'') {
                // The whole single-quoted part is copied here in one go and i is set on its
                // closing quote, which the loop then steps over. If that quote is missing, the
                // rest of the mask counts as quoted text and a closing double quote is still
                // added.
                const auto end = mask.find('\'', i + 1);
                out += mask.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1) + '"';
                i = end == std::string::npos ? mask.size() : end;
                quote = 0;
            }
        } else if (c == 'n' || c == 'N') {
            out += 'm';
        } else if (c == 'z' || c == 'Z') {
            out += '0';
        } else {
            out += c;
        }
    }
    return out;
}

void Biff2Export::run(RowSource& source) {
    const auto& fields = source.fields();
    const std::size_t n = exported_.size();
    // Checked before the file is opened, as is the code page name below, which raises when iconv
    // doesn't know it.
    if (n > kMaxColumns)
        throw ExportError("The spreadsheet holds at most 256 columns; the dataset has " + std::to_string(n));
    CodePage cp(codePage);
    // A text in the code page, into b; what it held is replaced.
    const auto text8Into = [&](std::string_view utf8, const std::string& field, std::int64_t row, std::string& b) {
        cp.convertValue(utf8, field, row, b);
        // The limit counts bytes after conversion, not UTF-8 bytes: 200 Cyrillic letters take 400
        // bytes in UTF-8 but 200 in CP1251, and fit.
        if (b.size() > 255)
            throw ExportError("Field " + field + ", row " + std::to_string(row) +
                              ": a spreadsheet text holds at most 255 bytes, the value has " + std::to_string(b.size()));
    };
    const auto text8 = [&](const std::string& utf8, const std::string& field, std::int64_t row) {
        std::string b;
        text8Into(utf8, field, row, b);
        return b;
    };
    if (onBeginExport) onBeginExport();
    OutputFile out(fileName);
    // The length 6 is given because the data contains zero bytes, at which a plain literal would
    // end.
    Record(out, kBof, std::string("\x00\x00\x10\x00\x00\x00", 6));
    {
        std::string number;
        Add16(number, SpreadsheetCodePageNumber(codePage));
        Record(out, kCodePage, number);
    }
    // Skips the type and length of the next record, two bytes each, so that the patch at the end
    // hits its data.
    const std::int64_t dimensionsAt = out.position() + 4;
    Record(out, kDimensions, std::string(10, '\0'));
    // The order sets the font numbers: the caption font becomes 0 and the default font 1, as the
    // cell formats below expect. Sizes are stored in twentieths of a point, so 10 becomes 200.
    for (const ExcelFont* f : {&rowHeaderFont, &defaultFont}) {
        std::string d;
        Add16(d, static_cast<unsigned>(f->size * 20));
        Add16(d, f->bold ? 1 : 0);
        d += ByteString(text8(f->name, "font", 0));
        Record(out, kFont, d);
    }
    if (!pageHeader.empty()) Record(out, kHeader, ByteString(text8(pageHeader, "page header", 0)));
    if (!pageFooter.empty()) Record(out, kFooter, ByteString(text8(pageFooter, "page footer", 0)));

    // One number format per distinct mask, one cell format (font 1) per number format.
    std::vector<std::string> masks{"General"};
    // Cell format 1 stands for masks[0], "General". Fields without a mask of their own keep it.
    std::vector<int> fieldXf(n, 1);
    for (std::size_t i = 0; i < n; ++i) {
        const ExportField& f = fields[static_cast<std::size_t>(exported_[i])];
        // A user's format for the field takes precedence over the format of its kind.
        std::optional<std::string> mask = userFormats.empty() ? std::nullopt : userFormat(f.name);
        if (!mask) {
            switch (f.kind) {
                case FieldKind::SmallInt:
                case FieldKind::Integer: mask = formats.integerFormat; break;
                case FieldKind::Float: mask = formats.floatFormat; break;
                case FieldKind::Bcd: mask = formats.currencyFormat; break;
                case FieldKind::Date: mask = formats.dateFormat.empty() ? "yyyy-mm-dd" : formats.dateFormat; break;
                case FieldKind::Time: mask = formats.timeFormat.empty() ? "hh:nn:ss" : formats.timeFormat; break;
                case FieldKind::DateTime:
                    mask = formats.dateTimeFormat.empty() ? "yyyy-mm-dd hh:nn:ss" : formats.dateTimeFormat;
                    break;
                // Goes on with the next field, not just out of the switch, so text-like fields add
                // no mask.
                default: continue;
            }
        }
        if (f.isDateTime()) mask = spreadsheetMask(*mask);
        if (mask->empty()) mask = "General";
        auto it = std::find(masks.begin(), masks.end(), *mask);
        if (it == masks.end()) {
            // One of the 63 cell formats belongs to the captions, which leaves 62 masks. "General"
            // takes one of these, hence the 61 in the message.
            if (static_cast<int>(masks.size()) >= std::min(kMaxFormats, kMaxXf - 1))
                throw ExportError("The spreadsheet holds at most " + std::to_string(kMaxXf - 2) +
                                  " different number formats");
            it = masks.insert(masks.end(), *mask);
        }
        // Cell format 0 is for captions, so a mask's index is moved up by one: with masks
        // "General" and "0.00", a field using "0.00" gets 2.
        fieldXf[i] = 1 + static_cast<int>(it - masks.begin());
    }
    for (const std::string& m : masks) Record(out, kFormat, ByteString(text8(m, "format", 0)));
    const auto xf = [&](int font, int format) {
        std::string d;
        d += static_cast<char>(font);
        d += '\0';
        d += static_cast<char>(format | 0x40);
        d += '\0';
        Record(out, kXf, d);
    };
    // Written first, so that captions have index 0 and mask m has index 1 + m.
    xf(0, 0);  // captions
    for (std::size_t m = 0; m < masks.size(); ++m) xf(1, static_cast<int>(m));  // XF 1 + m

    // A cell record is made whole in one buffer (type and length first) and written at once.
    std::string cell;
    // Starts a cell with four bytes kept free for type and length, then row, column and three
    // attribute bytes. The caller adds the value, and put completes the record.
    const auto head = [&](int row, std::size_t col, int xfIndex) {
        cell.assign(4, '\0');
        Add16(cell, static_cast<unsigned>(row));
        Add16(cell, static_cast<unsigned>(col));
        cell += static_cast<char>(xfIndex | 0x40);
        cell += '\0';
        cell += '\0';
    };
    const auto put = [&](unsigned type) {
        // The length excludes the four leading bytes: a number cell has 7 bytes of position and
        // attributes plus 8 of value, so 15 is stored and 19 bytes are written.
        const std::size_t size = cell.size() - 4;
        cell[0] = static_cast<char>(type & 0xFF);
        cell[1] = static_cast<char>(type >> 8);
        cell[2] = static_cast<char>(size & 0xFF);
        cell[3] = static_cast<char>(size >> 8);
        out.write(cell);
    };
    const auto label = [&](int row, std::size_t col, int xfIndex, const std::string& bytes) {
        head(row, col, xfIndex);
        cell += static_cast<char>(bytes.size());
        cell += bytes;
        put(kLabel);
    };
    const auto number = [&](int row, std::size_t col, int xfIndex, double v) {
        head(row, col, xfIndex);
        char b[8];
        // The double is copied as it lies in memory, which gives the file's byte order on a
        // little-endian machine.
        std::memcpy(b, &v, 8);
        cell.append(b, 8);
        put(kNumber);
    };
    int row = 0;
    if (!omitCaptions) {
        for (std::size_t i = 0; i < n; ++i) label(0, i, 0, text8(outputCaptions_[i], outputCaptions_[i], 0));
        row = 1;
    }
    bool stopped = false;
    std::string plain, bytes;
    while (source.next(row_)) {
        // Tested when a further record has arrived, so a dataset that exactly fills the sheet
        // passes. The last row index is then 65534 and the range's end 65535, the largest 16-bit
        // number.
        if (row >= kMaxRows)
            throw ExportError(omitCaptions ? "The spreadsheet holds at most 65535 rows; the dataset has more"
                                           : "The spreadsheet holds at most 65535 rows, its caption row counted: at most "
                                             "65534 of the dataset; the dataset has more (OmitCaptions leaves room for one more)");
        const std::int64_t recNo = source.recNo();
        for (std::size_t i = 0; i < n; ++i) {
            const auto p = static_cast<std::size_t>(exported_[i]);
            const ExportField& f = fields[p];
            const ExportValue& v = row_[p];
            // Nulls are handled before the kind of the value is looked at, and become empty texts,
            // also in numeric and date columns.
            if (v.isNull()) {
                label(row, i, 1, {});
            } else if (f.isDateTime() && v.kind == ExportValue::Kind::DateTime) {
                // A time field gets a fixed date, so whatever date the value carries has no effect
                // on the cell.
                const double serial = f.kind == FieldKind::Time ? SerialOf({1899, 12, 30}, v.time) : SerialOf(v.date, v.time);
                number(row, i, fieldXf[i], serial);
            } else if ((f.kind == FieldKind::SmallInt || f.kind == FieldKind::Integer || f.kind == FieldKind::Float ||
                        f.kind == FieldKind::Bcd) && v.kind != ExportValue::Kind::Text) {
                number(row, i, fieldXf[i], NumberOf(v));
            } else {
                // Also reached by numeric and date fields whose value arrived as text; these stay
                // text cells. The view points into row_ or plain, so neither may change before the
                // conversion.
                std::string_view text = v.text;
                if (v.kind != ExportValue::Kind::Text) {
                    plain.clear();
                    AppendPlainText(plain, f, v);
                    text = plain;
                }
                // Trailing blanks go before the conversion, so they don't count towards the 255
                // bytes.
                text8Into(TrimRightView(text), f.name, recNo, bytes);
                label(row, i, 1, bytes);
            }
        }
        ++row;
        // Asked after the row is written and counted, so a stop here keeps this record and the
        // used range includes it.
        if (recordDone(source)) {
            stopped = true;
            break;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        const ExportField& f = fields[static_cast<std::size_t>(exported_[i])];
        // The caption's length is the default width. A matching line replaces it if its value is a
        // whole number: "Name=12" does, "Name=12px" doesn't. Among several matching lines the last
        // valid one wins.
        long width = static_cast<long>(Utf8Length(outputCaptions_[i]));
        for (const std::string& line : columnsWidth) {
            std::string key, value;
            if (!SplitItem(line, key, value) || !SameText(key, f.displayName())) continue;
            long w = 0;
            const auto r = std::from_chars(value.data(), value.data() + value.size(), w);
            if (r.ec == std::errc() && r.ptr == value.data() + value.size()) width = w;
        }
        // Widths are stored in 1/256 of a character, so 255 is the largest that fits 16 bits: 255
        // * 256 = 65280.
        width = std::clamp(width, 0L, 255L);
        std::string d;
        // First and last column of the range the width applies to, here the same one.
        d += static_cast<char>(i);
        d += static_cast<char>(i);
        Add16(d, static_cast<unsigned>(width * 256));
        Record(out, kColWidth, d);
    }
    Record(out, kEof, {});
    // Five 16-bit numbers, exactly the ten zero bytes reserved above. Two records of three columns
    // under a caption row give 0, 3, 0, 3, 0.
    std::string dims;
    Add16(dims, 0);
    Add16(dims, static_cast<unsigned>(row));  // one past the last row
    Add16(dims, 0);
    Add16(dims, static_cast<unsigned>(n));  // one past the last column
    Add16(dims, 0);
    out.patch(dimensionsAt, dims);
    finishRun(out, stopped);
}

}  // namespace tarnwick::exporting

// The records the reader understands, one case each, and the cells they give.
#include "corvane/workbook/ms_excel.h"

#include "corvane/workbook/workbook_error.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace corvane::workbook {

namespace {

// Serves both BOOLERR cells and formula results; an unlisted code keeps its number in the text, so
// the cell is still reported.
std::string errorText(std::uint8_t code) {
    switch (code) {
        case 0: return "#NULL!";
        case 7: return "#DIV/0!";
        case 15: return "#VALUE!";
        case 23: return "#REF!";
        case 29: return "#NAME?";
        case 36: return "#NUM!";
        case 42: return "#N/A";
        default: return "Unknown error code " + std::to_string(code);
    }
}

// Only the two low bits count: 3 and 7 give right, 2 and 6 centre, 0, 1, 4 and 5 left. BIFF2
// records pass their whole attribute byte, so the higher bits must stay without effect.
Alignment alignmentOf(std::uint8_t code) {
    if ((code & 3) == 3) return Alignment::taRightJustify;
    if (code & 2) return Alignment::taCenter;
    return Alignment::taLeftJustify;
}

// An RK value packs a number into 30 bits and two flags: bit 1 marks an integer, bit 0 a division
// by 100. For example 0x134B is 4939; both flags are set, 4939 >> 2 is 1234, and the result is
// 12.34.
double decodeRK(std::uint32_t rk) {
    double value;
    if (rk & 2) {
        // The cast to a signed type comes before the shift so that the sign survives: 0xFFFFFFFE
        // gives -1, not a large positive number.
        value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        // Without the integer flag the 30 bits are the top of a double whose other bits are zero,
        // so the flags are masked off first: 0x3FF00000 gives 1.0.
        const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 1) ? value / 100 : value;
}

// Returns a bit set, tested later through kDate and kPercent: "DD.MM.YYYY" gives 1, "0.00%" gives
// 2, "General" gives 0. "h:mm" also counts as a date, because of its "mm".
std::uint8_t kindOfFormatText(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::uint8_t kind = 0;
    if (lower.find("dd") != std::string::npos || lower.find("mm") != std::string::npos ||
        lower.find("yy") != std::string::npos)
        kind |= 1;
    if (lower.find('%') != std::string::npos) kind |= 2;
    return kind;
}

// These two repeat the bits kindOfFormatText() sets as plain numbers; change both places together.
constexpr std::uint8_t kDate = 1;
constexpr std::uint8_t kPercent = 2;
// Column ranges of COLINFO are cut at the 256 columns a binary workbook can have.
constexpr int kMaxColumn = 255;

}  // namespace

// Before BIFF8 the result depends on the code page in force, so a CODEPAGE record has to be
// handled before the texts it applies to.
std::string MSExcel::decode8(const std::uint8_t* bytes, std::size_t count) const {
    std::string out;
    if (version >= ExcelVersion::evExcel8)
        appendLatin1(out, bytes, count);  // compressed UTF-16: the low bytes
    else
        codePage_.append(out, bytes, count);
    return out;
}

// length counts characters, not bytes, and is cut to what the body holds, so a text that claims
// too much comes out shorter. In BIFF8 start points at the flag byte before the characters; in
// older versions there is no such byte, and only a zero found there is stepped over.
std::string MSExcel::recordText(const Body& b, std::size_t start, std::size_t length, bool eightBit) const {
    std::string out;
    if (start >= b.size()) return out;
    if (version < ExcelVersion::evExcel8) {
        if (b.data()[start] == 0) ++start;
        length = std::min(length, b.size() - start);
        codePage_.append(out, b.data() + start, length);
        return out;
    }
    const bool wide = !eightBit && (b.data()[start] & 1);
    ++start;
    // With 9 bytes left after the flag and 16-bit characters, at most 4 are taken.
    const std::size_t avail = (b.size() - start) / (wide ? 2 : 1);
    length = std::min(length, avail);
    if (wide) appendUtf16le(out, b.data() + start, length);
    else appendLatin1(out, b.data() + start, length);
    return out;
}

// Indexes may arrive with gaps; the entries between are empty texts, which count as neither date
// nor percent.
void MSExcel::registerFormat(std::size_t index, std::string text) {
    if (numberFormats_.size() <= index) numberFormats_.resize(index + 1);
    numberFormats_[index] = std::move(text);
    // A format defined again may change its kind, so the remembered one is dropped and
    // formatKind() works it out anew.
    if (index < formatKinds_.size()) formatKinds_[index] = -1;
}

// Goes from the cell's XF index to the number format, then to its text and the kind of that text.
// The kind is remembered in formatKinds_, where -1 means not yet worked out, so the text is
// searched once and not for each cell.
std::uint8_t MSExcel::formatKind(int ixfe) {
    if (ixfe < 0) return 0;
    // An index beyond the XF records read so far is used as the number format index itself.
    int nf = ixfe;
    if (static_cast<std::size_t>(ixfe) < cellFormats_.size()) {
        nf = cellFormats_[static_cast<std::size_t>(ixfe)].numberFormat;
        // Covers format 0 as well as the -1 stored for BIFF3 XF records, which give no number
        // format here.
        if (nf <= 0) return 0;
    }
    const auto i = static_cast<std::size_t>(nf);
    if (i >= numberFormats_.size()) return 0;
    if (formatKinds_.size() < numberFormats_.size()) formatKinds_.resize(numberFormats_.size(), -1);
    if (formatKinds_[i] < 0) formatKinds_[i] = static_cast<std::int8_t>(kindOfFormatText(numberFormats_[i]));
    return static_cast<std::uint8_t>(formatKinds_[i]);
}

std::uint8_t MSExcel::formatAlignment(int ixfe) const {
    if (ixfe < 0 || static_cast<std::size_t>(ixfe) >= cellFormats_.size()) return 0;
    return cellFormats_[static_cast<std::size_t>(ixfe)].alignment;
}

// The cells of all record types leave through here, so line ends, alignment and the highest row
// and column are handled in one place. A line feed in a text becomes CR LF: "a\nb" is passed on as
// "a\r\nb".
void MSExcel::emit(int row, int column, int formatIndex, std::uint8_t alignCode, CellType type, CellValue value) {
    if (type == CellType::ictString) {
        if (auto* s = std::get_if<std::string>(&value); s && s->find('\n') != std::string::npos) {
            std::string t;
            t.reserve(s->size() + 8);
            for (char c : *s) {
                if (c == '\n') t.push_back('\r');
                t.push_back(c);
            }
            *s = std::move(t);
        }
    }
    onCellValue(sheetIndex, row, column, formatIndex, value, alignmentOf(alignCode), type);
    // Blank cells are emitted only with loadNulls set, so otherwise they do not widen this range.
    highestRow_ = std::max(highestRow_, row);
    highestCol_ = std::max(highestCol_, column);
}

// Shared by NUMBER, RK and MULRK; columnOffset is the cell's place within a MULRK. BIFF2 cells
// come with ixfe -1, so their kind is 0 and they stay plain decimals.
void MSExcel::numberValue(const Body& b, int columnOffset, int ixfe, double value, bool biff2) {
    const int row = b.u16(0);
    const int column = b.u16(2) + columnOffset;
    const std::uint8_t align = biff2 ? b.u8(6) : formatAlignment(ixfe);
    const std::uint8_t kind = formatKind(ixfe);
    // The date test comes first, so a format that is both date and percent gives a date. A percent
    // cell is scaled to what is displayed: 0.25 is passed on as 25.
    if (kind & kDate)
        emit(row, column, ixfe, align, CellType::ictDateTime, DateTime{value + dateBase_});
    else
        emit(row, column, ixfe, align, CellType::ictDecimal, (kind & kPercent) ? value * 100 : value);
}

// Handles the record whose header is in header_ and whose body is b. True means the record is
// known, even if nothing is taken from it; false leaves an unknown one to the caller. Cell records
// share their start: row at 0, column at 2, and from BIFF3 on the XF index at 4.
bool MSExcel::handleRecord(const Body& b) {
    switch (header_.id) {
        case 0x0001:  // BLANK (BIFF2)
            if (loadNulls) emit(b.u16(0), b.u16(2), b.u16(4), b.u8(6), CellType::ictEmpty, {});
            return true;
        case 0x0201:  // BLANK
            if (loadNulls) emit(b.u16(0), b.u16(2), b.u16(4), formatAlignment(b.u16(4)), CellType::ictEmpty, {});
            return true;
        case 0x0002:  // INTEGER (BIFF2)
            // BIFF2 has three attribute bytes at 4 to 6 instead of an XF index, so the value
            // starts at 7 and the format index is -1.
            emit(b.u16(0), b.u16(2), -1, b.u8(6), CellType::ictInteger, static_cast<std::int32_t>(b.u16(7)));
            return true;
        case 0x0003:  // NUMBER (BIFF2)
            numberValue(b, 0, -1, b.f64(7), true);
            return true;
        case 0x0203:  // NUMBER
            numberValue(b, 0, b.u16(4), b.f64(6), false);
            return true;
        case 0x007E:
        case 0x027E:  // RK
            numberValue(b, 0, b.u16(4), decodeRK(b.u32(6)), false);
            return true;
        case 0x00BD: {  // MULRK
            b.need(0, 6);
            // The body is row and first column, 6 bytes per cell (XF index and RK), then the last
            // column. Three cells take 4 + 18 + 2 = 24 bytes, and (24 - 6) / 6 is 3. The size is
            // unsigned, so the check for 6 bytes must come before the subtraction.
            const int n = static_cast<int>((b.size() - 6) / 6);
            for (int i = 0; i < n; ++i)
                numberValue(b, i, b.u16(4 + 6 * static_cast<std::size_t>(i)),
                            decodeRK(b.u32(6 + 6 * static_cast<std::size_t>(i))), false);
            return true;
        }
        case 0x00BE: {  // MULBLANK
            b.need(0, 6);
            if (!loadNulls) return true;
            // Same frame as MULRK with only a 2-byte XF index per cell: three cells take 12 bytes,
            // and (12 - 6) / 2 is 3.
            const int n = static_cast<int>((b.size() - 6) / 2);
            for (int i = 0; i < n; ++i) {
                const int ixfe = b.u16(4 + 2 * static_cast<std::size_t>(i));
                emit(b.u16(0), b.u16(2) + i, ixfe, formatAlignment(ixfe), CellType::ictEmpty, {});
            }
            return true;
        }
        case 0x0004: {  // LABEL (BIFF2)
            // The inner min keeps the unsigned subtraction from wrapping when the body is shorter
            // than 8 bytes. A length of 5 in an 11-byte body is cut to 3.
            const std::size_t length = std::min<std::size_t>(b.u8(7), b.size() - std::min<std::size_t>(8, b.size()));
            emit(b.u16(0), b.u16(2), (b.u8(5) >> 6) & 3, b.u8(6), CellType::ictString,
                 length ? decode8(b.data() + 8, length) : std::string());
            return true;
        }
        case 0x0204: {  // LABEL
            const int ixfe = b.u16(4);
            emit(b.u16(0), b.u16(2), ixfe, formatAlignment(ixfe), CellType::ictString,
                 recordText(b, 8, b.u16(6), false));
            return true;
        }
        case 0x00FD: {  // LABELSST
            const int ixfe = b.u16(4);
            // The cell holds only an index into sst_, so the SST record has to be read before the
            // sheets. An index past the table gives an empty text, and the cell is still reported.
            const std::uint32_t index = b.u32(6);
            emit(b.u16(0), b.u16(2), ixfe, formatAlignment(ixfe), CellType::ictString,
                 index < sst_.size() ? sst_[index] : std::string());
            return true;
        }
        case 0x0005:    // BOOLERR (BIFF2)
        case 0x0205: {  // BOOLERR
            const bool biff2 = header_.id == 0x0005;
            // The value lies one byte further on in BIFF2, because of its three attribute bytes.
            // The same byte is a truth value or an error code, depending on the byte after it.
            const std::uint8_t value = b.u8(biff2 ? 7 : 6);
            const std::uint8_t isError = b.u8(biff2 ? 8 : 7);
            const int ixfe = b.u16(4);
            const std::uint8_t align = biff2 ? b.u8(6) : formatAlignment(ixfe);
            if (isError == 0)
                emit(b.u16(0), b.u16(2), ixfe, align, CellType::ictBoolean, value != 0);
            else
                emit(b.u16(0), b.u16(2), ixfe, align, CellType::ictUnknown, errorText(value));
            return true;
        }
        case 0x0006:
        case 0x0206:
        case 0x0406:
            readFormula(b);
            return true;
        case 0x00FC:
            if (compound_) readSST(b);
            return true;
        case 0x0085: {  // BOUNDSHEET
            const std::uint32_t position = b.u32(0);
            sheetNames_.emplace_back(recordText(b, 7, b.u8(6), false), position);
            return true;
        }
        case 0x0200: {  // DIMENSIONS
            int firstRow = 0, lastRow, firstCol = 0, lastCol;
            if (version >= ExcelVersion::evExcel8) {
                // BIFF8 rows are 32-bit unsigned; they are capped before the cast so that a huge
                // value cannot turn negative.
                firstRow = static_cast<int>(std::min<std::uint32_t>(b.u32(0), INT32_MAX));
                lastRow = static_cast<int>(std::min<std::uint32_t>(b.u32(4), INT32_MAX));
                firstCol = b.u16(8);
                lastCol = b.u16(10);
            } else {
                lastRow = b.u16(2) + 1;
                lastCol = b.u16(6) + 1;
            }
            dimensionsMet_ = true;
            dimLastRow_ = lastRow;
            dimLastCol_ = lastCol;
            onDimensions(sheetIndex, firstRow, lastRow, firstCol, lastCol);
            return true;
        }
        case 0x0022:  // DATEMODE
            // Workbooks of the 1904 date system count from a day 1,462 days later, so the
            // difference is added to each date: serial 0 there becomes 1462. Dates emitted before
            // this record would miss it.
            dateBase_ = b.u16(0) == 1 ? 1462 : 0;
            return true;
        case 0x0042:  // CODEPAGE: the code page of the 8-bit texts of older workbooks
            codePage_.setCodePage(b.u16(0));
            return true;
        case 0x00E0:  // XF (BIFF5, BIFF8)
            // Cells refer to XF records by their order in the file, so each variant must append
            // exactly one entry, even when it has little to store.
            cellFormats_.push_back({b.u16(2), b.u16(0), static_cast<std::uint8_t>(b.u16(6) & 7)});
            return true;
        case 0x0043:  // XF (BIFF2)
            cellFormats_.push_back({b.u8(2) & 0x3F, b.u8(0), 0});
            return true;
        case 0x0243:  // XF (BIFF3)
            cellFormats_.push_back({-1, b.u8(0), 0});
            return true;
        case 0x0443:  // XF (BIFF4)
            cellFormats_.push_back({b.u8(1), b.u8(0), 0});
            return true;
        case 0x041E: {  // FORMAT
            const std::size_t index = b.u16(0);
            // Older versions have a one-byte length at 2 and the text at 3; BIFF8 has a two-byte
            // length at 2 and the flag byte at 4.
            if (version < ExcelVersion::evExcel8) {
                std::string text;
                if (b.size() > 3) codePage_.append(text, b.data() + 3, std::min<std::size_t>(b.u8(2), b.size() - 3));
                registerFormat(index, std::move(text));
            } else {
                registerFormat(index, recordText(b, 4, b.u16(2), false));
            }
            return true;
        }
        case 0x0024: {  // COLWIDTH (BIFF2)
            const int last = std::min<int>(b.u8(1), kMaxColumn);
            for (int c = b.u8(0); c <= last; ++c) onColumnWidth(sheetIndex, c, b.u8(3));
            return true;
        }
        case 0x007D: {  // COLINFO
            const int last = std::min<int>(b.u16(2), kMaxColumn);
            for (int c = b.u16(0); c <= last; ++c) onColumnWidth(sheetIndex, c, b.u16(4));
            return true;
        }
        case 0x0208:  // ROW
            if (onRowHeight) onRowHeight(sheetIndex, b.u16(0), b.u16(6));
            return true;
        case 0x01C0:
            version = ExcelVersion::evExcel9;
            return true;
        case 0x001E:  // FORMAT (BIFF2, BIFF3): such files keep the built-in texts
        case 0x0018:
        case 0x0218:  // NAME
        case 0x0031:
        case 0x0231:  // FONT
        case 0x005D:  // OBJ
        case 0x00EB:
        case 0x00EC:  // drawings
            return true;
        default:
            return false;
    }
}

// Reports the result stored with the formula; the expression itself is not evaluated. The result
// takes 8 bytes: a double, or, when its last two bytes are 0xFF, a special value whose first byte
// tells the kind. No finite number ends in those two bytes, so the two cannot be confused.
void MSExcel::readFormula(const Body& b) {
    const int row = b.u16(0);
    const int column = b.u16(2);
    if (header_.id != 0x0006 && version < ExcelVersion::evExcel3) {
        emit(row, column, -1, b.u8(6), CellType::ictDecimal, b.f64(7));
        return;
    }
    if (header_.id == 0x0006 && version == ExcelVersion::evExcel2) {
        // Excel 2 keeps three attribute bytes where later versions have the cell format,
        // so the result lies one byte further on.
        const std::uint8_t align = b.u8(6);
        b.need(7, 8);
        if (!(b.u8(13) == 0xFF && b.u8(14) == 0xFF)) {
            emit(row, column, -1, align, CellType::ictDecimal, b.f64(7));
            return;
        }
        switch (b.u8(7)) {
            case 1: emit(row, column, -1, align, CellType::ictBoolean, b.u8(9) == 1); return;
            case 2: emit(row, column, -1, align, CellType::ictUnknown, errorText(b.u8(9))); return;
            default: return;  // a text result is read from compound files only
        }
    }
    const int ixfe = b.u16(4);
    const std::uint8_t align = formatAlignment(ixfe);
    b.need(6, 8);
    if (!(b.u8(12) == 0xFF && b.u8(13) == 0xFF)) {
        const double value = b.f64(6);
        if (formatKind(ixfe) & kDate)
            emit(row, column, ixfe, align, CellType::ictDateTime, DateTime{value + dateBase_});
        else
            emit(row, column, ixfe, align, CellType::ictDecimal, value);
        return;
    }
    // Only kind 0, a text, goes on below; a kind above 2 reports no cell.
    switch (b.u8(6)) {
        case 1: emit(row, column, ixfe, align, CellType::ictBoolean, b.u8(8) == 1); return;
        case 2: emit(row, column, ixfe, align, CellType::ictUnknown, errorText(b.u8(8))); return;
        case 0: break;
        default: return;
    }
    if (!compound_) return;
    // The text result follows in a STRING record, perhaps behind the formula's shared,
    // array or table record, which the record loop must still see.
    const std::int64_t start = stream_.tell();
    // Remembers that a formula part was skipped, so that the stream is set back even after the
    // text has been found.
    bool passedOver = false;
    if (!readHeader()) return;
    const auto isFormulaPart = [](std::uint16_t id) {
        return id == 0x00BC || id == 0x04BC || id == 0x0021 || id == 0x0221 || id == 0x0036 || id == 0x0236;
    };
    if (isFormulaPart(header_.id)) {
        passedOver = true;
        // Failing here also goes back to start, so the record loop meets the part record itself.
        if (!stream_.skip(header_.length) || !readHeader()) {
            stream_.seek(start);
            return;
        }
    }
    const std::uint16_t id = header_.id;
    if (id == 0x0207 || id == 0x0007) {
        if (readBody()) {
            const Body s = body();
            std::string text;
            // The two STRING forms differ in the length field: 0x0207 has two bytes and the text
            // at 2, 0x0007 one byte and the text at 1.
            if (id == 0x0207) {
                const bool eightBit = version < ExcelVersion::evExcel8;
                text = recordText(s, 2, s.u16(0), eightBit);
                emit(row, column, ixfe, align, CellType::ictString, std::move(text));
            } else {
                if (s.size() > 1) text = decode8(s.data() + 1, std::min<std::size_t>(s.u8(0), s.size() - 1));
                emit(row, column, 0, align, CellType::ictString, std::move(text));
            }
        }
        // After going back, the loop meets the STRING record a second time; handleRecord() has no
        // case for it, so no second cell results. With nothing passed over, the stream stays
        // behind the STRING record.
        if (passedOver) stream_.seek(start);
    } else {
        // The record looked at was no STRING: it is given back to the loop, and the formula
        // reports no cell.
        stream_.seek(start);
    }
}

// Fills sst_ with the shared strings, which may run on over any number of CONTINUE records. pos
// counts within the current body, and readContinue() replaces that body, so pos is set anew after
// each call and first is used only for the count.
void MSExcel::readSST(const Body& first) {
    const std::uint32_t count = first.u32(4);
    std::size_t pos = 8;
    // Steps over formatting runs and extension data, which may cross into CONTINUE records. Unlike
    // characters, they go on there without a flag byte, so pos restarts at 0.
    const auto skipBytes = [&](std::uint64_t n) {
        while (n > 0) {
            if (pos >= bodyLength_) {
                readContinue();
                pos = 0;
                continue;
            }
            const std::uint64_t take = std::min<std::uint64_t>(n, bodyLength_ - pos);
            pos += static_cast<std::size_t>(take);
            n -= take;
        }
    };
    for (std::uint32_t i = 0; i < count; ++i) {
        // The length and options of a string are read from one body; with fewer than 3 bytes left,
        // the string starts in the next record.
        if (bodyLength_ < pos + 3) {
            readContinue();
            pos = 0;
        }
        // Taken anew for each string, since the body may have been replaced since the last one.
        const Body b = body();
        const std::size_t chars = b.u16(pos);
        const std::uint8_t options = b.u8(pos + 2);
        pos += 3;
        // Only 0x01 (16-bit characters), 0x04 (extension data) and 0x08 (formatting runs) are
        // understood. Another bit stops the reading, because the position of the next string would
        // be uncertain.
        if (options & ~0x0D) {
            char text[80];
            std::snprintf(text, sizeof text, "String in SST (Options byte is 0x%.2x) can not be processed.",
                          options);
            throw WorkbookError(text);
        }
        std::uint32_t runs = 0, extSize = 0;
        if (options & 8) {
            // The run count comes before the extension size when both are present, so these two
            // steps cannot change places.
            runs = b.u16(pos);
            pos += 2;
        }
        if (options & 4) {
            extSize = b.u32(pos);
            pos += 4;
        }
        bool wide = options & 1;
        std::string text;
        std::size_t left = chars;
        while (left > 0) {
            if (pos >= bodyLength_) {
                readContinue();
                // An empty CONTINUE has no flag byte to read, so the next one is fetched.
                if (bodyLength_ == 0) continue;
                // Characters that go on in a CONTINUE record start with a new flag byte, so one
                // string may change between 8-bit and 16-bit characters midway.
                wide = buffer_[0] & 1;
                pos = 1;
            }
            const std::size_t width = wide ? 2 : 1;
            const std::size_t take = std::min(left, (bodyLength_ - pos) / width);
            // With 5 bytes left and 16-bit characters, 2 are taken and one byte remains; the next
            // round then gets 0 and ends here, where it would otherwise loop without end.
            if (take == 0) throw WorkbookError("A shared string is cut inside a character");
            if (wide) appendUtf16le(text, buffer_.data() + pos, take);
            else appendLatin1(text, buffer_.data() + pos, take);
            pos += take * width;
            left -= take;
        }
        // The order of the table is what LABELSST indexes refer to, so empty strings are added as
        // well.
        sst_.push_back(std::move(text));
        // Each run takes 4 bytes: 2 runs and 20 bytes of extension data make 28 to skip. The sum
        // is 64-bit, so a large extSize cannot wrap it.
        skipBytes(4ull * runs + extSize);
    }
}

}  // namespace corvane::workbook

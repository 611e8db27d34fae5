#include "corvane/workbook/ms_excel.h"

#include "corvane/workbook/record_body.h"
#include "corvane/workbook/workbook_error.h"

#include <algorithm>
#include <cctype>

namespace corvane::workbook {

namespace {

std::string upperAscii(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool isBOFId(std::uint16_t id) { return id == 0x0009 || id == 0x0209 || id == 0x0409 || id == 0x0809; }

// Drops the stream when a load ends, also by an exception.
struct StreamRelease {
    GsfStream& stream;
    ~StreamRelease() { stream = GsfStream(); }
};

}  // namespace

const char* const kXlsxNotSupported =
    "Книги Excel в формате .xlsx не поддерживаются: сохраните книгу в формате \"Книга Excel 97-2003\" (.xls).";

void registerBuiltInFormats(std::vector<std::string>& formats) {
    static const char* const kFormats[50] = {
        "General", "0", "0.00", "#,##0", "#,##0.00", "($#,##0_);($#,##0)", "($#,##0_);[Red]($#,##0)",
        "($#,##0.00_);($#,##0.00)", "($#,##0.00_);[Red]($#,##0.00)", "0%", "0.00%", "0.00E+00", "# ?/?",
        "# ?\?/??", "m/d/yy", "d-mmm-yy", "d-mmm", "mmm-yy", "h:mm AM/PM", "h:mm:ss AM/PM", "h:mm", "h:mm:ss",
        "m/d/yy h:mm", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "(#,##0_);(#,##0)",
        "(#,##0_);[Red](#,##0)", "(#,##0.00_);(#,##0.00)", "(#,##0.00_);[Red](#,##0.00)",
        "_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)", "_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)",
        "_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"?\?_);_(@_)", "_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"?\?_);_(@_)",
        "mm:ss", "[h]:mm:ss", "mm:ss.0", "##0.0E+0", "@"};
    if (formats.size() < 50) formats.resize(50);
    for (int i = 0; i < 50; ++i) formats[static_cast<std::size_t>(i)] = kFormats[i];
}

void CustomMSExcel::clear() {
    SpreadSheetFile::clear();
    sst_.clear();
    summaryInformation.clear();
    cellFormats_.clear();
    numberFormats_.clear();
    vbaProject.clear();
    vbaMacros.clear();
    sheetNames_.clear();
    sheetIndex = -1;
}

MSExcel::MSExcel() : buffer_(32768) { MSExcel::clear(); }

void MSExcel::clear() {
    CustomMSExcel::clear();
    encrypted_ = false;
    dateBase_ = 0;
    codePage_.reset();
    registerBuiltInFormats(numberFormats_);
    formatKinds_.clear();
}

void MSExcel::loadFromFile(const std::string& fileName) {
    SpreadSheetFile::loadFromFile(fileName);
    GsfStream source = GsfStream::openFile(fileName);
    load(source);
}

void MSExcel::loadFromMemory(const void* data, std::size_t size) {
    SpreadSheetFile::loadFromMemory(data, size);
    GsfStream source = GsfStream::openMemory(data, size);
    load(source);
}

void MSExcel::load(GsfStream& source) {
    StreamRelease release{stream_};
    const auto head = source.peek(8);
    if (isZipSignature(head)) throw WorkbookError(kXlsxNotSupported, WorkbookFailure::Unsupported);
    if (isCompoundSignature(head)) {
        const CompoundFile file(source);
        compound_ = true;
        readWorkbook(file);
    } else {
        compound_ = false;
        stream_ = std::move(source);
        readBIFFStream();
    }
}

void MSExcel::readWorkbook(const CompoundFile& file) {
    std::string workbook;
    std::string vbaStorage;
    for (const std::string& name : file.childNames()) {
        const std::string up = upperAscii(name);
        if (up == "WORKBOOK") {
            workbook = name;
        } else if (up == "BOOK") {
            if (workbook.empty()) workbook = name;
        } else if (up == "_VBA_PROJECT_CUR") {
            if (parseVBA) vbaStorage = name;
        } else if (name == "\005SummaryInformation" || name == "\005DocumentSummaryInformation") {
            GsfStream s = file.openStream(name);
            if (s.get()) summaryInformation.read(s, name == "\005DocumentSummaryInformation");
        }
    }
    if (workbook.empty()) workbook = "Workbook";
    version = workbook == "Book" ? ExcelVersion::evExcel7 : ExcelVersion::evExcel8;
    stream_ = file.openStream(workbook);
    if (!stream_.get()) throw WorkbookError("File is not valid Excel Workbook", WorkbookFailure::NotWorkbook);

    bool skipping = false;
    while (readHeader()) {
        if (onLoadProgress) onLoadProgress(stream_.tell(), stream_.size());
        if (!readBody()) continue;
        if (onLoadProgress) onLoadProgress(stream_.tell(), stream_.size());
        if (skipping) {
            if (onRecord) onRecord(header_, buffer_.data());
        } else if (processRecord()) {
            continue;
        }
        const int names = static_cast<int>(sheetNames_.size());
        if (header_.id == 0x000A) {
            if (sheetIndex >= 0 && sheetIndex >= names - 1) break;
        } else if (isBOFId(header_.id)) {
            const Body b = body();
            const std::uint16_t type = b.u16(2);
            if (type == 0x0005) continue;
            if (type != 0x0010 && type != 0x0020 && type != 0x0040) {
                skipping = true;
                continue;
            }
            if (sheetsWanted > 0 && sheetIndex + 1 >= sheetsWanted) break;
            ++sheetIndex;
            skipping = false;
            bool skip = false;
            onSheet(sheetIndex < names ? sheetNames_[static_cast<std::size_t>(sheetIndex)].first : std::string(),
                    sheetIndex, skip);
            if (skip) {
                if (sheetIndex >= names - 1) break;
                if (!stream_.seek(sheetNames_[static_cast<std::size_t>(sheetIndex) + 1].second))
                    throw WorkbookError("A sheet's position lies outside the workbook stream");
            }
        }
    }
    if (!vbaStorage.empty()) readVBA(file, vbaStorage);
}

void MSExcel::checkBOF(std::uint16_t id) {
    const int low = id & 0xFF;
    const int high = id >> 8;
    if (low != 9) throw WorkbookError("File is not an Excel file", WorkbookFailure::NotWorkbook);
    switch (high) {
        case 0x00: version = ExcelVersion::evExcel2; break;
        case 0x02: version = ExcelVersion::evExcel3; break;
        case 0x04: version = ExcelVersion::evExcel4; break;
        case 0x08: version = ExcelVersion::evExcel5; break;
        default: throw WorkbookError("File is not an Excel file", WorkbookFailure::NotWorkbook);
    }
}

void MSExcel::readBIFFStream() {
    highestRow_ = highestCol_ = -1;
    dimensionsMet_ = false;
    dimLastRow_ = dimLastCol_ = 0;
    stream_.seek(0);
    if (!readHeader()) throw WorkbookError("File is not an Excel file", WorkbookFailure::NotWorkbook);
    checkBOF(header_.id);
    stream_.seek(0);
    while (stream_.tell() < stream_.size()) {
        if (!readHeader()) throw WorkbookError("The workbook ends inside a record header");
        if (onLoadProgress) onLoadProgress(stream_.tell(), stream_.size());
        if (!readBody()) continue;
        if (onLoadProgress) onLoadProgress(stream_.tell(), stream_.size());
        if (!processRecord() && isBOFId(header_.id)) checkBOF(header_.id);
    }
    if (!(dimensionsMet_ && dimLastRow_ >= highestRow_ && dimLastCol_ >= highestCol_))
        onDimensions(sheetIndex, 0, highestRow_ + 1, 0, highestCol_ + 1);
}

bool MSExcel::readHeader() {
    std::uint8_t h[4];
    bodyLength_ = 0;
    if (!stream_.read(h, 4)) return false;
    header_.id = static_cast<std::uint16_t>(h[0] | (h[1] << 8));
    header_.length = static_cast<std::uint16_t>(h[2] | (h[3] << 8));
    return true;
}

bool MSExcel::readBody() {
    bodyLength_ = 0;
    if (header_.length > maxRecordSize()) {
        if (!stream_.skip(header_.length)) throw WorkbookError(cutShortText());
        return false;
    }
    if (!stream_.read(buffer_.data(), header_.length)) throw WorkbookError(cutShortText());
    bodyLength_ = header_.length;
    return true;
}

std::string MSExcel::cutShortText() const {
    char text[96];
    std::snprintf(text, sizeof text, "Record 0x%04X is cut short by the end of the workbook", header_.id);
    return text;
}

MSExcel::Body MSExcel::body() const { return Body(buffer_.data(), bodyLength_, header_.id); }

bool MSExcel::processRecord() {
    if (onRecord) onRecord(header_, buffer_.data());
    if (header_.id == 0x002F) {
        // No password is ever accepted, and the rest of the stream is ciphertext: no handler may go on.
        encrypted_ = true;
        throw WorkbookError("Could not read the password protected file", WorkbookFailure::Encrypted);
    }
    try {
        return handleRecord(body());
    } catch (const std::exception& e) {
        bool abort = true;
        if (onErrorProcess) onErrorProcess(e, abort);
        if (abort) throw;
        return true;
    }
}

void MSExcel::readContinue() {
    if (!readHeader() || header_.id != 0x003C) throw WorkbookError("CONTINUE record is not found in the stream");
    readBody();
}

}  // namespace corvane::workbook

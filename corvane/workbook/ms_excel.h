#pragma once
// Reads Excel's binary workbooks (BIFF2 to BIFF8) into the spreadsheet model:
// from the "Workbook" or "Book" stream of an OLE compound file (libgsf) or from a
// plain file of records. Records are read one at a time into one buffer; every
// field is checked against its record's length, and a file that is short,
// malformed or not a workbook ends the load with a WorkbookError (after the
// error event, when one is assigned, declined to drop the record).
#include "corvane/workbook/gsf_source.h"
#include "corvane/workbook/record_body.h"
#include "corvane/workbook/spreadsheet.h"
#include "corvane/workbook/summary_information.h"
#include "corvane/workbook/text_decoder.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace corvane::workbook {

enum class ExcelVersion {
    evUnknown = 0, evExcel2, evExcel3, evExcel4, evExcel5, evExcel7, evExcel8, evExcel9, evExcel12, evExcel12Bin
};

// The built-in number formats registered under their indexes before each load.
void registerBuiltInFormats(std::vector<std::string>& formats);

class CustomMSExcel : public SpreadSheetFile {
public:
    void clear() override;
    SummaryInformation summaryInformation;
    ExcelVersion version = ExcelVersion::evExcel8;
    int sheetIndex = -1;
    // 0 reads every sheet; N reads only the first N worksheets and stops there (a caller that
    // needs one sheet is spared the rest of a workbook of thousands).
    int sheetsWanted = 0;
    bool parseVBA = false;
    // Read only with parseVBA: the "PROJECT" stream and each module's source.
    std::string vbaProject;
    std::string vbaMacros;

protected:
    struct CellFormat {
        std::int32_t numberFormat = -1;
        std::int32_t font = 0;
        std::uint8_t alignment = 0;
    };
    std::vector<CellFormat> cellFormats_;
    std::vector<std::string> numberFormats_;
    std::vector<std::pair<std::string, std::uint32_t>> sheetNames_;  // name, BOF position
    std::vector<std::string> sst_;
};

class MSExcel : public CustomMSExcel {
public:
    MSExcel();
    void clear() override;
    void loadFromFile(const std::string& fileName) override;
    void loadFromMemory(const void* data, std::size_t size) override;
    bool isEncrypted() const override { return encrypted_; }

private:
    using Body = RecordBody;
    void load(GsfStream& source);
    void readWorkbook(const CompoundFile& file);
    void readBIFFStream();
    bool readHeader();
    bool readBody();
    bool processRecord();
    bool handleRecord(const Body& b);
    Body body() const;
    std::string cutShortText() const;
    void readVBA(const CompoundFile& file, const std::string& storage);
    void registerFormat(std::size_t index, std::string text);
    void emit(int row, int column, int formatIndex, std::uint8_t alignCode, CellType type, CellValue value);
    std::uint8_t formatAlignment(int ixfe) const;
    void checkBOF(std::uint16_t id);
    void readContinue();
    void readSST(const Body& b);
    void readFormula(const Body& b);
    void numberValue(const Body& b, int columnOffset, int ixfe, double value, bool biff2);
    std::string recordText(const Body& b, std::size_t start, std::size_t length, bool eightBit) const;
    std::string decode8(const std::uint8_t* bytes, std::size_t count) const;
    // Bit 1: a date or time format; bit 2: a percent format.
    std::uint8_t formatKind(int ixfe);
    std::size_t maxRecordSize() const { return version < ExcelVersion::evExcel8 ? 2080 : 8224; }

    GsfStream stream_;
    bool compound_ = false;
    BIFFRecordHeader header_;
    std::vector<std::uint8_t> buffer_;
    std::size_t bodyLength_ = 0;  // bytes of the current body in buffer_
    std::vector<std::int8_t> formatKinds_;  // by number-format index; -1 not yet worked out
    mutable CodePageDecoder codePage_;
    bool encrypted_ = false;
    double dateBase_ = 0;
    int highestRow_ = -1;
    int highestCol_ = -1;
    bool dimensionsMet_ = false;
    int dimLastRow_ = 0;
    int dimLastCol_ = 0;
};

// The newer .xlsx workbooks (zip packages) are not read: the load is refused with a message that says so.
class MSExcelX : public CustomMSExcel {
public:
    MSExcelX();
    void loadFromFile(const std::string& fileName) override;
    void loadFromMemory(const void* data, std::size_t size) override;
};

// The text of the refusal of a newer workbook.
extern const char* const kXlsxNotSupported;

}  // namespace corvane::workbook

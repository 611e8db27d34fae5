#include "corvane/workbook/ms_excel.h"

#include "corvane/workbook/workbook_error.h"

namespace corvane::workbook {

MSExcelX::MSExcelX() { version = ExcelVersion::evExcel12; }

// The design's reader of newer workbooks read nothing, and an import then silently
// filled nothing: the load is refused with a message instead.
void MSExcelX::loadFromFile(const std::string& fileName) {
    SpreadSheetFile::loadFromFile(fileName);
    registerBuiltInFormats(numberFormats_);
    throw WorkbookError(kXlsxNotSupported, WorkbookFailure::Unsupported);
}

void MSExcelX::loadFromMemory(const void* data, std::size_t size) {
    SpreadSheetFile::loadFromMemory(data, size);
    registerBuiltInFormats(numberFormats_);
    throw WorkbookError(kXlsxNotSupported, WorkbookFailure::Unsupported);
}

}  // namespace corvane::workbook

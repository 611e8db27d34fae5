#include "corvane/workbook/spreadsheet.h"

#include "corvane/workbook/workbook_error.h"

#include <algorithm>
#include <stdexcept>
#include <sys/stat.h>

namespace corvane::workbook {

const SMICell* SpreadSheetRow::cell(std::int32_t column) const {
    auto it = std::lower_bound(cols.begin(), cols.end(), column,
                               [](const auto& c, std::int32_t col) { return c.first < col; });
    return it != cols.end() && it->first == column ? &it->second : nullptr;
}

void SpreadSheetCells::setCell(std::int32_t column, std::int32_t row, CellType type, std::int32_t formatIndex,
                               Alignment alignment, CellValue value) {
    if (isUnassigned(value) || isNull(value) || row < 0 || column < 0) return;
    // Rows are kept only where a cell is stored: a lone cell on the last row costs one row.
    SpreadSheetRow& at = rows_[row];
    at.rowNumber = row;
    auto& cols = at.cols;
    // The dimensions reported for the sheet spare a short row its regrowth (and no more: they
    // may claim 256 columns for rows of one cell).
    if (cols.empty()) cols.reserve(static_cast<std::size_t>(std::clamp(dimensionColCount, 1, 16)));
    SMICell* target;
    if (cols.empty() || cols.back().first < column) {
        target = &cols.emplace_back(column, SMICell{}).second;
    } else {
        auto it = std::lower_bound(cols.begin(), cols.end(), column,
                                   [](const auto& c, std::int32_t col) { return c.first < col; });
        if (it == cols.end() || it->first != column) it = cols.emplace(it, column, SMICell{});
        target = &it->second;
    }
    target->value = std::move(value);
    target->alignment = alignment;
    target->formatIndex = formatIndex;
    target->cellType = type;
    if (autoCount) {
        if (column >= colCount) colCount = column + 1;
        if (row >= rowCount) rowCount = row + 1;
    }
}

const SMICell* SpreadSheetCells::cell(std::int32_t column, std::int32_t row) const {
    if (row < 0) throw std::out_of_range("List index out of bounds (" + std::to_string(row) + ")");
    const auto at = rows_.find(row);
    return at != rows_.end() ? at->second.cell(column) : nullptr;
}

CellValue SpreadSheetCells::getCellValue(std::int32_t column, std::int32_t row) const {
    const SMICell* c = cell(column, row);
    return c ? c->value : CellValue{};
}

void SpreadSheetCells::clear() {
    rows_.clear();
    dimensionColCount = dimensionRowCount = colCount = rowCount = 0;
}

int SpreadSheets::addSheet() {
    sheets_.push_back(std::make_unique<SpreadSheet>());
    sheets_.back()->caption = "Sheet" + std::to_string(sheets_.size());
    return count() - 1;
}

SpreadSheet& SpreadSheets::getSheet(int index) {
    if (index < 0) index = 0;
    if (index >= count()) index = addSheet();
    return *sheets_[static_cast<std::size_t>(index)];
}

SpreadSheetFile::SpreadSheetFile() { SpreadSheetFile::clear(); }

void SpreadSheetFile::clear() {
    sheets_.clear();
    if (!onDimensions)
        onDimensions = [this](int sheetNo, int, int lastRow, int, int lastCol) {
            SpreadSheetCells& cells = sheets_.getSheet(sheetNo).cells;
            cells.dimensionRowCount = lastRow;
            cells.dimensionColCount = std::min(lastCol, range.lastCol);
            if (!cells.autoCount) {
                cells.rowCount = cells.dimensionRowCount;
                cells.colCount = cells.dimensionColCount;
            }
        };
    if (!onCellValue)
        onCellValue = [this](int sheetNo, int row, int column, int formatIndex, CellValue& value,
                             Alignment alignment, CellType type) {
            if (column > range.lastCol || row > range.lastRow) return;
            sheets_.getSheet(sheetNo).cells.setCell(column, row, type, formatIndex, alignment, std::move(value));
        };
    if (!onGetCellValue)
        onGetCellValue = [this](int sheetNo, int row, int column, CellValue& value) {
            value = sheets_.getSheet(sheetNo).cells.getCellValue(column, row);
        };
    if (!onSheet)
        onSheet = [this](const std::string& caption, int, bool&) {
            sheets_.getSheet(sheets_.addSheet()).caption = caption;
        };
    if (!onColumnWidth)
        onColumnWidth = [this](int sheetNo, int column, int width) {
            if (column < 0) return;
            auto& widths = sheets_.getSheet(sheetNo).columnWidths;
            if (widths.size() <= static_cast<std::size_t>(column)) widths.resize(static_cast<std::size_t>(column) + 1);
            widths[static_cast<std::size_t>(column)] = width;
        };
}

void SpreadSheetFile::loadFromFile(const std::string& fileName) {
    const auto first = fileName.find_first_not_of(' ');
    if (first == std::string::npos) throw WorkbookError("File is not defined.", WorkbookFailure::CannotOpen);
    struct stat st{};
    if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw WorkbookError("File does not exist.", WorkbookFailure::CannotOpen);
    fileName_ = fileName;
    clear();
}

void SpreadSheetFile::loadFromMemory(const void*, std::size_t) { clear(); }

}  // namespace corvane::workbook

/*
 * Keeps cells sparsely and turns a reader's events into that store. A load runs clear(), which
 * drops the sheets and supplies a handler for the model's events that have none; the handlers pick
 * a sheet with getSheet() and hand values to setCell(), which finds or creates the row and then
 * the column's slot. Lookups follow the same path through findRow(). A row number is held by at
 * most one of the two sorted row lists, so a row may be created only after both were ruled out.
 */
#include "corvane/workbook/spreadsheet.h"

#include "corvane/workbook/workbook_error.h"

#include <algorithm>
#include <stdexcept>
#include <sys/stat.h>

namespace corvane::workbook {

// The result points into cols, so storing another cell in the row can invalidate it.
const SMICell* SpreadSheetRow::cell(std::int32_t column) const {
    auto it = std::lower_bound(cols.begin(), cols.end(), column,
                               [](const auto& c, std::int32_t col) { return c.first < col; });
    return it != cols.end() && it->first == column ? &it->second : nullptr;
}

namespace {

// Caps the cost of a late row: an insertion shifts at most this many entries, and the long list is
// rebuilt once per batch instead of once per row.
constexpr std::size_t kLateRowsMerged = 256;

template <class Rows>
auto rowAt(Rows& rows, std::int32_t row) -> decltype(rows.data()) {
    // The position guess below reads front(), which needs at least one row.
    if (rows.empty()) return nullptr;
    // A sheet without gaps finds its row by position.
    const std::int64_t at = static_cast<std::int64_t>(row) - rows.front().rowNumber;
    // With rows 5, 6, 7 stored, row 6 gives at = 1 and is found at once. With rows 5, 7, 9, row 7
    // gives at = 2, meets row 9 and falls through to the binary search.
    if (at >= 0 && at < static_cast<std::int64_t>(rows.size()) && rows[static_cast<std::size_t>(at)].rowNumber == row)
        return &rows[static_cast<std::size_t>(at)];
    auto it = std::lower_bound(rows.begin(), rows.end(), row,
                               [](const SpreadSheetRow& r, std::int32_t n) { return r.rowNumber < n; });
    return it != rows.end() && it->rowNumber == row ? &*it : nullptr;
}

bool byNumber(const SpreadSheetRow& a, const SpreadSheetRow& b) { return a.rowNumber < b.rowNumber; }

}  // namespace

SpreadSheetRow* SpreadSheetCells::findRow(std::int32_t row) {
    if (SpreadSheetRow* r = rowAt(rows_, row)) return r;
    return rowAt(late_, row);
}

const SpreadSheetRow* SpreadSheetCells::findRow(std::int32_t row) const {
    if (const SpreadSheetRow* r = rowAt(rows_, row)) return r;
    return rowAt(late_, row);
}

// The row must be in neither list, since no check for a duplicate is made here. The reference
// holds only until another row is added.
SpreadSheetRow& SpreadSheetCells::lateRow(std::int32_t row) {
    if (late_.size() >= kLateRowsMerged) {
        // Kept as a count because the insert may reallocate and would invalidate an iterator.
        const auto middle = static_cast<std::ptrdiff_t>(rows_.size());
        rows_.insert(rows_.end(), std::make_move_iterator(late_.begin()), std::make_move_iterator(late_.end()));
        late_.clear();
        // Both halves are already sorted, so one merge restores the order that the binary searches
        // rely on.
        std::inplace_merge(rows_.begin(), rows_.begin() + middle, rows_.end(), byNumber);
    }
    auto it = std::lower_bound(late_.begin(), late_.end(), row,
                               [](const SpreadSheetRow& r, std::int32_t n) { return r.rowNumber < n; });
    it = late_.emplace(it);
    it->rowNumber = row;
    return *it;
}

void SpreadSheetCells::setCell(std::int32_t column, std::int32_t row, CellType type, std::int32_t formatIndex,
                               Alignment alignment, CellValue value) {
    // A skipped value neither erases what the cell held before nor moves the counts.
    if (isUnassigned(value) || isNull(value) || row < 0 || column < 0) return;
    // Rows are kept only where a cell is stored: a lone cell on the last row costs one row.
    SpreadSheetRow* at;
    // No search is needed here: rows in late_ are lower than the last of rows_, so a row above
    // that one cannot exist yet.
    if (rows_.empty() || rows_.back().rowNumber < row) {
        at = &rows_.emplace_back();
        at->rowNumber = row;
    } else if (rows_.back().rowNumber == row) {
        at = &rows_.back();
    } else if (!(at = findRow(row))) {
        at = &lateRow(row);
    }
    auto& cols = at->cols;
    // The dimensions reported for the sheet spare a short row its regrowth (and no more: they
    // may claim 256 columns for rows of one cell).
    if (cols.empty()) cols.reserve(static_cast<std::size_t>(std::clamp(dimensionColCount, 1, 16)));
    SMICell* target;
    if (cols.empty() || cols.back().first < column) {
        target = &cols.emplace_back(column, SMICell{}).second;
    } else {
        // A column behind the last one is either overwritten in place or inserted at its sorted
        // position, so a column never appears twice.
        auto it = std::lower_bound(cols.begin(), cols.end(), column,
                                   [](const auto& c, std::int32_t col) { return c.first < col; });
        if (it == cols.end() || it->first != column) it = cols.emplace(it, column, SMICell{});
        target = &it->second;
    }
    target->value = std::move(value);
    target->alignment = alignment;
    target->formatIndex = formatIndex;
    target->cellType = type;
    // A cell at column 2, row 9 raises colCount to 3 and rowCount to 10; the counts never shrink
    // here. Without autoCount they stay as the dimensions event set them.
    if (autoCount) {
        if (column >= colCount) colCount = column + 1;
        if (row >= rowCount) rowCount = row + 1;
    }
}

const SMICell* SpreadSheetCells::cell(std::int32_t column, std::int32_t row) const {
    // Only the row is checked: a negative column is simply not found.
    if (row < 0) throw std::out_of_range("List index out of bounds (" + std::to_string(row) + ")");
    const SpreadSheetRow* at = findRow(row);
    return at ? at->cell(column) : nullptr;
}

CellValue SpreadSheetCells::getCellValue(std::int32_t column, std::int32_t row) const {
    const SMICell* c = cell(column, row);
    return c ? c->value : CellValue{};
}

void SpreadSheetCells::clear() {
    rows_.clear();
    late_.clear();
    dimensionColCount = dimensionRowCount = colCount = rowCount = 0;
}

int SpreadSheets::addSheet() {
    sheets_.push_back(std::make_unique<SpreadSheet>());
    // The sheet is already in the list, so size() is its 1-based position.
    sheets_.back()->caption = "Sheet" + std::to_string(sheets_.size());
    return count() - 1;
}

SpreadSheet& SpreadSheets::getSheet(int index) {
    if (index < 0) index = 0;
    // The index is replaced by the new sheet's own: 5 on an empty list gives sheet 0. Sheets are
    // held by pointer, so earlier references survive the growth.
    if (index >= count()) index = addSheet();
    return *sheets_[static_cast<std::size_t>(index)];
}

SpreadSheetFile::SpreadSheetFile() { SpreadSheetFile::clear(); }

void SpreadSheetFile::clear() {
    sheets_.clear();
    // The handlers capture this, so they must not be used with another object or after this one is
    // gone.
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
            // Columns passed over get width 0: a first width for column 3 makes four entries.
            if (widths.size() <= static_cast<std::size_t>(column)) widths.resize(static_cast<std::size_t>(column) + 1);
            widths[static_cast<std::size_t>(column)] = width;
        };
}

void SpreadSheetFile::loadFromFile(const std::string& fileName) {
    // Only a name that is empty or all blanks is refused; leading blanks are otherwise kept.
    const auto first = fileName.find_first_not_of(' ');
    if (first == std::string::npos) throw WorkbookError("File is not defined.", WorkbookFailure::CannotOpen);
    struct stat st{};
    // A directory or device counts as missing too.
    if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw WorkbookError("File does not exist.", WorkbookFailure::CannotOpen);
    // State changes only from here on, so a refused name keeps the previous workbook and its file
    // name.
    fileName_ = fileName;
    clear();
}

void SpreadSheetFile::loadFromMemory(const void*, std::size_t) { clear(); }

}  // namespace corvane::workbook

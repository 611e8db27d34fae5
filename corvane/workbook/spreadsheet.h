#pragma once
// The in-memory workbook: sheets of rows of cells, zero-based rows and columns.
// A reader never touches the model: it reports sheets, dimensions, cells and
// column widths through the file's events, whose default handlers (installed by
// clear() for every event left unassigned) build the model.
#include "corvane/workbook/cell_value.h"

#include <climits>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace corvane::workbook {

struct SMICell {
    CellValue value;
    Alignment alignment = Alignment::taLeftJustify;
    std::int32_t formatIndex = -1;
    CellType cellType = CellType::ictUnknown;
};

// One row's cells, kept sorted by column and only where a cell is stored, so
// a cell far to the right costs no more than one beside the first.
struct SpreadSheetRow {
    std::int32_t rowNumber = 0;
    std::vector<std::pair<std::int32_t, SMICell>> cols;
    const SMICell* cell(std::int32_t column) const;
};

class SpreadSheetCells {
public:
    // A Null or unassigned value stores nothing; a cell stored again is overwritten.
    void setCell(std::int32_t column, std::int32_t row, CellType type, std::int32_t formatIndex,
                 Alignment alignment, CellValue value);
    // Unassigned outside the stored rows and cells; a negative row is a caller error (std::out_of_range).
    CellValue getCellValue(std::int32_t column, std::int32_t row) const;
    const SMICell* cell(std::int32_t column, std::int32_t row) const;
    void clear();

    // Calls f(row) for every row holding cells, by row number: only stored rows take room.
    template <class F>
    void forEachRow(F&& f) const;
    std::size_t storedRowCount() const { return rows_.size() + late_.size(); }
    std::int32_t dimensionColCount = 0;
    std::int32_t dimensionRowCount = 0;
    // One more than the highest row and column holding a cell while autoCount is set.
    std::int32_t colCount = 0;
    std::int32_t rowCount = 0;
    bool autoCount = true;

private:
    SpreadSheetRow* findRow(std::int32_t row);
    const SpreadSheetRow* findRow(std::int32_t row) const;
    SpreadSheetRow& lateRow(std::int32_t row);

    // Rows by number. A sheet writes its rows in order, so a row is nearly always appended; a
    // row coming after a higher one waits in the short late_ list, merged in when it fills,
    // so a sheet written backwards costs no quadratic shifting.
    std::vector<SpreadSheetRow> rows_;
    std::vector<SpreadSheetRow> late_;
};

template <class F>
void SpreadSheetCells::forEachRow(F&& f) const {
    auto a = rows_.begin(), b = late_.begin();
    while (a != rows_.end() || b != late_.end()) {
        if (b == late_.end() || (a != rows_.end() && a->rowNumber < b->rowNumber))
            f(*a++);
        else
            f(*b++);
    }
}

struct SpreadSheet {
    SpreadSheetCells cells;
    std::string caption;
    std::vector<std::int32_t> columnWidths;
};

class SpreadSheets {
public:
    // Appends a sheet captioned "Sheet" + its 1-based position; returns its index.
    int addSheet();
    // A negative index counts as 0; an index at or past the end appends exactly one sheet.
    SpreadSheet& getSheet(int index);
    int count() const { return static_cast<int>(sheets_.size()); }
    void clear() { sheets_.clear(); }

private:
    std::vector<std::unique_ptr<SpreadSheet>> sheets_;
};

struct SMRange {
    std::int32_t firstRow = 1;
    std::int32_t lastRow = INT32_MAX;
    std::int32_t firstCol = 1;
    std::int32_t lastCol = INT32_MAX;
};

// A record as it was read: its id, its length and its body.
struct BIFFRecordHeader {
    std::uint16_t id = 0;
    std::uint16_t length = 0;
};

class SpreadSheetFile {
public:
    using ColumnWidthEvent = std::function<void(int sheetNo, int column, int width)>;
    using RowHeightEvent = std::function<void(int sheetNo, int row, int height)>;
    using DimensionsEvent = std::function<void(int sheetNo, int firstRow, int lastRow, int firstCol, int lastCol)>;
    // The value is the handler's to keep (a text is moved, not copied, into the model).
    using CellValueEvent = std::function<void(int sheetNo, int row, int column, int formatIndex,
                                              CellValue& value, Alignment alignment, CellType type)>;
    using GetCellValueEvent = std::function<void(int sheetNo, int row, int column, CellValue& value)>;
    using SheetEvent = std::function<void(const std::string& caption, int index, bool& skip)>;
    using RecordEvent = std::function<void(BIFFRecordHeader header, const std::uint8_t* body)>;
    using ErrorEvent = std::function<void(const std::exception& error, bool& abort)>;
    using LoadProgressEvent = std::function<void(std::int64_t position, std::int64_t totalSize)>;

    SpreadSheetFile();
    virtual ~SpreadSheetFile() = default;
    SpreadSheetFile(const SpreadSheetFile&) = delete;
    SpreadSheetFile& operator=(const SpreadSheetFile&) = delete;

    // Empties the model and installs the default handlers of the unassigned events.
    virtual void clear();
    // Checks the name ("File is not defined.", "File does not exist.") before clearing; readers read after it.
    virtual void loadFromFile(const std::string& fileName);
    // A workbook held in memory (the stream form of the load).
    virtual void loadFromMemory(const void* data, std::size_t size);
    virtual bool isEncrypted() const { return false; }

    SpreadSheets& sheets() { return sheets_; }
    const std::string& fileName() const { return fileName_; }

    bool loadNulls = false;
    SMRange range;
    ColumnWidthEvent onColumnWidth;
    RowHeightEvent onRowHeight;
    DimensionsEvent onDimensions;
    CellValueEvent onCellValue;
    GetCellValueEvent onGetCellValue;
    SheetEvent onSheet;
    RecordEvent onRecord;
    ErrorEvent onErrorProcess;
    LoadProgressEvent onLoadProgress;

private:
    SpreadSheets sheets_;
    std::string fileName_;
};

}  // namespace corvane::workbook

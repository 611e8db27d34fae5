#pragma once
// Writes a one-sheet Excel 97-2003 workbook (BIFF8 records in the "Workbook"
// stream of a compound file): text cells, number cells and a bold title row.
// A sheet holds 65,536 rows and 256 columns; a cell beyond is refused (WorkbookError).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::workbook {

// UTF-8 as UTF-16 code units, at most maxUnits of them (a pair is never cut);
// a malformed sequence gives U+FFFD.
std::u16string utf16FromUtf8(std::string_view utf8, std::size_t maxUnits);

class Biff8Writer {
public:
    static constexpr int kMaxRows = 65536;
    static constexpr int kMaxColumns = 256;

    explicit Biff8Writer(std::string sheetName);

    // Cells are added row by row, each row's cells left to right.
    void text(int row, int column, std::string_view utf8, bool bold = false);
    void number(int row, int column, double value);
    // Writes the workbook; raises WorkbookError when the file cannot be written.
    void save(const std::string& path);

private:
    void take(int row, int column);
    // The records up to the sheet's first cell.
    std::vector<std::uint8_t> streamHead() const;

    std::string sheetName_;
    std::vector<std::uint8_t> cells_;
    int rows_ = 0;
    int columns_ = 0;
};

}  // namespace corvane::workbook

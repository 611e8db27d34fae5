#pragma once
// Cells as one line of text each, for wbdump and the tests that compare it with other readers.
#include "corvane/workbook/cell_value.h"

#include <string>

namespace corvane::workbook {

class SpreadSheetFile;

const char* cellTypeName(CellType type);
// Numbers with 17 significant digits; texts with "\\", "\r", "\n" and "\t" escaped.
std::string cellValueText(const CellValue& value);
// "sheet,row,column,type,value" lines for every stored cell, sheets, rows and columns in order.
std::string dumpCells(SpreadSheetFile& file);

}  // namespace corvane::workbook

// wbdump FILE: prints a workbook's cells one per line as sheet,row,column,type,value
// (sheets and rows from 0; texts with \\, \r, \n and \t escaped); the sheet captions go to
// standard error. Exit status 1 when the workbook cannot be read.
#include "corvane/workbook/cell_text.h"
#include "corvane/workbook/ms_excel.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

int main(int argc, char** argv) {
    using namespace corvane::workbook;
    if (argc != 2) {
        std::fprintf(stderr, "usage: wbdump FILE.xls\n");
        return 2;
    }
    const std::string path = argv[1];
    const bool xlsx = path.size() > 5 && (path.substr(path.size() - 5) == ".xlsx" || path.substr(path.size() - 5) == ".XLSX");
    std::unique_ptr<CustomMSExcel> book;
    if (xlsx) book = std::make_unique<MSExcelX>();
    else book = std::make_unique<MSExcel>();
    try {
        book->loadFromFile(path);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "wbdump: %s\n", e.what());
        return 1;
    }
    for (int s = 0; s < book->sheets().count(); ++s)
        std::fprintf(stderr, "sheet %d: %s\n", s, book->sheets().getSheet(s).caption.c_str());
    const std::string text = dumpCells(*book);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

#pragma once
// A dataset as one worksheet in the binary spreadsheet records of Excel 2.x (BIFF2, read as
// BIFF 2.1): its code page in a CODEPAGE record, the real used range, two fonts, number formats
// shared by the fields that use the same one, a caption row, numbers and date-times as numeric
// cells, everything else as texts in that code page. Past 65,535 rows (the caption row counted),
// 256 columns or a text of 255 bytes it raises instead of cutting.
#include "tarnwick/export/export_base.h"

#include <string>
#include <vector>

namespace tarnwick::exporting {

struct ExcelFont {
    std::string name = "Arial";
    int size = 10;
    bool bold = false;
};

class Biff2Export final : public Export {
public:
    Biff2Export();
    std::string pageHeader;
    std::string pageFooter = "Page &P of &N";
    ExcelFont defaultFont;
    ExcelFont rowHeaderFont;
    std::vector<std::string> columnsWidth;  // "display name=width in characters"
    std::string codePage = "CP1251";        // the 8-bit code page of the texts (iconv name)
    // The rows a sheet holds, the caption row counted: the used range's end (one past the last
    // row) must fit 16 bits.
    static constexpr int kMaxRows = 65535;

    // A date-time mask in the spreadsheet's syntax: minutes "nn" become "mm", milliseconds "zzz" "000".
    static std::string spreadsheetMask(const std::string& mask);

protected:
    void run(RowSource& source) override;
};

}  // namespace tarnwick::exporting
